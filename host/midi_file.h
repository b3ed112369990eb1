// Standard MIDI Files as the route tool reads and writes them: channel
// messages with their time in seconds (tempo changes applied), by our own
// reader and writer. Used by the route, editor and make-demo commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brinmesh::host {

struct TimedMidiMessage {
    double seconds;
    std::array<uint8_t, 3> bytes;
    uint8_t size;  // 1 to 3
};

// [any thread] The channel messages of every track, ordered by time; meta and
// system events are left out. Nothing with `error` set when the file cannot be
// read, is malformed, or is of format 2 or in SMPTE time, which are not supported.
std::optional<std::vector<TimedMidiMessage>> readMidiFile(const std::string& path, std::string& error);

// [any thread] A format 0 file at 120 bpm in 4/4 holding `messages` (ordered by time)
// and an end of track at `lengthSeconds` or after the last message. False with `error` set on failure.
bool writeMidiFile(const std::string& path, std::span<const TimedMidiMessage> messages, double lengthSeconds,
                   std::string& error);

}  // namespace brinmesh::host
