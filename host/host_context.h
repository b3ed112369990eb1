// The host side of one plug-in instance as the plug-in sees it through the
// host callback: the settings it may ask for and the record of what it said.
// Owned by HostedInstance; AEffect::user points at it once the entry returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "host/host_recorder.h"

namespace brinmesh::host {

struct HostContext {
    std::atomic<float> sampleRate{48000.0f};
    std::atomic<int32_t> blockSize{512};
    HostRecorder recorder;
    // Run once, on the plug-in's thread, when it next hands over MIDI: what
    // another thread does while the plug-in is in the middle of its block.
    // Set while the plug-in is not processing.
    std::function<void()> midiHandedOver;
};

}  // namespace brinmesh::host
