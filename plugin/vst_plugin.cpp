#include "plugin/vst_plugin.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/current_thread.h"
#include "platform/message_box.h"
#include "plugin/port_bus.h"
#include "plugin/route_stats.h"
#include "plugin/thread_role.h"
#include "vst2/aeff_editor.h"
#include "vst2/host_text.h"

namespace brinmesh {
namespace {

constexpr int32_t kUniqueId = vst2::fourCharCode('B', 'r', 'n', 'm');
constexpr const char* kProductName = "Brinmesh";
constexpr const char* kVendorDomain = "brinmesh.org";

struct CapabilityAnswer {
    const char* query;
    int32_t answer;
};

constexpr CapabilityAnswer kCapabilities[] = {
    {"sendVstMidiEvent", 1}, {"sendVstEvents", 1},       {"receiveVstEvents", 1},
    {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
};

}  // namespace

VSTPlugin::VSTPlugin(vst2::HostCallback host, uint8_t* failed)
    : AudioEffectX(host, 1, kParameterCount), bus(PortBus::instance()), creatingThread(platform::currentThreadKey()) {
    thread_role::expectNotOnAudioPath("the constructor");
    static_assert(offsetof(HostBatch, events) == offsetof(vst2::VstEvents, events));
    vst2::copyText(program.name, "(default)", sizeof program.name);
    for (uint32_t i = 0; i < kRingCapacity; ++i) {
        hostBatch.events[i] = reinterpret_cast<vst2::VstEvent*>(&hostBatchEvents[i]);
    }
    {
        std::unique_lock<std::mutex> lock(bus.registrationGuard());
        if (bus.full()) {
            lock.unlock();
            char text[64];
            std::snprintf(text, sizeof text, "Limit of %i instances reached.", kSlotCount);
            platform::showMessageBox("Error", text);
            *failed = 1;
            return;
        }
        slot = bus.registerInstance(settings.applied().port);
        registered = true;
    }
    ringDropsSeen = bus.inputRing(slot).drops();
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing();
    hasVu(false);
    hasClip(false);
    programsAreChunks();
    canMono();
    isSynth();
}

VSTPlugin::~VSTPlugin() {
    thread_role::expectNotOnAudioPath("effClose");
    if (!registered) return;
    // No thread moves the instance from here on.
    settings.close();
    const Settings place = settings.applied();
    // The host runs no more blocks of this instance, so the receivers it
    // played to end what it sent them themselves.
    bus.announceDeparture(slot);
    if (place.mode == Receive) bus.leaveReceivers(place.port, slot);
    std::lock_guard<std::mutex> lock(bus.registrationGuard());
    bus.removeInstance(slot);
}

void VSTPlugin::suspend() {
    // Its receivers end what it sent them at once; this instance releases to
    // its own host at its next block, and drops what it was sent meanwhile.
    suspended = true;
    running.store(false, std::memory_order_release);
    bus.announceDeparture(slot);
    discardInputUpToNow();
}

void VSTPlugin::resume() {
    // An instance that never ran has nothing old to drop, and its senders
    // may already be in the cycle it will start in. A resume without a
    // suspend starts over all the same: its receivers end what it sent them.
    if (hasRun.load(std::memory_order_acquire)) {
        if (!suspended) bus.announceDeparture(slot);
        discardInputUpToNow();
    }
    suspended = false;
    // The host reads the latency as it turns the instance on: nothing to tell.
    updateLatency(settings.applied());
    latencyUntold.store(false, std::memory_order_release);
    running.store(true, std::memory_order_release);
    wantEvents(1);
}

void VSTPlugin::setBlockSize(int32_t frames) {
    AudioEffectX::setBlockSize(frames);
    bus.blockSizeAnnounced();
    updateLatency(settings.applied());
    tellHostOfLatency();
}

void VSTPlugin::discardInputUpToNow() {
    lifecycleChanges.fetch_add(1, std::memory_order_release);
    const bool rolling = rollingLately.load(std::memory_order_relaxed);
    discardBefore.store(bus.cycles(settings.applied().port, rolling).now(), std::memory_order_release);
    control.update([](RoutingState& state) { state.discardRequested = true; });
}

void VSTPlugin::copyPortTable(uint8_t* out) { bus.copyPortTable(out); }

bool VSTPlugin::getEffectName(char* name) {
    vst2::copyText(name, kProductName, vst2::kMaxEffectNameLength);
    return true;
}

bool VSTPlugin::getProductString(char* text) {
    vst2::copyText(text, kProductName, vst2::kMaxProductStringLength);
    return true;
}

bool VSTPlugin::getVendorString(char* text) {
    vst2::copyText(text, kVendorDomain, vst2::kMaxVendorStringLength);
    return true;
}

int32_t VSTPlugin::getVendorVersion() { return 1; }

int32_t VSTPlugin::canDo(const char* text) {
    for (const CapabilityAnswer& capability : kCapabilities) {
        if (std::strcmp(text, capability.query) == 0) return capability.answer;
    }
    return -1;
}

intptr_t VSTPlugin::vendorSpecific(int32_t index, intptr_t value, void* ptr, float) {
    if (index != kRouteStatsIndex || value != kRouteStatsValue || ptr == nullptr) return 0;
    auto* stats = static_cast<RouteStats*>(ptr);
    // A caller built for an older, shorter record gets the fields that fit in it.
    const auto size = static_cast<size_t>(std::max(stats->structSize, 0));
    const auto fits = [size](size_t offset, size_t fieldSize) { return offset + fieldSize <= size; };
    if (!fits(offsetof(RouteStats, slot), sizeof stats->slot)) return 0;
    stats->slot = slot;
    if (fits(offsetof(RouteStats, inputRingDrops), sizeof stats->inputRingDrops)) {
        stats->inputRingDrops = bus.inputRing(slot).drops();
    }
    if (fits(offsetof(RouteStats, outputDrops), sizeof stats->outputDrops)) {
        stats->outputDrops = outputDrops.load(std::memory_order_relaxed);
    }
    if (fits(offsetof(RouteStats, staleDiscards), sizeof stats->staleDiscards)) {
        stats->staleDiscards = staleDiscards.load(std::memory_order_relaxed);
    }
    return 1;
}

}  // namespace brinmesh
