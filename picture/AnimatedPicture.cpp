#include "picture/AnimatedPicture.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <deque>

#include "picture/GifFormat.h"
#include "picture/GifStream.h"
#include "picture/PictureDecoder.h"

namespace korvel {

CAnimatedPicture::CAnimatedPicture(QWidget* parent) : QWidget(parent) {}

CAnimatedPicture::~CAnimatedPicture() {
    Clear();
}

int CAnimatedPicture::LoadFromMemory(const MemoryBlock& block, std::uint32_t size) {
    Clear();
    if (!block) {
        return 0;
    }
    const std::span<const std::uint8_t> data(block->data(), std::min<std::size_t>(size, block->size()));
    const bool gif = HasGifPrefix(data);
    const int loaded = gif ? LoadFrames(data) : LoadStill(data, false);
    if (!loaded) {
        // A failed load leaves nothing behind but the display size it reached.
        const QSize size = GetDisplaySize();
        const bool wasGif = m_bIsGif;
        Clear();
        m_nWidth = size.width();
        m_nHeight = size.height();
        m_bIsGif = wasGif;
    }
    return loaded;
}

int CAnimatedPicture::LoadStill(std::span<const std::uint8_t> data, bool keepDisplaySize) {
    m_stillPicture.LoadFromStream(MakeMemoryStream(data.data(), static_cast<std::uint32_t>(data.size())));
    if (m_stillPicture.IsEmpty()) {
        return 0;
    }
    if (!keepDisplaySize) {
        const QSize size = m_stillPicture.GetSizeInPixels(this);
        m_nWidth = size.width();
        m_nHeight = size.height();
    }
    return CreateCanvas(m_nWidth, m_nHeight);
}

int CAnimatedPicture::LoadFrames(std::span<const std::uint8_t> data) {
    m_bIsGif = true;
    GifStream stream(data);
    if (!stream.HasHeader()) {
        return 0;
    }
    m_nWidth = stream.ScreenWidth();
    m_nHeight = stream.ScreenHeight();
    const int count = stream.CountFrames();
    if (count == 0 || count > kMaxFrames) {
        return 0;
    }
    // What the load will decode, in pixels, is bounded by what the data can hold (a few bytes
    // can claim a screen of gigabytes): the canvas, and each frame or the whole still picture.
    const std::int64_t allowed = std::max(kMinDecodedPixels, std::int64_t(data.size()) * kMaxPixelsPerByte);
    const std::int64_t canvasPixels = std::int64_t{m_nWidth} * m_nHeight;
    if (canvasPixels > kMaxPicturePixels || (count == 1 && 2 * canvasPixels > allowed)) {
        return 0;
    }
    if (count == 1) {
        return LoadStill(data, true); // shown at the logical screen's size
    }
    // Cutting the frames is quick and stays in order here; decoding them (LZW is most of a load)
    // runs on the pool, one giflib handle per frame, each into its own slot, so the frames keep
    // their order. At most a few frames per thread are cut ahead of the decoding, so the cut
    // copies never hold much more than the threads are working on.
    struct Cut {
        std::vector<std::uint8_t> bytes;
        GifFrameInfo info;
        QImage picture;
    };
    std::deque<Cut> cuts; // grows without moving the slots the jobs write into
    ThreadPool& pool = m_pDecodePool ? *m_pDecodePool : ThreadPool::Shared();
    std::int64_t decodedPixels = canvasPixels;
    std::int64_t frameBytes = 0;
    bool withinBounds = true;
    {
        JobBatch batch(pool);
        const std::size_t inFlight = std::size_t{pool.Size()} * 4;
        GifFrameInfo info;
        while (auto single = stream.ExtractFrame(info)) {
            const std::int64_t pixels = std::int64_t{info.width} * info.height;
            decodedPixels += pixels;
            frameBytes += pixels * 4 + kFrameOverheadBytes;
            if (frameBytes > kMaxFrameBytes || decodedPixels > allowed) {
                withinBounds = false;
                break;
            }
            Cut& cut = cuts.emplace_back(Cut{std::move(*single), info, {}});
            batch.WaitBelow(inFlight);
            batch.Submit([&cut] {
                cut.picture = DecodeGifFrame(cut.bytes);
                cut.bytes = {};
            });
            info = GifFrameInfo{};
        }
        if (!withinBounds) {
            batch.Cancel();
        }
        batch.Wait();
    }
    if (!withinBounds) {
        return 0;
    }
    for (Cut& cut : cuts) {
        if (cut.picture.isNull()) {
            continue; // a frame that does not decode is dropped
        }
        const GifFrameInfo& info = cut.info;
        m_frames.push_back({std::move(cut.picture), info.width, info.height, info.left, info.top, info.delay,
                            info.disposal});
    }
    if (m_frames.empty()) {
        return 0;
    }
    return CreateCanvas(m_nWidth, m_nHeight);
}

int CAnimatedPicture::CreateCanvas(int width, int height) {
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPicturePixels) {
        return 0;
    }
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull()) {
        return 0;
    }
    m_backgroundColor = palette().color(QPalette::Button);
    canvas.fill(palette().color(QPalette::Window));
    const std::lock_guard lock(m_canvasLock);
    m_canvas = std::move(canvas);
    m_pComposer = std::make_unique<FrameComposer>(m_frames, m_canvas, m_backgroundColor);
    m_bCanvasReady = true;
    return 1;
}

