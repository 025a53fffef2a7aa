#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPalette>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "picture/AnimatedPicture.h"
#include "picture/GifStream.h"
#include "support/DiskAudio.h"
#include "support/GifWriter.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::EncodeGif;
using test::GifFrameSpec;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

MemoryBlock Block(const Bytes& bytes) {
    return MakeMemoryBlock(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

int Load(CAnimatedPicture& control, const Bytes& bytes) {
    return control.LoadFromMemory(Block(bytes), static_cast<std::uint32_t>(bytes.size()));
}

QRgb Rgb(std::uint32_t rgb) {
    return qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QRgb MenuColour() {
    return QApplication::palette().color(QPalette::Window).rgb();
}
QRgb FaceColour() {
    return QApplication::palette().color(QPalette::Button).rgb();
}

std::vector<QImage> FirstPass(CAnimatedPicture& control) {
    std::vector<QImage> canvases;
    control.ComposeFirstPass([&](int, const QImage& canvas) { canvases.push_back(canvas.copy()); });
    return canvases;
}

// The canvas after each frame must match what ImageMagick composes, on every pixel that the
// reference shows opaque and that some frame so far has covered (the canvas starts in the menu
// colour, ImageMagick's transparent).
TEST(AnimatedPictureComposition, MatchesFramesComposedByImageMagick) {
    for (const char* name : {"offsets", "transparent", "interlaced", "alpha", "past-screen"}) {
        SCOPED_TRACE(name);
        CAnimatedPicture control;
        ASSERT_TRUE(Load(control, test::Fixture(std::string("animations/") + name + ".gif")));
        const auto canvases = FirstPass(control);
        ASSERT_EQ(canvases.size(), control.Frames().size());
        QRegion covered;
        for (std::size_t i = 0; i < canvases.size(); ++i) {
            char ref[64];
            std::snprintf(ref, sizeof ref, "animations/%s-ref-%03zu.png", name, i);
            const QImage reference(QString::fromStdString(test::FixturePath(ref).string()));
            ASSERT_FALSE(reference.isNull()) << ref;
            ASSERT_EQ(reference.size(), canvases[i].size()) << ref;
            const AnimationFrame& f = control.Frames()[i];
            covered += QRect(f.left, f.top, f.width, f.height);
            int compared = 0, different = 0;
            for (int y = 0; y < reference.height(); ++y) {
                for (int x = 0; x < reference.width(); ++x) {
                    const QRgb want = reference.pixel(x, y);
                    if (qAlpha(want) != 255 || !covered.contains(QPoint(x, y))) {
                        continue;
                    }
                    ++compared;
                    if ((canvases[i].pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) {
                        ++different;
                    }
                }
            }
            EXPECT_GT(compared, 0) << ref;
            EXPECT_EQ(different, 0) << ref << ": " << different << " of " << compared << " pixels differ";
        }
    }
}

TEST(AnimatedPictureTiming, FrameWaits) {
    const struct {
        std::uint32_t delay;
        std::chrono::milliseconds wait;
    } cases[] = {{0, 100ms},  {1, 100ms},    {4, 100ms},         {5, 50ms},
                 {10, 100ms}, {250, 2500ms}, {0xFFFFFFFF, 100ms}};
    for (const auto& c : cases) {
        EXPECT_EQ(FrameComposer::FrameWait(c.delay), c.wait) << c.delay;
    }
}

TEST(AnimatedPictureComposition, CanvasColoursAndDisposal) {
    // A frame that covers the left half, one with disposal 3 over the middle, and a last one with
    // disposal 2 in the corner.
    const Bytes gif =
        EncodeGif(40, 20,
                  {{.left = 0, .top = 0, .width = 20, .height = 20, .rgb = 0xFF0000},
                   {.left = 10, .top = 5, .width = 20, .height = 10, .rgb = 0x00FF00, .disposal = 3},
                   {.left = 30, .top = 0, .width = 10, .height = 10, .rgb = 0x0000FF, .disposal = 2}});
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, gif));
    ASSERT_EQ(control.Frames().size(), 3u);
    EXPECT_EQ(control.CanvasSnapshot().pixel(39, 19), MenuColour()); // before the first frame

    QImage canvas(40, 20, QImage::Format_RGB32);
    canvas.fill(MenuColour());
    FrameComposer composer(control.Frames(), canvas, QColor::fromRgb(FaceColour()));
    composer.Begin();
    composer.DrawCurrent();
    EXPECT_EQ(canvas.pixel(5, 5), Rgb(0xFF0000));
    composer.Advance();
    composer.DrawCurrent();
    EXPECT_EQ(canvas.pixel(15, 10), Rgb(0x00FF00));
    composer.Advance(); // disposal 3: the area is as it was before the frame
    EXPECT_EQ(canvas.pixel(15, 10), Rgb(0xFF0000));
    EXPECT_EQ(canvas.pixel(25, 10), MenuColour());
    composer.DrawCurrent();
    EXPECT_EQ(canvas.pixel(35, 5), Rgb(0x0000FF));
    composer.Advance(); // disposal 2, then the wrap-around clears everything
    EXPECT_EQ(composer.CurrentFrame(), 0);
    EXPECT_EQ(canvas.pixel(35, 5), FaceColour());
    EXPECT_EQ(canvas.pixel(5, 5), FaceColour());
    composer.DrawCurrent();
    EXPECT_EQ(canvas.pixel(5, 5), Rgb(0xFF0000));
    EXPECT_EQ(canvas.pixel(39, 19), FaceColour()); // not covered by frame 0: the face colour now
}

TEST(AnimatedPictureLoad, FrameRecordsAndWhatLoads) {
    const Bytes twoFrames =
        EncodeGif(30, 20,
                  {{.width = 30, .height = 20, .rgb = 0x112233, .delay = 7, .disposal = 1},
                   {.left = 4, .top = 3, .width = 5, .height = 6, .control = false}});
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, twoFrames));
    EXPECT_TRUE(control.LoadedAsGif());
    EXPECT_TRUE(control.IsAnimation());
    EXPECT_EQ(control.GetDisplaySize(), QSize(30, 20));
    const auto& f = control.Frames();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].delay, 7u);
    EXPECT_EQ(f[0].disposal, GifDisposal::Keep);
    EXPECT_EQ(f[1].delay, 0xFFFFFFFFu);
    EXPECT_EQ(f[1].disposal, GifDisposal::Unspecified);
    EXPECT_EQ(QRect(f[1].left, f[1].top, f[1].width, f[1].height), QRect(4, 3, 5, 6));
    EXPECT_EQ(f[1].picture.size(), QSize(5, 6)); // held at its own size

    // One frame: decoded whole at the screen's size, no frame records.
    ASSERT_TRUE(Load(control, EncodeGif(50, 40, {{.left = 10, .top = 10, .width = 8, .height = 8}})));
    EXPECT_TRUE(control.Frames().empty());
    EXPECT_FALSE(control.IsAnimation());
    EXPECT_EQ(control.GetDisplaySize(), QSize(50, 40));
    EXPECT_EQ(control.Play(), 1);
    EXPECT_EQ(control.CanvasSnapshot().pixel(12, 12), Rgb(0xFF0000));

    // A picture of another kind: still, at its own size.
    QImage bmp(17, 9, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bmp.save(&buffer, "BMP");
    ASSERT_TRUE(Load(control, Bytes(bytes.begin(), bytes.end())));
    EXPECT_FALSE(control.LoadedAsGif());
    EXPECT_EQ(control.GetDisplaySize(), QSize(17, 9));
}

