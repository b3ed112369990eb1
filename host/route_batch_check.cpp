/*
 * Cuts midi into consecutive slices of the given sizes and counts a slice as bad when its
 * deltaFrames go down or fall outside [0, frames).
 */
#include "host/route_batch_check.h"

#include <algorithm>

namespace brinmesh::host {

size_t countBadBatches(std::span<const vst2::VstMidiEvent> midi, std::span<const size_t> batchSizes, int32_t frames) {
    const auto earlier = [](const vst2::VstMidiEvent& a, const vst2::VstMidiEvent& b) {
        return a.deltaFrames < b.deltaFrames;
    };
    const auto inBlock = [frames](const vst2::VstMidiEvent& event) {
        return event.deltaFrames >= 0 && event.deltaFrames < frames;
    };
    size_t bad = 0;
    size_t first = 0;
    for (const size_t size : batchSizes) {
        // A size larger than the events left stops the count. For example, 5 events with sizes {2,
        // 4} check only the first batch.
        if (size > midi.size() - first) break;
        const auto batch = midi.subspan(first, size);
        first += size;
        if (!std::is_sorted(batch.begin(), batch.end(), earlier) || !std::all_of(batch.begin(), batch.end(), inBlock)) {
            ++bad;
        }
    }
    return bad;
}

}  // namespace brinmesh::host
