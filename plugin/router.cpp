// The audio side of an instance: events in from the host and from the bus,
// through the held-note table, out to the host and to the port's receivers.
// Runs on the instance's audio thread only; allocates nothing, takes no lock,
// never waits and makes no system call.
#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstring>

#include "platform/current_thread.h"
#include "plugin/midi_message.h"
#include "plugin/port_bus.h"
#include "plugin/thread_role.h"
#include "plugin/timing_latency.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {

int32_t VSTPlugin::processEvents(vst2::VstEvents* events) noexcept {
    const thread_role::AudioCall role(threadsInAudioPath, "processEvents");
    const RoutingState state = control.read();
    if (events == nullptr || events->numEvents <= 0) {
        reportActivity(InputStage, false);
        return 1;
    }
    reportActivity(InputStage, true);
    if (state.mode != Send && !state.thru) return 1;
    const uint32_t lifecycle = lifecycleChanges.load(std::memory_order_acquire);
    if (lifecycle != hostInputLifecycle) {
        // What was handed over before a suspend or resume is not played after it.
        hostInput.clear();
        hostInputLifecycle = lifecycle;
    }
    // A second batch before the block runs (the host split its MIDI, or did
    // not run the block the first was for) plays after the first, whatever
    // its offsets: a note-off never overtakes its note-on.
    int32_t notBefore = INT32_MIN;
    for (uint32_t i = 0; i < hostInput.count(); ++i) notBefore = std::max(notBefore, hostInput[i].deltaFrames);

    // The event array is as long as the host says; index it through a pointer.
    vst2::VstEvent* const* list = events->events;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const vst2::VstEvent* event = list[i];
        if (event == nullptr || event->type != vst2::kVstMidiType) continue;
        vst2::VstMidiEvent midiEvent = *reinterpret_cast<const vst2::VstMidiEvent*>(event);
        midiEvent.deltaFrames = std::max(midiEvent.deltaFrames, notBefore);
        if (!hostInput.push(midiEvent)) {
            countDrop();
            inputLost = true;
        }
    }
    return 1;
}

void VSTPlugin::process(float** inputs, float** outputs, int32_t frames) noexcept {
    const thread_role::AudioCall role(threadsInAudioPath, "process");
    runBlock(inputs, outputs, frames, true);
}

void VSTPlugin::processReplacing(float** inputs, float** outputs, int32_t frames) noexcept {
    const thread_role::AudioCall role(threadsInAudioPath, "processReplacing");
    runBlock(inputs, outputs, frames, false);
}

