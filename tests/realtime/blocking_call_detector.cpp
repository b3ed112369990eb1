/*
 * Interposes on the C library's blocking and kernel-entering calls and on the forms of operator
 * new defined here. Each call is counted only while its thread is in the audio role and outside
 * the host callback, and is then forwarded to the next definition found through dlsym(RTLD_NEXT).
 * Counts go into a thread_local array, which takeThisThreadCounts reads and clears, and into
 * process-wide atomics, which countedOnAnyThread reads. A constructor resolves the next
 * definitions before test code runs; operator new has none and allocates with malloc or
 * posix_memalign itself, and every operator delete frees with free. CallCounts sums and reports
 * the counts and splits them into breaches and informative ones by breaksRealtimeContract.
 */
#include "tests/realtime/blocking_call_detector.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "host/host_callback.h"

namespace testing_support {
namespace {

// Indexed by WatchedCall, so the order must match the enumerators one for one; every name but
// "operator new" is passed to dlsym and must be the exact symbol.
constexpr const char* kNames[kWatchedCallCount] = {
    "pthread_mutex_lock",
    "pthread_mutex_timedlock",
    "pthread_mutex_clocklock",
    "pthread_mutex_trylock",
    "pthread_spin_lock",
    "pthread_rwlock_rdlock",
    "pthread_rwlock_wrlock",
    "pthread_rwlock_timedrdlock",
    "pthread_rwlock_timedwrlock",
    "pthread_rwlock_clockrdlock",
    "pthread_rwlock_clockwrlock",
    "pthread_cond_wait",
    "pthread_cond_timedwait",
    "pthread_cond_clockwait",
    "sem_wait",
    "sem_timedwait",
    "sem_clockwait",
    "nanosleep",
    "clock_nanosleep",
    "usleep",
    "sleep",
    "sched_yield",
    "syscall",
    "read",
    "write",
    "poll",
    "select",
    "operator new",
};

// The enumerators start at zero and run consecutively up to Count, so the cast is a valid index
// into every per-call array.
constexpr size_t indexOf(WatchedCall call) { return static_cast<size_t>(call); }

// Constant-initialised, so reading them never runs a TLS initialiser, which
// matters in calls made before main or while a thread starts.
constinit thread_local bool audioRole = false;
// Written by note and read by takeThisThreadCounts, both only on the owning thread, so it needs no
// synchronisation.
constinit thread_local std::array<uint64_t, kWatchedCallCount> threadCounts{};
// Static storage starts these at zero; relaxed order is enough because only the totals are read,
// never other data through them.
std::atomic<uint64_t> anyThreadCounts[kWatchedCallCount];

// Null means not yet resolved; forwardCall resolves on first use when a call arrives before the
// constructor has run.
std::atomic<void*> nextDefinitions[kWatchedCallCount];

// RTLD_NEXT skips this executable's own interposer and finds the definition that follows it in
// lookup order. A missing one aborts, because forwarding would otherwise call through null. Two
// threads that resolve at once only repeat the lookup.
void* resolveNext(WatchedCall call) {
    void* definition = dlsym(RTLD_NEXT, kNames[indexOf(call)]);
    if (definition == nullptr) {
        std::fprintf(stderr, "blocking call detector: no definition of %s after the test executable\n",
                     kNames[indexOf(call)]);
        std::abort();
    }
    nextDefinitions[indexOf(call)].store(definition, std::memory_order_release);
    return definition;
}

// Before any test code runs, so that dlsym never runs inside a counted call.
// Libraries' constructors run earlier and resolve what they call on first use.
__attribute__((constructor(101))) void resolveAllNextDefinitions() {
    for (size_t i = 0; i < kWatchedCallCount; ++i) {
        const auto call = static_cast<WatchedCall>(i);
        // Operator new is never forwarded, since its forms allocate for themselves, so it has
        // nothing to look up.
        if (call != WatchedCall::OperatorNew) resolveNext(call);
    }
}

// Counted before forwarding: a call that then waits for another thread is
// already visible to that thread.
void note(WatchedCall call) {
    // Short-circuits on the thread_local flag first, so a thread that never took the role does not
    // call into the host at all. A nonzero depth means the host callback is running, whose work is
    // not counted.
    if (!audioRole || brinmesh::host::hostCallbackDepth() != 0) return;
    ++threadCounts[indexOf(call)];
    anyThreadCounts[indexOf(call)].fetch_add(1, std::memory_order_relaxed);
}

// Function is the interposer's own pointer type, taken by decltype, so the forwarded call uses
// exactly the declared signature and return type.
template <WatchedCall call, typename Function, typename... Args>
auto forwardCall(Args... args) {
    note(call);
    void* definition = nextDefinitions[indexOf(call)].load(std::memory_order_acquire);
    // Reached for calls made from library constructors that run before resolveAllNextDefinitions.
    if (definition == nullptr) definition = resolveNext(call);
    return reinterpret_cast<Function>(definition)(args...);
}

}  // namespace

const char* nameOf(WatchedCall call) { return kNames[indexOf(call)]; }

// Only the try-lock is informative; every other kind, including operator new, counts as a breach.
bool breaksRealtimeContract(WatchedCall call) { return call != WatchedCall::MutexTryLock; }

uint64_t CallCounts::breaches() const {
    uint64_t total = 0;
    for (size_t i = 0; i < kWatchedCallCount; ++i) {
        if (breaksRealtimeContract(static_cast<WatchedCall>(i))) total += perCall[i];
    }
    return total;
}

uint64_t CallCounts::informative() const {
    uint64_t total = 0;
    for (size_t i = 0; i < kWatchedCallCount; ++i) {
        if (!breaksRealtimeContract(static_cast<WatchedCall>(i))) total += perCall[i];
    }
    return total;
}

CallCounts& CallCounts::operator+=(const CallCounts& other) {
    for (size_t i = 0; i < kWatchedCallCount; ++i) perCall[i] += other.perCall[i];
    return *this;
}

// Follows enumerator order and skips zeros. For example, MutexLock 4000 and MutexTryLock 3 give
// "pthread_mutex_lock x 4000, pthread_mutex_trylock x 3 (informative)", and all zeros give "none".
std::string CallCounts::report() const {
    std::string text;
    for (size_t i = 0; i < kWatchedCallCount; ++i) {
        if (perCall[i] == 0) continue;
        if (!text.empty()) text += ", ";
        text += kNames[i];
        text += " x " + std::to_string(perCall[i]);
        if (!breaksRealtimeContract(static_cast<WatchedCall>(i))) text += " (informative)";
    }
    return text.empty() ? "none" : text;
}

// Saving the outer flag lets roles nest: when an inner role ends, an enclosing one stays in force,
// and the outermost restores false.
AudioRole::AudioRole() : previous(audioRole) { audioRole = true; }
AudioRole::~AudioRole() { audioRole = previous; }

// A plain array copy and fill, with no allocation, lock or watched call, so taking counts inside
// the role adds none itself.
CallCounts takeThisThreadCounts() {
    CallCounts counts;
    counts.perCall = threadCounts;
    threadCounts.fill(0);
    return counts;
}

uint64_t countedOnAnyThread(WatchedCall call) {
    return anyThreadCounts[indexOf(call)].load(std::memory_order_relaxed);
}

}  // namespace testing_support

