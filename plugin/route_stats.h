// Diagnostic counters a host can ask an instance for, to tell how many events
// were lost where. Asked through effVendorSpecific with index kRouteStatsIndex,
// value kRouteStatsValue and ptr a RouteStats whose structSize the caller set;
// the instance fills it and answers 1. Shared by the plug-in and our host.
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace brinmesh {

constexpr int32_t kRouteStatsIndex = vst2::fourCharCode('B', 'r', 'n', 'm');
constexpr intptr_t kRouteStatsValue = vst2::fourCharCode('S', 't', 'a', 't');

struct RouteStats {
    int32_t structSize;       // set by the caller to sizeof(RouteStats)
    int32_t slot;             // 1 to 64, the instance's ID
    uint64_t inputRingDrops;  // events offered to the instance's input ring while it was full
    uint64_t outputDrops;     // events lost inside the instance: a full input, output or release buffer, a full held-note table
    uint64_t staleDiscards;   // events sent to it that waited past the cycle after theirs (its blocks were
                              // skipped, or it was suspended): thrown away, and what it held released instead
};

}  // namespace brinmesh
