// The project's own demo song (data/demo.mid): five bars at 120 bpm on MIDI
// channel 1 with an arpeggio, chords, a program change and controller moves.
// Written by `brinmesh-host make-demo`; played by `brinmesh-host route`.
#pragma once

#include <string>
#include <vector>

#include "host/midi_file.h"

namespace brinmesh::host {

constexpr double kDemoSongSeconds = 10.0;

// [any thread] Ordered by time; every note-on has its note-off.
std::vector<TimedMidiMessage> demoSong();

// [any thread] False with `error` set when the file cannot be written.
bool writeDemoSong(const std::string& path, std::string& error);

}  // namespace brinmesh::host