// The interposers. Their signatures are the C library's own, so the headers'
// declarations check them. The build hides symbols by default; these must be
// seen by the libraries the process loads.
using testing_support::WatchedCall;
using testing_support::forwardCall;

#pragma GCC visibility push(default)
extern "C" {

// Each interposer only picks its WatchedCall and forwards its arguments unchanged, so its return
// value and error reporting are the next definition's own.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    return forwardCall<WatchedCall::MutexLock, decltype(&pthread_mutex_lock)>(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline) noexcept {
    return forwardCall<WatchedCall::MutexTimedLock, decltype(&pthread_mutex_timedlock)>(mutex, deadline);
}

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) noexcept {
    return forwardCall<WatchedCall::MutexClockLock, decltype(&pthread_mutex_clocklock)>(mutex, clock, deadline);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    return forwardCall<WatchedCall::MutexTryLock, decltype(&pthread_mutex_trylock)>(mutex);
}

int pthread_spin_lock(pthread_spinlock_t* lock) noexcept {
    return forwardCall<WatchedCall::SpinLock, decltype(&pthread_spin_lock)>(lock);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    return forwardCall<WatchedCall::RwlockReadLock, decltype(&pthread_rwlock_rdlock)>(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    return forwardCall<WatchedCall::RwlockWriteLock, decltype(&pthread_rwlock_wrlock)>(lock);
}

int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* deadline) noexcept {
    return forwardCall<WatchedCall::RwlockTimedReadLock, decltype(&pthread_rwlock_timedrdlock)>(lock, deadline);
}

int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* deadline) noexcept {
    return forwardCall<WatchedCall::RwlockTimedWriteLock, decltype(&pthread_rwlock_timedwrlock)>(lock, deadline);
}

int pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline) noexcept {
    return forwardCall<WatchedCall::RwlockClockReadLock, decltype(&pthread_rwlock_clockrdlock)>(lock, clock, deadline);
}

int pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline) noexcept {
    return forwardCall<WatchedCall::RwlockClockWriteLock, decltype(&pthread_rwlock_clockwrlock)>(lock, clock, deadline);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    return forwardCall<WatchedCall::CondWait, decltype(&pthread_cond_wait)>(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline) {
    return forwardCall<WatchedCall::CondTimedWait, decltype(&pthread_cond_timedwait)>(condition, mutex, deadline);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const timespec* deadline) {
    return forwardCall<WatchedCall::CondClockWait, decltype(&pthread_cond_clockwait)>(condition, mutex, clock, deadline);
}

int sem_wait(sem_t* semaphore) { return forwardCall<WatchedCall::SemWait, decltype(&sem_wait)>(semaphore); }

int sem_timedwait(sem_t* semaphore, const timespec* deadline) {
    return forwardCall<WatchedCall::SemTimedWait, decltype(&sem_timedwait)>(semaphore, deadline);
}

int sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* deadline) {
    return forwardCall<WatchedCall::SemClockWait, decltype(&sem_clockwait)>(semaphore, clock, deadline);
}

int nanosleep(const timespec* duration, timespec* remaining) {
    return forwardCall<WatchedCall::Nanosleep, decltype(&nanosleep)>(duration, remaining);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* duration, timespec* remaining) {
    return forwardCall<WatchedCall::ClockNanosleep, decltype(&clock_nanosleep)>(clock, flags, duration, remaining);
}

int usleep(useconds_t microseconds) { return forwardCall<WatchedCall::Usleep, decltype(&usleep)>(microseconds); }

unsigned int sleep(unsigned int seconds) { return forwardCall<WatchedCall::Sleep, decltype(&sleep)>(seconds); }

int sched_yield() noexcept { return forwardCall<WatchedCall::SchedYield, decltype(&sched_yield)>(); }

// The C library's own syscall reads six argument words whatever the call
// needs, so forwarding six is what every caller already gets.
long syscall(long number, ...) noexcept {
    va_list list;
    va_start(list, number);
    long arguments[6];
    for (long& argument : arguments) argument = va_arg(list, long);
    va_end(list);
    // Forwards through a variadic pointer type, so the next definition receives the number and the
    // six words as its own variadic arguments.
    return forwardCall<WatchedCall::Syscall, long (*)(long, ...) noexcept>(
        number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}

ssize_t read(int descriptor, void* buffer, size_t size) {
    return forwardCall<WatchedCall::Read, decltype(&read)>(descriptor, buffer, size);
}

ssize_t write(int descriptor, const void* buffer, size_t size) {
    return forwardCall<WatchedCall::Write, decltype(&write)>(descriptor, buffer, size);
}

int poll(pollfd* descriptors, nfds_t count, int timeout) {
    return forwardCall<WatchedCall::Poll, decltype(&poll)>(descriptors, count, timeout);
}

int select(int count, fd_set* reading, fd_set* writing, fd_set* exceptional, timeval* timeout) {
    return forwardCall<WatchedCall::Select, decltype(&select)>(count, reading, writing, exceptional, timeout);
}

}  // extern "C"
#pragma GCC visibility pop

// Every replaceable form of operator new counts as one kind of call; each
// release pairs with its allocation here, also where a sanitizer would
// otherwise supply some forms itself.
namespace {

// A zero size becomes 1, so that even new char[0] gets a distinct non-null address, as operator
// new must return one.
void* countedAllocation(std::size_t size) noexcept {
    testing_support::note(WatchedCall::OperatorNew);
    return std::malloc(size == 0 ? 1 : size);
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) noexcept {
    testing_support::note(WatchedCall::OperatorNew);
    void* memory = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*); for example, a
    // requested 4 on a 64-bit build becomes 8, while 64 stays 64.
    const std::size_t bytes = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    // A nonzero result means failure and yields null, which the throwing forms turn into bad_alloc
    // through orThrow.
    return posix_memalign(&memory, bytes, size == 0 ? 1 : size) == 0 ? memory : nullptr;
}

// The throwing forms must never return null, so a failed allocation becomes std::bad_alloc here.
void* orThrow(void* memory) {
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

void* operator new(std::size_t size) { return orThrow(countedAllocation(size)); }
void* operator new[](std::size_t size) { return orThrow(countedAllocation(size)); }
// The nothrow forms pass a failure on as null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return orThrow(countedAlignedAllocation(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return orThrow(countedAlignedAllocation(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return countedAlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return countedAlignedAllocation(size, alignment);
}
// Every block here comes from malloc or posix_memalign, both released by free, so the size and
// alignment arguments of the forms below are not needed.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
