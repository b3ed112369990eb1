#include "platform/current_thread.h"

#include <pthread.h>

namespace platform {

// pthread_self reads the thread pointer: no system call.
uint64_t currentThreadKey() { return static_cast<uint64_t>(pthread_self()); }

}  // namespace platform
