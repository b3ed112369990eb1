// Mode, Port, Thru and Panic, the program and its name: the control side of
// an instance. Every change runs under the bus guard, because mode and port
// move the instance on the bus.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "plugin/nearest_integer.h"
#include "plugin/port_bus.h"
#include "plugin/vst_plugin.h"
#include "vst2/aeff_editor.h"
#include "vst2/host_text.h"

namespace brinmesh {
namespace {

constexpr float kOnThreshold = 1e-10f;
constexpr const char* kParameterNames[VSTPlugin::kParameterCount] = {"Mode", "Port", "Thru", "Panic"};

// What getParameter reports, packed so any thread reads it without the guard.
uint32_t packProgramView(const ProgramRecord& program) {
    return static_cast<uint32_t>(program.mode) | (static_cast<uint32_t>(program.port) << 8) |
           (static_cast<uint32_t>(program.thru) << 16);
}

int32_t portFromValue(float value) {
    return static_cast<int32_t>(std::clamp<int64_t>(nearestInteger(static_cast<double>(value) * 8.0), 0, kPortCount - 1));
}

}  // namespace

void VSTPlugin::setParameter(int32_t index, float value) {
    if (index >= 5 && index <= ActivityOutputActive) {
        notifyEditor(index);
        return;
    }
    if (index < 0 || index >= kParameterCount) return;
    std::lock_guard<std::mutex> lock(bus.guard());
    applyParameter(index, value);
}

float VSTPlugin::getParameter(int32_t index) {
    const uint32_t view = programView.load(std::memory_order_acquire);
    switch (index) {
        case ModeParameter: return static_cast<float>(view & 0xFF);
        case PortParameter: return static_cast<float>((view >> 8) & 0xFF) * 0.125f;
        case ThruParameter: return ((view >> 16) & 0xFF) != 0 ? 1.0f : 0.0f;
        case PanicParameter: return control.read().panicRequested ? 1.0f : 0.0f;
        default: return -1.0f;
    }
}

void VSTPlugin::getParameterName(int32_t index, char* text) {
    const char* name = index >= 0 && index < kParameterCount ? kParameterNames[index] : "empty";
    vst2::copyText(text, name, vst2::kMaxParameterTextLength);
}

void VSTPlugin::getParameterDisplay(int32_t index, char* text) {
    const float value = getParameter(index);
    const bool on = value >= kOnThreshold;
    char number[16];
    const char* display = "empty";
    switch (index) {
        case ModeParameter: display = on ? "Receive" : "Send"; break;
        case PortParameter:
            std::snprintf(number, sizeof number, "%i", static_cast<int>(nearestInteger(static_cast<double>(value) * 8.0)));
            display = number;
            break;
        case ThruParameter:
        case PanicParameter: display = on ? "ON" : "OFF"; break;
        default: break;
    }
    vst2::copyText(text, display, vst2::kMaxParameterTextLength);
}

void VSTPlugin::applyParameter(int32_t index, float value) {
    switch (index) {
        case ModeParameter:
            // Any value whose nearest integer is not the current mode toggles it.
            if (nearestInteger(value) != mode) applyMode(mode == Send ? Receive : Send);
            break;
        case PortParameter: {
            const int32_t requested = portFromValue(value);
            if (requested != port) applyPort(requested);
            break;
        }
        case ThruParameter: {
            const int8_t thru = value >= kOnThreshold ? 1 : 0;
            if (thru != program.thru) {
                program.thru = thru;
                publishProgramView();
                control.update([thru](RoutingState& state) {
                    state.thru = thru != 0;
                    if (thru == 0) state.muteRequests += 1;
                });
            }
            break;
        }
        case PanicParameter:
            control.update([](RoutingState& state) { state.panicRequested = true; });
            break;
        default: return;
    }
    notifyEditor(index);
}

void VSTPlugin::applyMode(int32_t requested) {
    if (requested == Receive) {
        flagReceiversForRelease(port);
        program.mode = 1;
        mode = Receive;
        bus.setPortEntry(port, slot, ReceiveMember);
        // The mode changes before the instance appears among the receivers, so
        // it never handles deliveries as a Send instance.
        control.update([this](RoutingState& state) {
            owePortRelease(state, port);
            state.mode = Receive;
        });
        bus.joinReceivers(port, slot, this);
    } else {
        program.mode = 0;
        mode = Send;
        bus.setPortEntry(port, slot, SendMember);
        bus.leaveReceivers(port, slot);
        control.update([](RoutingState& state) {
            state.mode = Send;
            state.muteRequests += 1;
            state.releaseRequested = true;
        });
    }
    publishProgramView();
}

void VSTPlugin::applyPort(int32_t requested) {
    const int32_t previous = port;
    if (mode == Send) {
        bus.setPortEntry(requested, slot, SendMember);
        bus.setPortEntry(previous, slot, NotMember);
        flagReceiversForRelease(previous);
        control.update([this, previous, requested](RoutingState& state) {
            owePortRelease(state, previous);
            state.port = requested;
        });
    } else {
        bus.setPortEntry(requested, slot, ReceiveMember);
        bus.setPortEntry(previous, slot, NotMember);
        bus.leaveReceivers(previous, slot);
        control.update([requested](RoutingState& state) {
            state.port = requested;
            state.muteRequests += 1;
            state.releaseRequested = true;
        });
        bus.joinReceivers(requested, slot, this);
    }
    program.port = static_cast<int8_t>(requested);
    port = requested;
    bus.setSlotEntry(slot, requested);
    publishProgramView();
}

void VSTPlugin::releaseHeldNotes(int32_t releasePort) {
    flagReceiversForRelease(releasePort);
    control.update([releasePort](RoutingState& state) { owePortRelease(state, releasePort); });
}

void VSTPlugin::flagReceiversForRelease(int32_t releasePort) {
    bus.forEachReceiver(releasePort, [](int32_t, VSTPlugin* receiver) { receiver->requestReleaseFromPeer(); });
}

void VSTPlugin::owePortRelease(RoutingState& state, int32_t fromPort) {
    // Only the first port owed gets the notes: nothing is held again until
    // the next block has paid it.
    if (state.portReleaseRequested) return;
    state.portReleaseRequested = true;
    state.releasePort = fromPort;
}

void VSTPlugin::publishProgramView() { programView.store(packProgramView(program), std::memory_order_release); }

void VSTPlugin::setProgram(int32_t index) {
    std::lock_guard<std::mutex> lock(bus.guard());
    currentProgram = index;
    applyProgram();
}

void VSTPlugin::applyProgram() {
    // The first setProgram after construction only arms the later ones: hosts
    // call it while loading, before the stored state is meant to move anything.
    if (!firstProgramPending) {
        applyParameter(ModeParameter, static_cast<float>(program.mode));
        applyParameter(PortParameter, static_cast<float>(program.port) * 0.125f);
        bus.setSlotEntry(slot, program.port);
    }
    firstProgramPending = false;
    if (editor != nullptr && !editorClosed.load(std::memory_order_relaxed)) editor->postUpdate();
}

void VSTPlugin::setProgramName(char* name) {
    std::lock_guard<std::mutex> lock(bus.guard());
    vst2::copyText(program.name, name, sizeof program.name);
    if (editor != nullptr && !editorClosed.load(std::memory_order_relaxed)) editor->postUpdate();
}

void VSTPlugin::getProgramName(char* name) {
    std::lock_guard<std::mutex> lock(bus.guard());
    vst2::copyText(name, program.name, vst2::kMaxProgramNameLength);
}

bool VSTPlugin::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index != 0) return false;
    getProgramName(text);
    return true;
}

}  // namespace brinmesh
