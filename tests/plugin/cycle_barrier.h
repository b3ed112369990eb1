// Where test threads that play a multi-core host's tracks meet at the end of
// each cycle; the last to arrive runs the completion, then all go on. Owned by
// one test; any of its threads may arrive. Not std::barrier: the one in
// MinGW-w64's C++ runtime (GCC 12) can miss a wake-up and hang under Wine.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace brinmesh::testing {

class CycleBarrier {
public:
    explicit CycleBarrier(int parties, std::function<void()> completion = {})
        : parties(parties), completion(std::move(completion)) {}

    // [any of the test's threads] Waits for the other parties of this cycle.
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(guard);
        const uint64_t cycle = cycleCount;
        if (++arrived < parties) {
            released.wait(lock, [&] { return cycleCount != cycle; });
            return;
        }
        if (completion) completion();
        arrived = 0;
        ++cycleCount;
        released.notify_all();
    }

private:
    const int parties;
    const std::function<void()> completion;
    std::mutex guard;  // protects arrived and cycleCount
    std::condition_variable released;
    int arrived = 0;
    uint64_t cycleCount = 0;
};

}  // namespace brinmesh::testing
