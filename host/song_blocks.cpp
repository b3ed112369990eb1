/*
 * Turns a time-ordered song into VST MIDI events per block. frameOf rounds each message's time to
 * a frame, collect walks the song with a cursor that rewind resets, and collectAt searches afresh
 * on each call and keeps no state.
 */
#include "host/song_blocks.h"

#include <algorithm>
#include <cmath>

namespace brinmesh::host {
namespace {

// Copies the message's bytes into midiData; the event is value-initialized, so the bytes past the
// message stay zero.
vst2::VstMidiEvent toVstEvent(const TimedMidiMessage& message, int32_t deltaFrames) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof(vst2::VstMidiEvent);
    event.deltaFrames = deltaFrames;
    for (size_t i = 0; i < message.size; ++i) event.midiData[i] = static_cast<char>(message.bytes[i]);
    return event;
}

}  // namespace

SongBlocks::SongBlocks(std::vector<TimedMidiMessage> song, int32_t blockSize, float sampleRate)
    : song(std::move(song)), blockSize(blockSize), sampleRate(sampleRate) {}

int64_t SongBlocks::blockCount() const { return (frameCount() + blockSize - 1) / blockSize; }

// The last message's frame plus one: a song ending at 1.0 s at 48000 Hz holds 48001 frames, which
// is 94 blocks of 512. An empty song still counts one frame.
int64_t SongBlocks::frameCount() const { return (song.empty() ? 0 : frameOf(song.back().seconds)) + 1; }

// The song is ordered by time, so each block takes the messages after the previous block's.
void SongBlocks::collect(int64_t blockStart, int32_t frames, std::vector<vst2::VstMidiEvent>& events) {
    events.clear();
    for (; nextMessage < song.size(); ++nextMessage) {
        const int64_t offset = frameOf(song[nextMessage].seconds) - blockStart;
        if (offset >= frames) break;
        // A message from before blockStart goes out at delta 0 of this block rather than being
        // dropped.
        events.push_back(toVstEvent(song[nextMessage], static_cast<int32_t>(std::max<int64_t>(offset, 0))));
    }
}

void SongBlocks::collectAt(int64_t blockStart, int32_t frames, std::vector<vst2::VstMidiEvent>& events) const {
    events.clear();
    // A binary search for the first message at or after blockStart, so offsets below are never
    // negative.
    auto message = std::partition_point(song.begin(), song.end(), [&](const TimedMidiMessage& m) {
        return frameOf(m.seconds) < blockStart;
    });
    for (; message != song.end(); ++message) {
        const int64_t offset = frameOf(message->seconds) - blockStart;
        if (offset >= frames) break;
        events.push_back(toVstEvent(*message, static_cast<int32_t>(offset)));
    }
}

int64_t SongBlocks::frameOf(double seconds) const { return std::llround(seconds * sampleRate); }

}  // namespace brinmesh::host
