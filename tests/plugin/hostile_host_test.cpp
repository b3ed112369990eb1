// What hosts do that a musician meets as hanging or stolen notes: releases
// that must reach only the receivers they are owed to, tracks whose blocks
// the host skips or suspends while others play on, and floods that fill every
// ring. Every host output stays balanced and nothing is left sounding.
#include <cstddef>
#include <random>

#include "plugin/route_stats.h"
#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

class HostileHostTest : public PluginTest {
protected:
    // One cycle: the senders with their MIDI, then the others.
    static void cycle(std::initializer_list<std::pair<HostedInstance*, std::vector<vst2::VstMidiEvent>>> senders,
                      std::initializer_list<HostedInstance*> others) {
        for (const auto& [sender, events] : senders) {
            sender->sendEvents(events);
            sender->processReplacing(kBlock);
        }
        runBlock(others);
    }
};

TEST_F(HostileHostTest, ASendInstanceMovingAwayReleasesOnlyAtTheReceiversItPlayedTo) {
    HostedInstance& mover = make(kSend, 2);
    HostedInstance& stayer = make(kSend, 4);
    HostedInstance& oldPort = make(kReceive, 2);
    HostedInstance& newPort = make(kReceive, 4);
    cycle({{&mover, {noteOn(0, 50)}}, {&stayer, {noteOn(0, 50)}}}, {&oldPort, &newPort});
    HostEar oldEar, newEar;
    oldEar.hear(oldPort.takeMidiOut());
    newEar.hear(newPort.takeMidiOut());
    mover.setParameter(kPort, 4 * 0.125f);
    for (int i = 0; i < 3; ++i) {
        cycle({{&mover, {}}, {&stayer, {}}}, {&oldPort, &newPort});
        oldEar.hear(oldPort.takeMidiOut());
        newEar.hear(newPort.takeMidiOut());
    }
    EXPECT_EQ(oldEar.stillSounding(), 0) << "the old port's receiver is released";
    EXPECT_TRUE(newEar.fault.empty()) << newEar.fault;
    EXPECT_EQ(newEar.stillSounding(), 1) << "the other sender's note on the new port is not cut";
}

TEST_F(HostileHostTest, AReceiverSwitchedToSendReleasesToItsOwnHostAndNotToItsFormerPeers) {
    HostedInstance& sender = make(kSend, 3);
    HostedInstance& switcher = make(kReceive, 3);
    HostedInstance& peer = make(kReceive, 3);
    cycle({{&sender, {noteOn(0, 60)}}}, {&switcher, &peer});
    HostEar switcherEar, peerEar;
    switcherEar.hear(switcher.takeMidiOut());
    peerEar.hear(peer.takeMidiOut());
    switcher.setParameter(kMode, kSend);
    for (int i = 0; i < 3; ++i) {
        cycle({{&sender, {}}}, {&switcher, &peer});
        switcherEar.hear(switcher.takeMidiOut());
        peerEar.hear(peer.takeMidiOut());
    }
    EXPECT_EQ(switcherEar.stillSounding(), 0);
    EXPECT_TRUE(peerEar.fault.empty()) << peerEar.fault;
    EXPECT_EQ(peerEar.stillSounding(), 1) << "the sender's note at the peer is not cut";
}

// While the host leaves a receiver out (skipped blocks, or suspended) its
// sender plays on; when the receiver comes back it plays what is current,
// not the backlog, and nothing hangs.
struct AbsenceCase {
    const char* name;
    bool suspended;

    friend void PrintTo(const AbsenceCase& value, std::ostream* out) { *out << value.name; }
};

class Absence : public HostileHostTest, public ::testing::WithParamInterface<AbsenceCase> {};

