#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include "picture/AnimatedPicture.h"
#include "picture/GifStream.h"
#include "platform/ThreadPool.h"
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

// A load sizes the canvas but makes it only when a frame is drawn: a large animation that is
// loaded and never shown costs no canvas, and before its first frame it shows the window colour.
TEST(AnimatedPictureLoad, TheCanvasIsMadeWhenTheFirstFrameIsDrawn) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, EncodeGif(2000, 1500,
                                        {{.width = 2000, .height = 1500, .rgb = 0xFF0000},
                                         {.width = 2000, .height = 1500, .rgb = 0x00FF00}})));
    EXPECT_FALSE(control.HasCanvas());
    EXPECT_EQ(control.CanvasSnapshot().size(), QSize(2000, 1500));
    EXPECT_EQ(control.CanvasSnapshot().pixel(5, 5), MenuColour());
    ASSERT_TRUE(FirstPass(control).size() >= 2u);
    EXPECT_TRUE(control.HasCanvas());
}

// A control shown smaller than its canvas draws the whole canvas into it, in proportion; only the
// drawing changes, and the size it is shown at stays through loads.
TEST(AnimatedPictureScaling, AScaledControlShowsTheWholeCanvasInProportion) {
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 300; x < 400; ++x) {
            picture.setPixel(x, y, qRgb(0, 0xFF, 0));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const Bytes bytes(png.begin(), png.end());
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, bytes));
    control.resize(200, 100);
    ASSERT_EQ(control.Play(), 1);
    // As it is: the left half of the canvas, cut at the control's edge.
    QImage shown = control.grab().toImage();
    EXPECT_EQ(shown.pixel(190, 50), Rgb(0xFF0000));
    // Scaled to a size of other proportions: 200 x 50 at the top, the canvas's 4 : 1 kept.
    control.ShowScaledTo(QSize(200, 100));
    shown = control.grab().toImage();
    EXPECT_EQ(shown.pixel(10, 25), Rgb(0xFF0000));
    EXPECT_EQ(shown.pixel(140, 25), Rgb(0xFF0000));
    EXPECT_EQ(shown.pixel(190, 25), Rgb(0x00FF00));
    EXPECT_NE(shown.pixel(190, 75), Rgb(0x00FF00)) << "below the proportional picture, nothing of it";
    EXPECT_EQ(control.GetDisplaySize(), QSize(400, 100));
    EXPECT_EQ(control.CanvasSnapshot().size(), QSize(400, 100)) << "the canvas is not scaled";
    ASSERT_TRUE(Load(control, bytes));
    EXPECT_EQ(control.ScaledSize(), QSize(200, 100));
    control.ShowScaledTo(QSize());
    EXPECT_EQ(control.ScaledSize(), QSize());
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

// A pool of one thread that is held until Release(): frames queued on it wait, so that a test
// decides when they decode. Declared before the controls that use it.
class HeldPool {
public:
    HeldPool() {
        m_batch.Submit([this] { m_gate.wait(); });
    }
    ~HeldPool() { Release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void Release() {
        if (!m_bReleased.exchange(true)) {
            m_gate.count_down();
        }
    }
    ThreadPool& pool() { return m_pool; }

private:
    ThreadPool m_pool{1};
    std::latch m_gate{1};
    std::atomic<bool> m_bReleased{false};
    JobBatch m_batch{m_pool};
};

// Full-screen frames of the given colours, 50 ms each.
Bytes ColourFrames(const std::vector<std::uint32_t>& colours, int size = 16) {
    std::vector<GifFrameSpec> specs;
    for (const std::uint32_t rgb : colours) {
        specs.push_back({.width = size, .height = size, .rgb = rgb, .delay = 5});
    }
    return EncodeGif(size, size, specs);
}

// Empties the image data of frame @p index: it no longer decodes.
void BreakFrame(Bytes& gif, int index) {
    GifStream stream(gif);
    for (int i = 0; i < index; ++i) {
        ASSERT_TRUE(stream.SkipFrame());
    }
    ASSERT_EQ(stream.PeekBlockKind(), GifBlockKind::ControlExtension);
    ASSERT_TRUE(stream.SkipBlock());
    const std::size_t image = stream.Position();
    const std::size_t length = static_cast<std::size_t>(stream.BlockLength());
    gif.erase(gif.begin() + static_cast<std::ptrdiff_t>(image + 11),
              gif.begin() + static_cast<std::ptrdiff_t>(image + length));
    gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(image + 11), std::uint8_t{0});
}

