// What a Receive instance was sent over the bus and has not played yet, on
// the receiver's own timeline: an event placed by cycles keeps the frame it
// was sent at and is due a delay later, the delay the receiver plays with when
// it takes it; an event placed by the host's timeline keeps the frame it is due at.
// Owned by its instance; used on its audio thread only. Wait-free; a full
// schedule refuses what it is offered.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "plugin/note_source.h"
#include "vst2/aeffect.h"

namespace brinmesh {

// Puts events, and the source of each beside them, in order of deltaFrames,
// keeping the order of events at one offset. Insertion sort: a block's events
// come nearly in order already, so this is mostly one pass.
inline void sortByOffset(vst2::VstMidiEvent* events, NoteSource* sources, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        if (events[i - 1].deltaFrames <= events[i].deltaFrames) continue;
        const vst2::VstMidiEvent event = events[i];
        const NoteSource source = sources[i];
        uint32_t j = i;
        for (; j > 0 && events[j - 1].deltaFrames > event.deltaFrames; --j) {
            events[j] = events[j - 1];
            sources[j] = sources[j - 1];
        }
        events[j] = event;
        sources[j] = source;
    }
}

class ReceivedSchedule {
public:
    // What a sender rendering 250 ms ahead with 64 events every 256 frames
    // at 48 kHz has sent before the receiver plays it.
    static constexpr uint32_t kCapacity = 4096;

    // Adds as many of the run's events as fit, each sent at `sentBase` plus
    // its offset, the run being of the sender's cycle `stamp`; returns how many.
    uint32_t add(const vst2::VstMidiEvent* run, uint32_t count, NoteSource sender, uint32_t stamp, int64_t sentBase) {
        makeRoom(count);
        // Where a cycle started is an estimate when the receiver did not run
        // in it: a later cycle's events are never placed before an earlier
        // one's, so no note-off overtakes its note-on.
        if (!anyStamp || static_cast<int32_t>(stamp - newestStamp) > 0) {
            notBeforeNewest = std::max(notBeforeNewest, latestOfNewest);
            newestStamp = stamp;
            anyStamp = true;
        }
        const uint32_t taken = std::min(count, kCapacity - size);
        std::memcpy(&events[size], run, taken * sizeof(vst2::VstMidiEvent));
        std::fill_n(&cycleStartAt[size], taken, sentBase);
        std::fill_n(&placed[size], taken, false);
        std::fill_n(&sources[size], taken, sender);
        if (stamp == newestStamp && taken > 0) {
            // A sender writes each block's events in order of offset.
            const int32_t earliestOffset = run[0].deltaFrames;
            const int32_t latestOffset = run[taken - 1].deltaFrames;
            // Only where the estimate of a cycle's start went wrong.
            if (sentBase + earliestOffset < notBeforeNewest) {
                for (uint32_t i = size; i < size + taken; ++i) {
                    cycleStartAt[i] = std::max(sentAt(i), notBeforeNewest) - events[i].deltaFrames;
                }
            }
            latestOfNewest = std::max({latestOfNewest, sentBase + latestOffset, notBeforeNewest});
        }
        size += taken;
        return taken;
    }

    // Adds as many of the run's events as fit, event i due at due[i]; returns how many.
    uint32_t addPlaced(const vst2::VstMidiEvent* run, uint32_t count, NoteSource sender, const int64_t* due) {
        makeRoom(count);
        const uint32_t taken = std::min(count, kCapacity - size);
        std::memcpy(&events[size], run, taken * sizeof(vst2::VstMidiEvent));
        for (uint32_t i = 0; i < taken; ++i) cycleStartAt[size + i] = due[i] - run[i].deltaFrames;
        std::fill_n(&placed[size], taken, true);
        std::fill_n(&sources[size], taken, sender);
        size += taken;
        return taken;
    }

    // Appends to `due`, and its sender to `dueSources` (room for kCapacity
    // more each), every event due before the
    // end of the block of `frames` frames that starts at `blockStart` of the
    // receiver's timeline, in the order they came, with deltaFrames made
    // relative to the block; an event placed by cycles is due `delay` after it
    // was sent. One that is late (its sender's cycle came later than the
    // receiver could play it) is placed at the block's start, before
    // everything of later cycles. Keeps the others. Returns how many it appended.
    uint32_t takeDue(int64_t blockStart, int32_t frames, int32_t delay, vst2::VstMidiEvent* due,
                     NoteSource* dueSources) {
        const int64_t blockEnd = blockStart + frames;
        const int32_t lastFrame = std::max(frames - 1, 0);
        uint32_t taken = 0;
        const auto take = [&](uint32_t i) {
            due[taken] = events[i];
            dueSources[taken] = sources[i];
            due[taken++].deltaFrames = offsetInBlock(i, blockStart, delay, lastFrame);
        };
        // What is due usually comes first and what waits after it: the waiting
        // events then stay where they are.
        uint32_t i = first;
        while (i < size && dueAt(i, delay) < blockEnd) take(i++);
        const uint32_t keptFrom = i;
        uint32_t kept = i;
        for (; i < size; ++i) {
            if (dueAt(i, delay) < blockEnd) {
                take(i);
                continue;
            }
            if (kept != i) moveKept(i, kept);
            ++kept;
        }
        first = keptFrom;
        size = kept;
        if (first == size) first = size = 0;
        return taken;
    }

