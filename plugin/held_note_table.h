// The notes an instance has passed on and not yet released, so that it never
// passes a note-on twice or a note-off for a note it did not pass, and can
// release everything at once. 256 entries, lowest free entry first. Owned by
// its instance and used on its audio thread only.
#pragma once

#include <cstdint>

namespace brinmesh {

class HeldNoteTable {
public:
    static constexpr int32_t kCapacity = 256;

    struct HeldNote {
        int32_t channel;
        int32_t note;
        int32_t velocity;
        int32_t spare;  // kOwnHostHeard or kOwnHostNotHeard while held
    };

    enum class NoteOnResult { Held, AlreadyHeld, TableFull, NoFreeEntry };

    HeldNoteTable() { clear(); }

    // `ownHostHears`: whether the note-on also went to the instance's own
    // host, so that its note-off goes there too and nowhere else it did not.
    NoteOnResult noteOn(int32_t channel, int32_t note, int32_t velocity, bool ownHostHears);
    // True when the note was held and is now free; says whether the own host heard it.
    bool noteOff(int32_t channel, int32_t note, bool& ownHostHeard);
    // Visits every held note in entry order: (channel, note, ownHostHeard).
    template <typename Visit>
    void forEachHeld(Visit&& visit) const {
        for (int32_t i = 0; i < kCapacity; ++i) {
            if (entries[i].channel >= 0) visit(entries[i].channel, entries[i].note, entries[i].spare == kOwnHostHeard);
        }
    }
    void clear();
    int32_t count() const { return heldCount; }

private:
    static constexpr int16_t kNotHeld = -1;
    static constexpr int32_t kOwnHostHeard = 0;
    static constexpr int32_t kOwnHostNotHeard = 1;

    HeldNote entries[kCapacity];
    int32_t heldCount = 0;
    // Entry index of each (channel, note), so lookups need no scan.
    int16_t entryOf[16][128];
};

}  // namespace brinmesh
