// How late the notes a Send instance was given reached a receiver's host: each
// note-on a receiver handed over is matched with the one the senders on its
// port were given (same channel and key, n-th occurrence with n-th), and the
// delays in samples are counted. Built by the route session after playing.
//
// A receiver that misses a note (say, while it starts) would shift every later
// pairing of that key by one repetition, so an occurrence still waiting is
// counted lost when the next occurrence of its key lies closer in time to the
// note received. That holds as long as delays stay under half the time between
// repetitions of a key, which for any song is far more than a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <span>

namespace brinmesh::host {

// A note-on at a frame of the host's timeline.
struct NoteOnAt {
    uint8_t channel;
    uint8_t key;
    int64_t frame;
};

struct DelayHistogram {
    std::map<int64_t, size_t> counts;  // delay in samples -> note-ons
    size_t lost = 0;                   // note-ons sent that the receiver never handed over
    size_t unmatched = 0;              // note-ons the receiver handed over beyond what was sent
};

// [any thread] `sent` and `received` each in the order they happened.
DelayHistogram measureDelays(std::span<const NoteOnAt> sent, std::span<const NoteOnAt> received);

// [any thread] "0 x 5, 512 x 32" (or "none"), then "; notes lost: N" and
// "; unmatched: N" when there are any.
void writeDelays(const DelayHistogram& histogram, std::ostream& out);

}  // namespace brinmesh::host
