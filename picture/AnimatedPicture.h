#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QWidget>

#include "picture/AnimationFrame.h"
#include "picture/FrameComposer.h"
#include "picture/FrameSequence.h"
#include "picture/MemoryStream.h"
#include "picture/PictureObject.h"
#include "platform/ThreadPool.h"

namespace korvel {

/// Shows a gesture's animation. An animated GIF is walked at load and its frames decoded on the
/// program's thread pool (FrameSequence): the load answers once the first frame has decoded, the
/// rest decode while the animation plays, and a GIF whose frames take more memory than
/// kDecodeAheadBytes keeps only a window of them ahead of playback. The frames after the first
/// start to decode ahead once the first is painted, so that they do not compete with building
/// and showing the window the control is in (a control that is not painted starts them when its
/// first frame's delay is over). A worker thread draws frame after frame, with the GIF's delays
/// and disposal methods, into an off-screen canvas and asks for a repaint after each, waiting for
/// a frame only when it has not decoded yet; the paint handler copies the canvas out. Any other picture, and
/// a GIF with one frame (or of which only one frame decodes), is drawn into the canvas once.
///
/// Every operation runs on the window thread. Stopping wakes a worker in its delay or its wait
/// for a frame at once and joins it; a load or Clear then ends the decoding before it releases
/// the frames, the data and the canvas.
class CAnimatedPicture : public QWidget {
    Q_OBJECT
public:
    explicit CAnimatedPicture(QWidget* parent = nullptr);
    ~CAnimatedPicture() override;

    CAnimatedPicture(const CAnimatedPicture&) = delete;
    CAnimatedPicture& operator=(const CAnimatedPicture&) = delete;

    /// Loads a picture or animation from @p size bytes of @p block, which an animation shares (it
    /// is read while the frames decode, never written) until the next load or Clear. Nonzero when
    /// something displayable was loaded and the canvas is ready; 0 otherwise, with the control
    /// empty. A GIF's load answers as soon as its first frame that decodes has decoded.
    int LoadFromMemory(const MemoryBlock& block, std::uint32_t size);
    /// Starts the worker for an animation (0), or draws a still picture once (1). A playing
    /// animation is stopped first and starts again from its first frame. A GIF whose frames have
    /// not all been tried is given to the worker, which draws it once, as a still, when only one
    /// of them decodes.
    int Play();
    /// Stops the worker; returns when it has ended. Sound is left alone: stopping it is the
    /// caller's decision.
    void StopPlayback();
    /// Stops, then releases pictures, frames and canvas. The display size is kept.
    void Clear();

    QSize GetDisplaySize() const { return {m_nWidth, m_nHeight}; }
    /// Shows the canvas scaled, smoothly and with its proportions kept, to fit @p size: for an
    /// animation larger than the window can hold. An empty size, the default, shows the canvas
    /// pixel for pixel. Only the drawing changes: loads, the frames and the canvas do not, and
    /// the size stays through loads until set again.
    void ShowScaledTo(QSize size);
    QSize ScaledSize() const { return m_scaledTo; }
    int LoadedAsGif() const { return m_bIsGif ? 1 : 0; }
    /// Whether more than one frame of the GIF decodes; waits until a second one has decoded, or
    /// every frame has been tried.
    int IsAnimation() const;
    /// Makes the canvas, filled with the menu colour.
    int CreateCanvas(int width, int height);
    // Makes the canvas if it is not made yet; with m_canvasLock held. False without memory for it.
    bool EnsureCanvasLocked();

    /// The frames of the last load that decode (empty for a still picture). Waits until every
    /// frame has decoded, and holds them all from then on (for the tool and tests).
    const std::vector<AnimationFrame>& Frames() const;
    /// A copy of the canvas as it stands.
    QImage CanvasSnapshot() const;
    /// Whether the canvas has been made: a load only sizes it, the first frame drawn makes it.
    bool HasCanvas() const {
        const std::lock_guard lock(m_canvasLock);
        return !m_canvas.isNull();
    }

    /// Composes the first pass synchronously, without the waits, with the same drawing steps as
    /// playback, calling @p afterFrame with the canvas after each frame is drawn (a still
    /// picture is one step). Answers false when nothing is loaded. Not while playing.
    bool ComposeFirstPass(const std::function<void(int frame, const QImage& canvas)>& afterFrame);

