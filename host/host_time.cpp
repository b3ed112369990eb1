/*
 * Builds one block's time record: the sample position only while rolling, else 0; the rate and
 * clock time always; and with a loop also the quarter-note position, the fixed tempo and the cycle
 * bounds, converted from frames.
 */
#include "host/host_time.h"

namespace brinmesh::host {
namespace {

// At kHostTempo, 48000 frames at 48000 Hz give 48000 * 120 / 60 / 48000 = 2 quarter notes.
double quarterNotes(double frames, float sampleRate) { return frames * kHostTempo / 60.0 / sampleRate; }

}  // namespace

VstTimeInfo blockTime(Transport transport, int64_t blockStart, float sampleRate, double nanoSeconds,
                      std::optional<LoopRange> loop) {
    VstTimeInfo time{};
    const bool rolling = transport == Transport::rolling;
    time.samplePos = rolling ? static_cast<double>(blockStart) : 0.0;
    time.sampleRate = sampleRate;
    time.nanoSeconds = nanoSeconds;
    time.flags = kVstNanosValid | (rolling ? kVstTransportPlaying : 0);
    if (loop) {
        time.ppqPos = quarterNotes(time.samplePos, sampleRate);
        time.tempo = kHostTempo;
        time.cycleStartPos = quarterNotes(static_cast<double>(loop->start), sampleRate);
        time.cycleEndPos = quarterNotes(static_cast<double>(loop->end), sampleRate);
        time.flags |= kVstPpqPosValid | kVstTempoValid | kVstTransportCycleActive | kVstCyclePosValid;
    }
    return time;
}

}  // namespace brinmesh::host
