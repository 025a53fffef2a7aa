#!/usr/bin/env bash
# Redraws the program's artwork in resources/images/ with korvel_artwork (tools/ArtworkGenerator.cpp).
#
#   tools/make-artwork.sh                    build the generator in $BUILD (default build/, configured
#                                            if needed) and redraw resources/images/
#   tools/make-artwork.sh --check GENERATOR [FOLDER]
#                                            draw with GENERATOR into a temporary folder, twice, and
#                                            fail unless both runs agree byte for byte, the images in
#                                            FOLDER (resources/images/) are what it draws (below) and
#                                            they are in the formats the program and the desktop
#                                            expect (needs imagemagick)
#
# The images are committed: the program's resources and the installed icons are these files. They
# are drawn with Qt's rasterizer, which picks its code by the processor (and a different Qt version
# may draw otherwise too), so an antialiased edge can come out a level or two apart on another
# machine than the one that drew them. The check therefore does not compare bytes but what matters
# (korvel_artwork --check): the file format, size and pixel format (palette, alpha) of each image,
# and every pixel within a few levels of what is drawn (a palette image's: no farther from the
# drawing than the nearest colour of its palette, by as much). The committed images are those of
# Debian 12's Qt, which CI uses.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
images=$top/resources/images
sizes="16 32 48 64 128 256"
files="toolbar.png splash.bmp"
for size in $sizes; do
    files="$files korvel-$size.png gesture-document-$size.png emoticon-document-$size.png"
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ "${1:-}" != "--check" ]; then
    build=${BUILD:-$top/build}
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" --target korvel_artwork
    "$build/tools/korvel_artwork" "$images"
    echo "Redrew $images; total $(cd "$images" && cat $files | wc -c) bytes."
    exit 0
fi

[ $# -eq 2 ] || [ $# -eq 3 ] || fail "usage: $0 --check GENERATOR [FOLDER]"
generator=$2
images=${3:-$images}
command -v identify >/dev/null || fail "identify is not installed (imagemagick, tools/install-deps.sh)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Qt wants a runtime folder of the user's even offscreen, and says so when there is none.
mkdir -m 0700 "$tmp/run" && export XDG_RUNTIME_DIR="$tmp/run"

"$generator" "$tmp/first" || fail "the generator failed"
"$generator" "$tmp/second" || fail "the generator failed on its second run"
for file in $files; do
    [ -f "$tmp/first/$file" ] || fail "the generator wrote no $file"
    cmp -s "$tmp/first/$file" "$tmp/second/$file" || fail "$file differs between two runs"
done
extra=$(cd "$tmp/first" && ls | grep -vxF "$(printf '%s\n' $files)" || true)
[ -z "$extra" ] || fail "the generator wrote files that are not in resources/images: $extra"
"$generator" --check "$images" ||
    fail "the images in $images are not what the generator draws: run tools/make-artwork.sh"

# The toolbar strip: 11 images of 20 x 20 in at most 16 colours, the background transparent, so
# that an image's alpha channel is its silhouette.
strip=$images/toolbar.png
[ "$(identify -format '%m %wx%h' "$strip")" = "PNG 220x20" ] || fail "toolbar.png is not a 220x20 PNG"
[ "$(identify -format '%k' "$strip")" -le 16 ] || fail "toolbar.png has more than 16 colours"
[ "$(identify -format '%[fx:p{0,0}.a] %[fx:p{9,9}.a]' "$strip")" = "0 1" ] ||
    fail "the toolbar's background is not transparent, or its first image not opaque"

# The splash: a 330 x 305 BMP of 8 bits per pixel, uncompressed, with a 256-colour palette,
# read from the header itself (little-endian fields of the BITMAPINFOHEADER).
splash=$images/splash.bmp
field() { od -An -tu"$2" -j"$1" -N"$2" "$splash" | tr -d ' '; }
[ "$(head -c 2 "$splash")" = "BM" ] || fail "splash.bmp is not a BMP"
[ "$(field 18 4)x$(field 22 4)" = "330x305" ] || fail "splash.bmp is $(field 18 4)x$(field 22 4), not 330x305"
[ "$(field 28 2)" = 8 ] || fail "splash.bmp has $(field 28 2) bits per pixel, not 8"
[ "$(field 30 4)" = 0 ] || fail "splash.bmp is compressed"
colours=$(field 46 4)
[ "$colours" = 256 ] || [ "$colours" = 0 ] || fail "splash.bmp has a palette of $colours colours, not 256"

for size in $sizes; do
    for name in korvel gesture-document emoticon-document; do
        [ "$(identify -format '%m %wx%h' "$images/$name-$size.png")" = "PNG ${size}x$size" ] ||
            fail "$name-$size.png is not a ${size}x$size PNG"
    done
done

echo "artwork: $images is up to date"