// Records what the worker draws: the frame's number and the canvas colour in its middle.
struct DrawnLog {
    std::mutex lock;
    std::vector<int> frames;
    std::vector<QRgb> colours;
    std::int64_t mostHeld = 0;

    void Attach(CAnimatedPicture& control) {
        control.SetFrameDrawnHook([this, &control](int frame) {
            const QImage canvas = control.CanvasSnapshot();
            const std::int64_t held = control.HeldFrameBytes();
            const std::lock_guard guard(lock);
            frames.push_back(frame);
            colours.push_back(canvas.pixel(canvas.width() / 2, canvas.height() / 2));
            mostHeld = std::max(mostHeld, held);
        });
    }
    std::size_t Count() {
        const std::lock_guard guard(lock);
        return frames.size();
    }
};

// The load answers once the first frame has decoded (here on the loading thread itself, the
// pool being held); the other frames decode on the pool meanwhile, and playback waits for them.
TEST(AnimatedPictureShowFirst, TheLoadAnswersWithTheFirstFrameAndPlaybackWaitsForTheRest) {
    HeldPool held;
    CAnimatedPicture control;
    control.SetDecodePool(held.pool());
    ASSERT_TRUE(Load(control, ColourFrames({0xFF0000, 0x00FF00, 0x0000FF})));
    EXPECT_EQ(control.FrameDecodesStarted(), 1);
    DrawnLog log;
    log.Attach(control);
    EXPECT_EQ(control.Play(), 0);
    ASSERT_TRUE(WaitFor([&] { return log.Count() == 1; })); // the first frame shows at once
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.Count(), 1u); // the second is waited for

    // Stopping a worker that waits for a frame returns at once.
    auto before = std::chrono::steady_clock::now();
    control.StopPlayback();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);

    held.Release();
    {
        const std::lock_guard guard(log.lock);
        log.frames.clear();
        log.colours.clear();
    }
    control.Play();
    ASSERT_TRUE(WaitFor([&] { return log.Count() >= 4; }));
    control.StopPlayback();
    const std::lock_guard guard(log.lock);
    EXPECT_EQ(std::vector<int>(log.frames.begin(), log.frames.begin() + 4), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(std::vector<QRgb>(log.colours.begin(), log.colours.begin() + 4),
              (std::vector<QRgb>{Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFF0000)}));
    EXPECT_TRUE(control.IsAnimation());
}

