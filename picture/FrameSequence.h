#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include <QImage>

#include "picture/AnimationFrame.h"
#include "picture/GifStream.h"
#include "picture/MemoryStream.h"
#include "platform/ThreadPool.h"

namespace korvel {

/// The frames of an animated GIF, decoded on a pool while they are shown.
///
/// The load walks the GIF once and hands every frame's place and record over; the frames are
/// then cut and decoded on the pool, one job each, into a window that runs ahead of the frame the
/// player is at. Where all decoded frames fit the byte budget they are all kept; otherwise only
/// the window's frames are, and a frame that left it is decoded again when the window comes
/// round to it on the next pass. Whether a frame decodes is kept once found: a frame that does
/// not decode is dropped, as the player skips it.
///
/// Every member may be called from any thread. The destructor drops the jobs that have not
/// started and waits for the running ones, so no job outlives the frames or the data.
class FrameSequence {
public:
    /// A frame as the walk found it: where its blocks lie in the data and its record.
    struct Place {
        GifFrameSpan span;
        GifFrameInfo info;
    };

    /// What Acquire found.
    enum class Outcome { Decoded, Failed, Stopped };

    /// @p data holds the GIF (shared, read-only, kept as long as the sequence); @p bytes is the
    /// part of it that is the GIF. @p budget is the most decoded frame memory the window keeps,
    /// each frame counted with @p frameOverhead. Nothing is decoded before Start().
    FrameSequence(MemoryBlock data, std::span<const std::uint8_t> bytes, std::vector<Place> places,
                  ThreadPool& pool, std::int64_t budget, std::int64_t frameOverhead);
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;
    ~FrameSequence();

    /// Queues the first frame. The window (every frame, when they all fit the budget) is decoded
    /// once DecodeAhead() is called; frames waited for are decoded whenever they are asked for.
    void Start();
    /// Decodes the window's frames ahead, a few at a time, from now on.
    void DecodeAhead();

    int Count() const { return static_cast<int>(m_slots.size()); }
    /// The record of frame @p index (its picture is not part of it).
    const GifFrameInfo& Info(int index) const { return m_slots[static_cast<std::size_t>(index)].place.info; }
    /// Whether every decoded frame is kept (they fit the budget).
    bool KeepsAll() const { return m_bKeepAll; }

    /// Waits until @p count frames are known to decode or every frame has been tried, and answers
    /// how many are known to decode (at most the frame count). With @p help the calling thread
    /// decodes queued frames itself instead of waiting for the pool. Answers early, with what is
    /// known, once @p stop is set (see WakeWaiters).
    int WaitForDecoded(int count, bool help, const std::atomic<bool>* stop = nullptr);
    /// Whether it is known that at most one frame decodes (every frame has been tried).
    bool SettledAsSingle() const;
    /// The first frame at or after @p from that decodes, -1 when none does; waits for the frames
    /// up to it to be tried.
    int NextDecoded(int from, const std::atomic<bool>* stop = nullptr);

    /// Moves the window to frame @p index (forward, round the end when it lies behind) and waits
    /// for that frame: its picture into @p frame when it decodes. Answers Stopped once @p stop is
    /// set.
    Outcome Acquire(int index, AnimationFrame& frame, const std::atomic<bool>* stop = nullptr);
    /// Wakes the threads waiting in this sequence so that they look at their stop flag again.
    void WakeWaiters();

    /// Every frame that decodes, in order, with its picture: for the tool and tests, which want
    /// them all at once. Every frame is kept from then on.
    std::vector<AnimationFrame> DecodeAll();

    /// The decoded frame memory held now, each frame counted with its overhead.
    std::int64_t HeldBytes() const;
    /// How many frame decodes have been started (a frame decoded on every pass counts each time).
    std::int64_t DecodesStarted() const;

private:
    /// Frames decoded ahead of playback at once.
    static constexpr std::size_t kAheadJobs = 2;

    enum class Verdict : std::uint8_t { Unknown, Decodes, Fails };
    enum class Work : std::uint8_t { Idle, Queued, Decoding };

    struct Slot {
        Place place;
        std::int64_t bytes = 0; ///< the decoded picture with its overhead
        Verdict verdict = Verdict::Unknown;
        Work work = Work::Idle;
        bool wanted = false; ///< inside the window
        QImage picture;
    };

    Slot& SlotAt(std::uint64_t position) {
        return m_slots[static_cast<std::size_t>(position % m_slots.size())];
    }
    std::int64_t WindowCost(const Slot& slot) const {
        return slot.verdict == Verdict::Fails ? 0 : slot.bytes;
    }

    // All with m_lock held.
    void Queue(std::size_t index);
    void Pump();
    void Extend();
    void MoveHeadTo(std::size_t index);
    void Store(std::size_t index, QImage picture);
    // Makes sure that the first @p needed frames not yet tried are being decoded.
    void RequestVerdicts(std::size_t needed);
    // Decodes one of the first @p needed frames not yet tried on the calling thread, if it is still
    // queued, the lock released meanwhile; false if none is.
    bool HelpOne(std::size_t needed, std::unique_lock<std::mutex>& lock);
    void DecodeQueued(std::size_t index);

    QImage Decode(std::size_t index) const;

    const MemoryBlock m_pData;
    const GifStream m_stream;
    std::vector<Slot> m_slots;
    const std::int64_t m_nBudget;
    bool m_bKeepAll = false;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    // The window: positions [m_nHead, m_nTail) of the endless run of frames, at most one pass.
    std::uint64_t m_nHead = 0;
    std::uint64_t m_nTail = 0;
    std::int64_t m_nWindowBytes = 0;
    std::uint64_t m_nPumpPosition = 0; ///< the window's frames before it have been queued
    std::size_t m_nAheadJobs = 0;      ///< frames decoded ahead at once (none before DecodeAhead)
    std::size_t m_nInWork = 0;         ///< frames queued or decoding
    std::int64_t m_nHeldBytes = 0;
    std::size_t m_nDecoded = 0; ///< frames known to decode
    std::size_t m_nTried = 0;   ///< frames whose verdict is known
    std::size_t m_nFirstUntried = 0;
    mutable std::atomic<std::int64_t> m_nDecodesStarted{0};
    const unsigned m_nPoolSize;

    JobBatch m_batch; // last: destroyed first, so its jobs end before the rest goes
};

} // namespace korvel
