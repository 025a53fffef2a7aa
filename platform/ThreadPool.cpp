/*
 * Runs batches of jobs on a fixed set of worker threads. Submit appends to one queue shared by the
 * pool's batches; a worker, or a thread waiting in WaitLocked, takes a job off it and passes it to
 * Run, which settles the batch's count and error. The pool's one mutex guards the queue as well as
 * each batch's pending count and error, and Run releases it around the job itself.
 */
#include "platform/ThreadPool.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/UsableCores.h"

namespace korvel {

ThreadPool::ThreadPool(unsigned threads) {
    threads = std::max(threads, 1u);
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { WorkerLoop(); });
    }
}

ThreadPool::~ThreadPool() {
    {
        // Set under the mutex, so a worker that has just found nothing to do cannot miss the
        // wake-up and sleep through join().
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(UsableCores::Count());
    return pool;
}

void ThreadPool::WorkerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || !m_jobs.empty(); });
        if (m_bStopping) {
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        Run(job, lock);
    }
}

void ThreadPool::Run(Job& job, std::unique_lock<std::mutex>& lock) {
    JobBatch& batch = *job.batch;
    std::exception_ptr error;
    if (!batch.Cancelled()) {
        lock.unlock();
        try {
            job.run();
        } catch (...) {
            error = std::current_exception();
        }
        // The job's captures go before the batch hears it is done: they may hold the caller's data.
        job.run = nullptr;
        lock.lock();
    }
    if (error && !batch.m_error) {
        batch.m_error = error;
    }
    // Still under the mutex: a waiter sees the new count only once the lock is released, so the
    // batch cannot be destroyed before notify_all has been called on it.
    --batch.m_nPending;
    batch.m_done.notify_all();
}

JobBatch::~JobBatch() {
    Cancel();
    std::unique_lock lock(m_pool.m_mutex);
    WaitLocked(1, lock);
}

void JobBatch::Submit(std::function<void()> job) {
    if (Cancelled()) {
        return;
    }
    {
        const std::lock_guard lock(m_pool.m_mutex);
        ++m_nPending;
        m_pool.m_jobs.push_back({this, std::move(job)});
    }
    m_pool.m_wake.notify_one();
}

void JobBatch::Cancel() {
    m_bCancelled.store(true, std::memory_order_relaxed);
    std::deque<ThreadPool::Job> dropped;
    {
        const std::lock_guard lock(m_pool.m_mutex);
        auto& jobs = m_pool.m_jobs;
        const auto mine = std::stable_partition(
            jobs.begin(), jobs.end(), [this](const ThreadPool::Job& job) { return job.batch != this; });
        std::move(mine, jobs.end(), std::back_inserter(dropped));
        jobs.erase(mine, jobs.end());
        // Running jobs have left the queue and stay counted: with 5 pending and 3 of them queued,
        // 2 remain.
        m_nPending -= dropped.size();
        m_done.notify_all();
    }
    // The dropped jobs' captures are destroyed here, outside the lock.
}

void JobBatch::Wait() {
    std::unique_lock lock(m_pool.m_mutex);
    WaitLocked(1, lock);
    if (m_error) {
        std::rethrow_exception(std::exchange(m_error, nullptr));
    }
}

void JobBatch::WaitBelow(std::size_t limit) {
    std::unique_lock lock(m_pool.m_mutex);
    // The count is unsigned, so a limit of 0 could never be met; it is raised to 1, which waits
    // until none is pending.
    WaitLocked(std::max<std::size_t>(limit, 1), lock);
}

std::size_t JobBatch::Pending() const {
    const std::lock_guard lock(m_pool.m_mutex);
    return m_nPending;
}

void JobBatch::WaitLocked(std::size_t limit, std::unique_lock<std::mutex>& lock) {
    auto& jobs = m_pool.m_jobs;
    while (m_nPending >= limit) {
        // Rather than sit idle, run one of our own queued jobs here.
        const auto mine = std::find_if(jobs.begin(), jobs.end(),
                                       [this](const ThreadPool::Job& job) { return job.batch == this; });
        if (mine != jobs.end()) {
            ThreadPool::Job job = std::move(*mine);
            jobs.erase(mine);
            m_pool.Run(job, lock);
            continue;
        }
        // None of ours is queued, so the rest are already running; each wake-up searches the queue
        // again, since the mutex was free meanwhile.
        m_done.wait(lock);
    }
}

} // namespace korvel
