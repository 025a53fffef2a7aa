#include <gtest/gtest.h>

#include "GifPlayback.h"
#include "media/GifFrameWriter.h"

namespace korvel::media {
namespace {

using test::GifPlayback;

// A frame of one colour, with the pixels in @p holes transparent and @p patch (x, y, w, h) in a
// second colour.
struct FrameSpec {
    std::array<std::uint8_t, 3> fill;
    // A zero width or height makes the rectangle empty, since no x is both >= 0 and < 0, so the
    // default means no patch.
    std::array<int, 4> patch = {0, 0, 0, 0};
    std::array<std::uint8_t, 3> patchColour = {0, 0, 0};
    std::array<int, 4> hole = {0, 0, 0, 0};
};

constexpr int kW = 16, kH = 12;

// The hole is tested after the patch, so it wins where they overlap. Its pixels are not written in
// source and keep what RgbaImage gave them.
IndexedFrame Make(const FrameSpec& shape) {
    IndexedFrame frame;
    frame.source = RgbaImage(kW, kH);
    frame.palette = {shape.fill, shape.patchColour};
    frame.indices.resize(std::size_t(kW) * kH);
    auto inside = [](const std::array<int, 4>& r, int x, int y) {
        return x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
    };
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t index = inside(shape.patch, x, y) ? 1 : 0;
            if (inside(shape.hole, x, y)) {
                index = IndexedFrame::kTransparent;
            }
            frame.indices[std::size_t(y) * kW + std::size_t(x)] = index;
            std::uint8_t* px = frame.source.at(x, y);
            if (index != IndexedFrame::kTransparent) {
                std::copy(frame.palette[index].begin(), frame.palette[index].end(), px);
                px[3] = 255;
            }
        }
    }
    return frame;
}

// Frame i starts at i * 10 and Finish gets the end time: two frames start at 0 and 10, end at 20
// and last 10 each. If Finish fails, the empty playback returned has ok false, which stops the
// calling test.
GifPlayback Write(const std::vector<FrameSpec>& specs) {
    GifFrameWriter writer(kW, kH);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        EXPECT_TRUE(writer.Add(Make(specs[i]), static_cast<int>(i) * 10).ok());
    }
    auto bytes = writer.Finish(static_cast<int>(specs.size()) * 10);
    EXPECT_TRUE(bytes.ok());
    return bytes ? GifPlayback::Play(*bytes) : GifPlayback{};
}

const std::array<std::uint8_t, 3> kRed = {200, 0, 0}, kBlue = {0, 0, 200}, kGreen = {0, 200, 0};

TEST(GifFrameWriter, CropsEachFrameToWhatChanged) {
    struct Case {
        const char* name;
        std::vector<FrameSpec> frames;
        std::array<int, 4> secondRect; // left, top, width, height
        int firstDisposal;
        // The colours each frame's table holds for its rectangle: the transparent entry follows
        // them, in a table of the next power of two.
        std::array<int, 2> used;
    };
    const Case cases[] = {
        {"the same frame again", {{kRed}, {kRed}}, {0, 0, 1, 1}, 1, {1, 0}},
        {"a patch appears", {{kRed}, {kRed, {3, 4, 5, 2}, kGreen}}, {3, 4, 5, 2}, 1, {1, 1}},
        {"a patch goes", {{kRed, {3, 4, 5, 2}, kGreen}, {kRed}}, {3, 4, 5, 2}, 1, {2, 1}},
        {"everything changes", {{kRed}, {kBlue}}, {0, 0, kW, kH}, 1, {1, 1}},
        // A hole opens where the first frame was opaque: the first frame is cleared after it
        // shows, so the second one redraws all it keeps.
        {"a hole opens", {{kRed}, {kRed, {}, {}, {2, 2, 3, 3}}}, {0, 0, kW, kH}, 2, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GifPlayback gif = Write(c.frames);
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.frames.size(), 2u);
        EXPECT_EQ(gif.loops, 0);
        const auto& second = gif.frames[1];
        EXPECT_EQ((std::array<int, 4>{second.left, second.top, second.width, second.height}), c.secondRect);
        EXPECT_EQ(gif.frames[0].disposal, c.firstDisposal);
        // What shows is what was asked for, pixel by pixel.
        const IndexedFrame expected = Make(c.frames[1]);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* want = expected.source.at(x, y);
                const std::uint8_t* got = second.screen.at(x, y);
                ASSERT_EQ(got[3] != 0, want[3] != 0) << x << "," << y;
                if (want[3]) {
                    ASSERT_TRUE(std::equal(want, want + 3, got)) << x << "," << y;
                }
            }
        }
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(gif.frames[i].transparentIndex, c.used[i]);
            EXPECT_EQ(gif.frames[i].colours, c.used[i] < 2 ? 2 : 4);
            EXPECT_EQ(gif.frames[i].delay, 10);
        }
    }
}

