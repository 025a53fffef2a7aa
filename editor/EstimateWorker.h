#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>

#include "media/AnimationImporter.h"

namespace korvel {

/// Works out what a conversion would store off the window thread: one worker thread, the latest
/// request wins (the one running is cancelled through its progress), and a result that a newer
/// request has overtaken is dropped.
class EstimateWorker : public QObject {
    Q_OBJECT
public:
    using Estimate = media::MediaResult<media::AnimationEstimate>;
    /// Makes the estimate for the options; the progress answering false asks it to stop.
    using Estimator = std::function<Estimate(const media::AnimationOptions&, const media::ImportProgress&)>;

    explicit EstimateWorker(Estimator estimator, QObject* parent = nullptr);
    ~EstimateWorker() override;

    /// Asks for the estimate for @p options, in place of any asked before.
    void Request(media::AnimationOptions options);
    /// Whether the estimate for the latest request is still being made.
    bool Busy() const { return m_nShown != m_nAsked; }
    /// The latest request's estimate, once made (none before the first).
    const std::optional<Estimate>& Latest() const { return m_latest; }

signals:
    /// The latest request's estimate is made.
    void Finished();

private:
    void Run();

    Estimator m_estimator;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<media::AnimationOptions> m_pending; // guarded by m_mutex
    bool m_bStop = false;                             // guarded by m_mutex
    std::atomic<std::uint64_t> m_nWanted{0};          // the latest request, for the worker to see
    std::atomic<bool> m_bStopping{false};
    // The window thread's own.
    std::uint64_t m_nAsked = 0;
    std::uint64_t m_nShown = 0;
    std::optional<Estimate> m_latest;
    std::thread m_thread;
};

} // namespace korvel
