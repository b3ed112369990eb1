#include "host/host_time.h"

namespace brinmesh::host {

VstTimeInfo blockTime(Transport transport, int64_t blockStart, float sampleRate, double nanoSeconds) {
    VstTimeInfo time{};
    const bool rolling = transport == Transport::rolling;
    time.samplePos = rolling ? static_cast<double>(blockStart) : 0.0;
    time.sampleRate = sampleRate;
    time.nanoSeconds = nanoSeconds;
    time.flags = kVstNanosValid | (rolling ? kVstTransportPlaying : 0);
    return time;
}

}  // namespace brinmesh::host
