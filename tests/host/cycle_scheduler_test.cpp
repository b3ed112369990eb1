// The worker pool `route` runs its host cycles on: every job once per cycle,
// jobs of one cycle on different threads at the same time, nothing left
// running when a cycle returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/cycle_scheduler.h"

namespace {

using namespace brinmesh::host;

TEST(CycleScheduler, RunsEveryJobExactlyOncePerCycle) {
    constexpr size_t kJobs = 7;
    constexpr int kCycles = 50;
    std::vector<std::atomic<int>> runs(kJobs);
    std::mutex mutex;
    std::vector<size_t> seen;
    CycleScheduler scheduler(3, [&](size_t job) {
        runs[job].fetch_add(1);
        std::lock_guard lock(mutex);
        seen.push_back(job);
    });
    std::vector<size_t> order(kJobs);
    std::iota(order.rbegin(), order.rend(), size_t{0});
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        seen.clear();
        scheduler.runCycle(order);
        std::lock_guard lock(mutex);
        ASSERT_EQ(std::multiset<size_t>(seen.begin(), seen.end()), std::multiset<size_t>(order.begin(), order.end()))
            << "cycle " << cycle;
        std::rotate(order.begin(), order.begin() + 2, order.end());
    }
    for (size_t job = 0; job < kJobs; ++job) EXPECT_EQ(runs[job].load(), kCycles) << "job " << job;
}

// Each job waits until all of its cycle's jobs have started: only workers that
// run together get through, and the cycle may return only after all did.
TEST(CycleScheduler, RunsOneCyclesJobsTogetherOnDifferentThreadsAndWaitsForAll) {
    constexpr size_t kThreads = 4;
    constexpr int kCycles = 20;
    std::mutex mutex;
    std::condition_variable arrived;
    size_t started = 0;
    size_t finished = 0;
    bool allMet = true;
    std::set<std::thread::id> threads;
    CycleScheduler scheduler(kThreads, [&](size_t) {
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        const size_t cycleEnd = (started / kThreads + 1) * kThreads;
        ++started;
        arrived.notify_all();
        // A guard against hanging, not a measurement: the others come at once.
        if (allMet) allMet = arrived.wait_for(lock, std::chrono::seconds(60), [&] { return started >= cycleEnd; });
        ++finished;
    });
    const std::vector<size_t> order = {0, 1, 2, 3};
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        scheduler.runCycle(order);
        std::lock_guard lock(mutex);
        ASSERT_EQ(finished, cycle * kThreads) << "a job still ran after its cycle returned";
    }
    std::lock_guard lock(mutex);
    EXPECT_TRUE(allMet) << "jobs of one cycle did not run at the same time";
    EXPECT_EQ(threads.size(), kThreads);
}

TEST(CycleScheduler, HandsAJobsExceptionToTheCycleAndKeepsWorking) {
    std::atomic<bool> fail = true;
    std::atomic<int> runs = 0;
    CycleScheduler scheduler(2, [&](size_t job) {
        ++runs;
        if (job == 1 && fail) throw std::runtime_error("job 1 failed");
    });
    const std::vector<size_t> order = {0, 1, 2};
    EXPECT_THROW(scheduler.runCycle(order), std::runtime_error);
    fail = false;
    scheduler.runCycle(order);
    EXPECT_EQ(runs.load(), 6);
}

}  // namespace
