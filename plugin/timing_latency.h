// How long a Send instance in time holds everything it gives out: the longest
// block the host said it would run (effSetBlockSize). A routed event reaches
// its receivers one of the blocks they run later at most, which is never
// longer, whatever blocks up to that size come, so every one is in time.
// The one rule for the latency the host is told and the one the instance keeps.
// Pure: [any thread], wait-free.
#pragma once

#include <algorithm>
#include <cstdint>

#include "plugin/port_mode.h"

namespace brinmesh {

// Announced sizes beyond this are not blocks but mistakes: a second of 64 kHz.
constexpr int32_t kLongestLatency = 65536;
// Before a host announces a size, and where it announces none that is a size.
constexpr int32_t kUnannouncedBlock = 1024;

inline int32_t timingLatency(PortMode mode, Timing timing, int32_t announcedBlock) {
    if (mode != Send || timing != InTime) return 0;
    return announcedBlock > 0 ? std::min(announcedBlock, kLongestLatency) : kUnannouncedBlock;
}

}  // namespace brinmesh
