// What our host tells a plug-in about time when it asks audioMasterGetTime:
// how it fills the VstTimeInfo record for one block. The thread that runs
// a block builds its answer before calling the plug-in; see ProcessingScope.
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace brinmesh::host {

using vst2::VstTimeInfo;
using vst2::kVstNanosValid;
using vst2::kVstTransportPlaying;

// The answers to audioMasterGetCurrentProcessLevel our host gives.
enum ProcessLevel : int32_t {
    kProcessLevelUnknown = 0,
    kProcessLevelRealtime = 2,
    kProcessLevelOffline = 4,
};

enum class Transport { stopped, rolling };

// [any thread] The time of a block whose first frame is `blockStart` on the
// host's timeline, run at `nanoSeconds` of a monotonic clock. A stopped
// transport stays where it stopped, which for our host is the song's start.
VstTimeInfo blockTime(Transport transport, int64_t blockStart, float sampleRate, double nanoSeconds);

}  // namespace brinmesh::host
