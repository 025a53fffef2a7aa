#include "picture/AnimatedPicture.h"

#include <algorithm>

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include "picture/GifFormat.h"
#include "picture/GifLoadPlan.h"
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
    const int loaded = gif ? LoadFrames(block, data) : LoadStill(data, false);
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

int CAnimatedPicture::LoadFrames(const MemoryBlock& block, std::span<const std::uint8_t> data) {
    m_bIsGif = true;
    GifStream stream(data);
    if (!stream.HasHeader()) {
        return 0;
    }
    m_nWidth = stream.ScreenWidth();
    m_nHeight = stream.ScreenHeight();
    // One walk finds every frame's place and record without copying anything (a small part of
    // a load); the frames are cut and decoded on the pool later.
    std::vector<FrameSequence::Place> places;
    const GifLoadKind kind =
        PlanGifLoad(stream, data.size(), [&places](const GifFrameSpan& frame, const GifFrameInfo& info) {
            places.push_back({frame, info});
        });
    if (kind == GifLoadKind::Refused) {
        return 0;
    }
    if (kind == GifLoadKind::Still) {
        return LoadStill(data, true); // shown at the logical screen's size
    }
    ThreadPool& pool = m_pDecodePool ? *m_pDecodePool : ThreadPool::Shared();
    m_pFrames = std::make_unique<FrameSequence>(block, data, std::move(places), pool, m_nDecodeAheadBytes,
                                                kFrameOverheadBytes);
    m_pFrames->Start();
    // The load answers once a frame has decoded; a GIF of which no frame decodes is refused.
    if (m_pFrames->WaitForDecoded(1, true) == 0) {
        return 0;
    }
    return CreateCanvas(m_nWidth, m_nHeight);
}

int CAnimatedPicture::CreateCanvas(int width, int height) {
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPicturePixels) {
        return 0;
    }
    // The canvas itself is made when the first frame is drawn into it (EnsureCanvasLocked): a
    // load that is never shown costs no canvas.
    m_backgroundColor = palette().color(QPalette::Button);
    m_canvasFill = palette().color(QPalette::Window);
    const std::lock_guard lock(m_canvasLock);
    m_canvas = QImage();
    m_canvasSize = QSize(width, height);
    m_pComposer = std::make_unique<FrameComposer>(m_canvas, m_backgroundColor);
    m_bCanvasReady = true;
    return 1;
}

bool CAnimatedPicture::EnsureCanvasLocked() {
    if (m_canvas.isNull() && m_canvasSize.isValid()) {
        m_canvas = QImage(m_canvasSize, QImage::Format_RGB32);
        if (!m_canvas.isNull()) {
            m_canvas.fill(m_canvasFill);
        }
    }
    return !m_canvas.isNull();
}

int CAnimatedPicture::IsAnimation() const {
    return m_bIsGif && m_pFrames && m_pFrames->WaitForDecoded(2, true) >= 2 ? 1 : 0;
}

const std::vector<AnimationFrame>& CAnimatedPicture::Frames() const {
    if (m_pFrames && !m_bAllFramesListed) {
        m_allFrames = m_pFrames->DecodeAll();
        m_bAllFramesListed = true;
    }
    return m_allFrames;
}

std::int64_t CAnimatedPicture::HeldFrameBytes() const {
    return m_pFrames ? m_pFrames->HeldBytes() : 0;
}

std::int64_t CAnimatedPicture::FrameDecodesStarted() const {
    return m_pFrames ? m_pFrames->DecodesStarted() : 0;
}

