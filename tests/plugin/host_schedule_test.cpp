// Host schedules that make the cycle a block belongs to hard to tell: another
// engine or an instance that runs more blocks, a plug-in run alone before it
// joins, a track added at the top of a fixed order, an announced block size
// longer than the blocks, blocks that vary. A receiver plays every note of
// its sender one block later at its offset, and nothing is left sounding.
#include <algorithm>
#include <random>

#include "host/host_callback.h"
#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

using host::ProcessingScope;

constexpr int kRoutedPort = 3;
constexpr float kSampleRate = 48000.0f;

// What the host tells a plug-in of time: nothing, a rolling transport, or a
// transport that stands still while the musician plays.
enum class Timeline { none, rolling, stopped };
enum class Order { senderFirst, receiversFirst, shuffled };

struct Timed {
    vst2::VstMidiEvent event;
    int64_t at;
};

// One instance of the schedule and how the host runs it in each cycle.
struct Track {
    HostedInstance* instance;
    // Blocks the cycle is split into, and whole cycles run per host cycle on
    // a timeline of its own (a second engine or a render beside the session).
    int parts = 1;
    int runs = 1;
    int64_t ownPosition = 0;
    std::vector<vst2::VstMidiEvent> nextEvents;
    std::vector<Timed> given;
    std::vector<Timed> handedBack;
    HostEar ear;
};

// A single-threaded host whose tracks run in the order it is told, in
// cycles whose size it is told, telling the plug-in the time as it is told.
class ScheduleHost {
public:
    explicit ScheduleHost(Timeline timeline) : timeline(timeline) {}

    Track& add(HostedInstance& instance, bool atTop = false) {
        instance.reserveRecording(1 << 14, 1 << 14);
        auto track = std::make_unique<Track>();
        track->instance = &instance;
        track->ownPosition = position;
        Track& added = *track;
        tracks.insert(atTop ? tracks.begin() : tracks.end(), std::move(track));
        return added;
    }

    // Runs one host cycle of `frames` frames with the tracks in `order`.
    void cycle(int32_t frames, const std::vector<Track*>& order) {
        for (Track* track : order) {
            for (int run = 0; run < track->runs; ++run) {
                const int64_t start = track->runs > 1 ? track->ownPosition : position;
                for (int part = 0; part < track->parts; ++part) {
                    const int32_t from = frames * part / track->parts;
                    const int32_t to = frames * (part + 1) / track->parts;
                    runBlock(*track, start + from, to - from, from == 0 ? track->nextEvents : std::vector<vst2::VstMidiEvent>{});
                }
                track->ownPosition += frames;
            }
            track->nextEvents.clear();
        }
        position += frames;
    }

    // The tracks in the order they were added (the top first).
    std::vector<Track*> inOrder() const {
        std::vector<Track*> order;
        for (const auto& track : tracks) order.push_back(track.get());
        return order;
    }

    // A block of one track alone, outside any cycle (a host trying a new plug-in).
    void runAlone(Track& track, int32_t frames) { runBlock(track, position, frames, {}); }

    int64_t now() const { return position; }

private:
    void runBlock(Track& track, int64_t start, int32_t frames, const std::vector<vst2::VstMidiEvent>& events) {
        const double nanoSeconds = static_cast<double>(start) * 1e9 / kSampleRate;
        const vst2::VstTimeInfo time =
            host::blockTime(timeline == Timeline::rolling ? host::Transport::rolling : host::Transport::stopped, start,
                            kSampleRate, nanoSeconds);
        const ProcessingScope scope(host::kProcessLevelRealtime, timeline == Timeline::none ? nullptr : &time);
        if (!events.empty()) {
            track.instance->sendEvents(events);
            for (const auto& event : events) track.given.push_back({event, start + event.deltaFrames});
        }
        track.instance->processReplacing(frames);
        const auto out = track.instance->takeMidiOut();
        track.ear.hear(out);
        for (const auto& event : out) track.handedBack.push_back({event, start + event.deltaFrames});
    }

    Timeline timeline;
    int64_t position = 0;
    std::vector<std::unique_ptr<Track>> tracks;
};

bool isNoteOn(const vst2::VstMidiEvent& event) {
    return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0x90 && event.midiData[2] != 0;
}
int noteOf(const Timed& timed) { return static_cast<uint8_t>(timed.event.midiData[1]); }

// What the test plays: one note a cycle from `firstNote` on, at an offset
// inside the cycle; every other note ends in its own cycle, the rest in the next.
void playNote(Track& sender, int index, int firstNote, int32_t frames, int32_t previousFrames) {
    const int note = firstNote + index;
    const auto on = static_cast<int32_t>((index * 37) % (frames / 2));
    sender.nextEvents.push_back(midi(0x90, static_cast<uint8_t>(note), 100, on));
    if (index % 2 == 0) sender.nextEvents.push_back(midi(0x80, static_cast<uint8_t>(note), 0, on + frames / 3));
    if (index % 2 == 0 && index > 0) {
        const auto off = static_cast<int32_t>((index * 53) % std::min(frames, previousFrames));
        sender.nextEvents.push_back(midi(0x80, static_cast<uint8_t>(note - 1), 0, off));
    }
    std::stable_sort(sender.nextEvents.begin(), sender.nextEvents.end(),
                     [](const auto& a, const auto& b) { return a.deltaFrames < b.deltaFrames; });
}

