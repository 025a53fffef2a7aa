#include "picture/FrameSequence.h"

#include <algorithm>
#include <utility>

#include "picture/PictureDecoder.h"

namespace korvel {

namespace {

bool IsSet(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

} // namespace

FrameSequence::FrameSequence(MemoryBlock data, std::span<const std::uint8_t> bytes, std::vector<Place> places,
                             ThreadPool& pool, std::int64_t budget, std::int64_t frameOverhead)
    : m_pData(std::move(data)), m_stream(bytes), m_nBudget(budget), m_nPoolSize(pool.Size()), m_batch(pool) {
    m_slots.resize(places.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        Slot& slot = m_slots[i];
        slot.place = places[i];
        slot.bytes = std::int64_t{slot.place.info.width} * slot.place.info.height * 4 + frameOverhead;
        total += slot.bytes;
    }
    m_bKeepAll = total <= m_nBudget;
}

FrameSequence::~FrameSequence() {
    m_batch.Cancel();
}

void FrameSequence::Start() {
    const std::lock_guard lock(m_lock);
    if (m_slots.empty()) {
        return;
    }
    // The first frame is queued alone: the loading thread, which waits for it, decodes it at
    // once itself (HelpOne) unless a pool thread is quicker, and nothing competes with it.
    Queue(0);
    if (m_bKeepAll) {
        for (Slot& slot : m_slots) {
            slot.wanted = true;
        }
        m_nTail = m_slots.size();
    } else {
        Extend();
    }
}

void FrameSequence::DecodeAhead() {
    const std::lock_guard lock(m_lock);
    m_nAheadJobs = std::max(m_nAheadJobs, kAheadJobs); // not fewer than DecodeAll asked for
    Pump();
}

void FrameSequence::Queue(std::size_t index) {
    Slot& slot = m_slots[index];
    if (slot.work != Work::Idle || slot.verdict == Verdict::Fails || !slot.picture.isNull()) {
        return;
    }
    slot.work = Work::Queued;
    ++m_nInWork;
    m_batch.Submit([this, index] { DecodeQueued(index); });
}

// Queues the window's frames in playing order, a few at a time: playback needs about one frame
// per delay, and a burst on every core would only hold back the rest of the program.
void FrameSequence::Pump() {
    m_nPumpPosition = std::max(m_nPumpPosition, m_nHead);
    while (m_nInWork < m_nAheadJobs && m_nPumpPosition < m_nTail) {
        Queue(static_cast<std::size_t>(m_nPumpPosition % m_slots.size()));
        ++m_nPumpPosition;
    }
}

// Takes frames into the window from its end while their decoded size fits the budget; a frame
// that does not decode costs nothing. The window always holds the frame shown and the next one,
// whatever their size (so that the next decodes while the current one is up), and a frame that
// may decode.
void FrameSequence::Extend() {
    if (m_bKeepAll) {
        return;
    }
    while (m_nTail - m_nHead < m_slots.size()) {
        Slot& slot = SlotAt(m_nTail);
        const std::int64_t cost = WindowCost(slot);
        if (m_nTail - m_nHead >= 2 && m_nWindowBytes > 0 && m_nWindowBytes + cost > m_nBudget) {
            break;
        }
        m_nWindowBytes += cost;
        slot.wanted = true;
        ++m_nTail;
    }
    Pump();
}

void FrameSequence::MoveHeadTo(std::size_t index) {
    if (m_bKeepAll) {
        return;
    }
    const std::size_t count = m_slots.size();
    const std::size_t steps = (index + count - static_cast<std::size_t>(m_nHead % count)) % count;
    for (std::size_t i = 0; i < steps; ++i, ++m_nHead) {
        if (m_nHead >= m_nTail) {
            continue; // past the window's end: nothing there to let go of
        }
        Slot& slot = SlotAt(m_nHead);
        slot.wanted = false;
        m_nWindowBytes -= WindowCost(slot);
        if (!slot.picture.isNull()) {
            slot.picture = QImage();
            m_nHeldBytes -= slot.bytes;
        }
    }
    m_nTail = std::max(m_nTail, m_nHead);
    Extend();
}

void FrameSequence::DecodeQueued(std::size_t index) {
    {
        const std::lock_guard lock(m_lock);
        Slot& slot = m_slots[index];
        if (slot.work != Work::Queued) {
            return; // a waiting thread took it
        }
        if (!slot.wanted && slot.verdict != Verdict::Unknown) {
            slot.work = Work::Idle; // left the window before its turn
            --m_nInWork;
            Pump();
            return;
        }
        slot.work = Work::Decoding;
    }
    QImage picture = Decode(index);
    const std::lock_guard lock(m_lock);
    Store(index, std::move(picture));
}

QImage FrameSequence::Decode(std::size_t index) const {
    ++m_nDecodesStarted;
    const std::vector<std::uint8_t> single = m_stream.CutFrame(m_slots[index].place.span);
    return DecodeGifFrame(single);
}

void FrameSequence::Store(std::size_t index, QImage picture) {
    Slot& slot = m_slots[index];
    slot.work = Work::Idle;
    --m_nInWork;
    if (slot.verdict == Verdict::Unknown) {
        slot.verdict = picture.isNull() ? Verdict::Fails : Verdict::Decodes;
        ++m_nTried;
        if (slot.verdict == Verdict::Decodes) {
            ++m_nDecoded;
        } else if (slot.wanted) {
            m_nWindowBytes -= slot.bytes; // it costs the window nothing now: room for another
            Extend();
        }
        while (m_nFirstUntried < m_slots.size() && m_slots[m_nFirstUntried].verdict != Verdict::Unknown) {
            ++m_nFirstUntried;
        }
    }
    if (!picture.isNull() && slot.wanted && slot.picture.isNull()) {
        slot.picture = std::move(picture);
        m_nHeldBytes += slot.bytes;
    }
    Pump();
    m_changed.notify_all();
}

void FrameSequence::RequestVerdicts(std::size_t needed) {
    // As many as are needed, at most a few more than the pool has threads.
    const std::size_t enough = std::min(needed, std::size_t{m_nPoolSize} + 1);
    std::size_t inWork = 0;
    for (std::size_t i = m_nFirstUntried; i < m_slots.size() && inWork < enough; ++i) {
        Slot& slot = m_slots[i];
        if (slot.verdict != Verdict::Unknown) {
            continue;
        }
        Queue(i);
        ++inWork;
    }
}

bool FrameSequence::HelpOne(std::size_t needed, std::unique_lock<std::mutex>& lock) {
    // Only the first frames not yet tried can give the answer soonest: decoding one further on
    // would keep this thread busy after the answer came.
    const std::size_t end = std::min(m_slots.size(), m_nFirstUntried + needed);
    for (std::size_t i = m_nFirstUntried; i < end; ++i) {
        Slot& slot = m_slots[i];
        if (slot.work != Work::Queued) {
            continue;
        }
        slot.work = Work::Decoding;
        lock.unlock();
        QImage picture = Decode(i);
        lock.lock();
        Store(i, std::move(picture));
        return true;
    }
    return false;
}

int FrameSequence::WaitForDecoded(int count, bool help, const std::atomic<bool>* stop) {
    const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
    std::unique_lock lock(m_lock);
    while (m_nDecoded < wanted && m_nTried < m_slots.size() && !IsSet(stop)) {
        RequestVerdicts(wanted - m_nDecoded);
        if (help && HelpOne(wanted - m_nDecoded, lock)) {
            continue;
        }
        m_changed.wait(lock);
    }
    return static_cast<int>(std::min(m_nDecoded, wanted));
}

bool FrameSequence::SettledAsSingle() const {
    const std::lock_guard lock(m_lock);
    return m_nTried == m_slots.size() && m_nDecoded <= 1;
}

int FrameSequence::NextDecoded(int from, const std::atomic<bool>* stop) {
    std::unique_lock lock(m_lock);
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        while (slot.verdict == Verdict::Unknown) {
            if (IsSet(stop)) {
                return -1;
            }
            Queue(i);
            m_changed.wait(lock);
        }
        if (slot.verdict == Verdict::Decodes) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

FrameSequence::Outcome FrameSequence::Acquire(int index, AnimationFrame& frame,
                                              const std::atomic<bool>* stop) {
    const auto i = static_cast<std::size_t>(index);
    std::unique_lock lock(m_lock);
    MoveHeadTo(i);
    Slot& slot = m_slots[i];
    for (;;) {
        if (slot.verdict == Verdict::Fails) {
            return Outcome::Failed;
        }
        if (!slot.picture.isNull()) {
            break;
        }
        if (IsSet(stop)) {
            return Outcome::Stopped;
        }
        Queue(i); // in the window already, unless the window had let go of it
        m_changed.wait(lock);
    }
    const GifFrameInfo& info = slot.place.info;
    frame = {slot.picture, info.width, info.height, info.left, info.top, info.delay, info.disposal};
    return Outcome::Decoded;
}

void FrameSequence::WakeWaiters() {
    const std::lock_guard lock(m_lock);
    m_changed.notify_all();
}

std::vector<AnimationFrame> FrameSequence::DecodeAll() {
    std::unique_lock lock(m_lock);
    // From now on every frame is kept: the window spans them all and is decoded on the pool as
    // widely as the pool goes, this thread lending a hand.
    m_bKeepAll = true;
    for (Slot& slot : m_slots) {
        slot.wanted = true;
    }
    m_nHead = 0;
    m_nTail = m_slots.size();
    m_nPumpPosition = 0;
    m_nAheadJobs = std::max(m_nAheadJobs, std::size_t{m_nPoolSize} + 1);
    Pump();
    std::vector<AnimationFrame> frames;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        while (slot.verdict != Verdict::Fails && slot.picture.isNull()) {
            Queue(i);
            if (slot.work == Work::Queued) {
                slot.work = Work::Decoding;
                lock.unlock();
                QImage picture = Decode(i);
                lock.lock();
                Store(i, std::move(picture));
            } else {
                m_changed.wait(lock);
            }
        }
        if (slot.verdict == Verdict::Decodes) {
            const GifFrameInfo& info = slot.place.info;
            frames.push_back(
                {slot.picture, info.width, info.height, info.left, info.top, info.delay, info.disposal});
        }
    }
    return frames;
}

std::int64_t FrameSequence::HeldBytes() const {
    const std::lock_guard lock(m_lock);
    return m_nHeldBytes;
}

std::int64_t FrameSequence::DecodesStarted() const {
    return m_nDecodesStarted.load();
}

} // namespace korvel
