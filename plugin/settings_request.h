// An instance's settings (mode, port, thru, timing) as the host and the editor last
// asked for them, and the settings its place on the bus has. Any thread posts
// a request without waiting (the last one wins); whoever posts then applies
// it, unless another thread is applying already, in which case that thread
// picks the request up before it lets go. So one thread at a time changes the
// instance's entries in the bus, and no request is left behind.
// Owned by its instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "plugin/port_mode.h"

namespace brinmesh {

struct Settings {
    PortMode mode = Send;
    int32_t port = 0;
    bool thru = false;
    Timing timing = Live;

    bool operator==(const Settings&) const = default;
};

class SettingsRequest {
public:
    // [any thread] Wait-free.
    Settings requested() const { return unpack(wanted.load(std::memory_order_acquire)); }
    Settings applied() const { return unpack(current.load(std::memory_order_acquire)); }

    // [any thread] Lock-free: `change` edits a copy of the latest request.
    template <typename Change>
    void post(Change&& change) {
        uint32_t word = wanted.load(std::memory_order_seq_cst);
        for (;;) {
            Settings settings = unpack(word);
            change(settings);
            if (wanted.compare_exchange_weak(word, pack(settings), std::memory_order_seq_cst)) return;
        }
    }

    // [any thread] Lock-free, never waits: brings the applied settings up to
    // the request through applyStep(from, to), or leaves that to the thread
    // applying already.
    template <typename ApplyStep>
    void apply(ApplyStep&& applyStep) {
        while (!turn.exchange(true, std::memory_order_seq_cst)) {
            catchUp(applyStep);
            turn.store(false, std::memory_order_seq_cst);
            // A request posted while the turn was taken may have found it taken.
            if (requested() == applied()) return;
        }
    }

    // [closing thread] Waits for any thread applying and keeps the turn for
    // good: nothing moves the instance after this.
    void close() {
        while (turn.exchange(true, std::memory_order_seq_cst)) std::this_thread::yield();
    }

private:
    template <typename ApplyStep>
    void catchUp(ApplyStep& applyStep) {
        for (;;) {
            const Settings from = applied();
            const Settings to = requested();
            if (from == to) return;
            applyStep(from, to);
            current.store(pack(to), std::memory_order_release);
        }
    }

    static uint32_t pack(const Settings& settings) {
        return (settings.mode == Receive ? 1u : 0u) | (static_cast<uint32_t>(settings.port & 7) << 1) |
               (settings.thru ? 1u << 4 : 0u) | (settings.timing == InTime ? 1u << 5 : 0u);
    }
    static Settings unpack(uint32_t word) {
        return Settings{(word & 1u) != 0 ? Receive : Send, static_cast<int32_t>((word >> 1) & 7), (word & (1u << 4)) != 0,
                        (word & (1u << 5)) != 0 ? InTime : Live};
    }

    std::atomic<uint32_t> wanted{0};
    std::atomic<uint32_t> current{0};
    // Taken by the thread applying.
    std::atomic<bool> turn{false};
};

}  // namespace brinmesh
