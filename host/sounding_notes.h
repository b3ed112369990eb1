// The song's notes a sender track has been given and not ended yet. Where the
// song is cut (at a loop's end, or where the tracks have played its length
// inside a loop) the host ends them, as a DAW ends a looped part's notes, so
// none hangs and none starts twice. Owned by a route session track; used on
// the worker thread that runs the track.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "vst2/aeffect.h"

namespace brinmesh::host {

class SoundingNotes {
public:
    // [worker thread] Follows the note-ons and note-offs among `events`.
    void follow(std::span<const vst2::VstMidiEvent> events);
    // [worker thread] Appends a note-off at `deltaFrames` for every note
    // sounding, in order of channel and key, and forgets them.
    void end(int32_t deltaFrames, std::vector<vst2::VstMidiEvent>& events);

private:
    static constexpr size_t kChannels = 16;
    static constexpr size_t kKeys = 128;
    std::bitset<kChannels * kKeys> sounding;
};

}  // namespace brinmesh::host
