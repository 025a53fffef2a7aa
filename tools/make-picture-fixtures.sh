#!/bin/sh
# Regenerates the picture fixtures in tests/data/pictures/ and the seeds of the picture decoder's
# fuzz target. Run from the repository's top folder. Needs ImageMagick, gifsicle and python3.
#
# Most pictures show one pattern, 32 x 16 pixels in four 16 x 8 quadrants: red top left, lime top
# right, blue bottom left, yellow bottom right (black/white/white/black for 1-bit, greys
# 0x20/0x60/0xA0/0xE0 for the greyscale JPEG). The tests compute the same pattern. BMPs and most
# GIFs are written byte by byte by the python below, so each holds exactly the variant it is
# named after; the JPEGs, the PNG and the interlaced GIFs come from ImageMagick and gifsicle, so
# an independent encoder is in the mix.
set -eu

out=tests/data/pictures
seeds=fuzz/corpus/fuzz_picture_decode
mkdir -p "$out" "$seeds"

python3 - "$out" <<'EOF'
import struct
import sys

out = sys.argv[1]

RED, LIME, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
W, H = 32, 16


def quadrant(x, y):
    """0 top left, 1 top right, 2 bottom left, 3 bottom right."""
    return (1 if x >= W // 2 else 0) + (2 if y >= H // 2 else 0)


def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)


# ---- BMP: file header, BITMAPINFOHEADER, optional palette (B, G, R, 0), rows padded to 4 bytes.

def bmp(bpp, pixel_rows, palette=(), compression=0, top_down=False, masks=None):
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    offset = 14 + 40 + len(extra) + len(pal)
    height = -H if top_down else H
    info = struct.pack("<IiiHHIIiiII", 40, W, height, 1, bpp, compression, len(pixel_rows), 2835, 2835,
                       len(palette), 0)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixel_rows), 0, 0, offset)
    return header + info + extra + pal + pixel_rows


def packed_rows(bpp, index_of, top_down=False):
    rows = []
    for y in range(H):
        bits = 0
        nbits = 0
        row = bytearray()
        for x in range(W):
            bits = (bits << bpp) | index_of(x, y)
            nbits += bpp
            while nbits >= 8:
                nbits -= 8
                row.append((bits >> nbits) & 0xFF)
        if nbits:
            row.append((bits << (8 - nbits)) & 0xFF)
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
    if not top_down:
        rows.reverse()
    return b"".join(rows)


def direct_rows(encode, top_down=False):
    rows = []
    for y in range(H):
        row = b"".join(encode(QUAD_COLOURS[quadrant(x, y)]) for x in range(W))
        row += b"\0" * (-len(row) % 4)
        rows.append(row)
    if not top_down:
        rows.reverse()
    return b"".join(rows)


def rle_rows(bpp, index_of):
    """Encoded runs of at most 16 pixels, an end of line after each row, end of bitmap at the end."""
    data = bytearray()
    for y in reversed(range(H)):
        x = 0
        while x < W:
            run = 1
            while x + run < W and run < 16 and index_of(x + run, y) == index_of(x, y):
                run += 1
            i = index_of(x, y)
            data += bytes((run, i if bpp == 8 else (i << 4) | i))
            x += run
        data += b"\0\0"
    data += b"\0\1"
    return bytes(data)


QUAD_COLOURS = (RED, LIME, BLUE, YELLOW)
four = lambda x, y: quadrant(x, y)
two = lambda x, y: 0 if quadrant(x, y) in (0, 3) else 1
bgr = lambda c: bytes((c[2], c[1], c[0]))

