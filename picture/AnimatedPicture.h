#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QWidget>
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

#include "picture/AnimationFrame.h"
#include "picture/FrameComposer.h"
#include "picture/MemoryStream.h"
#include "picture/PictureObject.h"
#include "platform/ThreadPool.h"

namespace korvel {

/// Shows a gesture's animation. An animated GIF is cut into frames at load and played by a worker
/// thread that draws frame after frame, with the GIF's delays and disposal methods, into an
/// off-screen canvas and asks for a repaint after each; the paint handler copies the canvas out.
/// Any other picture, and a GIF with one frame, is drawn into the canvas once.
///
/// Every operation runs on the window thread. Stopping wakes a worker in its delay at once and
/// joins it, so the worker never outlives the frames and canvas that a load or Clear releases.
class CAnimatedPicture : public QWidget {
    Q_OBJECT
public:
    explicit CAnimatedPicture(QWidget* parent = nullptr);
    ~CAnimatedPicture() override;

    CAnimatedPicture(const CAnimatedPicture&) = delete;
    CAnimatedPicture& operator=(const CAnimatedPicture&) = delete;

    /// Loads a picture or animation from @p size bytes of @p block (which stays the caller's and
    /// is only read during the call). Nonzero when something displayable was loaded and the
    /// canvas is ready; 0 otherwise, with the control empty.
    int LoadFromMemory(const MemoryBlock& block, std::uint32_t size);
    /// Starts the worker for an animation, or draws a still picture once. A playing animation is
    /// stopped first and starts again from its first frame.
    int Play();
    /// Stops the worker; returns when it has ended. Sound is left alone: stopping it is the
    /// caller's decision.
    void StopPlayback();
    /// Stops, then releases pictures, frames and canvas. The display size is kept.
    void Clear();

    QSize GetDisplaySize() const { return {m_nWidth, m_nHeight}; }
    int LoadedAsGif() const { return m_bIsGif ? 1 : 0; }
    int IsAnimation() const { return m_bIsGif && m_frames.size() > 1 ? 1 : 0; }
    /// Makes the canvas, filled with the menu colour.
    int CreateCanvas(int width, int height);

    /// The frames of the last load (empty for a still picture).
    const std::vector<AnimationFrame>& Frames() const { return m_frames; }
    /// A copy of the canvas as it stands.
    QImage CanvasSnapshot() const;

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

signals:
    /// The user clicked the control.
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return GetDisplaySize(); }

private:
    int LoadStill(std::span<const std::uint8_t> data, bool keepDisplaySize);
    int LoadFrames(std::span<const std::uint8_t> data);
    bool DrawOnce();
    void RunAnimation(std::uint64_t generation);
    void RequestRepaint(std::uint64_t generation);

    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bIsGif = false;
    bool m_bCanvasReady = false;
    QColor m_backgroundColor = Qt::white;

    std::vector<AnimationFrame> m_frames;
    ThreadPool* m_pDecodePool = nullptr;
    CPictureObject m_stillPicture;

    // The canvas and the composition state, shared with the worker under m_canvasLock.
    mutable std::mutex m_canvasLock;
    QImage m_canvas;
    std::unique_ptr<FrameComposer> m_pComposer;

    // The worker and its manual-reset wake event.
    std::thread m_thread;
    std::atomic<bool> m_bStopRequested{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_bWakeSignalled = false;
    std::uint64_t m_nGeneration = 0; ///< changes with every start, so stale repaints are ignored
    // Held by the worker while it calls the hook, so that a replaced hook is never running.
    std::mutex m_hookLock;
    std::function<void(int)> m_frameDrawnHook;
};

} // namespace korvel