    // The same as takeDue, without copying, when the events due are the
    // first ones kept (the usual case): makes their deltaFrames relative to
    // the block, puts them in order of offset where they are and returns
    // them (`count` of them, their senders in `dueSources`), valid until the
    // next add. Null, changing nothing, when some event due lies among those that wait.
    const vst2::VstMidiEvent* takeDueInPlace(int64_t blockStart, int32_t frames, int32_t delay, uint32_t& count,
                                             const NoteSource*& dueSources) {
        const int64_t blockEnd = blockStart + frames;
        uint32_t end = first;
        while (end < size && dueAt(end, delay) < blockEnd) ++end;
        for (uint32_t i = end; i < size; ++i) {
            if (dueAt(i, delay) < blockEnd) return nullptr;
        }
        const int32_t lastFrame = std::max(frames - 1, 0);
        vst2::VstMidiEvent* due = &events[first];
        count = end - first;
        for (uint32_t i = 0; i < count; ++i) {
            due[i].deltaFrames = offsetInBlock(first + i, blockStart, delay, lastFrame);
        }
        sortByOffset(due, &sources[first], count);
        dueSources = &sources[first];
        first = end;
        if (first == size) first = size = 0;
        return due;
    }

    bool waiting() const { return first != size; }

    // Forgets what the senders of the set `senders` sent and is still
    // waiting (they went away); returns how many events that was.
    uint32_t forgetSenders(uint64_t senders) {
        uint32_t kept = first;
        for (uint32_t i = first; i < size; ++i) {
            if (sources[i] != kOwnTrack && (senders & senderBit(sources[i])) != 0) continue;
            if (kept != i) moveKept(i, kept);
            ++kept;
        }
        const uint32_t forgotten = size - kept;
        size = kept;
        if (first == size) first = size = 0;
        return forgotten;
    }

    // Forgets everything, the order of cycles too (a receiver moving to
    // another port counts that port's cycles); returns how many events that was.
    uint32_t clear() {
        const uint32_t dropped = size - first;
        first = size = 0;
        latestOfNewest = notBeforeNewest = INT64_MIN;
        anyStamp = false;
        return dropped;
    }

private:
    int64_t sentAt(uint32_t i) const { return cycleStartAt[i] + events[i].deltaFrames; }
    int64_t dueAt(uint32_t i, int32_t delay) const { return sentAt(i) + (placed[i] ? 0 : delay); }

    // Where in the block an event falls.
    int32_t offsetInBlock(uint32_t i, int64_t blockStart, int32_t delay, int32_t lastFrame) const {
        return static_cast<int32_t>(std::clamp<int64_t>(dueAt(i, delay) - blockStart, 0, lastFrame));
    }

    void moveKept(uint32_t from, uint32_t to) {
        events[to] = events[from];
        cycleStartAt[to] = cycleStartAt[from];
        placed[to] = placed[from];
        sources[to] = sources[from];
    }

    // Moves what is kept to the front when `count` more would not fit behind it.
    void makeRoom(uint32_t count) {
        if (size + count <= kCapacity || first == 0) return;
        std::memmove(&events[0], &events[first], (size - first) * sizeof(vst2::VstMidiEvent));
        std::memmove(&cycleStartAt[0], &cycleStartAt[first], (size - first) * sizeof(int64_t));
        std::memmove(&placed[0], &placed[first], (size - first) * sizeof(bool));
        std::memmove(&sources[0], &sources[first], (size - first) * sizeof(NoteSource));
        size -= first;
        first = 0;
    }

    // The newest sender cycle added, the latest frame one of its events was
    // sent at, and the frame no event of it goes before.
    bool anyStamp = false;
    uint32_t newestStamp = 0;
    int64_t latestOfNewest = INT64_MIN;
    int64_t notBeforeNewest = INT64_MIN;
    // The events kept are [first, size).
    uint32_t first = 0;
    uint32_t size = 0;
    vst2::VstMidiEvent events[kCapacity]{};
    // Where each kept event's cycle started: it was sent that plus its offset;
    // for an event placed by the host's timeline, it is due then.
    int64_t cycleStartAt[kCapacity]{};
    bool placed[kCapacity]{};
    NoteSource sources[kCapacity]{};
};

}  // namespace brinmesh