write("bmp-1bit.bmp", bmp(1, packed_rows(1, two), [(0, 0, 0), (255, 255, 255)]))
write("bmp-4bit.bmp", bmp(4, packed_rows(4, four), QUAD_COLOURS))
write("bmp-8bit.bmp", bmp(8, packed_rows(8, four), QUAD_COLOURS))
write("bmp-rle4.bmp", bmp(4, rle_rows(4, four), QUAD_COLOURS, compression=2))
write("bmp-rle8.bmp", bmp(8, rle_rows(8, four), QUAD_COLOURS, compression=1))
write("bmp-16bit.bmp",
      bmp(16, direct_rows(lambda c: struct.pack("<H", (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3))))
write("bmp-24bit.bmp", bmp(24, direct_rows(bgr)))
write("bmp-32bit.bmp", bmp(32, direct_rows(lambda c: bgr(c) + b"\0")))
write("bmp-topdown.bmp", bmp(24, direct_rows(bgr, top_down=True), top_down=True))


# ---- GIF, written block by block. The LZW data holds only literal codes, with a clear code
# before the code table would grow, so no compressor is needed.

def lzw(indices, min_code_size):
    clear = 1 << min_code_size
    stop = clear + 1
    width = min_code_size + 1
    per_clear = max(1, (1 << width) - stop - 3)
    codes = []
    for n, i in enumerate(indices):
        if n % per_clear == 0:
            codes.append(clear)
        codes.append(i)
    codes.append(stop)
    bits = 0
    nbits = 0
    data = bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = bytearray((min_code_size,))
    for k in range(0, len(data), 255):
        chunk = data[k:k + 255]
        blocks += bytes((len(chunk),)) + chunk
    return bytes(blocks) + b"\0"


def table(colours):
    size = 2
    while size < len(colours):
        size *= 2
    colours = list(colours) + [(0, 0, 0)] * (size - len(colours))
    return size.bit_length() - 2, b"".join(bytes(c) for c in colours)


def screen(w, h, colours=None, version=b"GIF89a"):
    if colours is None:
        return version + struct.pack("<HHBBB", w, h, 0, 0, 0)
    bits, data = table(colours)
    return version + struct.pack("<HHBBB", w, h, 0x80 | 0x70 | bits, 0, 0) + data


def gce(transparent=None, delay=10):
    flags = 0x04 | (1 if transparent is not None else 0)
    return b"\x21\xF9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\0"


def image(left, top, w, h, indices, colours=None, code_size=None):
    if code_size is None:
        code_size = max(2, max(indices).bit_length())
    packed = 0
    lct = b""
    if colours is not None:
        bits, lct = table(colours)
        packed = 0x80 | bits
    return b"\x2C" + struct.pack("<HHHHB", left, top, w, h, packed) + lct + lzw(indices, code_size)


END = b"\x3B"
BLACK, WHITE = (0, 0, 0), (255, 255, 255)

# A 10 x 8 screen; the first image is 4 x 3 at (3, 2), index 3 transparent; a second,
# full-screen white image follows and must not show in the picture.
offset_pixels = [0, 1, 2, 3,
                 3, 2, 1, 0,
                 1, 1, 3, 2]
write("gif-offset.gif",
      screen(10, 8, [BLACK, RED, LIME, BLUE]) + gce(transparent=3) + image(3, 2, 4, 3, offset_pixels) +
      gce() + image(0, 0, 10, 8, [1] * 80, [WHITE, WHITE]) + END)

# The same first image with a damaged second one: its code data ends mid-block, no trailer.
good = screen(10, 8, [BLACK, RED, LIME, BLUE]) + gce(transparent=3) + image(3, 2, 4, 3, offset_pixels)
write("gif-bad-second.gif", good + gce() + b"\x2C" + struct.pack("<HHHHB", 0, 0, 10, 8, 0) + b"\x02\xFF\xFF\xFF")

# A local colour table overrides the global one.
write("gif-local-table.gif",
      screen(2, 2, [BLACK, BLACK, BLACK, BLACK]) + image(0, 0, 2, 2, [0, 1, 2, 3], [RED, LIME, BLUE, YELLOW]) +
      END)

# A local table without a global one.
write("gif-local-only.gif", screen(2, 1) + image(0, 0, 2, 1, [1, 0], [RED, LIME]) + END)

# A 6 x 4 screen with a 4 x 4 image at (4, 2): only its top-left 2 x 2 pixels are on the screen.
write("gif-clipped.gif",
      screen(6, 4, [BLACK, RED, LIME, BLUE]) + image(4, 2, 4, 4, [1, 2, 3, 3,
                                                               3, 1, 3, 3,
                                                               3, 3, 3, 3,
                                                               3, 3, 3, 3]) + END)

# Neither a global nor a local colour table.
write("gif-no-table.gif", screen(4, 4) + image(0, 0, 4, 4, [1] * 16) + END)

# A two-colour table and a pixel of index 3, past its end.
write("gif-index-past-table.gif", screen(2, 1, [RED, LIME]) + image(0, 0, 2, 1, [1, 3]) + END)

# 150 frames of 4 x 4, frame n painted in palette entry n; entry 0 is red.
palette = [RED] + [(n, 255 - n, n // 2) for n in range(1, 256)]
anim = screen(4, 4, palette)
for n in range(150):
    anim += gce(delay=5) + image(0, 0, 4, 4, [n] * 16, code_size=8)
write("gif-150-frames.gif", anim + END)

# Rows of distinct colours, not interlaced; gifsicle makes interlaced copies of these.
def row_colour(y):
    return (y * 20, 255 - y * 20, (y * 37) % 256)


for name, h in (("rows11", 11), ("rows3", 3)):
    write(f"gif-{name}-plain.gif",
          screen(4, h, [row_colour(y) for y in range(h)]) + image(0, 0, 4, h, [y for y in range(h) for _ in range(4)]) +
          END)
EOF

for name in rows11 rows3; do
    gifsicle --interlace "$out/gif-$name-plain.gif" -o "$out/gif-$name-interlaced.gif"
    rm "$out/gif-$name-plain.gif"
done

# The colour pattern as a lossless source for the ImageMagick-made files.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 16x8 xc:red xc:lime +append \( -size 16x8 xc:blue xc:yellow +append \) -append \
    "$tmp/pattern.png"
convert -size 16x8 xc:'#202020' xc:'#606060' +append \( -size 16x8 xc:'#A0A0A0' xc:'#E0E0E0' +append \) \
    -append "$tmp/grey.png"

# 4:4:4 sampling keeps the quadrants' colours apart in the 8 x 8 blocks.
jpeg="-strip -sampling-factor 1x1 -quality 95"
convert "$tmp/pattern.png" $jpeg "$out/jpeg-baseline.jpg"
convert "$tmp/pattern.png" $jpeg -interlace JPEG "$out/jpeg-progressive.jpg"
convert "$tmp/grey.png" $jpeg -type Grayscale "$out/jpeg-grey.jpg"
convert "$tmp/pattern.png" $jpeg -colorspace CMYK "$out/jpeg-cmyk.jpg"

# The pattern with a transparent bottom-right quadrant.
convert -size 16x8 xc:red xc:lime +append \( -size 16x8 xc:blue xc:none +append \) -append -strip \
    PNG32:"$out/png-alpha.png"

# The pattern as GIF by ImageMagick, in both versions of the format.
convert "$tmp/pattern.png" -strip "$out/gif-pattern.gif"
convert "$tmp/pattern.png" -strip GIF87:"$out/gif87a-pattern.gif"

for f in bmp-8bit.bmp bmp-rle4.bmp bmp-topdown.bmp jpeg-baseline.jpg jpeg-progressive.jpg png-alpha.png \
    gif-offset.gif gif-clipped.gif gif-rows11-interlaced.gif gif-index-past-table.gif gif-bad-second.gif; do
    cp "$out/$f" "$seeds/$f"
done
