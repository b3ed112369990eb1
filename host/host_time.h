// What our host tells a plug-in about time when it asks audioMasterGetTime:
// how it fills the VstTimeInfo record for one block. The thread that runs
// a block builds its answer before calling the plug-in; see ProcessingScope.
#pragma once

#include <cstdint>
#include <optional>

#include "vst2/aeffect.h"

namespace brinmesh::host {

using vst2::VstTimeInfo;
using vst2::kVstNanosValid;
using vst2::kVstTransportPlaying;

// The flags of VstTimeInfo a looping host sets beyond those our VST 2 layer names.
constexpr int32_t kVstTransportCycleActive = 4;
constexpr int32_t kVstPpqPosValid = 512;
constexpr int32_t kVstTempoValid = 1024;
constexpr int32_t kVstCyclePosValid = 4096;

// The tempo a looping host reports: VST 2 gives a loop's bounds in quarter
// notes, which name frames only at a known tempo.
constexpr double kHostTempo = 120.0;

// The answers to audioMasterGetCurrentProcessLevel our host gives.
enum ProcessLevel : int32_t {
    kProcessLevelUnknown = 0,
    kProcessLevelRealtime = 2,
    kProcessLevelOffline = 4,
};

enum class Transport { stopped, rolling };

// Frames [start, end) of the host's timeline that play over and over.
struct LoopRange {
    int64_t start = 0;
    int64_t end = 0;
};

// [any thread] The time of a block whose first frame is `blockStart` on the
// host's timeline, run at `nanoSeconds` of a monotonic clock. A stopped
// transport stays where it stopped, which for our host is the song's start.
// With a loop, the position in quarter notes, the tempo and the loop's bounds
// come too, as a DAW gives them once its loop is on.
VstTimeInfo blockTime(Transport transport, int64_t blockStart, float sampleRate, double nanoSeconds,
                      std::optional<LoopRange> loop = std::nullopt);

}  // namespace brinmesh::host
