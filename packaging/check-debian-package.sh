#!/usr/bin/env bash
# Builds the Debian package from a build tree with CPack and checks it with Debian's own tools:
# its control fields (Depends from dpkg-shlibdeps, qt6-wayland recommended, no maintainer
# scripts: the MIME, desktop and icon caches are refreshed by the triggers of the packages that
# own them), the exact file list with owners and modes, lintian (no errors, no warnings), the
# AppStream metadata and the desktop entry in the installed tree, the manual pages, the copyright
# file and changelog, the bash completion, and the packaged programs themselves, the thumbnailer
# entry among them.
#
#   check-debian-package.sh CPACK SOURCE_DIR BUILD_DIR TOOL_OPTIONS
#
# TOOL_OPTIONS prints the options of the tool's command table, "COMMAND OPTION [VALUE]" a line
# (tests/cli/PrintToolOptions.cpp); every one must have its manual entry and its completion.
#
# Needs dpkg-dev, lintian, appstream, desktop-file-utils, file, man-db, bash-completion and
# imagemagick (tools/install-deps.sh).
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 CPACK SOURCE_DIR BUILD_DIR TOOL_OPTIONS" >&2
    exit 2
fi
cpack=$1
source_dir=$2
build=$3
tool_options=$4
app_id=org.zandro.Korvel

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian appstreamcli desktop-file-validate file man \
    identify; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset DESTDIR

# --- Building it -------------------------------------------------------------------------------
"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/log" 2>&1 || fail "cpack failed: $(cat "$tmp/log")"
version=$(sed -n 's/^project(ZandroKorvel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$tmp/out/zandro-korvel_${version}_$arch.deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$tmp/out")"

# --- Control fields ----------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zandro-korvel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[ "$(field Recommends)" = "qt6-wayland, fonts-noto-color-emoji" ] || fail "Recommends is '$(field Recommends)', not qt6-wayland, fonts-noto-color-emoji"
# dpkg-shlibdeps writes versioned dependencies on the libraries the programs link.
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libgif7 libsdl2-2.0-0 libvorbisfile3 librubberband2 libebur128-1; do
    [[ ", $depends" == *", $library (>= "* ]] ||
        fail "Depends has no versioned $library (not from dpkg-shlibdeps?): $depends"
done
[[ "$depends" != *libqt6network6* ]] || fail "Depends names libqt6network6, which nothing links: $depends"
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | LC_ALL=C sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "the control archive holds more than control and md5sums: $control"

# --- Files, owners and modes -------------------------------------------------------------------
sizes="16 32 48 64 128 256"
{
    echo usr/bin/korvel
    echo usr/bin/zandro-korvel
    echo usr/lib/zandro-korvel/modules/korvel-media.so
    echo "usr/share/applications/$app_id.desktop"
    echo usr/share/bash-completion/completions/korvel
    echo usr/share/doc/zandro-korvel/changelog.gz
    echo usr/share/doc/zandro-korvel/copyright
    for size in $sizes; do
        echo "usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
        echo "usr/share/icons/hicolor/${size}x$size/mimetypes/application-x-zandro-emoticon.png"
        echo "usr/share/icons/hicolor/${size}x$size/mimetypes/application-x-zandro-gesture.png"
    done
    echo usr/share/man/man1/korvel.1.gz
    echo usr/share/man/man1/zandro-korvel.1.gz
    echo "usr/share/metainfo/$app_id.metainfo.xml"
    echo usr/share/mime/packages/zandro-korvel.xml
    echo usr/share/thumbnailers/zandro-korvel.thumbnailer
} | LC_ALL=C sort >"$tmp/expected"
# dpkg-deb -c: mode owner size date time path
dpkg-deb -c "$deb" >"$tmp/contents"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$tmp/contents" | LC_ALL=C sort >"$tmp/files"
diff -u "$tmp/expected" "$tmp/files" >&2 || fail "the package holds other files than expected"
wrong=$(awk '$2 != "root/root" { print $6 " is owned by " $2 }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print $6 " has mode " $1 }
    $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print $6 " has mode " $1 }
    $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print $6 " has mode " $1 }' "$tmp/contents")
[ -z "$wrong" ] || fail "owners or modes: $wrong"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
for program in korvel zandro-korvel; do
    file -b "$root/usr/bin/$program" | grep -q 'ELF.*, stripped' || fail "usr/bin/$program is not a stripped program"
