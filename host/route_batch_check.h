// What `brinmesh-host route` demands of every batch of MIDI a plug-in hands its
// host during a block: deltaFrames that never go back and all lie within the
// block. Called by the route session on the thread that ran the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vst2/aeffect.h"

namespace brinmesh::host {

// [any thread] How many of the batches that `batchSizes` cut `midi` into (as
// HostedInstance::takeBatches and takeMidiOut give them) break the rule for a
// block of `frames` frames.
size_t countBadBatches(std::span<const vst2::VstMidiEvent> midi, std::span<const size_t> batchSizes, int32_t frames);

}  // namespace brinmesh::host