void VSTPlugin::runBlock(float** inputs, float** outputs, int32_t frames, bool accumulate) {
    // A host that runs blocks on the thread it made the instance on is not
    // told of a latency change from there: it may be in the middle of audio.
    if (!blocksOnCreatingThread.load(std::memory_order_relaxed) && platform::currentThreadKey() == creatingThread) {
        blocksOnCreatingThread.store(true, std::memory_order_relaxed);
    }
    routeInput(frames);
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

void VSTPlugin::routeInput(int32_t frames) {
    block = control.beginBlock();
    blockFrames = std::max(frames, 0);
    blockLatency = timingLatency(block.mode, block.timing, blockSize);
    enterCycle();
    if (block.discardRequested) {
        discarding = true;
        discardStamp = discardBefore.load(std::memory_order_acquire);
    }
    if (block.releaseRequested) {
        // It left the port it received on: what it was sent there is not played.
        staleDiscards.fetch_add(received.clear(), std::memory_order_relaxed);
        placement.clear();
    }
    if (block.discardRequested || block.peerReleaseRequested || block.releaseRequested) releaseEverything(blockStart);
    if (block.ownTrackReleaseRequested) releaseOwnTrack();
    // Senders that went away: what they sent and still waits was sent before
    // they went, and what they hold here ends now.
    departed = bus.takeDepartures(slot);
    if (departed != 0) releaseDeparted();

    // Releases and panic leave before the block's new input, so a note played
    // again right after them is not cut off by their note-offs.
    for (uint32_t i = 0; i < ownReleases.count(); ++i) pushOutput(ownReleases[i], ownReleases.ownHost(i));
    ownReleases.clear();
    if (block.panicRequested) sendPanic();

    // What waited through cycles this instance did not run in is stale.
    if (missedCycles) dropScheduled();
    if (block.mode == Receive && timeline.rolling()) expectSenders();
    InputRing& ring = bus.inputRing(slot);
    if (discarding) dropScheduled();
    receivedThisBlock = 0;
    ring.drainRuns([this](const vst2::VstMidiEvent* events, uint32_t count, const RunOrigin& origin) {
        takeReceivedRun(events, count, origin);
    });
    // Own MIDI is played only by a block that takes it under the mode it
    // was handed over in, and never after a suspend or resume since.
    const bool takesOwnMidi = block.mode == Send || block.thru;
    if (!takesOwnMidi || hostInputLifecycle != lifecycleChanges.load(std::memory_order_acquire)) hostInput.clear();
    mergeBlockInput();
    const bool tookInput = receivedThisBlock > 0 || blockInputCount > 0;
    for (uint32_t i = 0; i < blockInputCount; ++i) takeInputEvent(blockInputEvents[i], blockInputSources[i]);
    hostInput.clear();
    discarding = false;
    // Whatever a full ring refused may have held note-offs.
    const uint64_t ringDrops = ring.drops();
    if (ringDrops != ringDropsSeen) {
        ringDropsSeen = ringDrops;
        inputLost = true;
    }
    reportActivity(InputStage, tookInput);
}

void VSTPlugin::enterCycle() {
    const CyclePosition previous = cyclePosition;
    const TimelinePoint hostStart = hostTimeline();
    // Another port, or the other clock of this one, counts its own cycles:
    // what this instance knew of the old one's says nothing there.
    if (cyclePosition.port != block.port || cyclePosition.rolling != hostStart.rolling) {
        if (cyclePosition.port != block.port) placement.clear();
        cyclePosition = CyclePosition{};
        cyclePosition.port = block.port;
        cyclePosition.rolling = hostStart.rolling;
        for (CycleStart& start : cycleStarts) start = CycleStart{};
        rollingLately.store(hostStart.rolling, std::memory_order_relaxed);
    }
    CycleClock& clock = bus.cycles(block.port, hostStart.rolling);
    cycle = clock.enterBlock(cyclePosition, blockFrames, blockSize, hostStart);
    if (!previous.started) hasRun.store(true, std::memory_order_release);
    blockStart = static_cast<int32_t>(cyclePosition.frames) - blockFrames;
    // What waits keeps the delay it was given: a shorter one only once nothing waits.
    if (cyclePosition.routedDelay >= routedDelay || !received.waiting()) routedDelay = cyclePosition.routedDelay;
    blockTimeline = timelineFrames;
    timelineFrames += blockFrames;
    timeline.enterBlock(hostStart, blockFrames);
    placement.advance(blockFrames);
    CycleStart& start = cycleStarts[cycle % kCycleStartsKept];
    if (!start.known || start.cycle != cycle) start = CycleStart{cycle, blockTimeline - blockStart, true};

    // The count moved on by more than one since this instance's last block:
    // the host skipped its blocks, unless its timeline says the instance went
    // straight on (others ran more blocks than it did). On a rolling timeline
    // the count says nothing: events are placed by the timeline.
    const bool wentStraightOn = hostStart.known && previousHostEnd.known && hostStart.sample == previousHostEnd.sample;
    missedCycles = previous.started && previous.port == block.port && previous.rolling == hostStart.rolling &&
                   olderThanLastCycle(previous.cycle, cycle) && !wentStraightOn && !timeline.rolling();
    previousHostEnd = hostStart;
    previousHostEnd.sample += blockFrames;
}

TimelinePoint VSTPlugin::hostTimeline() {
    const auto* time = reinterpret_cast<const vst2::VstTimeInfo*>(
        audioMaster(&effect, vst2::audioMasterGetTime, 0, 0, nullptr, 0.0f));
    // Hosts answer null when they keep no time; a position out of any real range is none either.
    if (time == nullptr || !(std::fabs(time->samplePos) < 1e15)) return {};
    const bool rateKnown = time->sampleRate >= 1.0 && time->sampleRate < 1e7;
    return TimelinePoint{static_cast<int64_t>(time->samplePos), true, (time->flags & vst2::kVstTransportPlaying) != 0,
                         rateKnown ? static_cast<int32_t>(time->sampleRate) : 0};
}

int64_t VSTPlugin::cycleStartOf(uint32_t stamp) const {
    const CycleStart& known = cycleStarts[stamp % kCycleStartsKept];
    if (known.known && known.cycle == stamp) return known.frame;
    // A cycle this instance did not run in: as far from this one as its count
    // says, and no later than the next (a sender on another thread may have
    // opened it), so nothing waits for a cycle that is not coming.
    const int64_t thisCycle = blockTimeline - blockStart;
    return thisCycle + int64_t{std::min(static_cast<int32_t>(stamp - cycle), 1)} * routedDelay;
}

void VSTPlugin::takeReceivedRun(const vst2::VstMidiEvent* events, uint32_t count, const RunOrigin& origin) {
    // A run sent up to a suspend or resume, or older than the cycle before
    // this one when the host left this instance out for a while, is not
    // replayed late as a burst; what it may have ended is released instead.
    // A run of another clock (a transport that rolls where this one stands, or
    // the reverse) is placed by the timeline too, which plays it at once.
    const uint32_t stamp = origin.cycle;
    if (origin.sender != kOwnTrack && (departed & senderBit(origin.sender)) != 0) {
        staleDiscards.fetch_add(count, std::memory_order_relaxed);
        return;
    }
    receivedThisBlock += count;
    const bool byTimeline = timeline.rolling() || origin.onTimeline;
    const bool beforeDiscard = discarding && static_cast<int32_t>(stamp - discardStamp) <= 0;
    if (beforeDiscard || (!byTimeline && missedCycles && olderThanLastCycle(stamp, cycle))) {
        staleDiscards.fetch_add(count, std::memory_order_relaxed);
        inputLost = true;
        return;
    }
    uint32_t scheduled = 0;
    if (byTimeline) {
        placement.place(origin, events, count, timeline, blockTimeline, timeline.recentBlock(), placedDue);
        scheduled = received.addPlaced(events, count, origin.sender, placedDue);
    } else {
        // A sender in time gives its delay; one that was in time a moment
        // ago may have events waiting that later ones must not overtake.
        const int64_t sentBase = cycleStartOf(stamp);
        const int64_t firstDue = sentBase + events[0].deltaFrames + routedDelay;
        if (origin.latency > 0 || placement.placedBeyond(origin.sender, firstDue)) {
            const int32_t delay = origin.latency > 0 ? origin.latency : routedDelay;
            placement.placeByCycle(origin, events, count, sentBase, delay, placedDue);
            scheduled = received.addPlaced(events, count, origin.sender, placedDue);
        } else {
            scheduled = received.add(events, count, origin.sender, stamp, sentBase);
        }
    }
    if (scheduled < count) {
        countDrop(count - scheduled);
        inputLost = true;
    }
}

void VSTPlugin::expectSenders() {
    for (int32_t sender = 1; sender <= kSlotCount; ++sender) {
        RunOrigin reached;
        if (sender == slot || !bus.sendsOn(sender, block.port) || !bus.progress(sender).read(reached)) continue;
        placement.expect(sender, reached, timeline, blockFrames, timeline.recentBlock());
    }
}

void VSTPlugin::dropScheduled() {
    const uint32_t dropped = received.clear();
    if (dropped == 0) return;
    staleDiscards.fetch_add(dropped, std::memory_order_relaxed);
    inputLost = true;
}

void VSTPlugin::mergeBlockInput() {
    // Without own MIDI to merge, what is due is taken where it lies.
    if (hostInput.empty()) {
        blockInputEvents =
            received.takeDueInPlace(blockTimeline, blockFrames, routedDelay, blockInputCount, blockInputSources);
        if (blockInputEvents != nullptr) return;
    }
    const int32_t lastFrame = std::max(blockFrames - 1, 0);
    uint32_t count = hostInput.count();
    for (uint32_t i = 0; i < count; ++i) {
        blockInput[i] = hostInput[i];
        blockInput[i].deltaFrames = std::clamp(blockInput[i].deltaFrames, 0, lastFrame);
        blockInputSource[i] = kOwnTrack;
    }
    count += received.takeDue(blockTimeline, blockFrames, routedDelay, &blockInput[count], &blockInputSource[count]);
    sortByOffset(blockInput, blockInputSource, count);
    blockInputCount = count;
    blockInputEvents = blockInput;
    blockInputSources = blockInputSource;
}

void VSTPlugin::takeInputEvent(const vst2::VstMidiEvent& event, NoteSource source) {
    const uint8_t status = midiByte(event, 0);
    const uint8_t kind = status & 0xF0;
    const int32_t channel = status & 0x0F;
    const int32_t note = midiByte(event, 1) & 0x7F;
    const int32_t velocity = midiByte(event, 2) & 0x7F;
    if (kind == kNoteOn && velocity > 0) {
        // A note is held only once its note-on has left, and only while its
        // note-off is sure to find room.
        if (!roomFor(2)) {
            countDrop();
            return;
        }
        switch (heldNotes.noteOn(channel, note, velocity, source, ownHostHears())) {
            case HeldNoteTable::NoteOnResult::Held: pushOutput(event); break;
            case HeldNoteTable::NoteOnResult::AlreadyHeld: break;
            case HeldNoteTable::NoteOnResult::TableFull:
            case HeldNoteTable::NoteOnResult::NoFreeEntry: countDrop(); break;
        }
    } else if (kind == kNoteOn || kind == kNoteOff) {
        bool ownHostHeard = true;
        if (!heldNotes.noteOff(channel, note, source, ownHostHeard)) return;
        vst2::VstMidiEvent release = event;
        release.midiData[0] = static_cast<char>(kNoteOff | channel);
        release.midiData[1] = static_cast<char>(note);
        release.midiData[2] = 0;
        pushOutput(release, ownHostHeard ? OwnHost::Always : OwnHost::Never);
    } else if (roomFor(1)) {
        pushOutput(event);
        if (kind == kControlChange && (note == kAllNotesOff || note == kAllSoundOff)) heldNotes.forgetChannel(channel);
        if (HeldControls::concerns(kind, static_cast<uint8_t>(note))) {
            if (ownHostHears()) heldControls.passed(event, source);
            if (block.mode == Send) sentControls.passed(event, source);
        }
    } else {
        countDrop();
    }
}

bool VSTPlugin::roomFor(uint32_t events) const {
    // Every held note may need its note-off in this block's output.
    return outputEvents.count() + static_cast<uint32_t>(heldNotes.count()) + events <= kRingCapacity;
}

void VSTPlugin::routeOutput() {
    bool foundReceivers = false;
    const uint32_t count = outputEvents.count();
    if (count > 0 && block.mode == Send) {
        if (outputEvents.onlyOwnHost() == 0 && blockStart == 0) {
            foundReceivers = sendToReceivers(outputEvents.data(), count) > 0;
        } else {
            // Receivers get offsets within the cycle, this block being a part of it.
            uint32_t forReceivers = 0;
            for (uint32_t i = 0; i < count; ++i) {
                if (outputEvents.ownHost(i) == OwnHost::OnlyOwnHost) continue;
                peerBatch[forReceivers] = outputEvents[i];
                peerBatch[forReceivers++].deltaFrames += blockStart;
            }
            foundReceivers = sendToReceivers(peerBatch, forReceivers) > 0;
        }
    }
    const bool handedToHost = handToOwnHost(count);
    outputEvents.clear();

    if (inputLost) {
        // After everything this block sent, so a receiver plays the note-offs after their notes.
        releaseEverything(blockStart + std::max(blockFrames - 1, 0));
        inputLost = false;
    }
    reportActivity(OutputStage, foundReceivers || handedToHost);
    // Receivers learn how far this sender got even when it sent nothing. One
    // that stops sending says it got nowhere: were it to send again, its
    // receivers would otherwise wait for it as late as it was when it stopped.
    if (block.mode == Send && (timeline.rolling() || progressPublished)) {
        bus.progress(slot).publish(timeline.progress());
        progressPublished = timeline.rolling();
    } else if (progressPublished) {
        bus.progress(slot).publish(RunOrigin{});
        progressPublished = false;
    }
}

bool VSTPlugin::handToOwnHost(uint32_t count) {
    if (count == 0 && ownOutputDelay.empty()) return false;
    const bool toHost = block.mode == Receive || block.thru;
    const bool delayed = blockLatency > 0 || !ownOutputDelay.empty();
    uint32_t batched = 0;
    bool handed = false;
    const auto add = [this, &batched, &handed](const vst2::VstMidiEvent& event) {
        addToHostBatch(event, batched);
        handed = true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const OwnHost ownHost = outputEvents.ownHost(i);
        if (ownHost == OwnHost::Never || (ownHost == OwnHost::AsRouted && !toHost)) continue;
        if (delayed) {
            ownOutputDelay.push(outputEvents[i], blockTimeline + outputEvents[i].deltaFrames + blockLatency, add);
        } else {
            add(outputEvents[i]);
        }
    }
    ownOutputDelay.takeDue(blockTimeline, blockFrames, add);
    handOverHostBatch(batched);
    return handed;
}

void VSTPlugin::addToHostBatch(const vst2::VstMidiEvent& event, uint32_t& batched) {
    hostBatchEvents[batched++] = event;
    // More than a batch holds leaves only when a full delay hands its oldest over early.
    if (batched == kRingCapacity) handOverHostBatch(batched);
}

void VSTPlugin::handOverHostBatch(uint32_t& batched) {
    if (batched == 0) return;
    hostBatch.numEvents = static_cast<int32_t>(batched);
    hostBatch.reserved = 0;
    sendVstEventsToHost(reinterpret_cast<vst2::VstEvents*>(&hostBatch));
    batched = 0;
}

void VSTPlugin::reportActivity(ActivityStage stage, bool active) {
    bool& wasActive = stageActive[stage];
    if (active || wasActive) notifyEditor(lampNotice(stage == InputStage ? MidiInLamp : MidiOutLamp, active));
    wasActive = active;
}

int32_t VSTPlugin::sendToReceivers(const vst2::VstMidiEvent* events, uint32_t count) {
    if (count == 0) return 0;
    ReceiverTarget targets[ReceiverList::kCapacity];
    const int32_t receiverCount = bus.receivers(block.port).read(targets);
    const RunOrigin origin = originOf(cycle);
    for (int32_t i = 0; i < receiverCount; ++i) {
        bus.inputRing(targets[i].slot).push(events, count, targets[i].generation, origin);
        deliveredTo |= uint64_t{1} << (targets[i].slot - 1);
        deliveredGeneration[targets[i].slot - 1] = targets[i].generation;
    }
    if (receiverCount > 0) {
        deliveredPort = block.port;
        // The events go out in order of offset: the last is the latest.
        lastSentCycle = cycle;
        lastSentOffset = events[count - 1].deltaFrames;
    }
    return receiverCount;
}

RunOrigin VSTPlugin::originOf(uint32_t theirCycle) const {
    RunOrigin origin = timeline.origin(theirCycle, slot, blockStart);
    origin.latency = blockLatency;
    return origin;
}

void VSTPlugin::releaseEverything(int32_t cycleOffset) {
    // The receivers count the cycles of the port the notes went out on, which
    // a port change has just left; there a release made at the start of a
    // block may fall in the cycle the notes were sent in, and must not come
    // before the last of them.
    const uint32_t theirCycle = deliveredPort == block.port ? cycle : bus.cycles(deliveredPort, timeline.rolling()).now();
    if (theirCycle == lastSentCycle) cycleOffset = std::max(cycleOffset, lastSentOffset);
    uint32_t peerCount = 0;
    heldNotes.releaseAll([this, &peerCount, cycleOffset](int32_t channel, int32_t note, bool ownHostHeard) {
        vst2::VstMidiEvent noteOff = makeNoteOff(channel, note);
        if (ownHostHeard) releaseAtOwnHost(noteOff);
        noteOff.deltaFrames = cycleOffset;
        peerBatch[peerCount++] = noteOff;
    });
    heldControls.releaseAll([this](const vst2::VstMidiEvent& undo) { releaseAtOwnHost(undo); });
    sentControls.releaseAll([&peerCount, cycleOffset, this](vst2::VstMidiEvent undo) {
        undo.deltaFrames = cycleOffset;
        peerBatch[peerCount++] = undo;
    });
    placement.releasedAll();
    const RunOrigin origin = originOf(theirCycle);
    for (uint64_t remaining = deliveredTo; remaining != 0; remaining &= remaining - 1) {
        const int32_t index = std::countr_zero(remaining);
        if (peerCount > 0) bus.inputRing(index + 1).push(peerBatch, peerCount, deliveredGeneration[index], origin);
    }
    deliveredTo = 0;
}

void VSTPlugin::releaseOwnTrack() {
    // A sender's own host lets go of what it heard, which its receivers keep;
    // a receiver ends what its own track gave it, the routed notes kept.
    const auto release = [this](const vst2::VstMidiEvent& event) { releaseAtOwnHost(event); };
    if (block.mode == Send) {
        heldNotes.ownHostLetsGo([&release](int32_t channel, int32_t note) { release(makeNoteOff(channel, note)); });
        heldControls.releaseAll(release);
    } else {
        heldNotes.releaseOwnTrack([&release](int32_t channel, int32_t note, bool) { release(makeNoteOff(channel, note)); });
        heldControls.releaseSource(kOwnTrack, release);
    }
}

void VSTPlugin::releaseDeparted() {
    const auto release = [this](const vst2::VstMidiEvent& event) { releaseAtOwnHost(event); };
    heldNotes.releaseSenders(departed, [&release](int32_t channel, int32_t note, bool) { release(makeNoteOff(channel, note)); });
    heldControls.releaseSenders(departed, release);
    staleDiscards.fetch_add(received.forgetSenders(departed), std::memory_order_relaxed);
    for (uint64_t remaining = departed; remaining != 0; remaining &= remaining - 1) {
        placement.forget(std::countr_zero(remaining) + 1);
    }
}

void VSTPlugin::releaseAtOwnHost(const vst2::VstMidiEvent& event) {
    if (!ownReleases.push(event, OwnHost::OnlyOwnHost)) countDrop();
}

void VSTPlugin::sendPanic() {
    vst2::VstMidiEvent allNotesOff[kChannelCount];
    for (int32_t channel = 0; channel < kChannelCount; ++channel) {
        allNotesOff[channel] = makeAllNotesOff(channel);
        allNotesOff[channel].deltaFrames = blockStart;
    }
    if (block.mode == Send) sendToReceivers(allNotesOff, kChannelCount);
    // Every channel is silenced: what was held is forgotten, whoever sent it.
    heldNotes.clear();
    if (ownHostHears()) {
        for (vst2::VstMidiEvent& event : allNotesOff) {
            event.deltaFrames = 0;
            if (roomFor(1)) {
                pushOutput(event);
            } else {
                countDrop();
            }
        }
    }
}

void VSTPlugin::pushOutput(const vst2::VstMidiEvent& event, OwnHost ownHost) {
    if (!outputEvents.push(event, ownHost)) countDrop();
}

}  // namespace brinmesh
