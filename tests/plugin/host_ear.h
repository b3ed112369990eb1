// What one host has heard of an instance's MIDI: which notes sound, and the
// first imbalance (a note-on twice, a note-off for a silent note). Tests feed
// it each block's output on the thread that runs the instance.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "vst2/aeffect.h"

namespace brinmesh::testing {

struct HostEar {
    std::array<bool, 16 * 128> sounding{};
    std::string fault;

    void hear(const std::vector<vst2::VstMidiEvent>& events) {
        for (const auto& event : events) {
            const int status = static_cast<uint8_t>(event.midiData[0]);
            const int kind = status & 0xF0;
            const int note = static_cast<uint8_t>(event.midiData[1]);
            const int velocity = static_cast<uint8_t>(event.midiData[2]);
            bool& on = sounding[(status & 0x0F) * 128 + note];
            if (kind == 0x90 && velocity > 0) {
                if (on && fault.empty()) fault = "note-on twice for note " + std::to_string(note);
                on = true;
            } else if (kind == 0x80 || kind == 0x90) {
                if (!on && fault.empty()) fault = "note-off without note-on for note " + std::to_string(note);
                on = false;
            }
        }
    }
    int stillSounding() const { return static_cast<int>(std::count(sounding.begin(), sounding.end(), true)); }
};

}  // namespace brinmesh::testing