TEST(AnimatedPictureLoad, AFailedLoadKeepsOnlyTheSizeItReached) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, EncodeGif(30, 20, {{.width = 2, .height = 2}, {.width = 2, .height = 2}})));
    const Bytes headerOnly = {'G', 'I', 'F', '8', '9', 'a', 77, 0, 55, 0, 0, 0, 0, 0x3B};
    EXPECT_FALSE(Load(control, headerOnly));
    EXPECT_EQ(control.GetDisplaySize(), QSize(77, 55)); // the GIF's screen
    EXPECT_TRUE(control.LoadedAsGif());
    EXPECT_FALSE(control.Play());
    EXPECT_FALSE(Load(control, Bytes{'n', 'o', 'p', 'e'}));
    EXPECT_EQ(control.GetDisplaySize(), QSize(77, 55)); // other data: the size before
    EXPECT_FALSE(control.LoadedAsGif());
    EXPECT_FALSE(Load(control, Bytes{}));
    EXPECT_FALSE(control.LoadFromMemory(nullptr, 10));
}

TEST(AnimatedPictureLoad, FramesThatDoNotDecodeAreDropped) {
    Bytes gif = EncodeGif(20, 20,
                          {{.width = 20, .height = 20, .rgb = 0xFF0000},
                           {.width = 20, .height = 20, .rgb = 0x00FF00},
                           {.width = 20, .height = 20, .rgb = 0x0000FF}});
    // Empty the second image's data: its chain becomes the code size byte and the ending zero.
    GifStream stream(gif);
    ASSERT_TRUE(stream.SkipFrame());
    ASSERT_EQ(stream.PeekBlockKind(), GifBlockKind::ControlExtension);
    ASSERT_TRUE(stream.SkipBlock());
    const std::size_t image = stream.Position();
    const std::size_t length = static_cast<std::size_t>(stream.BlockLength());
    gif.erase(gif.begin() + static_cast<std::ptrdiff_t>(image + 11),
              gif.begin() + static_cast<std::ptrdiff_t>(image + length));
    gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(image + 11), std::uint8_t{0});
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, gif));
    ASSERT_EQ(control.Frames().size(), 2u);
    EXPECT_EQ(control.Frames()[0].picture.pixel(1, 1), Rgb(0xFF0000));
    EXPECT_EQ(control.Frames()[1].picture.pixel(1, 1), Rgb(0x0000FF));
}