// A frame of one colour, @p shade, over a palette of many: the source a little off the palette
// colour by @p off in red.
IndexedFrame Grey(int shade, int off) {
    IndexedFrame frame;
    frame.source = RgbaImage(kW, kH);
    for (int i = 0; i < 200; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        frame.palette.push_back({v, v, v});
    }
    frame.indices.assign(std::size_t(kW) * kH, static_cast<std::uint8_t>(shade));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* px = frame.source.at(x, y);
            px[0] = static_cast<std::uint8_t>(shade + off);
            px[1] = px[2] = static_cast<std::uint8_t>(shade);
            px[3] = 255;
        }
    }
    return frame;
}

// Where the picture has barely changed (a clip's coding noise) the screen keeps what it shows
// even where the new frame's colour is a little closer; a picture that really changes, however
// evenly, is drawn again; a frame's table holds the colours it draws, not its whole palette.
TEST(GifFrameWriter, KeepsWhatBarelyChangedAndDrawsWhatDid) {
    struct Case {
        const char* name;
        int shade, off; // the second frame's
        bool redrawn;
    };
    const Case cases[] = {
        {"the same", 100, 0, false},
        {"noise of 4 levels", 104, -4, false},
        {"6 levels in one channel", 100, 6, false},
        {"a fade of 8 levels", 108, 0, true},
        {"a fade of 12 levels", 112, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifFrameWriter writer(kW, kH);
        ASSERT_TRUE(writer.Add(Grey(100, 0), 0).ok());
        ASSERT_TRUE(writer.Add(Grey(c.shade, c.off), 10).ok());
        const auto bytes = writer.Finish(20);
        ASSERT_TRUE(bytes.ok());
        const GifPlayback gif = GifPlayback::Play(*bytes);
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.frames.size(), 2u);
        EXPECT_EQ(gif.frames[0].colours, 2) << "one grey and the transparent entry of 200";
        const auto& second = gif.frames[1];
        EXPECT_EQ(second.width * second.height, c.redrawn ? kW * kH : 1);
        const std::uint8_t* shown = second.screen.at(kW / 2, kH / 2);
        EXPECT_EQ(int(shown[1]), c.redrawn ? c.shade : 100);
    }
}

// A grey frame of @p shade with a clip's coding noise in red: every other pixel @p noise levels
// above, the rest as far below, each drawn with the grey nearest it.
IndexedFrame NoisyGrey(int shade, int noise) {
    IndexedFrame frame = Grey(shade, 0);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int off = (x + y) % 2 == 0 ? noise : -noise;
            frame.source.at(x, y)[0] = static_cast<std::uint8_t>(shade + off);
            frame.indices[std::size_t(y) * kW + std::size_t(x)] =
                static_cast<std::uint8_t>(shade + (off > 0 ? (off + 1) / 3 : (off - 1) / 3));
        }
    }
    return frame;
}

// Noise that leaves the picture as it was on average keeps the screen as it is, further off a
// pixel than a change of the whole picture may be; noise on top of a fade, or beyond what coding
// noise reaches, is drawn again.
TEST(GifFrameWriter, KeepsTheScreenThroughACodingsNoise) {
    struct Case {
        const char* name;
        int shade, noise; // the second frame's
        bool redrawn;
    };
    const Case cases[] = {
        {"noise of 10 levels", 100, 10, false},
        {"noise of 12 levels", 100, 12, false},
        {"noise of 14 levels", 100, 14, true},
        {"noise of 10 levels on a fade of 8", 108, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifFrameWriter writer(kW, kH);
        ASSERT_TRUE(writer.Add(Grey(100, 0), 0).ok());
        ASSERT_TRUE(writer.Add(NoisyGrey(c.shade, c.noise), 10).ok());
        const auto bytes = writer.Finish(20);
        ASSERT_TRUE(bytes.ok());
        const GifPlayback gif = GifPlayback::Play(*bytes);
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.frames.size(), 2u);
        const auto& second = gif.frames[1];
        EXPECT_EQ(second.width * second.height, c.redrawn ? kW * kH : 1);
        const std::uint8_t* shown = second.screen.at(kW / 2, kH / 2);
        EXPECT_EQ(int(shown[1]), c.redrawn ? c.shade + (c.noise + 1) / 3 : 100);
    }
}

TEST(GifFrameWriter, RefusesFramesOfAnotherSizeAndAnEmptyAnimation) {
    GifFrameWriter writer(kW, kH);
    // The indices match the picture's own 17 x 12 pixels, so the size disagrees with the writer
    // and not with the frame itself.
    IndexedFrame wrong;
    wrong.source = RgbaImage(kW + 1, kH);
    wrong.indices.resize(std::size_t(kW + 1) * kH);
    EXPECT_FALSE(writer.Add(std::move(wrong), 0).ok());
    const auto empty = GifFrameWriter(kW, kH).Finish(10);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.failure().error(), MediaError::NoFrames);
}

} // namespace
} // namespace korvel::media
