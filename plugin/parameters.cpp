// Mode, Port, Thru, Panic and Timing, the program and its name: the control side of
// an instance. A parameter write from any thread, the audio thread included,
// is a request that the writing thread applies at once without waiting (or
// leaves to the thread applying already); nothing here takes a lock but the
// program name, which only the GUI thread reads and writes.
#include <cstdio>
#include <mutex>

#include "platform/current_thread.h"
#include "plugin/parameter_values.h"
#include "plugin/port_bus.h"
#include "plugin/thread_role.h"
#include "plugin/timing_latency.h"
#include "plugin/vst_plugin.h"
#include "vst2/aeff_editor.h"
#include "vst2/host_text.h"

namespace brinmesh {
namespace {

constexpr const char* kParameterNames[VSTPlugin::kParameterCount] = {"Mode", "Port", "Thru", "Panic", "Timing"};

}  // namespace

void VSTPlugin::setParameter(int32_t index, float value) noexcept {
    if (isLampNotice(index)) {
        notifyEditor(index);
        return;
    }
    if (index < 0 || index >= kParameterCount) return;
    requestParameter(index, value);
    applySettings();
    tellHostOfLatency();
    notifyEditor(index);
}

float VSTPlugin::getParameter(int32_t index) noexcept {
    const Settings requested = settings.requested();
    switch (index) {
        case ModeParameter: return requested.mode == Receive ? 1.0f : 0.0f;
        case PortParameter: return valueOfPort(requested.port);
        case ThruParameter: return requested.thru ? 1.0f : 0.0f;
        case PanicParameter: return control.read().panicRequested ? 1.0f : 0.0f;
        case TimingParameter: return requested.timing == InTime ? 1.0f : 0.0f;
        default: return -1.0f;
    }
}

void VSTPlugin::getParameterName(int32_t index, char* text) {
    const char* name = index >= 0 && index < kParameterCount ? kParameterNames[index] : "empty";
    vst2::copyText(text, name, vst2::kMaxParameterTextLength);
}

void VSTPlugin::getParameterDisplay(int32_t index, char* text) {
    const float value = getParameter(index);
    char number[16];
    const char* display = "empty";
    switch (index) {
        case ModeParameter: display = switchedOn(value) ? "Receive" : "Send"; break;
        case PortParameter:
            std::snprintf(number, sizeof number, "%i", static_cast<int>(portFromValue(value)));
            display = number;
            break;
        case ThruParameter:
        case PanicParameter: display = switchedOn(value) ? "ON" : "OFF"; break;
        case TimingParameter:
            // Only a sender holds its MIDI back; a receiver plays what it is sent when it is due.
            if (settings.requested().mode == Receive) {
                display = "n/a";
            } else {
                display = switchedOn(value) ? "In time" : "Live";
            }
            break;
        default: break;
    }
    vst2::copyText(text, display, vst2::kMaxParameterTextLength);
}

void VSTPlugin::requestParameter(int32_t index, float value) {
    switch (index) {
        case ModeParameter:
            // Any value whose nearest integer is not the latest requested mode toggles it.
            settings.post([value](Settings& wanted) {
                if (nearestInteger(value) != wanted.mode) wanted.mode = wanted.mode == Send ? Receive : Send;
            });
            break;
        case PortParameter: settings.post([value](Settings& wanted) { wanted.port = portFromValue(value); }); break;
        case ThruParameter: settings.post([value](Settings& wanted) { wanted.thru = switchedOn(value); }); break;
        case PanicParameter: control.update([](RoutingState& state) { state.panicRequested = true; }); break;
        case TimingParameter:
            settings.post([value](Settings& wanted) { wanted.timing = switchedOn(value) ? InTime : Live; });
            break;
        default: break;
    }
}

void VSTPlugin::applySettings() {
    settings.apply([this](const Settings& from, const Settings& to) { moveOnBus(from, to); });
}

void VSTPlugin::updateLatency(const Settings& applied) {
    const int32_t latency = timingLatency(applied.mode, applied.timing, blockSize);
    if (reportedLatency.exchange(latency, std::memory_order_acq_rel) == latency) return;
    setInitialDelay(latency);
    // A host reads the latency when it resumes the instance; told only while it runs.
    if (running.load(std::memory_order_acquire)) latencyUntold.store(true, std::memory_order_release);
}

void VSTPlugin::tellHostOfLatency() {
    if (!latencyUntold.load(std::memory_order_acquire)) return;
    // Only the thread the host made the instance on, its own thread, is
    // sure not to be in the middle of audio, unless it runs blocks too.
    if (platform::currentThreadKey() != creatingThread || blocksOnCreatingThread.load(std::memory_order_relaxed)) return;
    if (latencyUntold.exchange(false, std::memory_order_acq_rel)) ioChanged();
}

void VSTPlugin::editorIdle() { tellHostOfLatency(); }

void VSTPlugin::moveOnBus(const Settings& from, const Settings& to) {
    // Mode before port: a change from (Send, 0) to (Receive, 5) makes the
    // instance a receiver of port 0 that then moves to port 5. A sender that
    // leaves a port ends there what it sent, and only that, from its own next
    // block: in order after what it sent, where on the host's timeline it
    // left. A receiver that leaves one ends at its own host everything it
    // held. Nothing else is touched.
    const int32_t port = from.port;
    if (to.mode != from.mode) {
        if (to.mode == Receive) {
            // The mode changes before the instance appears among the receivers,
            // so it never handles deliveries as a Send instance.
            control.update([](RoutingState& state) {
                state.peerReleaseRequested = true;
                state.mode = Receive;
            });
            bus.setPlace(slot, port, Receive);
            bus.joinReceivers(port, slot);
        } else {
            bus.setPlace(slot, port, Send);
            bus.leaveReceivers(port, slot);
            control.update([](RoutingState& state) {
                state.mode = Send;
                state.releaseRequested = true;
            });
        }
    }
    if (to.port != port) {
        if (to.mode == Send) {
            bus.setPlace(slot, to.port, Send);
            control.update([&to](RoutingState& state) {
                state.peerReleaseRequested = true;
                state.port = to.port;
            });
        } else {
            bus.leaveReceivers(port, slot);
            bus.setPlace(slot, to.port, Receive);
            control.update([&to](RoutingState& state) {
                state.port = to.port;
                state.releaseRequested = true;
            });
            bus.joinReceivers(to.port, slot);
        }
    }
    if (to.thru != from.thru) {
        // Thru concerns the own track's MIDI only: what the bus carries goes on.
        control.update([&to](RoutingState& state) {
            state.thru = to.thru;
            if (!to.thru) state.ownTrackReleaseRequested = true;
        });
    }
    if (to.timing != from.timing) {
        // Nothing is released: what waits leaves in order, whatever the latency.
        control.update([&to](RoutingState& state) { state.timing = to.timing; });
    }
    // Here, so that one thread at a time sets it, from the settings it applied.
    updateLatency(to);
}

void VSTPlugin::postEditorUpdate() {
    if (editor != nullptr && !editorClosed.load(std::memory_order_relaxed)) editor->postUpdate();
}

void VSTPlugin::setProgram(int32_t index) {
    thread_role::expectNotOnAudioPath("setProgram");
    // The settings are applied the moment they change (a restored chunk
    // included), so a program change has nothing left to move.
    std::lock_guard<std::mutex> lock(programGuard);
    currentProgram = index;
    postEditorUpdate();
}

void VSTPlugin::setProgramName(char* name) {
    thread_role::expectNotOnAudioPath("setProgramName");
    std::lock_guard<std::mutex> lock(programGuard);
    vst2::copyText(program.name, name, sizeof program.name);
    postEditorUpdate();
}

void VSTPlugin::getProgramName(char* name) {
    thread_role::expectNotOnAudioPath("getProgramName");
    std::lock_guard<std::mutex> lock(programGuard);
    vst2::copyText(name, program.name, vst2::kMaxProgramNameLength);
}

bool VSTPlugin::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index != 0) return false;
    getProgramName(text);
    return true;
}

}  // namespace brinmesh
