#!/usr/bin/env bash
# Makes the media importer's fixtures in tests/data/media/ with the ffmpeg command line and
# ImageMagick. Each file is small and of known content; the tests state what they expect of it.
# Run from anywhere; the files are committed, so this is only needed to change them.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/tests/data/media"
seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus/fuzz_animation_import"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

# Same bytes on every run, as far as the encoders allow.
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
exact=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 -threads 1)
x264=(-c:v libx264 -preset veryslow -pix_fmt yuv420p)

# Seeds for fuzz_animation_import, one for each container and picture codec the import reads
# that the fixtures above leave out: three 16 x 16 pictures each where the codec allows (a few KB at most), in
# fuzz/corpus/fuzz_animation_import/. `make-media-fixtures.sh --seeds` makes only these. DV is
# left out: its smallest picture is 720 x 480, over 100 KB.
make_seeds() {
    seed() {
        local name=$1 rate=$2
        shift 2
        ff -f lavfi -i "testsrc=s=16x16:r=$rate:d=$(awk "BEGIN { print 3 / $rate }")" "$@" "${exact[@]}" \
           "$seeds/$name"
    }
    seed h264.mkv 10 "${x264[@]}" -crf 40
    seed hevc.mp4 10 -c:v libx265 -preset veryslow -crf 40 -x265-params log-level=none -pix_fmt yuv420p
    seed av1.webm 10 -c:v libaom-av1 -cpu-used 8 -crf 50 -pix_fmt yuv420p
    seed av1.obu 10 -c:v libaom-av1 -cpu-used 8 -crf 50 -pix_fmt yuv420p -f obu
    seed vp8.ivf 10 -c:v libvpx -crf 50 -b:v 0
    seed vp9.mp4 10 -c:v libvpx-vp9 -crf 50 -b:v 0
    seed mpeg1.mpg 25 -c:v mpeg1video -q:v 20
    seed mpeg2.mxf 25 -c:v mpeg2video -q:v 20
    seed flv1.flv 10 -c:v flv -q:v 20
    seed wmv2.asf 10 -c:v wmv2 -q:v 20
    seed ffv1.nut 10 -c:v ffv1
    seed raw.y4m 10 -pix_fmt yuv420p
    seed qtrle.mov 10 -c:v qtrle
    seed png.mov 10 -c:v png
    seed jpeg2000.mkv 10 -c:v jpeg2000 -pix_fmt yuv420p
    seed utvideo.mkv 10 -c:v utvideo
    for codec in mpeg4 msmpeg4 mjpeg cinepak huffyuv; do
        seed "$codec.avi" 10 -c:v "$codec" -q:v 20 -reserve_index_space 32
    done
    # Theora's decoder refuses 16 x 16; a transport stream needs ten pictures before its
    # stream is told. H.263 takes its few picture sizes only.
    ff -f lavfi -i "testsrc=s=32x32:r=10:d=0.3" -c:v libtheora -q:v 0 "${exact[@]}" "$seeds/theora.ogv"
    ff -f lavfi -i "testsrc=s=16x16:r=25:d=0.4" -c:v mpeg2video -q:v 20 "${exact[@]}" "$seeds/mpeg2.ts"
    ff -f lavfi -i "testsrc=s=128x96:r=10:d=0.3" -c:v h263 -q:v 31 "${exact[@]}" "$seeds/h263.3gp"
    ff -f lavfi -i "testsrc=s=128x96:r=10:d=0.3" -c:v mpeg4 -q:v 31 "${exact[@]}" "$seeds/mpeg4.3g2"
    ls -l "$seeds"
}
if [[ "${1:-}" == --seeds ]]; then
    make_seeds
    exit 0
fi

# vfr-3s.mp4: 64 x 48, exactly 3.00 s at three rates: 10 fps for the first second (10 frames),
# 15 fps for the second (15), 30 fps for the third (30).
ff -f lavfi -i "testsrc=s=64x48:r=30:d=3" \
   -vf "select='lt(n\,30)*not(mod(n\,3))+between(n\,30\,59)*not(mod(n\,2))+gte(n\,60)'" \
   -fps_mode vfr "${x264[@]}" -crf 40 "${exact[@]}" "$out/vfr-3s.mp4"

# rotated.mp4: a 64 x 32 picture (blue, a red square top left, a green one top right) stored
# with a display matrix that turns it a quarter turn anticlockwise, as ffmpeg's own autorotate
# shows it: upright it is 32 x 64 with green top left and red bottom left.
convert -size 64x32 xc:blue -fill red -draw "rectangle 0,0 15,15" -fill lime -draw "rectangle 48,0 63,15" \
    marker.png
ff -loop 1 -i marker.png -t 0.5 -r 10 "${x264[@]}" -crf 30 "${exact[@]}" plain.mp4
ff -i plain.mp4 -c copy -metadata:s:v:0 rotate=90 "${exact[@]}" "$out/rotated.mp4"

