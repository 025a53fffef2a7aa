#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ThreadPool.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// A gate that jobs wait at until the test opens it, with a time-out so a fault fails the test
// instead of hanging it.
class Gate {
public:
    void Open() {
        m_open = true;
        m_open.notify_all();
    }
    bool Pass() const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!m_open) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    std::atomic<bool> m_open = false;
};

TEST(ThreadPool, RunsEveryJobOfABatchBeforeWaitReturns) {
    ThreadPool pool(3);
    std::vector<int> results(200, 0);
    JobBatch batch(pool);
    for (std::size_t i = 0; i < results.size(); ++i) {
        batch.Submit([&results, i] { results[i] = static_cast<int>(i) * 2; });
    }
    batch.Wait();
    EXPECT_EQ(batch.Pending(), 0u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_EQ(results[i], static_cast<int>(i) * 2) << i;
    }
}

TEST(ThreadPool, RunsJobsAtTheSameTimeOnItsThreads) {
    // Four jobs that each wait for all four to have started: only concurrent workers finish them.
    ThreadPool pool(4);
    std::latch started(4);
    std::atomic<int> together = 0;
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    {
        JobBatch batch(pool);
        for (int i = 0; i < 4; ++i) {
            batch.Submit([&] {
                {
                    const std::lock_guard lock(idsMutex);
                    ids.insert(std::this_thread::get_id());
                }
                started.count_down();
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                while (!started.try_wait() && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(1ms);
                }
                together += started.try_wait() ? 1 : 0;
            });
        }
        batch.Wait();
    }
    EXPECT_EQ(together, 4);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_GE(ThreadPool::Shared().Size(), 1u);
}

TEST(ThreadPool, CancelDropsTheJobsThatHaveNotStarted) {
    ThreadPool pool(1);
    Gate gate;
    std::atomic<int> ran = 0;
    std::atomic<bool> firstPassed = false;
    std::latch started(1);
    JobBatch batch(pool);
    batch.Submit([&] {
        started.count_down();
        firstPassed = gate.Pass();
        ++ran;
    });
    // The worker holds the first job, so the rest stay queued behind it.
    started.wait();
    for (int i = 0; i < 10; ++i) {
        batch.Submit([&] { ++ran; });
    }
    batch.Cancel();
    EXPECT_TRUE(batch.Cancelled());
    batch.Submit([&] { ++ran; }); // after Cancel: dropped at once
    gate.Open();
    batch.Wait();
    EXPECT_TRUE(firstPassed);
    EXPECT_EQ(ran, 1);
}

TEST(ThreadPool, WaitRethrowsTheFirstErrorAfterTheOtherJobsEnd) {
    ThreadPool pool(2);
    std::atomic<int> ran = 0;
    JobBatch batch(pool);
    batch.Submit([] { throw std::runtime_error("frame 3 failed"); });
    for (int i = 0; i < 20; ++i) {
        batch.Submit([&] { ++ran; });
    }
    try {
        batch.Wait();
        ADD_FAILURE() << "Wait did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "frame 3 failed");
    }
    EXPECT_EQ(ran, 20);
    EXPECT_NO_THROW(batch.Wait()); // the error is reported once
}

TEST(ThreadPool, AJobMayWaitForABatchOfItsOwnOnAOneThreadPool) {
    ThreadPool pool(1);
    std::atomic<int> inner = 0;
    JobBatch outer(pool);
    outer.Submit([&] {
        JobBatch nested(pool);
        for (int i = 0; i < 5; ++i) {
            nested.Submit([&] { ++inner; });
        }
        nested.Wait();
    });
    outer.Wait();
    EXPECT_EQ(inner, 5);
}

TEST(ThreadPool, WaitBelowBoundsTheJobsInFlight) {
    ThreadPool pool(2);
    Gate gate;
    JobBatch batch(pool);
    for (int i = 0; i < 6; ++i) {
        batch.Submit([&] { EXPECT_TRUE(gate.Pass()); });
    }
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.Open();
    });
    batch.WaitBelow(3);
    EXPECT_LT(batch.Pending(), 3u);
    batch.Wait();
    opener.join();
}

TEST(ThreadPool, EndingABatchOrAPoolWaitsForRunningJobs) {
    // The job writes into data that the test frees right after the batch ends (ASan would see a
    // use after free if the batch let the job outlive it); queued jobs are dropped.
    auto data = std::make_unique<std::atomic<int>>(0);
    std::atomic<int> queuedRan = 0;
    {
        ThreadPool pool(1);
        JobBatch batch(pool);
        std::latch started(1);
        batch.Submit([&data, &started] {
            started.count_down();
            std::this_thread::sleep_for(50ms);
            *data = 7;
        });
        for (int i = 0; i < 5; ++i) {
            batch.Submit([&] { ++queuedRan; });
        }
        started.wait();
    }
    EXPECT_EQ(*data, 7);
    EXPECT_EQ(queuedRan, 0);
}

} // namespace
} // namespace korvel
