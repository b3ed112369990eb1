#include "platform/current_thread.h"

#include <windows.h>

namespace platform {

// GetCurrentThreadId reads the thread's environment block: no system call.
// Identifiers start at 4, so none is 0.
uint64_t currentThreadKey() { return GetCurrentThreadId(); }

}  // namespace platform
