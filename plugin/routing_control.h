// One atomic word carrying what the control side tells an instance's audio
// thread: where it is on the bus, thru, timing, and the one-shot requests (release,
// the own track's release, panic, a release owed to the receivers it sent to,
// discard input). A block reads the place and takes the requests in one step,
// so it never sees a new port without the release that belongs to the old one.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/port_mode.h"

namespace brinmesh {

struct RoutingState {
    PortMode mode = Send;
    int32_t port = 0;
    bool thru = false;
    Timing timing = Live;
    // Everything held is released at the own host (the instance left the
    // port it received on).
    bool releaseRequested = false;
    // What the own track gave the own host is released there (thru went off).
    bool ownTrackReleaseRequested = false;
    bool panicRequested = false;
    // Note-offs owed to the receivers this instance has sent notes to (and to
    // the own host for the notes it heard).
    bool peerReleaseRequested = false;
    // Input sent before the cycle the request names is thrown away.
    bool discardRequested = false;
};

class RoutingControl {
public:
    // [any thread] Wait-free.
    RoutingState read() const { return unpack(word.load(std::memory_order_acquire)); }

    // [any thread] Lock-free: applies `change` to the state as one atomic step.
    template <typename Change>
    void update(Change&& change) {
        uint32_t current = word.load(std::memory_order_relaxed);
        for (;;) {
            RoutingState state = unpack(current);
            change(state);
            if (word.compare_exchange_weak(current, pack(state), std::memory_order_acq_rel,
                                           std::memory_order_relaxed)) {
                return;
            }
        }
    }

    // [audio thread] Wait-free. The state for this block; the one-shot
    // requests are taken, so they happen once.
    RoutingState beginBlock() {
        constexpr uint32_t kTaken = kReleaseBit | kOwnTrackReleaseBit | kPanicBit | kPeerReleaseBit | kDiscardBit;
        uint32_t bits = word.load(std::memory_order_acquire);
        // Most blocks have nothing to take: a plain load, no locked instruction.
        if ((bits & kTaken) != 0) bits = word.fetch_and(~kTaken, std::memory_order_acq_rel);
        return unpack(bits);
    }

private:
    static constexpr uint32_t kModeBit = 1u << 0;
    static constexpr uint32_t kPortShift = 1;
    static constexpr uint32_t kThruBit = 1u << 4;
    static constexpr uint32_t kReleaseBit = 1u << 5;
    static constexpr uint32_t kPanicBit = 1u << 6;
    static constexpr uint32_t kPeerReleaseBit = 1u << 7;
    static constexpr uint32_t kDiscardBit = 1u << 8;
    static constexpr uint32_t kOwnTrackReleaseBit = 1u << 9;
    static constexpr uint32_t kInTimeBit = 1u << 10;

    static uint32_t pack(const RoutingState& state) {
        return (state.mode == Receive ? kModeBit : 0) | (static_cast<uint32_t>(state.port & 7) << kPortShift) |
               (state.thru ? kThruBit : 0) | (state.releaseRequested ? kReleaseBit : 0) |
               (state.panicRequested ? kPanicBit : 0) | (state.peerReleaseRequested ? kPeerReleaseBit : 0) |
               (state.discardRequested ? kDiscardBit : 0) | (state.ownTrackReleaseRequested ? kOwnTrackReleaseBit : 0) |
               (state.timing == InTime ? kInTimeBit : 0);
    }

    static RoutingState unpack(uint32_t bits) {
        RoutingState state;
        state.mode = (bits & kModeBit) != 0 ? Receive : Send;
        state.port = static_cast<int32_t>((bits >> kPortShift) & 7);
        state.thru = (bits & kThruBit) != 0;
        state.timing = (bits & kInTimeBit) != 0 ? InTime : Live;
        state.releaseRequested = (bits & kReleaseBit) != 0;
        state.panicRequested = (bits & kPanicBit) != 0;
        state.peerReleaseRequested = (bits & kPeerReleaseBit) != 0;
        state.discardRequested = (bits & kDiscardBit) != 0;
        state.ownTrackReleaseRequested = (bits & kOwnTrackReleaseBit) != 0;
        return state;
    }

    std::atomic<uint32_t> word{0};
};

}  // namespace brinmesh
