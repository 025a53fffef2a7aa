#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel {

class JobBatch;

/// A fixed set of worker threads that run jobs handed to them through a JobBatch.
///
/// The program has one, Shared(), sized to the cores the process may use (UsableCores), which long work
/// (quantising the frames of an imported clip, decoding the frames of a GIF) shares, so that two such jobs
/// never start more threads than there are cores. Tests may make pools of their own. The destructor stops the
/// workers and joins them; jobs still queued then are dropped, so every batch must be waited for (a JobBatch
/// does that when it ends) before its pool goes.
class ThreadPool {
public:
    /// Starts @p threads workers (at least one).
    explicit ThreadPool(unsigned threads);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    /// The program's pool: one worker per core, made on first use, joined at exit.
    static ThreadPool& Shared();

    unsigned Size() const { return static_cast<unsigned>(m_threads.size()); }

private:
    friend class JobBatch;

    struct Job {
        JobBatch* batch = nullptr;
        std::function<void()> run;
    };

    void WorkerLoop();
    // Runs one job with m_mutex unlocked around it and marks it done in its batch.
    void Run(Job& job, std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_bStopping = false;
    std::vector<std::thread> m_threads;
};

/// Jobs submitted together to a pool and waited for together: one per frame, say.
///
/// Wait() lends the calling thread to the batch (it runs the batch's queued jobs itself while it
/// waits), so a job may wait for a batch of its own on the same pool without a deadlock. Cancel()
/// drops the jobs that have not started; a running job can look at Cancelled() to stop early.
/// The first exception a job throws is kept and thrown again by Wait(). The destructor cancels
/// what has not started and waits for the rest, so no job outlives the data it was given.
class JobBatch {
public:
    explicit JobBatch(ThreadPool& pool = ThreadPool::Shared()) : m_pool(pool) {}
    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;
    ~JobBatch();

    /// Queues @p job; after Cancel() it is dropped at once.
    void Submit(std::function<void()> job);
    /// Drops the queued jobs of this batch; jobs already running finish.
    void Cancel();
    bool Cancelled() const { return m_bCancelled.load(std::memory_order_relaxed); }

    /// Returns when every submitted job has run or been dropped; rethrows a job's exception.
    void Wait();
    /// Returns when fewer than @p limit jobs are queued or running (a bound on work in flight,
    /// and so on the memory its inputs take). Runs queued jobs of the batch meanwhile.
    void WaitBelow(std::size_t limit);
    /// Jobs queued or running.
    std::size_t Pending() const;

private:
    friend class ThreadPool;

    // With the pool's mutex held: waits until fewer than @p limit are pending.
    void WaitLocked(std::size_t limit, std::unique_lock<std::mutex>& lock);

    ThreadPool& m_pool;
    std::atomic<bool> m_bCancelled = false;
    // Guarded by the pool's mutex.
    std::size_t m_nPending = 0;
    std::exception_ptr m_error;
    std::condition_variable m_done;
};

} // namespace korvel
