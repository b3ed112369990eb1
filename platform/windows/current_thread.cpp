#include "platform/current_thread.h"

#include <windows.h>

namespace platform {

// The address of the thread's environment block, read from the GS register
// (NtCurrentTeb is inline): no call into Windows at all, so an audio thread
// makes none. Unique among the threads alive.
uint64_t currentThreadKey() { return reinterpret_cast<uint64_t>(NtCurrentTeb()); }

}  // namespace platform
