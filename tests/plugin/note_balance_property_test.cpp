// Random sessions of notes at random offsets, controllers, setting changes,
// panic, suspends, chunk restores, creations and closes over eight or more
// instances run in a random order each cycle, on one or two threads: every
// host output stays balanced, and once everything is suspended nothing hangs.
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "plugin/route_stats.h"
#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

constexpr int kInstances = 8;
constexpr int kPorts = 3;  // few ports, so instances meet often

class NoteBalanceProperty : public PluginTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    struct Track {
        HostedInstance* instance;
        HostEar ear;
    };

    void SetUp() override { random.seed(GetParam()); }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

    void addTrack() { tracks.push_back(Track{&create(), {}}); }

    std::vector<vst2::VstMidiEvent> randomMidi() {
        std::vector<vst2::VstMidiEvent> events;
        const int count = 1 + pick(5);
        for (int i = 0; i < count; ++i) {
            const int channel = pick(2);
            const int note = 60 + pick(6);
            switch (pick(5)) {
                case 0:
                case 1: events.push_back(noteOn(channel, note, 1 + pick(127))); break;
                case 2: events.push_back(noteOff(channel, note)); break;
                case 3: events.push_back(noteOn(channel, note, 0)); break;
                default: events.push_back(controller(channel, pick(100), pick(128))); break;
            }
            events.back().deltaFrames = pick(kBlock);
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.deltaFrames < b.deltaFrames; });
        return events;
    }

    std::vector<uint8_t> randomChunk() {
        std::vector<uint8_t> chunk(61, 0);
        chunk[0] = 'r';
        chunk[48] = static_cast<uint8_t>(pick(2));
        chunk[49] = static_cast<uint8_t>(pick(kPorts));
        chunk[50] = static_cast<uint8_t>(pick(2));
        return chunk;
    }

    // One step of a session: something happens, then every track runs a block.
    void step(std::string& what) {
        Track& track = tracks[pick(static_cast<int>(tracks.size()))];
        HostedInstance& instance = *track.instance;
        const int action = pick(20);
        if (action < 9) {
            what = "midi";
            instance.sendEvents(randomMidi());
        } else if (action < 11) {
            what = "mode";
            instance.setParameter(kMode, static_cast<float>(pick(2)));
        } else if (action < 13) {
            what = "port";
            instance.setParameter(kPort, static_cast<float>(pick(kPorts)) * 0.125f);
        } else if (action < 15) {
            what = "thru";
            instance.setParameter(kThru, static_cast<float>(pick(2)));
        } else if (action == 15) {
            what = "panic";
            instance.setParameter(kPanic, 1.0f);
        } else if (action == 16) {
            what = "suspend";
            instance.suspend();
            instance.resume();
        } else if (action == 17) {
            what = "chunk";
            instance.setChunk(randomChunk(), false);
        } else {
            what = "close and create";
            close(instance);
            tracks.erase(std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.instance == &instance; }));
            addTrack();
        }
        runRound();
    }

    // One cycle in a random order; on odd seeds two threads share it, as
    // hosts with several process threads do.
    void runRound() {
        std::vector<Track*> order;
        for (Track& track : tracks) order.push_back(&track);
        std::shuffle(order.begin(), order.end(), random);
        const auto runEvery = [&order](size_t first, size_t step) {
            for (size_t i = first; i < order.size(); i += step) {
                order[i]->instance->processReplacing(kBlock);
                order[i]->ear.hear(order[i]->instance->takeMidiOut());
            }
        };
        if (GetParam() % 2 == 0) {
            runEvery(0, 1);
            return;
        }
        std::thread other(runEvery, 1, 2);
        runEvery(0, 2);
        other.join();
    }

    std::mt19937 random;
    std::vector<Track> tracks;
};

TEST_P(NoteBalanceProperty, HostOutputsStayBalancedAndNothingHangsAfterSuspend) {
    for (int i = 0; i < kInstances; ++i) addTrack();
    for (int stepIndex = 0; stepIndex < 400; ++stepIndex) {
        std::string what;
        step(what);
        for (size_t t = 0; t < tracks.size(); ++t) {
            ASSERT_TRUE(tracks[t].ear.fault.empty())
                << "seed " << GetParam() << ", step " << stepIndex << " (" << what << "), track " << t << ": "
                << tracks[t].ear.fault;
        }
    }
    for (Track& track : tracks) {
        track.instance->suspend();
        track.instance->resume();
    }
    runRound();
    runRound();
    for (size_t t = 0; t < tracks.size(); ++t) {
        EXPECT_TRUE(tracks[t].ear.fault.empty()) << "track " << t << ": " << tracks[t].ear.fault;
        EXPECT_EQ(tracks[t].ear.stillSounding(), 0) << "seed " << GetParam() << ", track " << t;
        const RouteStats stats = statsOf(*tracks[t].instance);
        EXPECT_EQ(stats.inputRingDrops + stats.outputDrops, 0u) << "a drop would make the balance meaningless";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoteBalanceProperty, ::testing::Range(1u, 31u));

}  // namespace
}  // namespace brinmesh::testing
