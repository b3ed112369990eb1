// The detector itself: it sees each watched call that a library loaded like a
// plug-in makes on a thread in the audio role, and nothing outside that role
// or inside the host callback. Without this, a contract test that passes
// could mean only that the detector is blind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/host_callback.h"
#include "host/host_context.h"
#include "tests/realtime/blocking_call_detector.h"
#include "vst2/aeffect.h"

namespace testing_support {
namespace {

// Opened as a host opens a plug-in, so the probe binds to the interposers
// exactly as the plug-in does: through the executable's exported symbols.
void* probeLibrary() {
    static void* const handle = dlopen(BRINMESH_BLOCKING_PROBE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function>
Function probe(const char* name) {
    void* handle = probeLibrary();
    return handle == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(handle, name));
}

struct ProbeCase {
    const char* function;
    WatchedCall expected;
};

// An atomic wait that finds its value already changed, or sleep_for(0), never
// leaves the library, so neither has anything to be seen.
constexpr ProbeCase kProbeCases[] = {
    {"probeMutexLock", WatchedCall::MutexLock},
    {"probeMutexTryLock", WatchedCall::MutexTryLock},
    {"probeMutexClockLock", WatchedCall::MutexClockLock},
    {"probeMutexTimedLock", WatchedCall::MutexTimedLock},
    {"probeSharedMutexLockShared", WatchedCall::RwlockReadLock},
    {"probeSharedMutexLock", WatchedCall::RwlockWriteLock},
    {"probeSpinLock", WatchedCall::SpinLock},
    {"probeConditionWaitFor", WatchedCall::CondClockWait},
    {"probeConditionWaitUntilSystemClock", WatchedCall::CondTimedWait},
    {"probeSemWait", WatchedCall::SemWait},
    {"probeSemTimedWait", WatchedCall::SemTimedWait},
    {"probeSemClockWait", WatchedCall::SemClockWait},
    {"probeYield", WatchedCall::SchedYield},
    {"probeSleepFor", WatchedCall::Nanosleep},
    {"probeClockNanosleep", WatchedCall::ClockNanosleep},
    {"probeUsleep", WatchedCall::Usleep},
    {"probeSleep", WatchedCall::Sleep},
    {"probeSyscall", WatchedCall::Syscall},
    {"probeRead", WatchedCall::Read},
    {"probeWrite", WatchedCall::Write},
    {"probePoll", WatchedCall::Poll},
    {"probeSelect", WatchedCall::Select},
    {"probeNew", WatchedCall::OperatorNew},
    {"probeAlignedNew", WatchedCall::OperatorNew},
};

TEST(BlockingCallDetector, CountsEachCallOfALoadedLibraryInTheAudioRoleOnly) {
    ASSERT_NE(probeLibrary(), nullptr) << dlerror();
    for (const ProbeCase& probeCase : kProbeCases) {
        SCOPED_TRACE(probeCase.function);
        const auto run = probe<void (*)()>(probeCase.function);
        ASSERT_NE(run, nullptr);
        takeThisThreadCounts();

        run();
        EXPECT_EQ(takeThisThreadCounts().report(), "none") << "counted outside the audio role";

        {
            AudioRole role;
            run();
        }
        const CallCounts counts = takeThisThreadCounts();
        EXPECT_GE(counts.of(probeCase.expected), 1u)
            << "expected " << nameOf(probeCase.expected) << ", counted: " << counts.report();
    }
}

TEST(BlockingCallDetector, CountsTheFutexWaitOfAnAtomicWaitThatBlocks) {
    ASSERT_NE(probeLibrary(), nullptr) << dlerror();
    const auto wait = probe<void (*)(std::atomic<int>*)>("probeAtomicWait");
    ASSERT_NE(wait, nullptr);
    std::atomic<int> value{0};
    const uint64_t before = countedOnAnyThread(WatchedCall::Syscall);
    // Changes the value once the waiter is on its way into the kernel; gives
    // up after a bound, so a blind detector fails the test instead of hanging it.
    std::thread changer([&] {
        for (int round = 0; round < 5000 && countedOnAnyThread(WatchedCall::Syscall) == before; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        value.store(1);
        value.notify_all();
    });
    takeThisThreadCounts();
    {
        AudioRole role;
        wait(&value);
    }
    const CallCounts counts = takeThisThreadCounts();
    changer.join();
    EXPECT_GE(counts.of(WatchedCall::Syscall), 1u) << "counted: " << counts.report();
}

TEST(BlockingCallDetector, LeavesOutTheHostCallbackButNotTheSameWorkOutsideIt) {
    brinmesh::host::HostContext context;
    vst2::AEffect effect{};
    effect.user = &context;
    vst2::VstEvents events{};
    takeThisThreadCounts();
    {
        AudioRole role;
        brinmesh::host::hostCallback(&effect, vst2::audioMasterProcessEvents, 0, 0, &events, 0.0f);
    }
    EXPECT_EQ(takeThisThreadCounts().report(), "none");

    {
        AudioRole role;
        context.recorder.recordEvents(events);
    }
    EXPECT_GE(takeThisThreadCounts().of(WatchedCall::MutexLock), 1u);
}

}  // namespace
}  // namespace testing_support
