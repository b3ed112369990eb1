/*
 * Pairs each received note-on with a sent one through a queue per channel and key, keyed channel *
 * 128 + key. A queued occurrence is skipped as lost when a later one lies nearer. The resulting
 * delays are counted.
 */
#include "host/delay_histogram.h"

#include <deque>

namespace brinmesh::host {
namespace {

int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

DelayHistogram measureDelays(std::span<const NoteOnAt> sent, std::span<const NoteOnAt> received) {
    // Per channel and key, the frames of the sent note-ons not matched yet, oldest first.
    std::map<int, std::deque<int64_t>> waiting;
    for (const NoteOnAt& note : sent) waiting[note.channel * 128 + note.key].push_back(note.frame);

    DelayHistogram histogram;
    for (const NoteOnAt& note : received) {
        auto& frames = waiting[note.channel * 128 + note.key];
        if (frames.empty()) {
            ++histogram.unmatched;
            continue;
        }
        // For example, with sent frames 0 and 1000 and one received at 990, frame 1000 is 10 away
        // against 990. Frame 0 is dropped as lost, and the delay counted is -10.
        while (frames.size() > 1 && distance(frames[1], note.frame) < distance(frames[0], note.frame)) {
            frames.pop_front();
            ++histogram.lost;
        }
        ++histogram.counts[note.frame - frames.front()];
        frames.pop_front();
    }
    // Occurrences still queued after every reception were never handed over.
    for (const auto& [key, frames] : waiting) histogram.lost += frames.size();
    return histogram;
}

void writeDelays(const DelayHistogram& histogram, std::ostream& out) {
    if (histogram.counts.empty()) out << "none";
    const char* separator = "";
    for (const auto& [delay, count] : histogram.counts) {
        out << separator << delay << " x " << count;
        separator = ", ";
    }
    if (histogram.lost > 0) out << "; notes lost: " << histogram.lost;
    if (histogram.unmatched > 0) out << "; unmatched: " << histogram.unmatched;
}

}  // namespace brinmesh::host
