// The audio side of an instance: events in from the host and from the bus,
// through the held-note table, out to the host and to the port's receivers.
// Runs on the instance's audio thread only; allocates nothing, takes no lock
// and makes no system call.
#include <cstring>

#include "plugin/midi_message.h"
#include "plugin/port_bus.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {

int32_t VSTPlugin::processEvents(vst2::VstEvents* events) {
    const RoutingState state = control.read();
    if (muteBlocksLeft > 0 || state.muteRequests != muteRequestsSeen) return 1;
    if (events->numEvents <= 0) {
        notifyEditor(ActivityInputIdle);
        return 1;
    }
    notifyEditor(ActivityInputActive);
    if (state.mode != Send && !state.thru) return 1;

    // The event array is as long as the host says; index it through a pointer.
    vst2::VstEvent* const* list = events->events;
    const vst2::VstMidiEvent* midi[kRingCapacity];
    uint32_t offered = 0;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const vst2::VstEvent* event = list[i];
        if (event == nullptr || event->type != vst2::kVstMidiType) continue;
        if (offered < kRingCapacity) midi[offered] = reinterpret_cast<const vst2::VstMidiEvent*>(event);
        ++offered;
    }
    bus.inputRing(slot).pushOwn(offered, [&](uint32_t i) -> const vst2::VstMidiEvent& { return *midi[i]; });
    return 1;
}

void VSTPlugin::process(float** inputs, float** outputs, int32_t frames) {
    runBlock(inputs, outputs, frames, true);
}

void VSTPlugin::processReplacing(float** inputs, float** outputs, int32_t frames) {
    runBlock(inputs, outputs, frames, false);
}

void VSTPlugin::runBlock(float** inputs, float** outputs, int32_t frames, bool accumulate) {
    routeInput();
    for (int channel = 0; channel < 2 && inputs != nullptr && outputs != nullptr; ++channel) {
        const float* in = inputs[channel];
        float* out = outputs[channel];
        if (in == nullptr || out == nullptr) continue;
        if (accumulate) {
            for (int32_t frame = 0; frame < frames; ++frame) out[frame] += in[frame];
        } else if (in != out && frames > 0) {
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(frames));
        }
    }
    routeOutput();
}

void VSTPlugin::routeInput() {
    notifyEditor(ActivityInputIdle);
    block = control.beginBlock();
    if (block.muteRequests != muteRequestsSeen) {
        muteRequestsSeen = block.muteRequests;
        muteBlocksLeft = 2;
    }
    flushToHost = flushNextBlock;
    flushNextBlock = false;

    // A release owed to a port goes to the receivers that port has now.
    ReceiverTarget releaseTargets[ReceiverList::kCapacity];
    int32_t releaseTargetCount = 0;
    if (block.portReleaseRequested) {
        releaseHeldNotesNow();
        releaseTargetCount = otherReceivers(block.releasePort, releaseTargets);
    }

    // Releases leave before the block's new input, so a note played again
    // right after a release is not cut off by the release's note-off.
    for (uint32_t i = 0; i < ownReleases.count(); ++i) pushOutput(ownReleases[i], ownReleases.ownHost(i));
    ownReleases.clear();

    InputRing& ring = bus.inputRing(slot);
    bool tookInput = false;
    if (muteBlocksLeft > 0) {
        ring.discardAll();
    } else {
        tookInput = ring.drain([this](const vst2::VstMidiEvent& event) { takeInputEvent(event); }) > 0;
    }

    bool releasedToPeers = false;
    if (releaseTargetCount > 0 && !peerReleases.empty()) {
        deliverPeerReleases(releaseTargets, releaseTargetCount);
        releasedToPeers = true;
    }
    notifyEditor(tookInput || releasedToPeers ? ActivityInputActive : ActivityInputIdle);

    if (block.panicRequested) sendPanic();
}

void VSTPlugin::takeInputEvent(const vst2::VstMidiEvent& event) {
    const uint8_t status = midiByte(event, 0);
    const uint8_t kind = status & 0xF0;
    const int32_t channel = status & 0x0F;
    const int32_t note = midiByte(event, 1) & 0x7F;
    const int32_t velocity = midiByte(event, 2) & 0x7F;
    if (kind == kNoteOn && velocity > 0) {
        const bool ownHostHears = block.mode == Receive || block.thru;
        switch (heldNotes.noteOn(channel, note, velocity, ownHostHears)) {
            case HeldNoteTable::NoteOnResult::Held: pushOutput(event); break;
            case HeldNoteTable::NoteOnResult::AlreadyHeld: break;
            case HeldNoteTable::NoteOnResult::TableFull:
            case HeldNoteTable::NoteOnResult::NoFreeEntry: countDrop(); break;
        }
    } else if (kind == kNoteOn || kind == kNoteOff) {
        bool ownHostHeard = true;
        if (!heldNotes.noteOff(channel, note, ownHostHeard)) return;
        vst2::VstMidiEvent release = event;
        release.midiData[0] = static_cast<char>(kNoteOff | channel);
        release.midiData[1] = static_cast<char>(note);
        release.midiData[2] = 0;
        pushOutput(release, ownHostHeard ? OwnHost::Always : OwnHost::Never);
    } else {
        pushOutput(event);
    }
}

