/*
 * Reads and writes Standard MIDI Files through libsmf, keeping only channel messages with their
 * times in seconds. readMidiFile walks the loaded file's events with smf_get_next_event and copies
 * each channel message of 1 to 3 bytes. writeMidiFile builds a single track at 960 pulses per
 * quarter, adds two meta events, then the messages by their time in seconds and an end of track,
 * and saves. SmfPointer owns the smf_t, so every early return deletes it.
 */
#include "host/midi_file.h"

#include <smf.h>

#include <algorithm>
#include <memory>

namespace brinmesh::host {
namespace {

constexpr int kPulsesPerQuarter = 960;

struct SmfDeleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};
using SmfPointer = std::unique_ptr<smf_t, SmfDeleter>;

// The length is checked first, so an empty buffer is never read; 0x90 passes, while sysex 0xF0 and
// meta 0xFF fail.
bool isChannelMessage(const smf_event_t& event) {
    return event.midi_buffer_length >= 1 && event.midi_buffer_length <= 3 && event.midi_buffer[0] >= 0x80 &&
           event.midi_buffer[0] < 0xF0;
}

}  // namespace

std::optional<std::vector<TimedMidiMessage>> readMidiFile(const std::string& path, std::string& error) {
    SmfPointer smf(smf_load(path.c_str()));
    if (smf == nullptr) {
        error = "cannot read MIDI file " + path;
        return std::nullopt;
    }
    std::vector<TimedMidiMessage> messages;
    // Loops until libsmf returns null, which ends the events.
    while (smf_event_t* event = smf_get_next_event(smf.get())) {
        if (!isChannelMessage(*event)) continue;
        // The three bytes start zeroed, so a 2-byte message leaves its last slot 0; the size is 1
        // to 3 because of isChannelMessage.
        TimedMidiMessage message{event->time_seconds, {0, 0, 0}, static_cast<uint8_t>(event->midi_buffer_length)};
        std::copy_n(event->midi_buffer, message.size, message.bytes.begin());
        messages.push_back(message);
    }
    return messages;
}

bool writeMidiFile(const std::string& path, std::span<const TimedMidiMessage> messages, double lengthSeconds,
                   std::string& error) {
    SmfPointer smf(smf_new());
    // smf_set_ppqn returns nonzero on failure.
    if (smf == nullptr || smf_set_ppqn(smf.get(), kPulsesPerQuarter) != 0) {
        error = "cannot create a MIDI file";
        return false;
    }
    smf_track_t* track = smf_track_new();
    smf_add_track(smf.get(), track);
    // 120 bpm is what a file without tempo means anyway; saying so helps readers that assume otherwise.
    uint8_t tempo[] = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    uint8_t fourFour[] = {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    // Both meta events sit at pulse 0, ahead of every message.
    smf_track_add_event_pulses(track, smf_event_new_from_pointer(tempo, sizeof tempo), 0);
    smf_track_add_event_pulses(track, smf_event_new_from_pointer(fourFour, sizeof fourFour), 0);
    double lastSeconds = 0.0;
    for (const TimedMidiMessage& message : messages) {
        smf_event_t* event = smf_event_new_from_pointer(const_cast<uint8_t*>(message.bytes.data()), message.size);
        // A null event ends the write with an error, and the file is not saved.
        if (event == nullptr) {
            error = "invalid MIDI message for " + path;
            return false;
        }
        // lastSeconds starts at 0 and only grows, so negative times, clamped to 0 on the next
        // line, never lower it.
        lastSeconds = std::max(lastSeconds, message.seconds);
        smf_track_add_event_seconds(track, event, std::max(message.seconds, 0.0));
    }
    // End of track goes at the later of the last message and lengthSeconds, for example 3.5 and
    // 2.0 give 3.5; because of the ||, saving is skipped if this fails.
    if (smf_track_add_eot_seconds(track, std::max(lastSeconds, lengthSeconds)) != 0 ||
        smf_save(smf.get(), path.c_str()) != 0) {
        error = "cannot write MIDI file " + path;
        return false;
    }
    return true;
}

}  // namespace brinmesh::host
