// The sustain pedals an instance has passed on pressed and the pitch bends it
// has passed on away from the centre, per channel, with the source that left
// each so: when that source goes (or the instance lets go of it), its pedal
// comes up and its bend goes back to the centre, where a synth would
// otherwise sustain or stay bent for ever. A synth keeps one pedal and one
// bend per channel, so the source that moved either last owns it. Reset All
// Controllers passed on resets both. Owned by its instance; used on its audio
// thread only; bounded by the 16 channels.
#pragma once

#include <cstdint>

#include "plugin/midi_message.h"
#include "plugin/note_source.h"

namespace brinmesh {

class HeldControls {
public:
    // Whether an event of this kind (status high nibble) and first data byte
    // changes what the table keeps: most events, to be passed quickly, do not.
    static bool concerns(uint8_t kind, uint8_t data1) {
        return kind == kPitchBend || (kind == kControlChange && (data1 == kSustainPedal || data1 == kResetAllControllers));
    }

    // An event that concerns the table, passed on to where it follows.
    void passed(const vst2::VstMidiEvent& event, NoteSource source) {
        const uint8_t status = midiByte(event, 0);
        Channel& channel = channels[status & 0x0F];
        const uint8_t data1 = midiByte(event, 1) & 0x7F;
        const uint8_t data2 = midiByte(event, 2) & 0x7F;
        if ((status & 0xF0) == kPitchBend) {
            channel.bent = data1 != (kBendCentre & 0x7F) || data2 != (kBendCentre >> 7);
            channel.bentBy = source;
        } else if (data1 == kSustainPedal) {
            channel.pedalDown = data2 >= kPedalDownFrom;
            channel.pedalBy = source;
        } else {
            channel = Channel{};
        }
    }

    // Each visits the events that undo what it lets go of.
    template <typename Visit>
    void releaseAll(Visit&& visit) {
        releaseWhere([](NoteSource) { return true; }, visit);
    }
    template <typename Visit>
    void releaseSource(NoteSource source, Visit&& visit) {
        releaseWhere([source](NoteSource owner) { return owner == source; }, visit);
    }
    template <typename Visit>
    void releaseSenders(uint64_t senders, Visit&& visit) {
        releaseWhere([senders](NoteSource owner) { return owner != kOwnTrack && (senders & senderBit(owner)) != 0; },
                     visit);
    }

private:
    static constexpr uint8_t kPitchBend = 0xE0;
    static constexpr uint8_t kSustainPedal = 64;
    static constexpr uint8_t kResetAllControllers = 121;
    static constexpr uint8_t kPedalDownFrom = 64;
    static constexpr uint16_t kBendCentre = 0x2000;

    struct Channel {
        bool pedalDown = false;
        bool bent = false;
        NoteSource pedalBy = kOwnTrack;
        NoteSource bentBy = kOwnTrack;
    };

    template <typename Owns, typename Visit>
    void releaseWhere(Owns&& owns, Visit& visit) {
        for (int32_t number = 0; number < kChannelCount; ++number) {
            Channel& channel = channels[number];
            if (channel.pedalDown && owns(channel.pedalBy)) {
                channel.pedalDown = false;
                visit(makeMidiEvent(static_cast<uint8_t>(kControlChange | number), kSustainPedal, 0));
            }
            if (channel.bent && owns(channel.bentBy)) {
                channel.bent = false;
                visit(makeMidiEvent(static_cast<uint8_t>(kPitchBend | number), kBendCentre & 0x7F, kBendCentre >> 7));
            }
        }
    }

    Channel channels[kChannelCount];
};

}  // namespace brinmesh