done
for name in "applications/$app_id.desktop" "metainfo/$app_id.metainfo.xml" mime/packages/zandro-korvel.xml \
    thumbnailers/zandro-korvel.thumbnailer; do
    cmp -s "$source_dir/packaging/$(basename "$name")" "$root/usr/share/$name" ||
        fail "usr/share/$name differs from packaging/"
done
cmp -s "$source_dir/packaging/korvel.bash-completion" "$root/usr/share/bash-completion/completions/korvel" ||
    fail "the bash completion differs from packaging/"
for size in $sizes; do
    for pair in "apps/$app_id:korvel" mimetypes/application-x-zandro-gesture:gesture-document \
        mimetypes/application-x-zandro-emoticon:emoticon-document; do
        cmp -s "$source_dir/resources/images/${pair#*:}-$size.png" \
            "$root/usr/share/icons/hicolor/${size}x$size/${pair%:*}.png" ||
            fail "the ${size}x$size icon ${pair%:*} is not ${pair#*:}-$size.png"
    done
done

# --- Debian's checkers ---------------------------------------------------------------------------
# lintian prints one line per tag, "E:" for errors and "W:" for warnings, and fails on either
# here; running as root it also says so, which is no finding.
if ! lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1; then
    fail "lintian: $(grep -v 'running with root privileges' "$tmp/lintian")"
fi
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$tmp/log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$tmp/log")"
# The installed tree as a software centre reads it: the metadata with its desktop entry.
appstreamcli validate-tree --no-net "$root" >"$tmp/log" 2>&1 || fail "appstreamcli validate-tree: $(cat "$tmp/log")"
if ! out=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi

# --- Documents -----------------------------------------------------------------------------------
for page in korvel zandro-korvel; do
    gz=$root/usr/share/man/man1/$page.1.gz
    gzip -t "$gz" || fail "$page.1.gz is not gzip data"
    cmp -s <(zcat "$gz") "$source_dir/packaging/$page.1" || fail "$page.1.gz is not packaging/$page.1"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man reports on $page.1: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$gz" 2>/dev/null | grep -q "^NAME" || fail "$page.1 does not render"
done
changelog=$tmp/changelog
zcat "$root/usr/share/doc/zandro-korvel/changelog.gz" >"$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -S Source)" = zandro-korvel ] || fail "the changelog is not the package's"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is not $version"
copyright=$root/usr/share/doc/zandro-korvel/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "the copyright file does not name GPL-3.0-or-later"
cmp -s "$source_dir/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL version 3"

