/*
 * Runs each cycle's jobs on a fixed pool of workers. runCycle writes the order, bumps the cycle
 * counter, then waits until every worker has decremented running. Each worker wakes on started,
 * strides through the order and keeps the first exception any job throws.
 */
#include "host/cycle_scheduler.h"

#include <algorithm>
#include <utility>

namespace brinmesh::host {

CycleScheduler::CycleScheduler(size_t threads, Job job)
    : threadCount(std::max<size_t>(threads, 1)), job(std::move(job)) {
    workers.reserve(threadCount);
    for (size_t worker = 0; worker < threadCount; ++worker) workers.emplace_back([this, worker] { work(worker); });
}

CycleScheduler::~CycleScheduler() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    started.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void CycleScheduler::runCycle(std::span<const size_t> jobs) {
    std::unique_lock lock(mutex);
    order.assign(jobs.begin(), jobs.end());
    // Every worker must check in, including those given no job, so running starts at the thread
    // count.
    running = threadCount;
    ++cycle;
    started.notify_all();
    finished.wait(lock, [this] { return running == 0; });
    if (failure != nullptr) std::rethrow_exception(std::exchange(failure, nullptr));
}

// The order is written under the lock before the cycle count moves and left
// alone until every worker is done, so workers read it without the lock.
void CycleScheduler::work(size_t worker) {
    uint64_t cycleSeen = 0;
    std::unique_lock lock(mutex);
    for (;;) {
        // Comparing against cycleSeen means a worker runs each cycle once, and a wakeup with no
        // new cycle goes back to waiting.
        started.wait(lock, [&] { return stopping || cycle != cycleSeen; });
        if (stopping) return;
        cycleSeen = cycle;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            for (size_t i = worker; i < order.size(); i += threadCount) job(order[i]);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown != nullptr && failure == nullptr) failure = thrown;
        if (--running == 0) finished.notify_one();
    }
}

}  // namespace brinmesh::host
