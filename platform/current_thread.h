// A number that tells the calling thread from every other thread alive: the
// thread's own identifier, read without a system call or an allocation, so
// an audio thread may ask for it.
#pragma once

#include <cstdint>

namespace platform {

// [any thread] Wait-free; never 0.
uint64_t currentThreadKey();

}  // namespace platform
