#include "platform/current_thread.h"

namespace platform {

// The address of the thread's environment block, which the GS register points
// at (its own address is kept at GS:0x30 on x64): no call into Windows at all,
// so an audio thread makes none. Unique among the threads alive.
uint64_t currentThreadKey() {
    uint64_t environmentBlock = 0;
    __asm__("movq %%gs:0x30, %0" : "=r"(environmentBlock));
    return environmentBlock;
}

}  // namespace platform