TEST(AnimatedPictureLoad, RefusesCanvasesBeyondTheCap) {
    // 10000 x 10000 is 100 million pixels; the frames themselves are tiny.
    CAnimatedPicture control;
    EXPECT_FALSE(
        Load(control, EncodeGif(10000, 10000, {{.width = 2, .height = 2}, {.width = 2, .height = 2}})));
}

// Memory follows the data: a screen or frames out of all proportion to the bytes that describe
// them, or more frames than the cap, are refused before the canvas or the frames are made.
TEST(AnimatedPictureLoad, RefusesGifsThatDecodeOutOfProportionToTheirData) {
    const GifFrameSpec dot{.width = 1, .height = 1};
    const GifFrameSpec full{.width = 480, .height = 360, .pattern = true};
    const struct {
        const char* name;
        Bytes gif;
        bool loads;
    } cases[] = {
        {"a still on a 7999 x 7999 screen", EncodeGif(7999, 7999, {dot}), false},
        {"two dots on a 7999 x 7999 screen", EncodeGif(7999, 7999, {dot, dot}), false},
        {"more frames than the cap", EncodeGif(1, 1, std::vector(CAnimatedPicture::kMaxFrames + 1, dot)),
         false},
        {"frames up to the cap", EncodeGif(1, 1, std::vector(CAnimatedPicture::kMaxFrames, dot)), true},
        {"a screen-sized animation", EncodeGif(480, 360, std::vector(60, full)), true},
        {"a large still", EncodeGif(1500, 1300, {{.width = 1500, .height = 1300, .pattern = true}}), true},
    };
    for (const auto& c : cases) {
        CAnimatedPicture control;
        EXPECT_EQ(bool(Load(control, c.gif)), c.loads) << c.name << ", " << c.gif.size() << " bytes";
    }
}

TEST(AnimatedPictureLoad, AnAnimationWithOneDecodableFrameShowsIt) {
    Bytes gif = EncodeGif(20, 20,
                          {{.left = 2, .top = 2, .width = 5, .height = 5, .rgb = 0x00FF00},
                           {.width = 20, .height = 20, .rgb = 0x0000FF}});
    GifStream stream(gif);
    ASSERT_TRUE(stream.SkipFrame());
    ASSERT_TRUE(stream.SkipBlock());
    const std::size_t image = stream.Position();
    gif.resize(image + 11); // the second image loses its data: only the first frame decodes
    gif.insert(gif.end(), {0x00, 0x3B});
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, gif));
    ASSERT_EQ(control.Frames().size(), 1u);
    EXPECT_FALSE(control.IsAnimation());
    EXPECT_EQ(control.Play(), 1);
    EXPECT_EQ(control.CanvasSnapshot().pixel(3, 3), Rgb(0x00FF00));
}

Bytes TwoFrameGif(int delay) {
    return EncodeGif(10, 10,
                     {{.width = 10, .height = 10, .rgb = 0xFF0000, .delay = delay},
                      {.width = 10, .height = 10, .rgb = 0x00FF00, .delay = delay}});
}

