// Counts the calls the plug-in's DLL makes into Windows (every function it
// imports from a Windows DLL: KERNEL32, USER32, GDI32 and the rest the editor's
// toolkit brings) and into the C runtime's heap (malloc, calloc, realloc,
// free, _strdup) while one thread plays the audio role, to prove what
// its audio-thread entry points do. The DLL's import table is redirected once
// to small counting stubs that pass every call on; only calls made on the
// thread in the audio role count, so the host's own work never does. Any
// thread may use it; one thread at a time may hold the audio role.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

constexpr size_t kMaxWatchedImports = 1024;

struct CallCounts {
    std::array<uint64_t, kMaxWatchedImports> perImport{};

    // Every watched call breaks the real-time contract: there is no harmless kind.
    uint64_t breaches() const;
    uint64_t informative() const { return 0; }
    uint64_t allocations() const;
    CallCounts& operator+=(const CallCounts& other);
    // "KERNEL32.dll!EnterCriticalSection x 4000, msvcrt.dll!malloc x 2", or "none".
    std::string report() const;
};

// [any thread, before the audio role is first taken] Redirects `module`'s
// imports; false with `error` set when it cannot. Later calls do nothing.
bool watchImportsOf(HMODULE module, std::string& error);
// [any thread] How many imports are watched (0 before watchImportsOf).
size_t watchedImportCount();

// [any thread] From construction to destruction, the watched calls this
// thread makes count. Not nested, and not on two threads at once.
class AudioRole {
public:
    AudioRole();
    ~AudioRole();
    AudioRole(const AudioRole&) = delete;
    AudioRole& operator=(const AudioRole&) = delete;
};

// [the thread in the audio role, or any thread after it] What was counted
// since the last take; clears it. Allocation-free and lock-free.
CallCounts takeThisThreadCounts();

}  // namespace testing_support