// Every event the sender was given from `from` on with a note in
// [firstNote, firstNote + count) reached the receiver's host exactly `delay`
// frames later, in the same order; and the receiver is silent again.
void expectPlayedLater(const Track& sender, const Track& receiver, int64_t from, int firstNote, int count,
                       int64_t delay) {
    const auto ours = [&](const Timed& timed) { return noteOf(timed) >= firstNote && noteOf(timed) < firstNote + count; };
    std::vector<Timed> given, heard;
    for (const Timed& timed : sender.given) {
        if (timed.at >= from && ours(timed)) given.push_back(timed);
    }
    for (const Timed& timed : receiver.handedBack) {
        if (timed.at >= from + delay && ours(timed)) heard.push_back(timed);
    }
    int notesHeard = 0;
    for (const Timed& timed : heard) notesHeard += isNoteOn(timed.event) ? 1 : 0;
    int notesGiven = 0;
    for (const Timed& timed : given) notesGiven += isNoteOn(timed.event) ? 1 : 0;
    EXPECT_EQ(notesHeard, notesGiven) << "notes lost";
    ASSERT_EQ(heard.size(), given.size()) << "events lost or doubled";
    for (size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(noteOf(heard[i]), noteOf(given[i])) << "event " << i;
        EXPECT_EQ(isNoteOn(heard[i].event), isNoteOn(given[i].event)) << "event " << i;
        EXPECT_EQ(heard[i].at - given[i].at, delay) << "event " << i << ", note " << noteOf(given[i]);
    }
    EXPECT_TRUE(receiver.ear.fault.empty()) << receiver.ear.fault;
    EXPECT_EQ(receiver.ear.stillSounding(), 0);
}

// What else the host does besides running the sender and the receiver.
enum class Disturbance {
    nothing,
    secondEngineTwiceAsFast,   // an instance on another port run twice per cycle on its own timeline
    secondEngineThreeTimes,
    announcedQuarterRunsFour,  // a receiver of the same port announced a quarter of the cycle, run in four blocks
    insertedAloneThreeBlocks,  // a new instance of the same port run alone for three blocks, then in the cycle
    receiverAddedAtTop,        // a new receiver at the top of the fixed order
    senderAddedAtTop,          // a new sender at the top of the fixed order
};

struct ScheduleCase {
    const char* name;
    Timeline timeline;
    Order order;
    Disturbance disturbance;
    // What the host announces (0: nothing) and the cycles it runs, in turn.
    int32_t announced;
    std::vector<int32_t> cycleFrames;
    // The delay every routed event must have.
    int32_t delay;

    friend void PrintTo(const ScheduleCase& value, std::ostream* out) { *out << value.name; }
};

class HostSchedule : public PluginTest, public ::testing::WithParamInterface<ScheduleCase> {
protected:
    // An instance as a host makes one: announced block size or none, then resumed.
    HostedInstance& makeInstance(float mode, int port, int32_t announced) {
        std::string error;
        auto made = HostedInstance::create(pluginLibrary(), error);
        if (!made) throw std::runtime_error(error);
        made->setSampleRate(kSampleRate);
        if (announced > 0) made->setBlockSize(announced);
        made->resume();
        made->setProgram(0);
        made->setParameter(kMode, mode);
        made->setParameter(kPort, static_cast<float>(port) * 0.125f);
        instances.push_back(std::move(made));
        return *instances.back();
    }
};