    /// Called on the worker thread right after each frame has been drawn into the canvas (for
    /// measuring playback). May be set at any time; once this returns, the hook it replaced has
    /// returned and is not called again. The hook must not set the hook itself.
    void SetFrameDrawnHook(std::function<void(int frame)> hook);

    /// The pool a load decodes the frames on (the program's shared pool unless set): for
    /// measuring with a given number of threads. The pool must outlive the loads that use it.
    void SetDecodePool(ThreadPool& pool) { m_pDecodePool = &pool; }
    /// The decoded frame memory the next loads keep (kDecodeAheadBytes unless set); where a GIF's
    /// frames take more, a window of them ahead of playback is kept, decoded again on each pass.
    void SetDecodeAheadBytes(std::int64_t bytes) { m_nDecodeAheadBytes = bytes; }
    /// The decoded frame memory held now, and the frame decodes started since the load. These
    /// and CanvasSnapshot may also be called from the frame-drawn hook.
    std::int64_t HeldFrameBytes() const;
    std::int64_t FrameDecodesStarted() const;

    /// The most decoded frame memory a load accepts, each frame's own overhead (its image object
    /// and colour table, kFrameOverheadBytes) counted; the canvas is capped at kMaxPicturePixels.
    static constexpr std::int64_t kMaxFrameBytes = std::int64_t{1} << 30;
    static constexpr std::int64_t kFrameOverheadBytes = 1280;
    /// The most frames a GIF may have: over 16 minutes at the fastest rate the control plays.
    static constexpr int kMaxFrames = 20000;
    /// A GIF may decode to at most this many pixels (canvas and frames together) per byte of its
    /// data, or kMinDecodedPixels whatever its size. LZW turns a byte into at most about 2730
    /// pixels, so a GIF beyond this claims a screen or frames its data cannot fill.
    static constexpr std::int64_t kMaxPixelsPerByte = 4096;
    static constexpr std::int64_t kMinDecodedPixels = 4'000'000;
    /// The decoded frames a GIF keeps at most, unless SetDecodeAheadBytes says otherwise: about
    /// 24 frames of 480 x 360 ahead of playback.
    static constexpr std::int64_t kDecodeAheadBytes = std::int64_t{16} << 20;

signals:
    /// The user clicked the control.
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return GetDisplaySize(); }

private:
    int LoadStill(std::span<const std::uint8_t> data, bool keepDisplaySize);
    int LoadFrames(const MemoryBlock& block, std::span<const std::uint8_t> data);
    bool DrawOnce();
    // Draws the one frame that decodes, as a still (the canvas lock not held).
    bool DrawSingleFrame(const std::atomic<bool>* stop);
    void RunAnimation(std::uint64_t generation);
    // Lets the frames after the first decode ahead of playback; once per run, from either thread.
    void StartDecodingAhead(FrameSequence& frames);
    void RequestRepaint(std::uint64_t generation);

    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bIsGif = false;
    bool m_bCanvasReady = false;
    QColor m_backgroundColor = Qt::white;
    QColor m_canvasFill = Qt::white; ///< what the canvas starts as (the window colour)
    QSize m_canvasSize;              ///< the canvas's size once loaded; it is made on the first draw
    QSize m_scaledTo;                ///< what the canvas is shown scaled to fit; empty: as it is

    // The frames; jobs on the pool decode them until it is destroyed.
    std::unique_ptr<FrameSequence> m_pFrames;
    // What Frames() answered, made on its first call after a load.
    mutable std::vector<AnimationFrame> m_allFrames;
    mutable bool m_bAllFramesListed = false;
    ThreadPool* m_pDecodePool = nullptr;
    std::int64_t m_nDecodeAheadBytes = kDecodeAheadBytes;
    CPictureObject m_stillPicture;

    // The canvas and the composition state, shared with the worker under m_canvasLock.
    mutable std::mutex m_canvasLock;
    QImage m_canvas;
    std::unique_ptr<FrameComposer> m_pComposer;

    // The worker and its manual-reset wake event.
    std::thread m_thread;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bDecodingAhead{false}; ///< this run's frames decode ahead of playback
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_bWakeSignalled = false;
    std::uint64_t m_nGeneration = 0; ///< changes with every start, so stale repaints are ignored
    // Held by the worker while it calls the hook, so that a replaced hook is never running.
    std::mutex m_hookLock;
    std::function<void(int)> m_frameDrawnHook;
};

} // namespace korvel
