/*
 * Tracks held notes and their sources in four arrays: entryOf maps channel and note to an index
 * shared by entries and holders, and heldCount counts the entries in use. free and clear must keep
 * all four in step.
 */
#include "plugin/held_note_table.h"

#include "platform/debug_output.h"

namespace brinmesh {

HeldNoteTable::NoteOnResult HeldNoteTable::noteOn(int32_t channel, int32_t note, int32_t velocity,
                                                  NoteSource source, bool ownHostHears) {
    // An already held note only gains a holder, with no second entry and no second note-on.
    const int16_t held = entryOf[channel][note];
    if (held != kNotHeld) {
        holders[held].add(source);
        return NoteOnResult::AlreadyHeld;
    }
    // Checked before the scan, so a full table is refused without searching.
    if (heldCount >= kCapacity) return NoteOnResult::TableFull;
    for (int32_t i = 0; i < kCapacity; ++i) {
        // A free entry has channel -1; the first one found is taken, so the lowest goes first.
        if (entries[i].channel < 0) {
            entries[i] = HeldNote{channel, note, velocity, ownHostHears ? kOwnHostHeard : kOwnHostNotHeard};
            holders[i] = SourceSet{};
            holders[i].add(source);
            entryOf[channel][note] = static_cast<int16_t>(i);
            ++heldCount;
            return NoteOnResult::Held;
        }
    }
    platform::writeDebugLine("(-)   Keinen Platz f\xC3\xBCr neue Note gefunden ?");
    return NoteOnResult::NoFreeEntry;
}

bool HeldNoteTable::noteOff(int32_t channel, int32_t note, NoteSource source, bool& ownHostHeard) {
    const int16_t index = entryOf[channel][note];
    // False when the note is not held, the source was not one of its holders, or others still hold
    // it.
    if (index == kNotHeld || !holders[index].remove(source) || !holders[index].empty()) return false;
    ownHostHeard = entries[index].spare == kOwnHostHeard;
    free(index);
    return true;
}

void HeldNoteTable::forgetChannel(int32_t channel) {
    // Stops early once nothing is held.
    for (int32_t note = 0; note < 128 && heldCount > 0; ++note) {
        if (entryOf[channel][note] != kNotHeld) free(entryOf[channel][note]);
    }
}

void HeldNoteTable::free(int32_t index) {
    // Clears the lookup first, while the entry still names its channel and note.
    entryOf[entries[index].channel][entries[index].note] = kNotHeld;
    entries[index] = HeldNote{-1, -1, -1, -1};
    holders[index] = SourceSet{};
    --heldCount;
}

void HeldNoteTable::clear() {
    for (HeldNote& entry : entries) entry = HeldNote{-1, -1, -1, -1};
    for (SourceSet& entry : holders) entry = SourceSet{};
    for (auto& channel : entryOf) {
        for (int16_t& index : channel) index = kNotHeld;
    }
    heldCount = 0;
}

}  // namespace brinmesh
