/*
 * Lays out a VstEvents block in a vector of pointer-sized words. setPointers zeroes the words,
 * writes the count at numEvents and copies the pointer array after the header. One assign copies
 * the MIDI events and points at the copies; the other points at the caller's events.
 */
#include "host/event_block.h"

#include <algorithm>
#include <cstring>

namespace brinmesh::host {
namespace {

constexpr size_t kHeaderBytes = offsetof(vst2::VstEvents, events);
static_assert(kHeaderBytes % sizeof(intptr_t) == 0);

// The declared block already has room for two pointers; never make it smaller than that.
size_t storageWords(size_t count) {
    // On a 64-bit build with the 16-byte header, 5 events need 16 + 40 = 56 bytes, which is 7
    // words. Zero to two events still get the declared struct's full size.
    const size_t bytes = std::max(sizeof(vst2::VstEvents), kHeaderBytes + count * sizeof(vst2::VstEvent*));
    return (bytes + sizeof(intptr_t) - 1) / sizeof(intptr_t);
}

}  // namespace

void EventBlock::reserve(size_t count) {
    midiCopies.reserve(count);
    pointers.reserve(count);
    storage.reserve(storageWords(count));
}

void EventBlock::assign(std::span<const vst2::VstMidiEvent> events) {
    midiCopies.assign(events.begin(), events.end());
    pointers.clear();
    // The pointers are taken only after midiCopies is fully assigned, so no later growth of the
    // vector can move the events they point at.
    for (vst2::VstMidiEvent& event : midiCopies) pointers.push_back(reinterpret_cast<vst2::VstEvent*>(&event));
    setPointers(pointers.size());
}

void EventBlock::assign(std::span<vst2::VstEvent* const> events) {
    pointers.assign(events.begin(), events.end());
    setPointers(pointers.size());
}

void EventBlock::setPointers(size_t count) {
    storage.assign(storageWords(count), 0);
    auto* bytes = reinterpret_cast<unsigned char*>(storage.data());
    const auto numEvents = static_cast<int32_t>(count);
    std::memcpy(bytes + offsetof(vst2::VstEvents, numEvents), &numEvents, sizeof numEvents);
    if (count > 0) std::memcpy(bytes + kHeaderBytes, pointers.data(), count * sizeof(vst2::VstEvent*));
}

vst2::VstEvents* EventBlock::events() {
    // Before any assign, this builds an empty block with a count of 0 rather than pointing into an
    // empty vector.
    if (storage.empty()) setPointers(0);
    return reinterpret_cast<vst2::VstEvents*>(storage.data());
}

}  // namespace brinmesh::host
