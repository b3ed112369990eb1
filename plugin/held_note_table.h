// The notes an instance has passed on and not yet released, each with the
// sources it holds it for, so that it never passes a note-on twice or a
// note-off for a note it did not pass, and a release ends only what its cause
// sent. 256 entries, lowest free entry first. Owned by its instance and used
// on its audio thread only; every operation is bounded by the 256 entries.
#pragma once

#include <cstdint>

#include "plugin/note_source.h"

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

    // Held: pass the note-on. AlreadyHeld: it sounds already; `source` now
    // holds it too. `ownHostHears`: whether the note-on also went to the
    // instance's own host, so that its note-off goes there too and nowhere
    // else it did not.
    NoteOnResult noteOn(int32_t channel, int32_t note, int32_t velocity, NoteSource source, bool ownHostHears);
    // True when `source` was the note's last holder: the note is free now and
    // its note-off is passed; says whether the own host heard it.
    bool noteOff(int32_t channel, int32_t note, NoteSource source, bool& ownHostHeard);

    // Each visits the notes it frees in entry order as (channel, note,
    // ownHostHeard): they need their note-offs.
    template <typename Visit>
    void releaseAll(Visit&& visit) {
        releaseWhere([](SourceSet&) { return true; }, visit);
    }
    template <typename Visit>
    void releaseOwnTrack(Visit&& visit) {
        releaseWhere([](SourceSet& holders) { return holders.remove(kOwnTrack) && holders.empty(); }, visit);
    }
    template <typename Visit>
    void releaseSenders(uint64_t senders, Visit&& visit) {
        releaseWhere([senders](SourceSet& holders) { return holders.removeSenders(senders) && holders.empty(); },
                     visit);
    }
    // The own host lets go of every note it heard, which stays held for the
    // receivers: visits those as (channel, note).
    template <typename Visit>
    void ownHostLetsGo(Visit&& visit) {
        for (int32_t i = 0; i < kCapacity; ++i) {
            if (entries[i].channel < 0 || entries[i].spare != kOwnHostHeard) continue;
            entries[i].spare = kOwnHostNotHeard;
            visit(entries[i].channel, entries[i].note);
        }
    }
    // All Notes Off or All Sound Off went out on the channel: nothing there
    // is held any more, for any source.
    void forgetChannel(int32_t channel);
    void clear();
    int32_t count() const { return heldCount; }

private:
    static constexpr int16_t kNotHeld = -1;
    static constexpr int32_t kOwnHostHeard = 0;
    static constexpr int32_t kOwnHostNotHeard = 1;

    // Frees every entry for which `ends(holders)` says the last holder went.
    template <typename Ends, typename Visit>
    void releaseWhere(Ends&& ends, Visit& visit) {
        for (int32_t i = 0; i < kCapacity && heldCount > 0; ++i) {
            if (entries[i].channel < 0 || !ends(holders[i])) continue;
            const HeldNote released = entries[i];
            free(i);
            visit(released.channel, released.note, released.spare == kOwnHostHeard);
        }
    }
    void free(int32_t index);

    HeldNote entries[kCapacity];
    SourceSet holders[kCapacity];
    int32_t heldCount = 0;
    // Entry index of each (channel, note), so lookups need no scan.
    int16_t entryOf[16][128];
};

}  // namespace brinmesh
