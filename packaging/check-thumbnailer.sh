#!/usr/bin/env bash
# Runs the thumbnailer entry as a file manager does: the Exec line split into words, %s, %i and
# %o substituted (each as one argument, whatever the path holds), the program found on PATH. The
# PNG must be the package's button image (or the emoticon's image), enlarged by a whole number
# pixel for pixel; for a file that is not a package the command fails and writes nothing.
#
#   check-thumbnailer.sh ENTRY KORVEL FIXTURES_DIR
#
# Needs imagemagick (tools/install-deps.sh).
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 ENTRY KORVEL FIXTURES_DIR" >&2
    exit 2
fi
entry=$1
korvel=$2
fixtures=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in compare identify; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (imagemagick, tools/install-deps.sh)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- The entry -------------------------------------------------------------------------------
[ "$(head -n 1 "$entry")" = "[Thumbnailer Entry]" ] || fail "the entry does not start with [Thumbnailer Entry]"
key() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(key Exec)
[ "$exec_line" = "korvel thumbnail -s %s %i %o" ] || fail "Exec is '$exec_line'"
[ "$(key TryExec)" = korvel ] || fail "TryExec is not korvel"
mime=$(key MimeType)
for type in application/x-zandro-gesture application/x-zandro-emoticon; do
    [[ ";$mime" == *";$type;"* ]] || fail "MimeType does not list $type: $mime"
done

# run_entry SIZE INPUT OUTPUT: the Exec line as a file manager runs it, with the built korvel
# first on PATH.
run_entry() {
    local size=$1 input=$2 output=$3 word
    local -a words command=()
    read -r -a words <<<"$exec_line"
    for word in "${words[@]}"; do
        case $word in
        %s) command+=("$size") ;;
        %i) command+=("$input") ;;
        %o) command+=("$output") ;;
        *) command+=("$word") ;;
        esac
    done
    PATH=$(dirname "$korvel"):$PATH "${command[@]}"
}

# --- Packages of both kinds, at paths with spaces ----------------------------------------------
gesture="$tmp/my gesture.zrb"
emoticon="$tmp/my emoticon.zrk"
"$korvel" pack --button "$fixtures/pictures/bmp-24bit.bmp" --animation "$fixtures/animations/alpha.gif" \
    --sound "$fixtures/sounds/pcm16-mono-22050.wav" --tag "thumbnail test" "$gesture" >/dev/null ||
    fail "korvel pack failed"
"$korvel" emoticon --image "$fixtures/pictures/png-alpha.png" --text ":)" "$emoticon" >/dev/null ||
    fail "korvel emoticon failed"
"$korvel" extract "$gesture" --button "$tmp/button.bmp" >/dev/null || fail "korvel extract failed"
# The emoticon's image starts after its text (1 + 2 bytes) and its 4-byte length.
tail -c +8 "$emoticon" >"$tmp/emoticon.bmp"

# check_thumbnail INPUT IMAGE SIZE EDGE: the thumbnail at SIZE is IMAGE enlarged to EDGE x EDGE,
# each pixel a square of equal pixels.
check_thumbnail() {
    local input=$1 image=$2 size=$3 edge=$4 out="$tmp/thumb $size.png" diff
    rm -f "$out"
    run_entry "$size" "$input" "$out" >/dev/null || fail "the entry failed on $input at $size"
    [ "$(identify -format '%m %wx%h' "$out")" = "PNG ${edge}x$edge" ] ||
        fail "$input at $size: $(identify -format '%m %wx%h' "$out"), not a ${edge}x$edge PNG"
    convert "$image" -alpha on -scale "${edge}x$edge" "$tmp/expected.png"
    diff=$(compare -metric AE "$out" "$tmp/expected.png" null: 2>&1) ||
        fail "$input at $size differs from its image in $diff pixels"
    [ "$diff" = 0 ] || fail "$input at $size differs from its image in $diff pixels"
}
# The sizes file managers ask for: normal, large, x-large, xx-large.
for size in 128 256 512 1024; do
    check_thumbnail "$gesture" "$tmp/button.bmp" "$size" "$size"
done
check_thumbnail "$gesture" "$tmp/button.bmp" 100 96
check_thumbnail "$emoticon" "$tmp/emoticon.bmp" 128 128

# --- Not a package: a failure, and no file -----------------------------------------------------
printf 'not a package' >"$tmp/broken.zrb"
if run_entry 128 "$tmp/broken.zrb" "$tmp/broken.png" 2>/dev/null; then
    fail "the entry succeeded on a broken package"
fi
[ ! -e "$tmp/broken.png" ] || fail "the entry wrote a thumbnail of a broken package"

echo "thumbnailer: all checks passed"
