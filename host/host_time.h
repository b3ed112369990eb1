// What our host tells a plug-in about time when it asks audioMasterGetTime:
// the VstTimeInfo record (which vst2/aeffect.h leaves out, as the plug-in does
// not read it) and how the host fills it for one block. The thread that runs
// a block builds its answer before calling the plug-in; see ProcessingScope.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brinmesh::host {

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

// The flags our host sets; it knows no tempo, bars or loop.
enum VstTimeInfoFlags : int32_t {
    kVstTransportPlaying = 2,
    kVstNanosValid = 256,
};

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
