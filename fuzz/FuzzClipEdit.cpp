// Edits made of the fuzzer's bytes (a span, a crop or an aspect, a speed, reverse, boomerang and
// an overlay), applied to the pictures and the sound of a small fixture clip or of the bytes that
// follow the edit, with small limits: each ends with a GIF and a WAV that keep to the edit, or a
// reason, never a crash, a hang or a read past the input.
//
// The input's first kEditBytes bytes are the edit; the rest, when the first byte asks for it, is
// the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "FuzzDecodeLimits.h"
#include "media/AnimationImporter.h"
#include "media/AudioImporter.h"
#include "media/SoundSpan.h"

namespace {

using namespace korvel::media;

constexpr std::size_t kEditBytes = 14;
constexpr int kMaxSide = 48;

std::vector<std::uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::filesystem::path(KORVEL_FUZZ_FIXTURES) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixtures an edit may be applied to: a clip of three rates, and one with a sound.
const std::vector<std::uint8_t>& Fixture(int which) {
    static const std::vector<std::uint8_t> clips[] = {ReadFixture("vfr-3s.mp4"),
                                                      ReadFixture("with-sound.mp4")};
    return clips[which];
}

int Word(const std::uint8_t* at) {
    return at[0] | at[1] << 8;
}

// The edit the bytes describe: times to 65 s in thousandths, a crop or an aspect of up to 255,
// a speed from 0.2 to 5.3 (out of range on either side too).
ClipEdit EditOf(const std::uint8_t* bytes) {
    const std::uint8_t flags = bytes[0];
    ClipEdit edit;
    edit.start = Word(bytes + 1) / 1000.0;
    if (flags & 0x04) {
        edit.end = Word(bytes + 3) / 1000.0;
    }
    edit.speed = 0.2 + bytes[5] / 50.0;
    if (flags & 0x08) {
        edit.crop = CropBox{bytes[6], bytes[7], bytes[8], bytes[9]};
    }
    if (flags & 0x10) {
        edit.aspect = Aspect{bytes[10], bytes[11]};
    }
    edit.reverse = (flags & 0x20) != 0;
    edit.boomerang = (flags & 0x40) != 0;
    if (flags & 0x80) {
        // A bar as wide as the picture, as a caption is; asked only for sizes a GIF may have.
        edit.overlay = [shade = bytes[12]](int width, int height) {
            if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
                std::abort();
            }
            RgbaImage bar(width, height);
            for (int y = 0; y < height / 4; ++y) {
                for (int x = 0; x < width; ++x) {
                    std::uint8_t* px = bar.at(x, y);
                    px[0] = px[1] = px[2] = shade;
                    px[3] = 255;
                }
            }
            return bar;
        };
    }
    return edit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kEditBytes) {
        return 0;
    }
    const std::span<const std::uint8_t> input(data, size);
    const int which = data[0] & 0x03;
    const MediaSource source = which < 2 ? MediaSource::FromBytes(Fixture(which))
                                         : MediaSource::FromBytes(input.subspan(kEditBytes));

    AnimationOptions options;
    options.maxSide = kMaxSide;
    options.maxSeconds = 2;
    options.threads = 1;
    options.limits = korvel::fuzz::FuzzDecodeLimits();
    options.edit = EditOf(data);
    if (data[13] & 1) {
        options.maxBytes = 4096 + std::size_t(data[13]) * 64;
    }
    const auto pictures = AnimationImporter::Import(source, options);
    if (pictures) {
        const auto& gif = pictures->gif;
        const auto& report = pictures->report;
        // A crop never makes the picture larger than the box it keeps.
        const auto& crop = options.edit.crop;
        if (gif.size() < 14 || gif[0] != 'G' || gif.back() != ';' || report.frames < 1 || report.width < 1 ||
            report.height < 1 || report.width > kMaxSide || report.height > kMaxSide ||
            (crop && (report.width > crop->width || report.height > crop->height))) {
            std::abort();
        }
    }

    AudioImportOptions sound;
    sound.maxSeconds = 4;
    sound.edit = SoundSpan::Of(options.edit, options.maxSeconds);
    const auto wav = AudioImporter::Import(source, sound);
    if (wav && (wav->wav.size() < 44 || wav->report.channels < 1 || wav->report.channels > 2)) {
        std::abort();
    }
    return 0;
}