int CAnimatedPicture::Play() {
    if (!m_bCanvasReady) {
        return 0;
    }
    if (IsAnimation()) {
        if (m_thread.joinable()) {
            StopPlayback(); // a std::thread still running must not be replaced
        }
        m_bStopRequested = false;
        const std::uint64_t generation = ++m_nGeneration;
        m_thread = std::thread([this, generation] { RunAnimation(generation); });
        return 0;
    }
    if (!DrawOnce()) {
        return 0;
    }
    update();
    return 1;
}

// A still picture, or the one frame of an animation of which only one decoded, drawn once.
bool CAnimatedPicture::DrawOnce() {
    const std::lock_guard lock(m_canvasLock);
    if (!m_stillPicture.IsEmpty()) {
        QPainter painter(&m_canvas);
        m_stillPicture.Draw(painter, QRect(0, 0, m_nWidth, m_nHeight));
        return true;
    }
    if (m_frames.size() == 1) {
        m_pComposer->Rewind();
        m_pComposer->DrawCurrent();
        return true;
    }
    return false;
}

void CAnimatedPicture::RunAnimation(std::uint64_t generation) {
    {
        const std::lock_guard lock(m_canvasLock);
        m_pComposer->Begin();
    }
    while (!m_bStopRequested) {
        std::chrono::milliseconds wait;
        int drawn;
        {
            const std::lock_guard lock(m_canvasLock);
            m_pComposer->DrawCurrent();
            wait = FrameComposer::FrameWait(m_pComposer->Current().delay);
            drawn = m_pComposer->CurrentFrame();
        }
        {
            const std::lock_guard lock(m_hookLock);
            if (m_frameDrawnHook) {
                m_frameDrawnHook(drawn);
            }
        }
        RequestRepaint(generation);
        if (m_bStopRequested) {
            break;
        }
        {
            std::unique_lock lock(m_wakeLock);
            m_wake.wait_for(lock, wait, [this] { return m_bWakeSignalled; });
        }
        if (m_bStopRequested) {
            break;
        }
        const std::lock_guard lock(m_canvasLock);
        m_pComposer->Advance();
    }
}

void CAnimatedPicture::SetFrameDrawnHook(std::function<void(int frame)> hook) {
    const std::lock_guard lock(m_hookLock);
    m_frameDrawnHook = std::move(hook);
}

void CAnimatedPicture::RequestRepaint(std::uint64_t generation) {
    // Queued to the window thread; dropped with the widget if it is destroyed first, and ignored
    // when it comes from a run that has since been stopped and replaced.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_nGeneration) {
                update();
            }
        },
        Qt::QueuedConnection);
}

void CAnimatedPicture::StopPlayback() {
    m_bStopRequested = true;
    {
        const std::lock_guard lock(m_wakeLock);
        m_bWakeSignalled = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    {
        const std::lock_guard lock(m_wakeLock);
        m_bWakeSignalled = false;
    }
    m_bStopRequested = false;
    const std::lock_guard lock(m_canvasLock);
    if (m_pComposer) {
        m_pComposer->Rewind();
    }
}

void CAnimatedPicture::Clear() {
    StopPlayback();
    m_stillPicture.LoadFromStream(nullptr);
    const std::lock_guard lock(m_canvasLock);
    m_pComposer.reset();
    m_frames.clear();
    m_canvas = QImage();
    m_bCanvasReady = false;
    m_bIsGif = false;
    m_backgroundColor = Qt::white;
}

QImage CAnimatedPicture::CanvasSnapshot() const {
    const std::lock_guard lock(m_canvasLock);
    return m_canvas.copy();
}

bool CAnimatedPicture::ComposeFirstPass(
    const std::function<void(int frame, const QImage& canvas)>& afterFrame) {
    if (!m_bCanvasReady || m_thread.joinable()) {
        return false;
    }
    if (!IsAnimation()) {
        if (!DrawOnce()) {
            return false;
        }
        afterFrame(0, CanvasSnapshot());
        return true;
    }
    const std::lock_guard lock(m_canvasLock);
    m_pComposer->Rewind();
    m_pComposer->Begin();
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        m_pComposer->DrawCurrent();
        afterFrame(static_cast<int>(i), m_canvas);
        m_pComposer->Advance();
    }
    m_pComposer->Rewind();
    return true;
}

void CAnimatedPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit Clicked();
    }
    QWidget::mousePressEvent(event);
}

void CAnimatedPicture::paintEvent(QPaintEvent*) {
    const std::lock_guard lock(m_canvasLock);
    if (m_canvas.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_canvas);
}

} // namespace korvel
