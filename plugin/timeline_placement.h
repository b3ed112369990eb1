// Where a Receive instance plays what its senders played on the host's
// timeline: an event sent at point t is due one block later in play order,
// at t + the delay, on the receiver's own timeline (a sender in time sets
// the delay: its latency, which the host compensates). One already past is late,
// and late as a whole: each sender's events move by one shift, which grows at
// once when an event would otherwise be late and shrinks only while nothing
// the sender played is sounding, and then no further than the most its
// events needed lately (a host that renders the receiver ahead in bursts
// makes it late by a varying amount, and the longest wait stands). So notes
// keep their length and events their spacing. A run from no timeline this
// instance shares (another engine, a transport that stands), or too late to
// be of a host rendering ahead, plays at once.
// Owned by its instance; used on its audio thread only. Wait-free, bounded.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "plugin/midi_message.h"
#include "plugin/run_origin.h"
#include "plugin/timeline_view.h"
#include "vst2/aeffect.h"

namespace brinmesh {

class TimelinePlacement {
public:
    static constexpr int32_t kSenders = 64;

    // [audio thread] Wait-free. Writes to due[i] the frame of the receiver's
    // own timeline at which events[i] of a run from `run` is due. The block
    // starts at `blockStart` of it and at `view` on the host's; `delay` is the
    // receiver's own part of the delay.
    void place(const RunOrigin& run, const vst2::VstMidiEvent* events, uint32_t count, const TimelineView& view,
               int64_t blockStart, int32_t delay, int64_t* due) {
        if (count == 0) return;
        const int32_t firstOffset = events[0].deltaFrames;
        const bool known = run.sender >= 1 && run.sender <= kSenders;
        Sender& sender = senders[known ? run.sender - 1 : 0];
        const bool bothRolling = known && run.onTimeline && view.rolling();
        const int64_t distance = bothRolling ? view.playDistance(run, run.timelineStart + firstOffset) : 0;
        if (!inLine(view, distance) || !bothRolling) {
            // Not on this receiver's timeline, or not where it can tell: at
            // once, its spacing kept; the sender's next run in line starts afresh.
            for (uint32_t i = 0; i < count; ++i) due[i] = blockStart + (events[i].deltaFrames - firstOffset);
            if (known) sender.placeOutOfLine(events, count, due);
            return;
        }
        // One delay after it was sent (a sender in time says how long), or
        // now if that has passed, and never sooner than lately needed.
        const int64_t sentDelay = run.latency > 0 ? run.latency : std::max(delay, run.recentBlock);
        sender.neededNow = std::max({sender.neededNow, sentDelay, -distance});
        const int64_t wanted = std::max(sender.neededNow, sender.neededBefore);
        if (!sender.placed || wanted > sender.shift || (sender.sounding == 0 && worthShortening(sender.shift, wanted))) {
            sender.shift = wanted;
            sender.placed = true;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t at = blockStart + distance + (events[i].deltaFrames - firstOffset) + sender.shift;
            // Never before what the sender played earlier: a shorter delay
            // or a smaller shift reorders nothing.
            due[i] = std::max(at, sender.latestDue);
            sender.latestDue = due[i];
            sender.follow(events[i]);
        }
    }

    // [audio thread] Wait-free. A run of a sender placed by cycles (no
    // timeline is shared) with a delay of its own (a sender in time, or one
    // that was a moment ago): event i was sent at frame sentBase + its offset
    // of the receiver's timeline and is due `delay` later, never before what
    // the sender placed so earlier.
    void placeByCycle(const RunOrigin& run, const vst2::VstMidiEvent* events, uint32_t count, int64_t sentBase,
                      int32_t delay, int64_t* due) {
        Sender& sender = senders[run.sender >= 1 && run.sender <= kSenders ? run.sender - 1 : 0];
        for (uint32_t i = 0; i < count; ++i) {
            due[i] = std::max(sentBase + events[i].deltaFrames + delay, sender.latestByCycle);
            sender.latestByCycle = due[i];
        }
    }

    // [audio thread] Wait-free. Whether sender `slot` has events placed by
    // placeByCycle due after `frame`: what it sends now must not be due before them.
    bool placedBeyond(int32_t slot, int64_t frame) const {
        return slot >= 1 && slot <= kSenders && senders[slot - 1].latestByCycle > frame;
    }