# bt709-tv.mp4, bt709-pc.mp4: 64 x 64, four 32 x 32 blocks of known colours (top left
# 200,40,40; top right 40,200,40; bottom left 40,40,200; bottom right 220,200,60), written as
# BT.709 YCbCr by hand (limited and full range) and tagged so.
yuv709() {
    LC_ALL=C awk -v range="$1" 'BEGIN {
        split("200 40 40 40 200 40 40 40 200 220 200 60", c, " ");
        for (k = 0; k < 4; k++) {
            r = c[3*k+1]/255; g = c[3*k+2]/255; b = c[3*k+3]/255;
            y = 0.2126*r + 0.7152*g + 0.0722*b; cb = (b - y)/1.8556; cr = (r - y)/1.5748;
            if (range == "tv") { Y[k] = int(16 + 219*y + 0.5); U[k] = int(128 + 224*cb + 0.5); V[k] = int(128 + 224*cr + 0.5) }
            else { Y[k] = int(255*y + 0.5); U[k] = int(128 + 255*cb + 0.5); V[k] = int(128 + 255*cr + 0.5) }
        }
        for (row = 0; row < 64; row++) for (col = 0; col < 64; col++) printf "%c", Y[(row >= 32) * 2 + (col >= 32)];
        for (row = 0; row < 32; row++) for (col = 0; col < 32; col++) printf "%c", U[(row >= 16) * 2 + (col >= 16)];
        for (row = 0; row < 32; row++) for (col = 0; col < 32; col++) printf "%c", V[(row >= 16) * 2 + (col >= 16)];
    }'
}
for range in tv pc; do
    yuv709 "$range" > "bars-$range.yuv"
    ff -f rawvideo -pix_fmt yuv420p -s 64x64 -r 10 -stream_loop 2 -i "bars-$range.yuv" "${x264[@]}" -crf 8 \
       -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range "$range" "${exact[@]}" \
       "$out/bt709-$range.mp4"
done

# Four 32 x 32 frames with alpha: left half red (right transparent); all blue; right half
# green (left transparent, so pixels turn transparent); a yellow square in the middle.
convert -size 32x32 xc:none -fill "rgb(220,30,30)" -draw "rectangle 0,0 15,31" PNG32:a1.png
convert -size 32x32 xc:"rgb(30,30,220)" PNG32:a2.png
convert -size 32x32 xc:none -fill "rgb(30,200,30)" -draw "rectangle 16,0 31,31" PNG32:a3.png
convert -size 32x32 xc:none -fill "rgb(240,240,40)" -draw "rectangle 8,8 23,23" PNG32:a4.png
# alpha-vp9.webm (VP9 with an alpha channel), alpha-prores.mov (ProRes 4444), alpha.apng: the
# four frames at 10 fps, 0.4 s.
ff -framerate 10 -i a%d.png -c:v libvpx-vp9 -pix_fmt yuva420p -auto-alt-ref 0 -b:v 0 -crf 30 "${exact[@]}" \
   "$out/alpha-vp9.webm"
ff -framerate 10 -i a%d.png -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le "${exact[@]}" \
   "$out/alpha-prores.mov"
ff -framerate 10 -i a%d.png -pix_fmt rgba -plays 0 -f apng "${exact[@]}" "$out/alpha.apng"
# alpha-prores-matrix-255.mov: alpha-prores.mov with the colour matrix of each ProRes frame
# header (16 bytes into the header after "icpf") set to 255, which names no matrix; FFmpeg's
# decoder passes the number on as it is.
python3 - "$out/alpha-prores.mov" "$out/alpha-prores-matrix-255.mov" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"icpf")
while at >= 0:
    data[at + 20] = 255
    at = data.find(b"icpf", at + 4)
open(sys.argv[2], "wb").write(data)
PY
# alpha.webp: the four frames, lossless, lasting 80, 200, 320 and 200 ms (0.8 s in all).
printf 'ffconcat version 1.0\nfile a1.png\nduration 0.08\nfile a2.png\nduration 0.2\nfile a3.png\nduration 0.32\nfile a4.png\nduration 0.4\n' \
    > frames.txt
ff -f concat -i frames.txt -fps_mode vfr -pix_fmt rgba -c:v libwebp_anim -lossless 1 -loop 0 "${exact[@]}" \
   "$out/alpha.webp"
# still.webp: one lossless frame (a still picture, not an animation).
convert a2.png -define webp:lossless=true "$out/still.webp"