# --- The bash completion -------------------------------------------------------------------------
# complete LINE: the words bash offers for LINE (the cursor at its end), from the packaged script.
complete() {
    (cd "$tmp/files-here" && bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$0"
        COMP_LINE=$1
        COMP_POINT=${#COMP_LINE}
        read -r -a COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _korvel
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' \
        "$root/usr/share/bash-completion/completions/korvel" "$1")
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
    mkdir "$tmp/files-here"
    touch "$tmp/files-here/"{wave.zrb,smile.zrk,picture.png,clip.gif,sound.wav,movie.mp4,song.mp3}
    check_complete() {
        local got
        got=$(complete "$1")
        [ "$got" = "$2" ] || fail "completing '$1' offers '$got', not '$2'"
    }
    check_complete "korvel th" "thumbnail "
    check_complete "korvel " "--help convert emoticon extract frames inspect pack play thumbnail "
    check_complete "korvel inspect " "smile.zrk wave.zrb "
    check_complete "korvel thumbnail -s " "1024 128 256 512 "
    check_complete "korvel thumbnail -s 256 " "smile.zrk wave.zrb "
    check_complete "korvel thumbnail wave.zrb " "picture.png "
    check_complete "korvel pack --animation " "clip.gif movie.mp4 "
    check_complete "korvel pack --sound " "movie.mp4 song.mp3 sound.wav "
    check_complete "korvel convert movie.mp4 " "clip.gif sound.wav "
    check_complete "korvel play " "sound.wav wave.zrb "
else
    fail "bash-completion is not installed (tools/install-deps.sh installs it)"
fi

# --- The packaged programs -----------------------------------------------------------------------
"$root/usr/bin/korvel" --help >"$tmp/log" 2>&1 || fail "the packaged korvel --help failed: $(cat "$tmp/log")"
grep -q "thumbnail \[-s SIZE\] INPUT OUTPUT.png" "$tmp/log" || fail "the packaged korvel has no thumbnail command"
# Every command the tool lists has its manual entry and its completion.
commands=$(sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' "$tmp/log" | LC_ALL=C sort -u)
[ -n "$commands" ] || fail "no commands found in korvel --help"
for command in $commands; do
    zcat "$root/usr/share/man/man1/korvel.1.gz" | grep -q "^\.B korvel $command\$" ||
        fail "korvel.1 has no synopsis of '$command'"
    zcat "$root/usr/share/man/man1/korvel.1.gz" | grep -q "^\.BR $command " ||
        fail "korvel.1 does not describe '$command'"
    [[ " $(complete "korvel ") " == *" $command "* ]] || fail "the bash completion does not offer '$command'"
done
# Every option of every command, as the tool's own table lists them, is in the synopsis of its
# command and in the command's description, and the completion offers it and knows whether a
# value follows it: after an option that takes one it offers no options, after a switch it does.
man_text=$(zcat "$root/usr/share/man/man1/korvel.1.gz")
# names_option TEXT OPTION: whether the roff TEXT (where '-' is written '\-') names OPTION as a
# word of its own ("\-s" is not a part of "\-\-sound", nor "\-\-sound" of "\-\-sound\-x").
names_option() {
    local pattern=${2//-/\\\\-}
    grep -Eq -- "(^|[^-])$pattern([^a-z\\\\]|\\\\[^-]|\$)" <<<"$1"
}
# The manual's synopsis lines of every form of COMMAND, and its paragraphs under COMMANDS.
synopsis() { awk -v head=".B korvel $1" '$0 == head { on = 1 } on && /^\.(br|SH)/ { on = 0 } on' <<<"$man_text"; }
description() {
    awk -v head=".BR $1 " 'index($0, head) == 1 { on = 1; print; next } on && /^\.(TP|SH)/ { on = 0 } on' \
        <<<"$man_text"
}
options=$("$tool_options") || fail "$tool_options failed"
[ -n "$options" ] || fail "the tool's command table lists no options"
while read -r command option value; do
    names_option "$(synopsis "$command")" "$option" || fail "korvel.1's synopsis of '$command' has no $option"
    names_option "$(description "$command")" "$option" || fail "korvel.1 does not describe '$command $option'"
    [[ " $(complete "korvel $command -") " == *" $option "* ]] ||
        fail "the bash completion does not offer '$command $option'"
    after=$(complete "korvel $command $option -")
    if [ -n "$value" ]; then
        [[ " $after" != *" -"* ]] || fail "the bash completion offers '$after' for the $value after '$command $option'"
    else
        [[ " $after " == *" $option "* ]] || fail "the bash completion offers '$after' after the switch '$command $option'"
    fi
done <<<"$options"
"$root/usr/bin/zandro-korvel" --help >"$tmp/log" 2>&1 ||
    fail "the packaged zandro-korvel --help failed: $(cat "$tmp/log")"
grep -q "Usage: zandro-korvel" "$tmp/log" || fail "the packaged zandro-korvel printed no usage"
"$root/usr/bin/korvel" emoticon --image "$source_dir/tests/data/pictures/bmp-24bit.bmp" --text ":)" \
    "$tmp/smile.zrk" >/dev/null || fail "the packaged korvel could not make an emoticon"
"$root/usr/bin/korvel" thumbnail -s 256 "$tmp/smile.zrk" "$tmp/smile.png" >/dev/null ||
    fail "the packaged korvel could not draw a thumbnail"
[ "$(identify -format '%m %wx%h' "$tmp/smile.png")" = "PNG 256x256" ] || fail "the packaged thumbnail is not 256x256"
# The packaged thumbnailer entry, run as a file manager runs it, with the packaged korvel.
"$source_dir/packaging/check-thumbnailer.sh" "$root/usr/share/thumbnailers/zandro-korvel.thumbnailer" \
    "$root/usr/bin/korvel" "$source_dir/tests/data" >"$tmp/log" 2>&1 ||
    fail "the packaged thumbnailer: $(cat "$tmp/log")"

echo "debian-package: all checks passed ($(basename "$deb"), $(stat -c %s "$deb") bytes)"
