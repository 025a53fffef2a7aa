#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "editor/EstimateWorker.h"

namespace korvel {
namespace {

// An estimator whose first call waits until a later request cancels it through its progress;
// each answers the maxSide it was asked for as its bytes.
struct HeldEstimator {
    std::mutex mutex;
    std::vector<int> asked;
    std::atomic<bool> firstCancelled{false};

    EstimateWorker::Estimate operator()(const media::AnimationOptions& options,
                                        const media::ImportProgress& progress) {
        bool first = false;
        {
            const std::lock_guard lock(mutex);
            first = asked.empty();
            asked.push_back(options.maxSide);
        }
        if (first) {
            while (progress(0)) {
                std::this_thread::yield();
            }
            firstCancelled = true;
            return media::MediaFailure(media::MediaError::Cancelled);
        }
        media::AnimationEstimate estimate;
        estimate.bytes = static_cast<std::size_t>(options.maxSide);
        return estimate;
    }
};

// The latest request wins: the one running is cancelled, and only the latest one's result is
// shown, however the requests between them fare.
TEST(EstimateWorker, TheLatestRequestWins) {
    HeldEstimator held;
    EstimateWorker worker([&](const media::AnimationOptions& options, const media::ImportProgress& progress) {
        return held(options, progress);
    });
    int finished = 0;
    QObject::connect(&worker, &EstimateWorker::Finished, [&] { ++finished; });
    const auto ask = [&](int side) {
        media::AnimationOptions options;
        options.maxSide = side;
        worker.Request(options);
    };
    ask(100);
    EXPECT_TRUE(worker.Busy());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::lock_guard lock(held.mutex);
        return !held.asked.empty();
    }));
    ask(200);
    ask(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.Busy(); }));
    EXPECT_TRUE(held.firstCancelled);
    ASSERT_TRUE(worker.Latest());
    ASSERT_TRUE(*worker.Latest());
    EXPECT_EQ((*worker.Latest())->bytes, 300u);
    QTest::qWait(50);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ((*worker.Latest())->bytes, 300u);
}

// Closing the window while an estimate runs stops it and waits for it.
TEST(EstimateWorker, StopsTheRunningEstimateWhenDestroyed) {
    std::atomic<bool> stopped{false};
    std::atomic<bool> started{false};
    {
        EstimateWorker worker([&](const media::AnimationOptions&, const media::ImportProgress& progress) {
            started = true;
            while (progress(0)) {
                std::this_thread::yield();
            }
            stopped = true;
            return EstimateWorker::Estimate(media::MediaFailure(media::MediaError::Cancelled));
        });
        worker.Request({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }));
    }
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace korvel