TEST_P(HostSchedule, TheReceiverPlaysEveryNoteOneBlockLater) {
    const ScheduleCase& config = GetParam();
    const int32_t longest = *std::max_element(config.cycleFrames.begin(), config.cycleFrames.end());
    ScheduleHost host(config.timeline);
    Track& sender = host.add(makeInstance(kSend, kRoutedPort, config.announced));
    Track& receiver = host.add(makeInstance(kReceive, kRoutedPort, config.announced));
    Track* other = nullptr;
    if (config.disturbance == Disturbance::secondEngineTwiceAsFast ||
        config.disturbance == Disturbance::secondEngineThreeTimes) {
        other = &host.add(makeInstance(kSend, 6, config.announced));
        other->runs = config.disturbance == Disturbance::secondEngineTwiceAsFast ? 2 : 3;
    } else if (config.disturbance == Disturbance::announcedQuarterRunsFour) {
        other = &host.add(makeInstance(kReceive, kRoutedPort, longest / 4));
        other->parts = 4;
    }

    std::mt19937 random(11);
    size_t sizeIndex = 0;
    int32_t previousFrames = config.cycleFrames.back();
    int playedNotes = 0;
    const auto runCycle = [&](bool play, int firstNote, Track& playing) {
        const int32_t frames = config.cycleFrames[sizeIndex++ % config.cycleFrames.size()];
        if (play) playNote(playing, playedNotes++, firstNote, frames, previousFrames);
        std::vector<Track*> order = host.inOrder();
        if (config.order == Order::receiversFirst) std::reverse(order.begin(), order.end());
        if (config.order == Order::shuffled) std::shuffle(order.begin(), order.end(), random);
        host.cycle(frames, order);
        previousFrames = frames;
    };
    // Past the mute that new settings start.
    for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);

    Track* listener = &receiver;
    Track* player = &sender;
    int firstNote = 30;
    int64_t measuredFrom = host.now();
    if (config.disturbance == Disturbance::insertedAloneThreeBlocks) {
        for (int i = 0; i < 12; ++i) runCycle(true, firstNote, sender);
        Track& inserted = host.add(makeInstance(kSend, kRoutedPort, config.announced));
        for (int i = 0; i < 3; ++i) host.runAlone(inserted, longest);
    } else if (config.disturbance == Disturbance::receiverAddedAtTop) {
        for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);
        listener = &host.add(makeInstance(kReceive, kRoutedPort, config.announced), true);
        for (int i = 0; i < 3; ++i) runCycle(false, 0, sender);
        measuredFrom = host.now();
    } else if (config.disturbance == Disturbance::senderAddedAtTop) {
        for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);
        player = &host.add(makeInstance(kSend, kRoutedPort, config.announced), true);
        firstNote = 70;
        for (int i = 0; i < 3; ++i) runCycle(false, 0, sender);
        measuredFrom = host.now();
    }
    while (playedNotes < 24) runCycle(true, firstNote, *player);
    player->nextEvents.push_back(midi(0x80, static_cast<uint8_t>(firstNote + 23), 0, 0));
    for (int i = 0; i < 4; ++i) runCycle(false, 0, sender);

    expectPlayedLater(*player, *listener, measuredFrom, firstNote, 24, config.delay);
    EXPECT_EQ(statsOf(*listener->instance).staleDiscards, 0u);
}

const std::vector<int32_t> k256{256};
INSTANTIATE_TEST_SUITE_P(
    Cases, HostSchedule,
    ::testing::Values(
        ScheduleCase{"SenderFirst", Timeline::rolling, Order::senderFirst, Disturbance::nothing, 256, k256, 256},
        ScheduleCase{"ReceiverFirstWithoutTime", Timeline::none, Order::receiversFirst, Disturbance::nothing, 256, k256, 256},
        ScheduleCase{"ShuffledStopped", Timeline::stopped, Order::shuffled, Disturbance::nothing, 256, k256, 256},
        ScheduleCase{"SecondEngineTwiceAsFast", Timeline::rolling, Order::shuffled, Disturbance::secondEngineTwiceAsFast, 256, k256, 256},
        ScheduleCase{"SecondEngineThreeTimesAsFastWithoutTime", Timeline::none, Order::senderFirst, Disturbance::secondEngineThreeTimes, 256, k256, 256},
        ScheduleCase{"AnnouncedQuarterRunsFourBlocks", Timeline::rolling, Order::shuffled, Disturbance::announcedQuarterRunsFour, 256, k256, 256},
        ScheduleCase{"AnnouncedQuarterRunsFourBlocksWithoutTime", Timeline::none, Order::receiversFirst, Disturbance::announcedQuarterRunsFour, 256, k256, 256},
        ScheduleCase{"InsertedAndRunAloneForThreeBlocks", Timeline::rolling, Order::senderFirst, Disturbance::insertedAloneThreeBlocks, 256, k256, 256},
        ScheduleCase{"InsertedAndRunAloneReceiverFirst", Timeline::rolling, Order::receiversFirst, Disturbance::insertedAloneThreeBlocks, 256, k256, 256},
        ScheduleCase{"ReceiverAddedAtTheTop", Timeline::rolling, Order::senderFirst, Disturbance::receiverAddedAtTop, 256, k256, 256},
        ScheduleCase{"SenderAddedAtTheTop", Timeline::rolling, Order::senderFirst, Disturbance::senderAddedAtTop, 256, k256, 256},
        ScheduleCase{"Announced1024Blocks256", Timeline::rolling, Order::receiversFirst, Disturbance::nothing, 1024, k256, 256},
        ScheduleCase{"NothingAnnouncedBlocks256", Timeline::none, Order::shuffled, Disturbance::nothing, 0, k256, 256},
        ScheduleCase{"Announced2048Blocks64", Timeline::stopped, Order::senderFirst, Disturbance::nothing, 2048, {64}, 64},
        ScheduleCase{"VaryingSizesDelayTheLongest", Timeline::none, Order::shuffled, Disturbance::nothing, 192, {128, 128, 192, 192}, 192},
        ScheduleCase{"VaryingSizesRolling", Timeline::rolling, Order::receiversFirst, Disturbance::nothing, 256, {128, 128, 192, 192}, 192}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brinmesh::testing
