// A DAW's process graph reduced to what `brinmesh-host route` needs: a pool of
// worker threads, made once, that run one host cycle's jobs at the same time,
// each job exactly once, with a barrier at the end of every cycle. Owned by the
// route session; runCycle is called from the session's thread, jobs run on the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace brinmesh::host {

class CycleScheduler {
public:
    // [worker threads] Runs job number `job` of the cycle.
    using Job = std::function<void(size_t job)>;

    // [session thread] Starts `threads` workers (at least one) that wait for cycles.
    CycleScheduler(size_t threads, Job job);
    // [session thread] Stops and joins the workers.
    ~CycleScheduler();
    CycleScheduler(const CycleScheduler&) = delete;
    CycleScheduler& operator=(const CycleScheduler&) = delete;

    // [session thread] Wakes every worker at once and returns when all of
    // `order` has run. Worker w takes order[w], order[w + threads], ... in
    // turn, so a cycle with no more jobs than threads runs each on its own
    // thread. Rethrows the first exception a job threw.
    void runCycle(std::span<const size_t> order);

private:
    void work(size_t worker);

    const size_t threadCount;
    const Job job;
    std::mutex mutex;
    std::condition_variable started;
    std::condition_variable finished;
    std::vector<size_t> order;
    uint64_t cycle = 0;
    size_t running = 0;
    bool stopping = false;
    std::exception_ptr failure;
    std::vector<std::thread> workers;
};

}  // namespace brinmesh::host
