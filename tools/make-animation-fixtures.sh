#!/usr/bin/env bash
# Makes the animated GIF fixtures with real encoders (ImageMagick and gifsicle) and, beside each,
# the frames ImageMagick composes from it (`convert X.gif -coalesce`), which the composition tests
# compare against. Run from the repository's top folder; needs imagemagick and gifsicle.
set -euo pipefail
out=tests/data/animations
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sub-rectangles at offsets with each disposal method; ImageMagick gives the later frames local
# colour tables.
convert -dispose none -delay 5 -size 60x40 xc:'#3060c0' \
    -dispose background -delay 7 -page +10+8 -size 20x15 xc:'#e03030' \
    -dispose previous -delay 10 -page +30+20 -size 25x18 xc:'#20c040' \
    -dispose none -delay 3 -page +40+2 -size 15x30 xc:'#f0d020' \
    -set page 60x40 "$out/offsets.gif"

# A ball moving over a striped background, optimised by ImageMagick into transparent
# sub-rectangles.
frames=()
for i in 0 1 2 3 4 5; do
    x=$((8 + i * 9))
    convert -size 64x48 xc:'#f0f0e0' -fill '#4080ff' -draw 'rectangle 0,16 63,31' \
        -fill '#d02020' -draw "circle $x,24 $((x + 6)),24" "$work/ball-$i.png"
    frames+=("$work/ball-$i.png")
done
convert -delay 6 -dispose none "${frames[@]}" -layers Optimize "$out/transparent.gif"

# Short interlaced frames (the interlace passes of 1 to 7 rows are where row order goes wrong),
# each with its own colour table, and frames drawn with transparent pixels.
convert -dispose none -delay 4 -size 24x20 xc:'#202020' \
    -page +2+2 -size 9x3 gradient:'#ff0000-#0000ff' \
    -page +12+4 -size 7x5 gradient:'#00ff00-#ff00ff' \
    -page +3+9 -size 11x7 gradient:'#ffff00-#00ffff' \
    -page +14+11 -size 8x8 plasma:fractal \
    -set page 24x20 "$work/short.gif"
gifsicle --interlace "$work/short.gif" -o "$out/interlaced.gif"

convert -dispose none -delay 8 -size 30x30 xc:'#ffffff' \
    \( -size 16x16 xc:none -fill '#108010' -draw 'circle 8,8 8,1' -repage +2+2 \) \
    \( -size 16x16 xc:none -fill '#801080' -draw 'polygon 0,15 8,0 15,15' -repage +12+12 \) \
    -set page 30x30 "$out/alpha.gif"

# Frames reaching past the logical screen: the encoders grow the screen to fit, so the screen size
# in the header is cut down to 40 x 26 afterwards.
python3 - "$out/offsets.gif" "$out/past-screen.gif" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
data[6:10] = struct.pack("<HH", 40, 26)
open(sys.argv[2], "wb").write(data)
PY

for gif in "$out"/*.gif; do
    base=${gif%.gif}
    rm -f "$base"-ref-*.png
    convert "$gif" -coalesce "PNG32:$base-ref-%03d.png"
done