# Sounds of known length: a 440 Hz tone.
#   tone.mp3  44100 Hz mono, 1.000 s (44100 samples)      tone.ogg  Vorbis, the same
#   tone.opus 48000 Hz mono, 1.000 s (44100 at 44.1 kHz)  tone.flac 22050 Hz mono, 0.200 s (4410)
#   tone.m4a  AAC 44100 Hz stereo, 1.000 s, the tone on the left only, silence on the right
#   surround.flac 8000 Hz, six channels, 0.100 s (800 samples)
ff -f lavfi -i "sine=f=440:r=44100:d=1" -c:a libmp3lame -b:a 32k "${exact[@]}" "$out/tone.mp3"
ff -f lavfi -i "sine=f=440:r=44100:d=1" -c:a libvorbis -q:a 0 "${exact[@]}" "$out/tone.ogg"
ff -f lavfi -i "sine=f=440:r=48000:d=1" -c:a libopus -b:a 24k "${exact[@]}" "$out/tone.opus"
ff -f lavfi -i "sine=f=440:r=22050:d=0.2" -c:a flac -compression_level 12 "${exact[@]}" "$out/tone.flac"
ff -f lavfi -i "aevalsrc=sin(440*2*PI*t)*0.5|0:s=44100:d=1" -c:a aac -b:a 48k "${exact[@]}" "$out/tone.m4a"
ff -f lavfi -i "aevalsrc=0.1*sin(300*2*PI*t)|0.1*sin(400*2*PI*t)|0.1*sin(500*2*PI*t)|0.1*sin(600*2*PI*t)|0.1*sin(700*2*PI*t)|0.1*sin(800*2*PI*t):c=5.1:s=8000:d=0.1" \
   -c:a flac "${exact[@]}" "$out/surround.flac"

# WAV files in other encodings than 16-bit PCM (converted), and one in 16-bit PCM (stored as is):
#   tone-s24.wav 24-bit, 22050 Hz mono, 0.100 s (2205 samples), the 440 Hz tone at half scale
#   tone-f32.wav 32-bit float, 8000 Hz stereo, 0.100 s (800), the tone on the left, silence right
#   tone-u8.wav  8-bit, 1000 Hz mono, 1.000 s (1000), a 100 Hz tone at half scale
#   tone-s16.wav 16-bit, 8000 Hz mono, 0.100 s (800)
ff -f lavfi -i "aevalsrc=0.5*sin(440*2*PI*t):s=22050:d=0.1" -c:a pcm_s24le "${exact[@]}" "$out/tone-s24.wav"
ff -f lavfi -i "aevalsrc=0.5*sin(440*2*PI*t)|0:s=8000:d=0.1" -c:a pcm_f32le "${exact[@]}" "$out/tone-f32.wav"
ff -f lavfi -i "aevalsrc=0.5*sin(100*2*PI*t):s=1000:d=1" -c:a pcm_u8 "${exact[@]}" "$out/tone-u8.wav"
ff -f lavfi -i "aevalsrc=0.5*sin(440*2*PI*t):s=8000:d=0.1" -c:a pcm_s16le "${exact[@]}" "$out/tone-s16.wav"

# tone-cover.mp3: 0.500 s of the tone with an 8 x 8 cover picture (a picture, not a clip);
# tone.webm: Opus in WebM, 48000 Hz mono, 0.500 s (22050 samples at 44.1 kHz).
convert -size 8x8 xc:red cover.png
ff -f lavfi -i "sine=f=440:r=44100:d=0.5" -i cover.png -map 0:a -map 1:v -c:a libmp3lame -b:a 32k -c:v png \
   -disposition:v attached_pic "${exact[@]}" "$out/tone-cover.mp3"
ff -f lavfi -i "sine=f=440:r=48000:d=0.5" -c:a libopus -b:a 24k "${exact[@]}" "$out/tone.webm"

# with-sound.mp4: 1 s of 32 x 32 pictures at 10 fps and 1 s of AAC at 22050 Hz mono.
ff -f lavfi -i "testsrc=s=32x32:r=10:d=1" -f lavfi -i "sine=f=440:r=22050:d=1" "${x264[@]}" -crf 40 \
   -c:a aac -b:a 32k -shortest "${exact[@]}" "$out/with-sound.mp4"

# truncated.mp4: 3 s of 64 x 48 at 10 fps with its index first, cut after 3000 bytes (some of
# the pictures are there, the rest is gone).
ff -f lavfi -i "testsrc=s=64x48:r=10:d=3" "${x264[@]}" -crf 35 -g 5 -movflags +faststart "${exact[@]}" full.mp4
head -c 3000 full.mp4 > "$out/truncated.mp4"

# no-streams.mp4: a container without a single stream.
ff -f lavfi -i "color=c=red:s=32x32:r=10" -frames:v 0 "${x264[@]}" "${exact[@]}" "$out/no-streams.mp4"

# text.mp4: text under a clip's name.
printf 'This is a note, not a clip.\n' > "$out/text.mp4"

ls -l "$out"

make_seeds
