// Counts heap allocations made by the calling thread between start and stop,
// through a replaced global operator new. Used by host tests that check the
// audio path stays allocation-free.
#pragma once

#include <cstddef>

namespace testing_support {

// [any thread] Counts only this thread's allocations.
void startCountingAllocations();
// [any thread] The allocations since startCountingAllocations on this thread.
size_t stopCountingAllocations();

}  // namespace testing_support
