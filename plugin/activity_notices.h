// The notice indices of the activity lamps, in one place for the plug-in that
// marks them, the editor bridge that delivers their changes and the lamps that
// show them: an off/on pair per lamp from 5 (audio in, audio out, MIDI in, MIDI
// out), the on notice one above the off. Constants only: [any thread].
#pragma once

#include <cstdint>

namespace brinmesh {

enum ActivityNotice : int32_t {
    ActivityInputIdle = 9,
    ActivityInputActive = 10,
    ActivityOutputIdle = 11,
    ActivityOutputActive = 12,
};

enum ActivityLamp : int32_t { AudioInLamp, AudioOutLamp, MidiInLamp, MidiOutLamp, kActivityLampCount };

constexpr int32_t kFirstLampNotice = 5;

constexpr bool isLampNotice(int32_t index) {
    return index >= kFirstLampNotice && index < kFirstLampNotice + 2 * kActivityLampCount;
}
constexpr int32_t lampOfNotice(int32_t index) { return (index - kFirstLampNotice) / 2; }
constexpr bool noticeLightsLamp(int32_t index) { return (index - kFirstLampNotice) % 2 == 1; }
constexpr int32_t lampNotice(int32_t lamp, bool lit) { return kFirstLampNotice + 2 * lamp + (lit ? 1 : 0); }

static_assert(lampNotice(MidiInLamp, false) == ActivityInputIdle && lampNotice(MidiOutLamp, true) == ActivityOutputActive);

}  // namespace brinmesh