void VSTPlugin::routeOutput() {
    notifyEditor(ActivityOutputIdle);
    bool foundReceivers = false;
    bool handedToHost = false;
    const uint32_t count = outputEvents.count();
    if (count > 0) {
        uint32_t batched = 0;
        const bool toHost = block.mode == Receive || block.thru || flushToHost;
        if (block.mode == Send) {
            ReceiverTarget targets[ReceiverList::kCapacity];
            const int32_t receiverCount = bus.receivers(block.port).read(targets);
            for (int32_t i = 0; i < receiverCount; ++i) {
                bus.inputRing(targets[i].slot).push(outputEvents.data(), count, targets[i].generation);
            }
            foundReceivers = receiverCount > 0;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const OwnHost ownHost = outputEvents.ownHost(i);
            if (ownHost == OwnHost::Always || (ownHost == OwnHost::AsRouted && toHost)) {
                hostBatchEvents[batched++] = outputEvents[i];
            }
        }
        outputEvents.clear();
        if (batched > 0) {
            hostBatch.numEvents = static_cast<int32_t>(batched);
            hostBatch.reserved = 0;
            sendVstEventsToHost(reinterpret_cast<vst2::VstEvents*>(&hostBatch));
            handedToHost = true;
        }
    }

    // Two muted blocks: the first writes the note-offs, the second hands them on.
    if (muteBlocksLeft == 1) muteBlocksLeft = 0;
    const bool releaseRequested = control.takeReleaseRequest();
    if (releaseRequested || muteBlocksLeft == 2) {
        writeOwnNoteOffs();
        heldNotes.clear();
        if (muteBlocksLeft == 2) {
            flushNextBlock = true;
            muteBlocksLeft = 1;
        }
    }
    notifyEditor(foundReceivers || handedToHost ? ActivityOutputActive : ActivityOutputIdle);
}

void VSTPlugin::releaseHeldNotesNow() {
    writePeerNoteOffs();
    writeOwnNoteOffs();
    heldNotes.clear();
}

void VSTPlugin::deliverPeerReleases(const ReceiverTarget* targets, int32_t targetCount) {
    for (int32_t i = 0; i < targetCount; ++i) {
        bus.inputRing(targets[i].slot).push(peerReleases.data(), peerReleases.count(), targets[i].generation);
    }
    peerReleases.clear();
}

void VSTPlugin::sendPanic() {
    vst2::VstMidiEvent allNotesOff[kChannelCount];
    for (int32_t channel = 0; channel < kChannelCount; ++channel) allNotesOff[channel] = makeAllNotesOff(channel);
    const bool toOwnOutput = block.mode == Receive || block.thru;
    if (block.mode == Send) {
        ReceiverTarget targets[ReceiverList::kCapacity];
        const int32_t count = bus.receivers(block.port).read(targets);
        for (int32_t i = 0; i < count; ++i) {
            bus.inputRing(targets[i].slot).push(allNotesOff, kChannelCount, targets[i].generation);
        }
    }
    if (toOwnOutput) {
        for (const vst2::VstMidiEvent& event : allNotesOff) pushOutput(event);
    }
}

void VSTPlugin::pushOutput(const vst2::VstMidiEvent& event, OwnHost ownHost) {
    if (!outputEvents.push(event, ownHost)) countDrop();
}

void VSTPlugin::writeOwnNoteOffs() {
    heldNotes.forEachHeld([this](int32_t channel, int32_t note, bool ownHostHeard) {
        const OwnHost ownHost = ownHostHeard ? OwnHost::Always : OwnHost::Never;
        if (!ownReleases.push(makeNoteOff(channel, note), ownHost)) countDrop();
    });
}

void VSTPlugin::writePeerNoteOffs() {
    heldNotes.forEachHeld([this](int32_t channel, int32_t note, bool) {
        if (!peerReleases.push(makeNoteOff(channel, note))) countDrop();
    });
}

void VSTPlugin::releaseOnClose() {
    // The host no longer runs this instance's blocks, so what a block would
    // have sent to the port's receivers is sent now, directly.
    const RoutingState pending = control.beginBlock();
    const auto releaseTo = [this](int32_t releasePort) {
        writePeerNoteOffs();
        heldNotes.clear();
        ReceiverTarget targets[ReceiverList::kCapacity];
        const int32_t count = otherReceivers(releasePort, targets);
        if (count > 0) deliverPeerReleases(targets, count);
    };
    if (pending.portReleaseRequested) releaseTo(pending.releasePort);
    releaseTo(port);
    flagReceiversForRelease(port);
}

int32_t VSTPlugin::otherReceivers(int32_t receiversPort, ReceiverTarget* targets) const {
    const int32_t found = bus.receivers(receiversPort).read(targets);
    int32_t count = 0;
    for (int32_t i = 0; i < found; ++i) {
        if (targets[i].slot != slot) targets[count++] = targets[i];
    }
    return count;
}

}  // namespace brinmesh
