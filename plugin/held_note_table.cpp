#include "plugin/held_note_table.h"

#include "platform/debug_output.h"

namespace brinmesh {

HeldNoteTable::NoteOnResult HeldNoteTable::noteOn(int32_t channel, int32_t note, int32_t velocity,
                                                  bool ownHostHears) {
    if (entryOf[channel][note] != kNotHeld) return NoteOnResult::AlreadyHeld;
    if (heldCount >= kCapacity) return NoteOnResult::TableFull;
    for (int32_t i = 0; i < kCapacity; ++i) {
        if (entries[i].channel < 0) {
            entries[i] = HeldNote{channel, note, velocity, ownHostHears ? kOwnHostHeard : kOwnHostNotHeard};
            entryOf[channel][note] = static_cast<int16_t>(i);
            ++heldCount;
            return NoteOnResult::Held;
        }
    }
    platform::writeDebugLine("(-)   Keinen Platz f\xC3\xBCr neue Note gefunden ?");
    return NoteOnResult::NoFreeEntry;
}

bool HeldNoteTable::noteOff(int32_t channel, int32_t note, bool& ownHostHeard) {
    const int16_t index = entryOf[channel][note];
    if (index == kNotHeld) return false;
    ownHostHeard = entries[index].spare == kOwnHostHeard;
    entries[index] = HeldNote{-1, -1, -1, -1};
    entryOf[channel][note] = kNotHeld;
    --heldCount;
    return true;
}

void HeldNoteTable::clear() {
    for (HeldNote& entry : entries) entry = HeldNote{-1, -1, -1, -1};
    for (auto& channel : entryOf) {
        for (int16_t& index : channel) index = kNotHeld;
    }
    heldCount = 0;
}

}  // namespace brinmesh
