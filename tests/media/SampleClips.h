#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "ClipWriter.h"

namespace korvel::test {

/// Clips of the kinds people make gestures from, painted for the size estimate's tests and
/// benchmark: each stores very differently as a GIF.
enum class SampleKind {
    Camera,    ///< a panning scene with sensor noise: every pixel changes every picture
    Screen,    ///< a screen recording: still, but for a moving pointer and text being typed
    Cartoon,   ///< flat colours with shapes moving over them
    Sticker,   ///< an APNG with transparency: a pulsing shape on nothing
    SlideShow, ///< still pictures held for two seconds each, with hard cuts
};

class SampleClips {
public:
    static constexpr std::array<SampleKind, 5> kKinds{SampleKind::Camera, SampleKind::Screen,
                                                      SampleKind::Cartoon, SampleKind::Sticker,
                                                      SampleKind::SlideShow};

    static const char* Name(SampleKind kind);
    /// The clip's file name ending (".mp4", ".apng").
    static const char* Extension(SampleKind kind);
    /// How to write a clip of @p kind: @p width x @p height, @p seconds at @p rate.
    static ClipSpec ClipOf(SampleKind kind, int width, int height, double seconds, int rate);
    /// Writes it to @p path; answers an empty text, or what failed.
    static std::string Write(const std::filesystem::path& path, SampleKind kind, int width, int height,
                             double seconds, int rate);
};

} // namespace korvel::test
