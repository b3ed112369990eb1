// Base of a plug-in's editor object, as the dispatcher sees it: size, open,
// idle and close from the host, plus marks from the plug-in that the next idle
// delivers. Owned by the plug-in (AudioEffect); derived editors do the drawing.
#pragma once

#include <atomic>
#include <cstdint>

#include "vst2/aeffect.h"

namespace vst2 {

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // [GUI thread] Stores where the editor's rectangle lives; answers 1 when it did.
    virtual intptr_t getRect(ERect** rect) {
        *rect = nullptr;
        return 0;
    }
    // [GUI thread] `window` is the host's native window (an X11 Window id on Linux).
    virtual intptr_t open(void* window) {
        systemWindow = window;
        return 0;
    }
    // [GUI thread]
    virtual void close() {}
    // [GUI thread] At most one of: a full refresh, or the delivery of marked notices.
    virtual void idle() {
        if (updateFlag.exchange(0, std::memory_order_acquire) != 0) {
            update();
            return;
        }
        if (noticesPending.exchange(0, std::memory_order_acquire) != 0) deliverNotices();
    }
    // [GUI thread]
    virtual void update() {}
    // [any thread] Constant time, no lock, no allocation.
    virtual void postUpdate() { updateFlag.store(1, std::memory_order_release); }
    // [GUI thread]
    virtual void deliverNotices() {}
    // [any thread] Constant time, no lock, no allocation.
    virtual void postNotice(int32_t /*index*/) {}
    // [GUI thread] The editor takes no keys, knob modes or wheel movements from the host.
    virtual intptr_t onKeyDown(int32_t /*character*/, int32_t /*virtualKey*/, float /*modifiers*/) {
        return -1;
    }
    virtual intptr_t onKeyUp(int32_t /*character*/, int32_t /*virtualKey*/, float /*modifiers*/) {
        return -1;
    }
    virtual intptr_t setKnobMode(intptr_t /*mode*/) { return 0; }
    virtual bool onWheel(float /*distance*/) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
    // Written by any thread, read and cleared by idle on the GUI thread.
    std::atomic<int32_t> updateFlag{0};
    std::atomic<int32_t> noticesPending{0};
};

}  // namespace vst2