TEST(AnimatedPicturePlayback, PlayThenStopLeavesTheFirstFrame) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, TwoFrameGif(100)));
    std::atomic<int> drawn{0};
    control.SetFrameDrawnHook([&](int) { ++drawn; });
    control.Play();
    std::this_thread::sleep_for(50ms);
    control.StopPlayback();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(control.CanvasSnapshot().pixel(5, 5), Rgb(0xFF0000));
    // A new run starts again at frame 0 over what the canvas shows.
    drawn = 0;
    control.Play();
    std::this_thread::sleep_for(50ms);
    control.StopPlayback();
    EXPECT_EQ(drawn, 1);
}

TEST(AnimatedPicturePlayback, StoppingDuringALongDelayReturnsAtOnce) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, TwoFrameGif(250))); // 2.5 s a frame
    std::atomic<bool> started{false};
    control.SetFrameDrawnHook([&](int) { started = true; });
    control.Play();
    while (!started) {
        std::this_thread::sleep_for(1ms);
    }
    const auto before = std::chrono::steady_clock::now();
    control.StopPlayback();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST(AnimatedPicturePlayback, StoppingLeavesTheSoundToWhoeverPlaysIt) {
    // The gesture form stops the preview's sound with the animation; the control itself does not
    // reach into the process's sound player.
    test::DiskAudio disk;
    std::vector<std::int16_t> tone(48000 * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(i % 2 ? 8000 : -8000);
    }
    ASSERT_TRUE(SoundPlayer::Instance().Play(test::MakeWav(48000, 2, tone)));
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, TwoFrameGif(5)));
    control.Play();
    control.StopPlayback();
    control.Clear();
    EXPECT_TRUE(SoundPlayer::Instance().IsPlaying());
    SoundPlayer::Instance().Stop();
}

TEST(AnimatedPicturePlayback, DestroyingAPlayingControlEndsItsWorker) {
    for (int i = 0; i < 5; ++i) {
        auto control = std::make_unique<CAnimatedPicture>();
        ASSERT_TRUE(Load(*control, TwoFrameGif(5)));
        control->show();
        control->Play();
        std::this_thread::sleep_for(20ms);
        QApplication::processEvents(); // repaints queued by the worker are served
        control.reset();
        QApplication::processEvents(); // and those still queued are dropped with the control
    }
}

// Polls @p done for up to @p timeout; answers whether it came true.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Play while playing stops the running worker (here in a 2.5 s wait on its second frame) and
// starts again from the first frame, instead of replacing a thread that still runs.
TEST(AnimatedPicturePlayback, PlayWhilePlayingStartsAgainFromTheFirstFrame) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, EncodeGif(10, 10,
                                        {{.width = 10, .height = 10, .rgb = 0xFF0000, .delay = 5},
                                         {.width = 10, .height = 10, .rgb = 0x00FF00, .delay = 250}})));
    std::mutex lock;
    std::vector<int> drawn;
    control.SetFrameDrawnHook([&](int frame) {
        const std::lock_guard guard(lock);
        drawn.push_back(frame);
    });
    const auto count = [&] {
        const std::lock_guard guard(lock);
        return drawn.size();
    };
    control.Play();
    ASSERT_TRUE(WaitFor([&] { return count() == 2; }));
    const auto before = std::chrono::steady_clock::now();
    control.Play();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    ASSERT_TRUE(WaitFor([&] { return count() == 3; }));
    control.StopPlayback();
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(control.CanvasSnapshot().pixel(5, 5), Rgb(0xFF0000));
}

// The hook may be replaced while the worker runs it: the call waits for the running hook, whose
// closure it destroys.
TEST(AnimatedPicturePlayback, ReplacingTheHookWaitsForTheRunningOne) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, TwoFrameGif(5)));
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    control.SetFrameDrawnHook([&](int) {
        entered = true;
        std::this_thread::sleep_for(100ms);
        returned = true;
    });
    control.Play();
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    control.SetFrameDrawnHook(nullptr);
    EXPECT_TRUE(returned);
    control.StopPlayback();
}

TEST(AnimatedPicturePlayback, ALoadWhilePlayingStopsFirst) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, TwoFrameGif(5)));
    control.Play();
    std::this_thread::sleep_for(30ms);
    ASSERT_TRUE(Load(control, TwoFrameGif(5)));
    control.Clear();
    EXPECT_FALSE(control.Play());
}

} // namespace
} // namespace korvel
