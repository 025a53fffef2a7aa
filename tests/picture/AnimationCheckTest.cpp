#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "picture/AnimatedPicture.h"
#include "picture/AnimationCheck.h"
#include "picture/GifStream.h"
#include "support/GifWriter.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace korvel {
namespace {

using test::EncodeGif;
using test::GifFrameSpec;
using Bytes = std::vector<std::uint8_t>;

bool ControlLoads(const Bytes& bytes) {
    CAnimatedPicture control;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    return control.LoadFromMemory(MakeMemoryBlock(bytes.data(), size), size) != 0;
}

PictureResolution ControlResolution() {
    const CAnimatedPicture control;
    return {control.logicalDpiX(), control.logicalDpiY()};
}

// @p gif with the images numbered in @p emptied emptied of their data: the chain becomes the
// code size byte and the ending zero, so those frames do not decode.
Bytes WithoutImageData(Bytes gif, const std::set<std::size_t>& emptied) {
    std::vector<std::pair<std::size_t, std::size_t>> images; // position and length
    GifStream stream(gif);
    for (GifBlockKind kind = stream.PeekBlockKind();
         kind != GifBlockKind::Trailer && kind != GifBlockKind::Unknown; kind = stream.PeekBlockKind()) {
        if (kind == GifBlockKind::Image) {
            images.emplace_back(stream.Position(), static_cast<std::size_t>(stream.BlockLength()));
        }
        if (!stream.SkipBlock()) {
            break;
        }
    }
    // From the last, so that the positions of those before stay where they were.
    for (std::size_t i = images.size(); i-- > 0;) {
        if (!emptied.contains(i)) {
            continue;
        }
        const auto [image, length] = images[i];
        gif.erase(gif.begin() + static_cast<std::ptrdiff_t>(image + 11),
                  gif.begin() + static_cast<std::ptrdiff_t>(image + length));
        gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(image + 11), std::uint8_t{0});
    }
    return gif;
}

// The check answers what the control answers, for every kind of picture the control meets:
// the fixtures, damaged and truncated GIFs, and GIFs at and beyond the control's bounds.
TEST(AnimationCheck, AnswersAsTheAnimationControlLoads) {
    std::vector<std::pair<std::string, Bytes>> cases;
    for (const char* folder : {"pictures", "animations"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KORVEL_TEST_DATA_DIR) + "/" + folder)) {
            cases.emplace_back(entry.path().filename().string(), test::ReadBytes(entry.path()));
        }
    }
    const Bytes long_ = test::Fixture("pictures/gif-150-frames.gif");
    for (const std::size_t cut : {6u, 13u, 40u, 800u, 5000u}) {
        cases.emplace_back("gif-150-frames cut at " + std::to_string(cut),
                           Bytes(long_.begin(), long_.begin() + cut));
    }
    const GifFrameSpec dot{.width = 1, .height = 1};
    const Bytes three = EncodeGif(20, 20,
                                  {{.width = 20, .height = 20, .rgb = 0xFF0000},
                                   {.width = 20, .height = 20, .rgb = 0x00FF00},
                                   {.width = 20, .height = 20, .rgb = 0x0000FF}});
    cases.insert(
        cases.end(),
        {
            {"empty", {}},
            {"not a picture", Bytes(100, 0x5A)},
            {"a GIF header only", {'G', 'I', 'F', '8', '9', 'a'}},
            {"three frames", three},
            {"only the first frame decodes", WithoutImageData(three, {1, 2})},
            {"only the last frame decodes", WithoutImageData(three, {0, 1})},
            {"all but the first frame decode", WithoutImageData(three, {0})},
            {"no frame decodes", WithoutImageData(three, {0, 1, 2})},
            {"a canvas beyond the cap", EncodeGif(10000, 10000, {dot, dot})},
            {"a still on a 7999 x 7999 screen", EncodeGif(7999, 7999, {dot})},
            {"two dots on a 7999 x 7999 screen", EncodeGif(7999, 7999, {dot, dot})},
            {"more frames than the cap", EncodeGif(1, 1, std::vector(CAnimatedPicture::kMaxFrames + 1, dot))},
            {"a large still", EncodeGif(1500, 1300, {{.width = 1500, .height = 1300, .pattern = true}})},
        });
    const PictureResolution resolution = ControlResolution();
    ThreadPool twoThreads(2);
    int loading = 0;
    for (const auto& [name, bytes] : cases) {
        const bool loads = ControlLoads(bytes);
        loading += loads ? 1 : 0;
        EXPECT_EQ(AnimationLoads(bytes, resolution), loads) << name;
        EXPECT_EQ(AnimationLoads(bytes, resolution, twoThreads), loads) << name << " on two threads";
    }
    // Both answers occur, or the table proves nothing.
    EXPECT_GT(loading, 5);
    EXPECT_LT(loading, int(cases.size()) - 5);
}

} // namespace
} // namespace korvel
