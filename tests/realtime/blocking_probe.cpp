// A library the detector's self-test loads the way a host loads a plug-in,
// each of whose functions makes one kind of call a plug-in could make on its
// audio thread: calls from a dlopen'ed library are what the detector must see.
// Any thread may call them; none waits for another thread except probeAtomicWait.
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#define PROBE extern "C" __attribute__((visibility("default"))) void

namespace {

std::mutex mutex;
// Where allocations escape to, so that the compiler cannot leave them out.
std::atomic<void*> escaped{nullptr};
std::timed_mutex timedMutex;
std::shared_mutex sharedMutex;

timespec inOneMicrosecond(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    now.tv_nsec += 1000;
    if (now.tv_nsec >= 1000000000) {
        now.tv_nsec -= 1000000000;
        now.tv_sec += 1;
    }
    return now;
}

// A semaphore with one token, so waiting for it returns at once.
struct PostedSemaphore {
    PostedSemaphore() { sem_init(&semaphore, 0, 1); }
    ~PostedSemaphore() { sem_destroy(&semaphore); }
    sem_t semaphore;
};

}  // namespace

PROBE probeMutexLock() {
    mutex.lock();
    mutex.unlock();
}

PROBE probeMutexTryLock() {
    if (mutex.try_lock()) mutex.unlock();
}

// What std::timed_mutex::try_lock_for calls. On a mutex this thread holds,
// with a deadline already past, so it fails at once: the thread sanitizer of
// GCC 12 does not intercept clocklock and must never see a mutex taken through it.
PROBE probeMutexClockLock() {
    const timespec past{0, 0};
    timedMutex.lock();
    pthread_mutex_clocklock(timedMutex.native_handle(), CLOCK_MONOTONIC, &past);
    timedMutex.unlock();
}

PROBE probeMutexTimedLock() {
    const timespec deadline = inOneMicrosecond(CLOCK_REALTIME);
    if (pthread_mutex_timedlock(mutex.native_handle(), &deadline) == 0) mutex.unlock();
}

PROBE probeSharedMutexLockShared() {
    sharedMutex.lock_shared();
    sharedMutex.unlock_shared();
}

PROBE probeSharedMutexLock() {
    sharedMutex.lock();
    sharedMutex.unlock();
}

PROBE probeSpinLock() {
    pthread_spinlock_t lock;
    pthread_spin_init(&lock, PTHREAD_PROCESS_PRIVATE);
    pthread_spin_lock(&lock);
    pthread_spin_unlock(&lock);
    pthread_spin_destroy(&lock);
}

PROBE probeConditionWaitFor() {
    std::condition_variable condition;
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait_for(lock, std::chrono::microseconds(1));
}

PROBE probeConditionWaitUntilSystemClock() {
    std::condition_variable condition;
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait_until(lock, std::chrono::system_clock::now() + std::chrono::microseconds(1));
}

PROBE probeSemWait() {
    PostedSemaphore posted;
    sem_wait(&posted.semaphore);
}

PROBE probeSemTimedWait() {
    PostedSemaphore posted;
    const timespec deadline = inOneMicrosecond(CLOCK_REALTIME);
    sem_timedwait(&posted.semaphore, &deadline);
}

PROBE probeSemClockWait() {
    PostedSemaphore posted;
    const timespec deadline = inOneMicrosecond(CLOCK_MONOTONIC);
    sem_clockwait(&posted.semaphore, CLOCK_MONOTONIC, &deadline);
}

PROBE probeYield() { std::this_thread::yield(); }

PROBE probeSleepFor() { std::this_thread::sleep_for(std::chrono::microseconds(1)); }

PROBE probeClockNanosleep() {
    const timespec duration{0, 1000};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &duration, nullptr);
}

PROBE probeUsleep() { usleep(1); }

PROBE probeSleep() { sleep(0); }

PROBE probeSyscall() { syscall(SYS_getpid); }

// Both on a descriptor that is never open: the call fails, but it was made.
PROBE probeRead() {
    char byte = 0;
    [[maybe_unused]] const ssize_t result = read(-1, &byte, 1);
}

PROBE probeWrite() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t result = write(-1, &byte, 1);
}

PROBE probePoll() { poll(nullptr, 0, 0); }

PROBE probeSelect() {
    timeval immediately{0, 0};
    select(0, nullptr, nullptr, nullptr, &immediately);
}

PROBE probeNew() {
    const auto allocated = std::make_unique<int>(1);
    escaped.store(allocated.get());
}

PROBE probeAlignedNew() {
    struct alignas(64) Line {
        char bytes[64];
    };
    const auto allocated = std::make_unique<Line>();
    escaped.store(allocated.get());
}

// Returns once another thread has changed `value` from 0.
PROBE probeAtomicWait(std::atomic<int>* value) { value->wait(0); }