    // [audio thread] Wait-free. Sender `slot` has got as far as `reached` on
    // the host's timeline: what it plays next reaches this receiver at its
    // next block at the earliest, after the one of `frames` frames that
    // starts at `view`. A sender that has not moved on while this receiver
    // ran four of its longest blocks has stopped (its host skips or suspends
    // it), which says nothing of its next events: a receiver rendered further
    // ahead learns the rest from the events themselves.
    void expect(int32_t slot, const RunOrigin& reached, const TimelineView& view, int32_t frames, int32_t delay) {
        if (slot < 1 || slot > kSenders) return;
        Sender& sender = senders[slot - 1];
        if (reached.timelineStart != sender.reachedAt) {
            sender.reachedAt = reached.timelineStart;
            sender.stillFor = 0;
        } else if ((sender.stillFor += frames) > kStillBlocks * int64_t{std::max(delay, reached.recentBlock)}) {
            return;
        }
        const int64_t distance = view.playDistance(reached, reached.timelineStart);
        if (!inLine(view, distance - frames)) return;
        sender.neededNow = std::max({sender.neededNow, int64_t{delay}, int64_t{reached.recentBlock}, frames - distance});
    }

    // [audio thread] Wait-free. The receiver ran a block of `frames` frames:
    // what senders needed two windows ago is forgotten.
    void advance(int32_t frames) {
        windowFrames += frames;
        if (windowFrames < kRecentBlocksWindow) return;
        windowFrames = 0;
        for (Sender& sender : senders) {
            sender.neededBefore = sender.neededNow;
            sender.neededNow = INT64_MIN;
        }
    }

    // [audio thread] The receiver released everything it held: nothing of
    // any sender sounds there now.
    void releasedAll() {
        for (Sender& sender : senders) sender.silence();
    }

    // [audio thread] Sender `slot` went away: its next run, from whichever
    // instance then has the slot, starts afresh.
    void forget(int32_t slot) {
        if (slot >= 1 && slot <= kSenders) senders[slot - 1] = Sender{};
    }

    // [audio thread] The receiver forgets what waited (it moved to another
    // port): every sender starts afresh.
    void clear() {
        for (Sender& sender : senders) sender = Sender{};
        windowFrames = 0;
    }

private:
    // A sender farther ahead than this in play order plays on a timeline of
    // its own (another engine); one late by more than this, further than any
    // host renders ahead, lies across a jump the receiver cannot read.
    static constexpr double kSharedSeconds = 2.0;
    static constexpr double kLateSeconds = 0.5;
    static constexpr int64_t kStillBlocks = 4;

    static bool inLine(const TimelineView& view, int64_t distance) {
        return distance <= view.framesOf(kSharedSeconds) && -distance <= view.framesOf(kLateSeconds);
    }

    // A shift shortens only by more than an eighth: blocks that vary in size
    // make the longest of a window vary a little, and the delay would follow.
    static bool worthShortening(int64_t shift, int64_t wanted) { return shift - wanted > shift / 8; }

    struct Sender {
        bool placed = false;
        // Frames from where an event lies in play order to where it is due.
        int64_t shift = 0;
        int64_t latestDue = INT64_MIN;
        // The latest frame placeByCycle made one of its events due at.
        int64_t latestByCycle = INT64_MIN;
        // The most a shift had to be in this window and in the one before.
        int64_t neededNow = INT64_MIN;
        int64_t neededBefore = INT64_MIN;
        // Where it last said it had got to, and the frames this receiver has run since.
        int64_t reachedAt = INT64_MIN;
        int64_t stillFor = 0;
        // The notes its events have started and not ended, by channel.
        int32_t sounding = 0;
        uint64_t notes[16][2]{};

        void follow(const vst2::VstMidiEvent& event) {
            const uint8_t status = midiByte(event, 0);
            const int channel = status & 0x0F;
            const int note = midiByte(event, 1) & 0x7F;
            uint64_t& word = notes[channel][note >> 6];
            const uint64_t bit = uint64_t{1} << (note & 63);
            const uint8_t kind = status & 0xF0;
            if (kind == kNoteOn && (midiByte(event, 2) & 0x7F) > 0) {
                if ((word & bit) == 0) ++sounding;
                word |= bit;
            } else if (kind == kNoteOn || kind == kNoteOff) {
                if ((word & bit) != 0) --sounding;
                word &= ~bit;
            } else if (kind == kControlChange && (note == kAllNotesOff || note == kAllSoundOff)) {
                sounding -= std::popcount(notes[channel][0]) + std::popcount(notes[channel][1]);
                notes[channel][0] = notes[channel][1] = 0;
            }
        }

        void placeOutOfLine(const vst2::VstMidiEvent* events, uint32_t count, int64_t* due) {
            for (uint32_t i = 0; i < count; ++i) {
                due[i] = std::max(due[i], latestDue);
                latestDue = due[i];
                follow(events[i]);
            }
            placed = false;
            neededNow = neededBefore = INT64_MIN;
        }

        void silence() {
            sounding = 0;
            for (auto& channel : notes) channel[0] = channel[1] = 0;
        }
    };

    Sender senders[kSenders];
    int64_t windowFrames = 0;
};

}  // namespace brinmesh
