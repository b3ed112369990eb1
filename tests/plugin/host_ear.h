// What one host has heard of an instance's MIDI: which notes sound, and the
// first imbalance (a note-on twice, a note-off for a silent note). All Notes
// Off and All Sound Off end every note of their channel, as an instrument
// takes them, so a note-off after one for a note it ended is a stray one.
// Tests feed it each block's output on the thread that runs the instance.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "vst2/aeffect.h"

namespace brinmesh::testing {

struct HostEar {
    // All Sound Off (controller 120) or All Notes Off (123).
    static bool silencesChannel(const vst2::VstMidiEvent& event) {
        const int controller = static_cast<uint8_t>(event.midiData[1]);
        return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0xB0 && (controller == 120 || controller == 123);
    }

    std::array<bool, 16 * 128> sounding{};
    // Notes a channel's silencing ended and nothing has struck again.
    std::array<bool, 16 * 128> silenced{};
    std::string fault;

    void hear(const std::vector<vst2::VstMidiEvent>& events) {
        for (const auto& event : events) {
            const int status = static_cast<uint8_t>(event.midiData[0]);
            const int kind = status & 0xF0;
            const int channel = status & 0x0F;
            if (silencesChannel(event)) {
                for (int key = channel * 128; key < (channel + 1) * 128; ++key) {
                    silenced[key] = silenced[key] || sounding[key];
                    sounding[key] = false;
                }
                continue;
            }
            if (kind != 0x80 && kind != 0x90) continue;
            const int note = static_cast<uint8_t>(event.midiData[1]);
            const std::string which = "channel " + std::to_string(channel) + " note " + std::to_string(note);
            const int key = channel * 128 + note;
            if (kind == 0x90 && static_cast<uint8_t>(event.midiData[2]) > 0) {
                if (sounding[key] && fault.empty()) fault = "note-on twice for " + which;
                sounding[key] = true;
            } else {
                if (!sounding[key] && fault.empty()) {
                    fault = silenced[key] ? "note-off for " + which + " after All Notes Off or All Sound Off ended it"
                                          : "note-off without note-on for " + which;
                }
                sounding[key] = false;
            }
            silenced[key] = false;
        }
    }
    int stillSounding() const { return static_cast<int>(std::count(sounding.begin(), sounding.end(), true)); }
};

}  // namespace brinmesh::testing
