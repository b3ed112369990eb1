// Cuts a song into the MIDI events of consecutive audio blocks, as a DAW hands a
// track's MIDI to a plug-in: each event at its frame within its block. Owned by
// whoever plays the song (the route session, the looping player).
#pragma once

#include <cstdint>
#include <vector>

#include "host/midi_file.h"
#include "vst2/aeffect.h"

namespace brinmesh::host {

class SongBlocks {
public:
    // [any thread] `song` ordered by time.
    SongBlocks(std::vector<TimedMidiMessage> song, int32_t blockSize, float sampleRate);

    // [any thread] How many blocks hold the whole song, its last message included.
    int64_t blockCount() const;
    // [any thread] How many frames hold the whole song, its last message included.
    int64_t frameCount() const;
    // [the playing thread] Replaces `events` with the messages of the block that
    // starts at frame `blockStart`; blocks must be asked for in order.
    void collect(int64_t blockStart, std::vector<vst2::VstMidiEvent>& events) { collect(blockStart, blockSize, events); }
    // [the playing thread] The same for a block of `frames` frames, for hosts
    // whose blocks vary in size.
    void collect(int64_t blockStart, int32_t frames, std::vector<vst2::VstMidiEvent>& events);
    // [any thread] The same for a block anywhere on the song's timeline, asked
    // for in any order: for hosts whose tracks play different parts of the song
    // at once (some ahead of real time, or going round a loop).
    void collectAt(int64_t blockStart, int32_t frames, std::vector<vst2::VstMidiEvent>& events) const;
    // [the playing thread] Plays the song again from its start at block start 0.
    void rewind() { nextMessage = 0; }

private:
    int64_t frameOf(double seconds) const;

    std::vector<TimedMidiMessage> song;
    int32_t blockSize;
    float sampleRate;
    size_t nextMessage = 0;
};

}  // namespace brinmesh::host
