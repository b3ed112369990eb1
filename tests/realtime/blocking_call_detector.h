// Counts, per thread, the calls that can block or enter the kernel and the heap
// allocations a thread makes while it plays the audio role, to prove what a
// plug-in's audio-thread entry points do. Part of the real-time tests; any
// thread may use it. The interposers live in the test executable, which exports
// them, so a dlopen'ed plug-in binds to them; each forwards to the next
// definition (the C library's, or a sanitizer's interceptor). What the host
// callback does on the thread is the host's work and never counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

enum class WatchedCall : uint8_t {
    MutexLock,
    MutexTimedLock,
    MutexClockLock,
    MutexTryLock,
    SpinLock,
    RwlockReadLock,
    RwlockWriteLock,
    RwlockTimedReadLock,
    RwlockTimedWriteLock,
    RwlockClockReadLock,
    RwlockClockWriteLock,
    CondWait,
    CondTimedWait,
    CondClockWait,
    SemWait,
    SemTimedWait,
    SemClockWait,
    Nanosleep,
    ClockNanosleep,
    Usleep,
    Sleep,
    SchedYield,
    Syscall,
    Read,
    Write,
    Poll,
    Select,
    OperatorNew,
    Count
};

constexpr size_t kWatchedCallCount = static_cast<size_t>(WatchedCall::Count);

// [any thread] The symbol's name ("operator new" for every form of it).
const char* nameOf(WatchedCall call);
// [any thread] False only for a try-lock, which neither waits nor enters the
// kernel on an ordinary mutex: counted to be shown, never a breach.
bool breaksRealtimeContract(WatchedCall call);

struct CallCounts {
    std::array<uint64_t, kWatchedCallCount> perCall{};

    uint64_t of(WatchedCall call) const { return perCall[static_cast<size_t>(call)]; }
    uint64_t breaches() const;
    uint64_t informative() const;
    CallCounts& operator+=(const CallCounts& other);
    // "pthread_mutex_lock x 4000, operator new x 2", or "none".
    std::string report() const;
};

// [any thread] From construction to destruction, what this thread calls counts,
// except while it runs the host callback. Nests.
class AudioRole {
public:
    AudioRole();
    ~AudioRole();
    AudioRole(const AudioRole&) = delete;
    AudioRole& operator=(const AudioRole&) = delete;

private:
    bool previous;
};

// [any thread] What this thread's audio role counted since the last take;
// clears it. Allocation-free and lock-free, so an audio role may call it.
CallCounts takeThisThreadCounts();
// [any thread] How often `call` was counted on any thread since the process
// started, for a test that waits until another thread has made a call.
uint64_t countedOnAnyThread(WatchedCall call);

}  // namespace testing_support