// A stop that comes before the worker has drawn anything (right after Play, on a loaded machine)
// still leaves the first frame showing, never the empty canvas. A first frame that restores the
// background is drawn only once it is known whether a second one decodes, which the held pool
// keeps unknown until the stop: then it is drawn as a still.
TEST(AnimatedPictureShowFirst, AStopBeforeTheFirstFrameIsDrawnLeavesItShowing) {
    const struct {
        const char* name;
        int disposal;
    } cases[] = {
        {"kept", 1},
        {"restoring the background", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPool held;
        CAnimatedPicture control;
        control.SetDecodePool(held.pool());
        ASSERT_TRUE(
            Load(control, EncodeGif(16, 16,
                                    {{.width = 16, .height = 16, .rgb = 0xFF0000, .disposal = c.disposal},
                                     {.width = 16, .height = 16, .rgb = 0x00FF00}})));
        DrawnLog log;
        log.Attach(control);
        control.Play();
        control.StopPlayback();
        EXPECT_EQ(control.CanvasSnapshot().pixel(8, 8), Rgb(0xFF0000));
        EXPECT_EQ(control.grab().toImage().pixel(8, 8), Rgb(0xFF0000));
        EXPECT_LE(log.Count(), 1u);
        held.Release();
        // Played again, it goes on from the first frame as usual.
        control.Play();
        ASSERT_TRUE(WaitFor([&] { return control.CanvasSnapshot().pixel(8, 8) == Rgb(0x00FF00); }));
        control.StopPlayback();
    }
}

// The frames after the first wait for the first paint of the first frame: until the window it is
// in shows, decoding them would only compete with building and showing it. Without a paint they
// start once the first frame's delay is over (the playback tests above paint nothing).
TEST(AnimatedPictureShowFirst, TheRestDecodeOnceTheFirstFrameIsPainted) {
    CAnimatedPicture control;
    ASSERT_TRUE(Load(control, EncodeGif(16, 16,
                                        {{.width = 16, .height = 16, .rgb = 0xFF0000, .delay = 300},
                                         {.width = 16, .height = 16, .rgb = 0x00FF00},
                                         {.width = 16, .height = 16, .rgb = 0x0000FF}})));
    DrawnLog log;
    log.Attach(control);
    control.Play();
    ASSERT_TRUE(WaitFor([&] { return log.Count() == 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(control.FrameDecodesStarted(), 1);
    const QImage shown = control.grab().toImage(); // paints the control
    EXPECT_EQ(shown.pixel(8, 8), Rgb(0xFF0000));
    EXPECT_TRUE(WaitFor([&] { return control.FrameDecodesStarted() == 3; }));
    control.StopPlayback();
}

// Which frames decode is found while playing: frames that do not are passed over, and when only
// one decodes the worker draws it once, as a still, whatever the order the verdicts came in.
TEST(AnimatedPictureShowFirst, FramesThatDoNotDecodeAreSettledByTheWorker) {
    const struct {
        const char* name;
        std::vector<int> broken;
        std::vector<int> drawn;          // the first frames drawn, by number among those that decode
        std::vector<std::uint32_t> seen; // the canvas then
    } cases[] = {
        {"the second of three", {1}, {0, 1, 0, 1}, {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF}},
        {"the first of three", {0}, {0, 1, 0}, {0x00FF00, 0x0000FF, 0x00FF00}},
        {"all but the first", {1, 2}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes gif = ColourFrames({0xFF0000, 0x00FF00, 0x0000FF});
        for (const int broken : c.broken) {
            BreakFrame(gif, broken);
        }
        HeldPool held;
        CAnimatedPicture control;
        control.SetDecodePool(held.pool());
        ASSERT_TRUE(Load(control, gif));
        DrawnLog log;
        log.Attach(control);
        EXPECT_EQ(control.Play(), 0); // not known yet: the worker settles it
        held.Release();
        if (c.drawn.empty()) {
            ASSERT_TRUE(WaitFor([&] { return control.CanvasSnapshot().pixel(8, 8) == Rgb(0xFF0000); }));
            std::this_thread::sleep_for(100ms);
            control.StopPlayback();
            EXPECT_LE(log.Count(), 1u); // drawn once
            EXPECT_FALSE(control.IsAnimation());
            EXPECT_EQ(control.Frames().size(), 1u);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return log.Count() >= c.drawn.size(); }));
        control.StopPlayback();
        const std::lock_guard guard(log.lock);
        EXPECT_EQ(std::vector<int>(log.frames.begin(), log.frames.begin() + std::ssize(c.drawn)), c.drawn);
        for (std::size_t i = 0; i < c.seen.size(); ++i) {
            EXPECT_EQ(log.colours[i], Rgb(c.seen[i])) << i;
        }
    }
}

// Frames beyond the budget are not all kept: a window ahead of playback is, and frames that left
// it decode again on the next pass, drawn as before.
TEST(AnimatedPictureShowFirst, ABoundedWindowOfFramesIsKeptAndDecodedAgainEachPass) {
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    const std::int64_t frameBytes = 16 * 16 * 4 + CAnimatedPicture::kFrameOverheadBytes;
    CAnimatedPicture control;
    control.SetDecodeAheadBytes(2 * frameBytes);
    ASSERT_TRUE(Load(control, ColourFrames(colours)));
    DrawnLog log;
    log.Attach(control);
    control.Play();
    const std::size_t passes = 2;
    ASSERT_TRUE(WaitFor([&] { return log.Count() >= passes * colours.size() + 1; }));
    control.StopPlayback();
    const std::lock_guard guard(log.lock);
    for (std::size_t i = 0; i <= passes * colours.size(); ++i) {
        EXPECT_EQ(log.frames[i], static_cast<int>(i % colours.size())) << i;
        EXPECT_EQ(log.colours[i], Rgb(colours[i % colours.size()])) << i;
    }
    EXPECT_LE(log.mostHeld, 2 * frameBytes);
    EXPECT_GT(control.FrameDecodesStarted(), static_cast<std::int64_t>(passes * colours.size()));

    // Within the budget every frame is decoded once and kept.
    CAnimatedPicture kept;
    ASSERT_TRUE(Load(kept, ColourFrames(colours)));
    ASSERT_EQ(kept.Frames().size(), colours.size());
    EXPECT_EQ(kept.HeldFrameBytes(), static_cast<std::int64_t>(colours.size()) * frameBytes);
    EXPECT_EQ(kept.FrameDecodesStarted(), static_cast<std::int64_t>(colours.size()));
}

// The tool's and the tests' view of the frames is the same whether they are kept or windowed.
TEST(AnimatedPictureShowFirst, AWindowedLoadListsAndComposesTheSameFrames) {
    Bytes gif = EncodeGif(30, 20,
                          {{.width = 30, .height = 20, .rgb = 0x112233},
                           {.left = 4, .top = 3, .width = 5, .height = 6, .rgb = 0x445566, .disposal = 3},
                           {.width = 10, .height = 10, .rgb = 0x778899, .disposal = 2},
                           {.left = 20, .top = 10, .width = 10, .height = 10, .rgb = 0xAABBCC}});
    BreakFrame(gif, 2);
    CAnimatedPicture kept;
    CAnimatedPicture windowed;
    windowed.SetDecodeAheadBytes(1);
    ASSERT_TRUE(Load(kept, gif));
    ASSERT_TRUE(Load(windowed, gif));
    const auto passKept = FirstPass(kept);
    const auto passWindowed = FirstPass(windowed);
    ASSERT_EQ(passKept.size(), 3u);
    ASSERT_EQ(passWindowed.size(), passKept.size());
    for (std::size_t i = 0; i < passKept.size(); ++i) {
        EXPECT_EQ(passWindowed[i], passKept[i]) << i;
    }
    ASSERT_EQ(windowed.Frames().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(windowed.Frames()[i].picture, kept.Frames()[i].picture) << i;
        EXPECT_EQ(windowed.Frames()[i].left, kept.Frames()[i].left) << i;
        EXPECT_EQ(windowed.Frames()[i].disposal, kept.Frames()[i].disposal) << i;
    }
}

Bytes ManyLargeFrames() {
    std::vector<GifFrameSpec> specs;
    for (int i = 0; i < 40; ++i) {
        specs.push_back({.width = 320, .height = 240, .delay = 5, .noise = static_cast<unsigned>(i + 1)});
    }
    return EncodeGif(320, 240, specs);
}

// Destroying the control (closing its window) or loading the next GIF while frames decode ends
// the decoding first; the sanitizer build checks that nothing is used after it is released.
TEST(AnimatedPictureShowFirst, DestroyingOrReloadingWhileFramesDecode) {
    const Bytes large = ManyLargeFrames();
    const Bytes small = ColourFrames({0xFF0000, 0x00FF00});
    for (int i = 0; i < 10; ++i) {
        auto control = std::make_unique<CAnimatedPicture>();
        control->SetDecodeAheadBytes(i % 2 ? CAnimatedPicture::kDecodeAheadBytes : 4 << 20);
        ASSERT_TRUE(Load(*control, large));
        if (i % 3 == 0) {
            control->show();
            control->Play();
        }
        if (i % 2 == 0) {
            ASSERT_TRUE(Load(*control, small)); // the large one still decoding
            ASSERT_EQ(control->Frames().size(), 2u);
            EXPECT_EQ(control->Frames()[1].picture.pixel(1, 1), Rgb(0x00FF00));
            control->Play();
        }
        QApplication::processEvents();
        control.reset();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace korvel
