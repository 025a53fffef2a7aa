#!/usr/bin/env bash
# Checks korvel_artwork --check on altered copies of resources/images/: what another processor's
# rasterizer may change (a level or two on a pixel, a palette in another order) passes, and a
# real change (another size, lost alpha, another pixel format, a pixel far off, a missing image)
# fails. Needs imagemagick.
#
#   tools/test-artwork-check.sh GENERATOR
set -uo pipefail
export LC_ALL=C

[ $# -eq 1 ] || { echo "usage: $0 GENERATOR" >&2; exit 2; }
generator=$1
images=$(cd "$(dirname "$0")/.." && pwd)/resources/images
command -v convert >/dev/null || { echo "FAIL: convert is not installed (imagemagick)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 0700 "$tmp/run" && export XDG_RUNTIME_DIR="$tmp/run"
dir=$tmp/images

# fx FILE CHANNELS EXPRESSION: replaces the channels of FILE's pixels by ImageMagick's -fx
# EXPRESSION (i, j: the pixel; u: its value from 0 to 1), kept a PNG of 8-bit RGBA.
fx() {
    convert "$dir/$1" -channel "$2" -fx "$3" +channel "PNG32:$dir/$1.new" && mv "$dir/$1.new" "$dir/$1"
}

# The splash is an uncompressed 8-bit BMP: its palette of 4-byte BGR0 entries follows the info
# header, its rows (bottom-up, padded to 4 bytes) start where the file header says.
splash=splash.bmp
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
palette_at() { echo $((14 + $(u32 "$dir/$splash" 14))); }
pixel_offset() { # X Y
    local width height
    width=$(u32 "$dir/$splash" 18)
    height=$(u32 "$dir/$splash" 22)
    echo $(($(u32 "$dir/$splash" 10) + (height - 1 - $2) * ((width + 3) / 4 * 4) + $1))
}
byte_at() { od -An -tu1 -j"$1" -N1 "$dir/$splash" | tr -d ' '; }
set_byte() { # OFFSET VALUE
    printf "\\$(printf '%03o' "$2")" | dd of="$dir/$splash" bs=1 seek="$1" conv=notrunc status=none
}
# The index of the palette entry whose colour is nearest to (or, with "far", farthest from) the
# colour of entry $1, other than $1.
other_entry() {
    od -An -v -tu1 -j"$(palette_at)" -N1024 "$dir/$splash" | tr -s ' ' '\n' | grep -v '^$' |
        awk -v from="$1" -v far="${2:-}" '
            { v[NR - 1] = $1 }
            END {
                best = -1
                for (i = 0; i < 256; i++) {
                    if (i == from) continue
                    d = 0
                    for (c = 0; c < 3; c++) { e = v[4 * i + c] - v[4 * from + c]; d += e * e }
                    if (best < 0 || (far ? d > bestd : d < bestd)) { best = i; bestd = d }
                }
                print best
            }'
}
# Gives the pixel X Y of the splash the colour of the palette entry nearest to (or farthest from)
# its own.
recolour_splash_pixel() { # X Y [far]
    local at
    at=$(pixel_offset "$1" "$2")
    set_byte "$at" "$(other_entry "$(byte_at "$at")" "${3:-}")"
}
# Swaps the palette entries $1 and $2 and the pixels that use them: the same picture.
swap_splash_entries() {
    local data
    data=$(($(u32 "$dir/$splash" 10)))
    od -An -v -tu1 "$dir/$splash" | tr -s ' ' '\n' | grep -v '^$' |
        awk -v a="$1" -v b="$2" -v palette="$(palette_at)" -v data="$data" '
            { v[NR - 1] = $1; n = NR }
            END {
                for (c = 0; c < 4; c++) {
                    t = v[palette + 4 * a + c]; v[palette + 4 * a + c] = v[palette + 4 * b + c]
                    v[palette + 4 * b + c] = t
                }
                for (i = data; i < n; i++) if (v[i] == a) v[i] = b; else if (v[i] == b) v[i] = a
                for (i = 0; i < n; i++) printf "%c", v[i]
            }' >"$dir/$splash.new" && mv "$dir/$splash.new" "$dir/$splash"
}

# Each case: whether the check should pass, what the change is, and the commands that make it.
cases=(
    "pass|as committed|true"
    "pass|korvel-64.png: a pixel's red two levels up|fx korvel-64.png R 'i==20 && j==9 ? u + 2/255 : u'"
    "pass|korvel-256.png: four pixels a level off, alpha too|fx korvel-256.png R 'i==40 && j==40 ? u + 1/255 : u' && fx korvel-256.png G 'i==3 && j==128 ? u - 1/255 : u' && fx korvel-256.png B 'i==200 && j==70 ? u + 1/255 : u' && fx korvel-256.png A 'i==128 && j==1 ? u - 1/255 : u'"
    "pass|gesture-document-48.png: every pixel a level off|fx gesture-document-48.png RGB 'u > 0.5 ? u - 1/255 : u + 1/255'"
    "pass|splash.bmp: a pixel of the nearest other colour of its palette|recolour_splash_pixel 165 250"
    "pass|splash.bmp: its palette in another order|swap_splash_entries 0 24"
    "fail|korvel-128.png: a pixel six levels off|fx korvel-128.png G 'i==64 && j==64 ? (u > 0.5 ? u - 6/255 : u + 6/255) : u'"
    "fail|korvel-256.png: a pixel far off|fx korvel-256.png RGB 'i==128 && j==100 ? 1 - u : u'"
    "fail|korvel-64.png: 63 x 63 pixels|convert $images/korvel-64.png -resize 63x63! PNG32:\$dir/korvel-64.png"
    "fail|korvel-64.png: without its alpha channel|convert $images/korvel-64.png -background white -alpha remove -alpha off PNG24:\$dir/korvel-64.png"
    "fail|korvel-32.png: with a palette|convert $images/korvel-32.png PNG8:\$dir/korvel-32.png"
    "fail|splash.bmp: a pixel of the farthest colour of its palette|recolour_splash_pixel 165 250 far"
    "fail|splash.bmp: 24 bits per pixel|convert $images/splash.bmp BMP3:\$dir/splash.bmp.24 && convert \$dir/splash.bmp.24 -type TrueColor BMP3:\$dir/splash.bmp"
    "fail|gesture-document-32.png: missing|rm \$dir/gesture-document-32.png"
)

failures=0
for entry in "${cases[@]}"; do
    IFS='|' read -r want what change <<<"$entry"
    rm -rf "$dir" && cp -r "$images" "$dir"
    if ! eval "$change"; then
        echo "FAIL: could not make the change: $what" >&2
        failures=$((failures + 1))
        continue
    fi
    if "$generator" --check "$dir" >"$tmp/said" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" = "$want" ]; then
        echo "ok: $what: ${got}"
        [ "$got" = pass ] || sed 's/^/  /' "$tmp/said"
    else
        echo "FAIL: $what: the check should ${want}, it did not" >&2
        sed 's/^/  /' "$tmp/said" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
