// Where a note an instance passes on came from: its own track (the host's
// MIDI) or one of the port's senders (by slot, 1 to 64), and a set of such
// sources. A note held for several sources ends when the last lets go.
// Plain data, used on the owning instance's audio thread.
#pragma once

#include <cstdint>

namespace brinmesh {

using NoteSource = uint8_t;
constexpr NoteSource kOwnTrack = 0;

constexpr uint64_t senderBit(NoteSource sender) { return uint64_t{1} << (sender - 1); }

class SourceSet {
public:
    void add(NoteSource source) {
        if (source == kOwnTrack) {
            ownTrack = true;
        } else {
            senders |= senderBit(source);
        }
    }
    // True when the set held `source`.
    bool remove(NoteSource source) {
        const bool had = contains(source);
        if (source == kOwnTrack) {
            ownTrack = false;
        } else {
            senders &= ~senderBit(source);
        }
        return had;
    }
    // True when the set held any of `departed`.
    bool removeSenders(uint64_t departed) {
        const bool had = (senders & departed) != 0;
        senders &= ~departed;
        return had;
    }
    bool contains(NoteSource source) const {
        return source == kOwnTrack ? ownTrack : (senders & senderBit(source)) != 0;
    }
    bool empty() const { return !ownTrack && senders == 0; }

private:
    uint64_t senders = 0;
    bool ownTrack = false;
};

}  // namespace brinmesh
