/*
 * Keeps one bit per channel and key; follow sets or clears the bits as notes start and stop, and
 * end turns the set bits into note-offs.
 */
#include "host/sounding_notes.h"

namespace brinmesh::host {
namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;

}  // namespace

void SoundingNotes::follow(std::span<const vst2::VstMidiEvent> events) {
    for (const vst2::VstMidiEvent& event : events) {
        const auto status = static_cast<uint8_t>(event.midiData[0]);
        const auto kind = static_cast<uint8_t>(status & 0xF0);
        if (kind != kNoteOn && kind != kNoteOff) continue;
        // The index is channel times 128 plus key, so channel 2, key 60 gives 316.
        const size_t note = (status & 0x0F) * kKeys + (static_cast<uint8_t>(event.midiData[1]) & 0x7F);
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
        sounding[note] = kind == kNoteOn && event.midiData[2] != 0;
    }
}

void SoundingNotes::end(int32_t deltaFrames, std::vector<vst2::VstMidiEvent>& events) {
    for (size_t note = 0; note < sounding.size(); ++note) {
        if (!sounding[note]) continue;
        vst2::VstMidiEvent off{};
        off.type = vst2::kVstMidiType;
        off.byteSize = sizeof(vst2::VstMidiEvent);
        off.deltaFrames = deltaFrames;
        // Division and remainder recover the channel and key from the index; the velocity byte
        // stays zero.
        off.midiData[0] = static_cast<char>(kNoteOff | (note / kKeys));
        off.midiData[1] = static_cast<char>(note % kKeys);
        events.push_back(off);
    }
    sounding.reset();
}

}  // namespace brinmesh::host
