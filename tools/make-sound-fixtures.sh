#!/bin/sh
# Regenerates the sound fixtures in tests/data/sounds/. Run from the repository's top folder.
# Needs sox and python3.
#
# Every sound holds the same two tones, computed below and again by the tests:
#   left  (and mono) 0.5 * sin(2 pi 440 t + 0.7)
#   right            0.4 * sin(2 pi 660 t + 1.9)
# The starting phases make the first sample loud, so a test can find where the sound begins in
# the output. python writes the plain 16-bit PCM, the WAVE_FORMAT_EXTENSIBLE and the stereo IMA
# ADPCM files byte by byte; sox encodes the rest from the same samples without dither, so an independent encoder is
# in the mix.
set -eu

out=tests/data/sounds
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name, rate, channels, seconds, encoder: "python" or sox's output options.
while read -r name rate channels seconds encoder; do
    python3 - "$tmp/ref.raw" "$rate" "$channels" "$seconds" <<'PY'
import math, struct, sys
path, rate, channels, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
tones = [(0.5, 440.0, 0.7), (0.4, 660.0, 1.9)][:channels]
frames = round(rate * seconds)
with open(path, "wb") as f:
    for i in range(frames):
        t = i / rate
        f.write(b"".join(struct.pack("<f", a * math.sin(2 * math.pi * hz * t + phase)) for a, hz, phase in tones))
PY
    if [ "$encoder" = python ]; then
        python3 - "$tmp/ref.raw" "$out/$name.wav" "$rate" "$channels" "$name" <<'PY'
import array, struct, sys
src, dst, rate, channels, name = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
samples = array.array("f")
samples.frombytes(open(src, "rb").read())
floating = "float" in name
ima = "ima" in name
if floating:
    data, bits, tag = samples.tobytes(), 32, 3
else:
    pcm = [max(-32768, min(32767, round(s * 32768))) for s in samples]
    data = b"".join(struct.pack("<h", s) for s in pcm)
    bits, tag = 16, 1
align = channels * bits // 8
# fmt: tag, channels, rate, bytes per second, block align, bits per sample
fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
fact = b""
if ima:
    # IMA ADPCM, written here because sox puts a wrong first sample in the right channel's block
    # headers. A block: per channel a header (first sample, step index, 0), then 4-byte groups of
    # eight 4-bit codes, low nibble first, the channels taking turns.
    steps = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
             66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
             408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707,
             1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132,
             7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
             27086, 29794, 32767]
    moves = [-1, -1, -1, -1, 2, 4, 6, 8]
    align = 512 * channels
    per_block = (align - 4 * channels) * 8 // (4 * channels) + 1
    frames = len(pcm) // channels
    state = [[0, 0] for _ in range(channels)]

    def code(c, sample):
        predicted, index = state[c]
        step, diff, value = steps[index], sample - predicted, 0
        if diff < 0:
            value, diff = 8, -diff
        delta = step >> 3
        for bit in (4, 2, 1):
            if diff >= step:
                value |= bit
                diff -= step
                delta += step
            step >>= 1
        predicted = max(-32768, min(32767, predicted - delta if value & 8 else predicted + delta))
        state[c] = [predicted, max(0, min(88, index + moves[value & 7]))]
        return value

    data = b""
    for start in range(0, frames, per_block):
        get = lambda f, c: pcm[f * channels + c] if f < frames else 0
        for c in range(channels):
            state[c][0] = get(start, c)
            data += struct.pack("<hBB", state[c][0], state[c][1], 0)
        for group in range(start + 1, start + per_block, 8):
            for c in range(channels):
                codes = [code(c, get(f, c)) for f in range(group, group + 8)]
                data += bytes(codes[i] | codes[i + 1] << 4 for i in range(0, 8, 2))
    bits, tag = 4, 0x11
    fmt = struct.pack("<HHIIHHHH", tag, channels, rate, rate * align // per_block, align, bits, 2, per_block)
    fact = b"fact" + struct.pack("<II", 4, frames)
if "ext" in name:
    # WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, then the sub-format GUID
    # (the plain format tag followed by the fixed tail 00000010-8000-00AA00389B71).
    guid = struct.pack("<IHH", tag, 0x0000, 0x0010) + bytes([0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
    mask = 0x4 if channels == 1 else 0x3
    fmt = struct.pack("<HHIIHH", 0xFFFE, channels, rate, rate * align, align, bits)
    fmt += struct.pack("<HHI", 22, bits, mask) + guid
chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + fact + b"data" + struct.pack("<I", len(data)) + data
open(dst, "wb").write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)
PY
    else
        # shellcheck disable=SC2086 # the encoder options are meant to split
        sox -D -t raw -e floating-point -b 32 -r "$rate" -c "$channels" "$tmp/ref.raw" $encoder "$out/$name.wav"
    fi
done <<'CASES'
pcm16-stereo-48000      48000 2 0.1  python
pcm16-mono-48000        48000 1 0.1  python
pcm16-ext-stereo-48000  48000 2 0.05 python
float-ext-stereo-8000   8000  2 0.1  python
pcm8-mono-8000          8000  1 0.1  -e unsigned-integer -b 8
pcm8-stereo-44100       44100 2 0.05 -e unsigned-integer -b 8
pcm16-mono-22050        22050 1 0.1  -e signed-integer -b 16
pcm24-mono-44100        44100 1 0.1  -e signed-integer -b 24
pcm32-stereo-22050      22050 2 0.1  -e signed-integer -b 32
float-mono-48000        48000 1 0.05 -e floating-point -b 32
ima-adpcm-mono-22050    22050 1 0.1  -e ima-adpcm
ima-adpcm-stereo-44100  44100 2 0.1  python
ms-adpcm-mono-8000      8000  1 0.1  -e ms-adpcm
ms-adpcm-stereo-22050   22050 2 0.1  -e ms-adpcm
alaw-mono-8000          8000  1 0.1  -e a-law
alaw-stereo-44100       44100 2 0.05 -e a-law
mulaw-mono-8000         8000  1 0.1  -e u-law
mulaw-stereo-22050      22050 2 0.1  -e u-law
CASES