TEST_P(Absence, AReturningReceiverPlaysNoBacklogAndLeavesNothingSounding) {
    HostedInstance& sender = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    HostEar ear;
    cycle({{&sender, {noteOn(0, 40)}}}, {&receiver});
    ear.hear(receiver.takeMidiOut());
    if (GetParam().suspended) receiver.suspend();
    for (int note = 41; note < 61; ++note) cycle({{&sender, {noteOn(0, note), noteOff(0, note - 1)}}}, {});
    if (GetParam().suspended) receiver.resume();
    cycle({{&sender, {noteOn(0, 90)}}}, {&receiver});
    const auto firstBack = receiver.takeMidiOut();
    ear.hear(firstBack);
    EXPECT_LE(firstBack.size(), 3u) << "a release and the current cycle at most, no backlog";
    EXPECT_GT(statsOf(receiver).staleDiscards, 0u);
    for (int i = 0; i < 3; ++i) {
        cycle({{&sender, {noteOff(0, 60), noteOff(0, 90)}}}, {&receiver});
        ear.hear(receiver.takeMidiOut());
    }
    EXPECT_TRUE(ear.fault.empty()) << ear.fault;
    EXPECT_EQ(ear.stillSounding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Absence,
                         ::testing::Values(AbsenceCase{"SkippedBlocks", false}, AbsenceCase{"Suspended", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileHostTest, WhatWasSentBeforeAResumeIsNotPlayedAfterIt) {
    HostedInstance& sender = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    cycle({{&sender, {noteOn(0, 70)}}}, {});
    receiver.suspend();
    receiver.resume();
    cycle({{&sender, {}}}, {&receiver});
    EXPECT_TRUE(receiver.takeMidiOut().empty());
}

// Hosts resume every instance before their first cycle; nothing sent in that
// cycle is old, and a note played in a new instance's first block lasts.
TEST_F(HostileHostTest, AReceiverResumedBeforeItEverRanPlaysFromTheFirstCycle) {
    HostedInstance& sender = create();
    HostedInstance& receiver = create();
    receiver.setParameter(kMode, kReceive);
    cycle({{&sender, {noteOn(0, 64)}}}, {&receiver});
    cycle({{&sender, {}}}, {&receiver});
    cycle({{&sender, {}}}, {&receiver});
    EXPECT_EQ(statsOf(receiver).staleDiscards, 0u);
}

TEST_F(HostileHostTest, ASuspendedSendersOldReleaseNeverCutsAnotherSendersNote) {
    HostedInstance& first = make(kSend, 1);
    HostedInstance& second = make(kSend, 1);
    HostedInstance& receiver = make(kReceive, 1);
    HostEar ear;
    cycle({{&first, {noteOn(0, 50)}}, {&second, {}}}, {&receiver});
    ear.hear(receiver.takeMidiOut());
    first.suspend();
    for (int i = 0; i < 2; ++i) {
        cycle({{&second, {}}}, {&receiver});
        ear.hear(receiver.takeMidiOut());
    }
    cycle({{&second, {noteOn(0, 50)}}}, {&receiver});
    ear.hear(receiver.takeMidiOut());
    first.resume();
    for (int i = 0; i < 3; ++i) {
        cycle({{&first, {noteOff(0, 50)}}, {&second, {}}}, {&receiver});
        ear.hear(receiver.takeMidiOut());
    }
    EXPECT_TRUE(ear.fault.empty()) << ear.fault;
    EXPECT_EQ(ear.stillSounding(), 1) << "the second sender's note still sounds";
}

// Two senders with thru flood one port with 100,000 events, far more than a
// block, a ring or a host batch holds: some events are lost, but no note is
// left hanging at any host, and every batch fits the interface.
TEST_F(HostileHostTest, AFloodLosesEventsButLeavesNoNoteHangingAnywhere) {
    constexpr int kReceivers = 40;
    constexpr int kBlocks = 200;
    constexpr int kEventsPerBlock = 250;
    HostedInstance& first = make(kSend, 6, true);
    HostedInstance& second = make(kSend, 6, true);
    std::vector<HostedInstance*> all{&first, &second};
    for (int i = 0; i < kReceivers; ++i) all.push_back(&make(kReceive, 6));
    std::vector<HostEar> ears(all.size());
    std::mt19937 random(9);
    const auto flood = [&] {
        std::vector<vst2::VstMidiEvent> events;
        for (int i = 0; i < kEventsPerBlock; ++i) {
            const int channel = static_cast<int>(random() % 2);
            const int note = static_cast<int>(random() % 128);
            events.push_back(random() % 2 ? noteOn(channel, note) : noteOff(channel, note));
        }
        return events;
    };
    size_t largestBatch = 0;
    const auto runAll = [&] {
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->processReplacing(kBlock);
            for (size_t size : all[i]->takeBatches()) largestBatch = std::max(largestBatch, size);
            ears[i].hear(all[i]->takeMidiOut());
        }
    };
    for (int block = 0; block < kBlocks; ++block) {
        first.sendEvents(flood());
        second.sendEvents(flood());
        runAll();
    }
    // The musician lets go of every key.
    std::vector<vst2::VstMidiEvent> allOff;
    for (int channel = 0; channel < 2; ++channel) {
        for (int note = 0; note < 128; ++note) allOff.push_back(noteOff(channel, note));
    }
    first.sendEvents(allOff);
    second.sendEvents(allOff);
    for (int i = 0; i < 4; ++i) runAll();

    EXPECT_LE(largestBatch, 256u);
    uint64_t lost = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(ears[i].fault.empty()) << "instance " << i << ": " << ears[i].fault;
        EXPECT_EQ(ears[i].stillSounding(), 0) << "instance " << i;
        const RouteStats stats = statsOf(*all[i]);
        lost += stats.inputRingDrops + stats.outputDrops;
    }
    EXPECT_GT(lost, 0u) << "the flood was meant to overflow";
}


// A Send track that goes away, or starts over, at any moment of the cycle; own
// MIDI handed over for a block the host then does not run, or before a
// suspend; a mode switched between the MIDI and the block: at the end, with
// every key let go, the sender's and the receiver's hosts hear nothing sounding.
enum class Moment {
    suspendedBeforeTheReceiversBlock,
    closedBeforeTheReceiversBlock,
    closedBetweenCyclesReceiverFirst,
    resumedAgainWithoutSuspend,
    batchForABlockNotRun,
    batchBeforeSuspendAndResume,
    switchedToReceiveBetweenMidiAndBlock,
};

struct MomentCase {
    const char* name;
    Moment moment;

    friend void PrintTo(const MomentCase& value, std::ostream* out) { *out << value.name; }
};

class SenderMoment : public HostileHostTest, public ::testing::WithParamInterface<MomentCase> {};

TEST_P(SenderMoment, NothingIsLeftSoundingAtEitherHost) {
    const Moment moment = GetParam().moment;
    // Where the sender's own host hears its MIDI, it must be left silent too.
    const bool ownHostHears = moment == Moment::batchForABlockNotRun || moment == Moment::batchBeforeSuspendAndResume;
    // Placed as a host's tracks start, in the cycle from their first block on.
    const auto place = [&](float mode, bool thru) -> HostedInstance& {
        HostedInstance& instance = create();
        instance.setParameter(kMode, mode);
        instance.setParameter(kPort, 2 * 0.125f);
        instance.setParameter(kThru, thru ? 1.0f : 0.0f);
        return instance;
    };
    HostedInstance* sender = &place(kSend, ownHostHears);
    HostedInstance& receiver = place(kReceive, false);
    HostEar senderEar, receiverEar;
    const auto block = [&](HostedInstance* instance, const std::vector<vst2::VstMidiEvent>& events) {
        instance->sendEvents(events);
        instance->processReplacing(kBlock);
        (instance == sender ? senderEar : receiverEar).hear(instance->takeMidiOut());
    };
    // The note the sender's host plays just before the moment, at offset 47;
    // the musician lets go of it afterwards unless its note-off came already.
    vst2::VstMidiEvent lateNote = noteOn(0, 60);
    lateNote.deltaFrames = 47;
    // Cycles as a host runs them, past the releases new settings start; the
    // receiver first where the moment comes with the receiver first.
    const bool receiverFirst = moment == Moment::closedBetweenCyclesReceiverFirst;
    for (int i = 0; i < 3; ++i) {
        if (!receiverFirst) block(sender, {});
        block(&receiver, {});
        if (receiverFirst) block(sender, {});
    }
    bool keyReleased = false;
    bool senderRuns = true;
    switch (moment) {
        case Moment::suspendedBeforeTheReceiversBlock:
            block(sender, {lateNote});
            sender->suspend();
            senderRuns = false;
            block(&receiver, {});
            break;
        case Moment::closedBeforeTheReceiversBlock:
            block(sender, {lateNote});
            close(*sender);
            senderRuns = false;
            block(&receiver, {});
            break;
        case Moment::closedBetweenCyclesReceiverFirst:
            block(&receiver, {});
            block(sender, {lateNote});
            close(*sender);
            senderRuns = false;
            break;
        case Moment::resumedAgainWithoutSuspend:
            block(sender, {lateNote});
            block(&receiver, {});
            sender->resume();
            break;
        case Moment::batchForABlockNotRun:
            sender->sendEvents(std::span(&lateNote, 1));
            block(sender, {noteOff(0, 60)});
            keyReleased = true;
            break;
        case Moment::batchBeforeSuspendAndResume:
            sender->sendEvents(std::span(&lateNote, 1));
            sender->suspend();
            sender->resume();
            block(sender, {noteOff(0, 60)});
            keyReleased = true;
            break;
        case Moment::switchedToReceiveBetweenMidiAndBlock:
            sender->sendEvents(std::span(&lateNote, 1));
            sender->setParameter(kMode, kReceive);
            block(sender, {});
            break;
    }
    for (int i = 0; i < 4; ++i) {
        if (senderRuns) block(sender, keyReleased ? std::vector<vst2::VstMidiEvent>{} : std::vector{noteOff(0, 60)});
        keyReleased = true;
        block(&receiver, {});
    }
    EXPECT_TRUE(senderEar.fault.empty()) << senderEar.fault;
    EXPECT_EQ(senderEar.stillSounding(), 0) << "at the sender's host";
    EXPECT_TRUE(receiverEar.fault.empty()) << receiverEar.fault;
    EXPECT_EQ(receiverEar.stillSounding(), 0) << "at the receiver's host";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderMoment,
    ::testing::Values(MomentCase{"SuspendedBeforeTheReceiversBlock", Moment::suspendedBeforeTheReceiversBlock},
                      MomentCase{"ClosedBeforeTheReceiversBlock", Moment::closedBeforeTheReceiversBlock},
                      MomentCase{"ClosedBetweenCyclesReceiverFirst", Moment::closedBetweenCyclesReceiverFirst},
                      MomentCase{"ResumedAgainWithoutSuspend", Moment::resumedAgainWithoutSuspend},
                      MomentCase{"BatchForABlockNotRun", Moment::batchForABlockNotRun},
                      MomentCase{"BatchBeforeSuspendAndResume", Moment::batchBeforeSuspendAndResume},
                      MomentCase{"SwitchedToReceiveBetweenMidiAndBlock", Moment::switchedToReceiveBetweenMidiAndBlock}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller built when the statistics record was shorter gets the fields that fit.
TEST_F(HostileHostTest, AStatisticsQueryWithAnOlderShorterRecordGetsTheFieldsThatFit) {
    HostedInstance& instance = create();
    const auto ask = [&](RouteStats& stats) {
        return instance.dispatch(vst2::effVendorSpecific, kRouteStatsIndex, kRouteStatsValue, &stats);
    };
    RouteStats stats{};
    stats.structSize = static_cast<int32_t>(offsetof(RouteStats, staleDiscards));
    stats.staleDiscards = 12345;
    ASSERT_EQ(ask(stats), 1);
    EXPECT_EQ(stats.slot, slotOf(instance));
    EXPECT_EQ(stats.staleDiscards, 12345u) << "written past the record";
    stats.structSize = 4;
    EXPECT_EQ(ask(stats), 0) << "a record too short for the slot";
}

}  // namespace
}  // namespace brinmesh::testing
