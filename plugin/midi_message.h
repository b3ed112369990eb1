// The MIDI records the router makes itself, and how it reads a status byte.
#pragma once

#include <cstdint>

#include "vst2/aeffect.h"

namespace brinmesh {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kAllNotesOff = 123;
constexpr int32_t kChannelCount = 16;

inline uint8_t midiByte(const vst2::VstMidiEvent& event, int index) {
    return static_cast<uint8_t>(event.midiData[index]);
}

inline vst2::VstMidiEvent makeMidiEvent(uint8_t status, uint8_t data1, uint8_t data2) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = 24;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

inline vst2::VstMidiEvent makeNoteOff(int32_t channel, int32_t note) {
    return makeMidiEvent(static_cast<uint8_t>(kNoteOff | channel), static_cast<uint8_t>(note), 0);
}

// MIDI fixes the value byte of this channel mode message at 0.
inline vst2::VstMidiEvent makeAllNotesOff(int32_t channel) {
    return makeMidiEvent(static_cast<uint8_t>(kControlChange | channel), kAllNotesOff, 0);
}

}  // namespace brinmesh
