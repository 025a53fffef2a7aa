/*
 * Runs the estimator on a thread of its own and publishes only the newest request's result.
 * Request replaces whatever still waits, so at most one set of options is pending, and the number
 * it raises makes a running estimate give up at its next progress call. Results return through a
 * queued call to the object's thread.
 */
#include "editor/EstimateWorker.h"

#include <utility>

namespace korvel {

// Run may start before this constructor ends, so all it uses must be initialized before m_thread.
EstimateWorker::EstimateWorker(Estimator estimator, QObject* parent)
    : QObject(parent), m_estimator(std::move(estimator)), m_thread([this] { Run(); }) {}

EstimateWorker::~EstimateWorker() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so the thread cannot miss it between testing and sleeping.
        m_bStop = true;
    }
    m_bStopping.store(true);
    m_wake.notify_all();
    m_thread.join();
}

void EstimateWorker::Request(media::AnimationOptions options) {
    const std::uint64_t number = ++m_nAsked;
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(options);
        // Stored with the options under one lock, so Run pairs them correctly.
        m_nWanted.store(number);
    }
    m_wake.notify_all();
}

void EstimateWorker::Run() {
    for (;;) {
        media::AnimationOptions options;
        std::uint64_t number = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStop || m_pending.has_value(); });
            if (m_bStop) {
                return;
            }
            options = std::move(*m_pending);
            m_pending.reset();
            number = m_nWanted.load();
        }
        // Given up as soon as a newer request comes, or the window closes.
        auto made = std::make_shared<Estimate>(m_estimator(
            options, [this, number](double) { return !m_bStopping.load() && m_nWanted.load() == number; }));
        if (m_bStopping.load()) {
            return;
        }
        // Queued to the window thread; dropped with this object, or when a newer request came.
        QMetaObject::invokeMethod(
            this,
            [this, number, made] {
                // A request may have come while this call was queued.
                if (number != m_nAsked) {
                    return;
                }
                m_nShown = number;
                m_latest = std::move(*made);
                emit Finished();
            },
            Qt::QueuedConnection);
    }
}

} // namespace korvel