int CAnimatedPicture::Play() {
    if (!m_bCanvasReady) {
        return 0;
    }
    // Until every frame has been tried it is not known whether more than one decodes: the
    // worker settles that, and draws a lone frame once as a still picture is drawn.
    if (m_pFrames && !m_pFrames->SettledAsSingle()) {
        if (m_thread.joinable()) {
            StopPlayback(); // a std::thread still running must not be replaced
        }
        m_bStopRequested = false;
        m_bDecodingAhead = false;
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
    if (!m_stillPicture.IsEmpty()) {
        const std::lock_guard lock(m_canvasLock);
        if (!EnsureCanvasLocked()) {
            return false;
        }
        QPainter painter(&m_canvas);
        m_stillPicture.Draw(painter, QRect(0, 0, m_nWidth, m_nHeight));
        return true;
    }
    return m_pFrames && DrawSingleFrame(nullptr);
}

bool CAnimatedPicture::DrawSingleFrame(const std::atomic<bool>* stop) {
    const int index = m_pFrames->NextDecoded(0, stop);
    AnimationFrame frame;
    if (index < 0 || m_pFrames->Acquire(index, frame, stop) != FrameSequence::Outcome::Decoded) {
        return false;
    }
    const std::lock_guard lock(m_canvasLock);
    if (!EnsureCanvasLocked()) {
        return false;
    }
    m_pComposer->Draw(frame);
    return true;
}

// The frames come from the sequence, which the worker waits on (never with the canvas locked)
// only for a frame that has not decoded yet; frames that do not decode are passed over.
void CAnimatedPicture::RunAnimation(std::uint64_t generation) {
    FrameSequence& frames = *m_pFrames;
    const std::atomic<bool>* stop = &m_bStopRequested;
    int current = frames.NextDecoded(0, stop);
    AnimationFrame frame;
    if (current < 0 || frames.Acquire(current, frame, stop) != FrameSequence::Outcome::Decoded) {
        return;
    }
    // Whether a second frame decodes is found while the first is shown, unless the first one's
    // disposal would make the start of a run differ from a still's single drawing; a lone frame
    // is then left as drawn, which is how a still is drawn.
    // The first frame, decoded by the load, is drawn even when the stop comes before this thread
    // has got that far (right after Play, on a loaded machine): a stopped run leaves it showing,
    // never the empty canvas. Stopped before that is settled, it is drawn as a still.
    bool settled = false;
    if (frame.disposal == GifDisposal::RestoreBackground || frame.disposal == GifDisposal::RestorePrevious) {
        if (frames.WaitForDecoded(2, false, stop) < 2) {
            if (DrawSingleFrame(stop)) {
                RequestRepaint(generation);
            }
            return;
        }
        settled = true;
    }
    {
        const std::lock_guard lock(m_canvasLock);
        if (!EnsureCanvasLocked()) {
            return; // no memory for the canvas: nothing can be shown
        }
        m_pComposer->BeginWith(frame);
    }
    int drawn = 0; // the frame's number among those that decode
    for (;;) {
        std::chrono::milliseconds wait;
        {
            const std::lock_guard lock(m_canvasLock);
            m_pComposer->Draw(frame);
            wait = FrameComposer::FrameWait(frame.delay);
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
        // The first paint of the first frame has usually started the rest by now (paintEvent);
        // a control that was not painted starts them here.
        StartDecodingAhead(frames);
        if (!settled) {
            if (frames.WaitForDecoded(2, false, stop) < 2) {
                return; // a lone frame: it stays as drawn
            }
            settled = true;
        }
        // The next frame that decodes; past the last, the first again over a cleared canvas.
        AnimationFrame next;
        int index = current;
        bool wrapsAround = false;
        for (;;) {
            if (++index == frames.Count()) {
                index = 0;
                wrapsAround = true;
            }
            const FrameSequence::Outcome outcome = frames.Acquire(index, next, stop);
            if (outcome == FrameSequence::Outcome::Stopped) {
                return;
            }
            if (outcome == FrameSequence::Outcome::Decoded) {
                break;
            }
        }
        const std::lock_guard lock(m_canvasLock);
        m_pComposer->Leave(frame, wrapsAround);
        frame = std::move(next);
        current = index;
        drawn = wrapsAround ? 0 : drawn + 1;
    }
}

void CAnimatedPicture::StartDecodingAhead(FrameSequence& frames) {
    if (!m_bDecodingAhead.exchange(true)) {
        frames.DecodeAhead();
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
    if (m_pFrames) {
        m_pFrames->WakeWaiters(); // a worker waiting for a frame to decode
    }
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
    m_pFrames.reset(); // drops the decoding not yet started and waits for the running part
    m_allFrames.clear();
    m_bAllFramesListed = false;
    const std::lock_guard lock(m_canvasLock);
    m_pComposer.reset();
    m_canvas = QImage();
    m_canvasSize = QSize();
    m_bCanvasReady = false;
    m_bIsGif = false;
    m_backgroundColor = Qt::white;
}

QImage CAnimatedPicture::CanvasSnapshot() const {
    const std::lock_guard lock(m_canvasLock);
    if (m_canvas.isNull() && m_canvasSize.isValid()) {
        QImage blank(m_canvasSize, QImage::Format_RGB32); // nothing drawn yet
        blank.fill(m_canvasFill);
        return blank;
    }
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
    // The worker's steps without the waits: the same frames, disposals and clear at the end.
    FrameSequence& frames = *m_pFrames;
    int current = frames.NextDecoded(0);
    AnimationFrame frame;
    if (current < 0 || frames.Acquire(current, frame) != FrameSequence::Outcome::Decoded) {
        return false;
    }
    const std::lock_guard lock(m_canvasLock);
    if (!EnsureCanvasLocked()) {
        return false;
    }
    m_pComposer->BeginWith(frame);
    for (int drawn = 0;; ++drawn) {
        m_pComposer->Draw(frame);
        afterFrame(drawn, m_canvas);
        const int next = frames.NextDecoded(current + 1);
        AnimationFrame following;
        const bool last = next < 0 || frames.Acquire(next, following) != FrameSequence::Outcome::Decoded;
        m_pComposer->Leave(frame, last);
        if (last) {
            break;
        }
        frame = std::move(following);
        current = next;
    }
    return true;
}

void CAnimatedPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit Clicked();
    }
    QWidget::mousePressEvent(event);
}

void CAnimatedPicture::ShowScaledTo(QSize size) {
    m_scaledTo = size.isEmpty() ? QSize() : size;
    update();
}

void CAnimatedPicture::paintEvent(QPaintEvent*) {
    {
        const std::lock_guard lock(m_canvasLock);
        if (!m_canvasSize.isValid()) {
            return;
        }
        const bool scaled = m_scaledTo.isValid() && m_scaledTo != m_canvasSize;
        const QRect target(QPoint(0, 0),
                           scaled ? m_canvasSize.scaled(m_scaledTo, Qt::KeepAspectRatio) : m_canvasSize);
        QPainter painter(this);
        if (m_canvas.isNull()) { // loaded, nothing drawn yet: what the canvas starts as
            painter.fillRect(target, m_canvasFill);
            return;
        }
        if (scaled) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, m_canvas);
        } else {
            painter.drawImage(QPoint(0, 0), m_canvas);
        }
    }
    // The first frame is on screen: the frames after it decode ahead of playback from now on.
    if (m_pFrames && m_thread.joinable()) {
        StartDecodingAhead(*m_pFrames);
    }
}

} // namespace korvel
