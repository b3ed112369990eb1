// Random sessions of six tracks whose hosts play keys while doing what hosts do
// to a plug-in, GUI calls mid-cycle and uneven, skipped or split blocks included,
// and on a rolling timeline loops, locates and tracks rendered ahead of the
// others, and senders switched between Live and In time: every host output
// stays balanced, no note plays before a host played it, a note a sender holds sounds on at its receivers whatever other
// instances do, and once every key is released nothing sounds.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/host_callback.h"
#include "host/host_time.h"
#include "plugin/route_stats.h"
#include "tests/plugin/cycle_barrier.h"
#include "tests/plugin/host_ear.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

constexpr int kTracks = 6;
// A session is phrases of random cycles, each ended by every key released
// and checked: a note left hanging is found before a later release or a
// replay of the same key can hide it.
constexpr int kPhrases = 4;
constexpr int kCyclesPerPhrase = 50;
constexpr int kPorts = 2;  // few ports, so senders and receivers meet often
constexpr int kChannels = 2;
constexpr int kLowestNote = 60;
constexpr int kNotes = 12;
// The size announced with effSetBlockSize, and the sizes hosts then actually
// use in turn: a 128-frame cycle after a 192-frame one is where a late note
// of the long cycle meets an early note-off of the short one.
constexpr int32_t kAnnouncedBlockSize = 192;
constexpr std::array<int32_t, 4> kCycleFrames{128, 128, 192, 192};
// Cycles run after the release, enough for the one-cycle delay and merged
// short cycles to pass, with room to spare for a second process thread that
// runs late; the release waits for tracks ahead too. A note that hangs never
// ends, however long this is.
constexpr int kCyclesAfterRelease = 6;
constexpr float kSampleRate = 48000.0f;

// What the host tells a plug-in of time: nothing, a rolling transport, one
// that stands still while the musician plays, or one that loops back.
enum class Timeline { none, rolling, stopped, looping };
constexpr const char* kTimelineNames[] = {"none", "rolling", "stopped", "looping"};
constexpr int kCyclesPerLoop = 23;
// While the timeline rolls, hosts now and then locate to another point, and
// render some tracks up to this many cycles ahead of the others in a burst
// (an anticipating engine, a freeze, a track without live input).
constexpr double kLocateChance = 0.03;
// A locate or a loop that a track ahead has made and the others have not (or
// the reverse) is one the plug-in cannot always read: around a locate a note
// may play a little early; around either, an event may wait as long as a
// sender the plug-in takes to be ahead can be (two seconds) and late by half
// a second more.
constexpr int64_t kLateAcrossAJump = static_cast<int64_t>(kSampleRate * 5 / 2);
constexpr double kBurstChance = 0.08;
constexpr int kMostLead = 8;
// Hosts silence a channel with All Notes Off or All Sound Off now and then (at
// a stop, a locate), while keys may still be down.
constexpr double kSilenceChance = 0.005;
// In most phrases one sender holds a pad, a key below those played at random,
// from its first block to the phrase's end; a while in, other senders strike
// the same key too, and let go of it at random.
constexpr double kPadChance = 0.7;
constexpr int kPadNote = kLowestNote - 12;
constexpr int kPadSharedAfter = 8;

constexpr int keyOf(int channel, int note) { return channel * 128 + note; }
int keyOf(const vst2::VstMidiEvent& event) { return keyOf(event.midiData[0] & 0x0F, event.midiData[1] & 0x7F); }
bool startsNote(const vst2::VstMidiEvent& event) {
    return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0x90 && event.midiData[2] != 0;
}
// A note-on's key and velocity: which host's note-on a note heard elsewhere is, mostly.
int soundOf(const vst2::VstMidiEvent& event) { return keyOf(event) * 128 + (event.midiData[2] & 0x7F); }
bool endsNote(const vst2::VstMidiEvent& event) {
    const int kind = static_cast<uint8_t>(event.midiData[0]) & 0xF0;
    return kind == 0x80 || (kind == 0x90 && event.midiData[2] == 0);
}

std::string describe(const vst2::VstMidiEvent& event) {
    const int status = static_cast<uint8_t>(event.midiData[0]);
    const int data1 = static_cast<uint8_t>(event.midiData[1]);
    const int data2 = static_cast<uint8_t>(event.midiData[2]);
    std::ostringstream text;
    switch (status & 0xF0) {
        case 0x90: text << (data2 > 0 ? "on " : "on0 "); break;
        case 0x80: text << "off "; break;
        default: text << "cc" << data1 << ' '; break;
    }
    text << (status & 0x0F);
    if ((status & 0xE0) == 0x80) text << '/' << data1;
    text << '@' << event.deltaFrames;
    return text.str();
}

// The sessions CI runs, or sessions 1 to BRINMESH_SESSIONS for a longer run by hand.
std::vector<uint32_t> sessionSeeds() {
    std::vector<uint32_t> seeds;
    if (const char* sessions = std::getenv("BRINMESH_SESSIONS")) {
        const long count = std::strtol(sessions, nullptr, 10);
        for (long seed = 1; seed <= count; ++seed) seeds.push_back(static_cast<uint32_t>(seed));
        return seeds;
    }
    for (uint32_t seed = 1; seed <= 60; ++seed) seeds.push_back(seed);
    // Rare in the range: a sender switched from In time to Live while its
    // notes still wait at a receiver, the transport standing (155); a sender
    // suspended (208) or closed (297) between cycles while its late note
    // still waits at a receiver.
    seeds.insert(seeds.end(), {155, 208, 297});
    return seeds;
}

// A host's second process thread, alive for the whole session (a thread
// started per cycle costs more than the cycle under the sanitizers).
class SecondProcessThread {
public:
    SecondProcessThread() : thread([this] { serve(); }) {}
    ~SecondProcessThread() {
        stopping = true;
        start.arriveAndWait();
        thread.join();
    }
    SecondProcessThread(const SecondProcessThread&) = delete;
    SecondProcessThread& operator=(const SecondProcessThread&) = delete;

    // Runs `theirs` on this thread while the caller runs `ours`; returns when both are done.
    template <typename Ours>
    void share(std::function<void()> theirs, Ours&& ours) {
        work = std::move(theirs);
        start.arriveAndWait();
        ours();
        end.arriveAndWait();
    }

private:
    void serve() {
        for (;;) {
            start.arriveAndWait();
            if (stopping) return;
            work();
            end.arriveAndWait();
        }
    }

    CycleBarrier start{2};
    CycleBarrier end{2};
    // Written before `start`, read after it: the barrier orders them.
    std::function<void()> work;
    bool stopping = false;
    std::thread thread;
};

class NoteBalanceProperty : public PluginTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // A receiver heard the pad's sender strike it while on its port and so
    // must sound it to the phrase's end, unless something excuses it: a
    // change of its own, or All Notes Off or All Sound Off on its channel.
    enum class PadWatch { unheard, heard, excused };

    struct Track {
        std::string name;
        HostedInstance* instance = nullptr;
        HostEar ear;
        // The cycle in which the ear last heard each key's note-on, and what
        // it heard since the log last took it, to show where a hanging note came from.
        std::array<int, 16 * 128> noteOnHeardIn{};
        std::vector<std::string> heardLines;
        // The note-ons heard since the log last took them, each with the
        // frame of play order it was heard at; and the first heard before any
        // host played it.
        std::vector<std::pair<int, int64_t>> heardNoteOns;
        std::string heardTooSoon;
        // What the track's host did with its keyboard.
        std::set<int> keysDown;
        std::set<int> keysEverPlayed;
        // The settings the host last gave the instance.
        bool receive = false;
        int port = 0;
        bool thru = false;
        bool inTime = false;
        // -1 while running; else the cycles the host leaves it suspended.
        int suspendedCycles = -1;
        // The latest cycle the host has run the track's blocks for: a later
        // one than the current while the track is ahead of the others.
        int playedThrough = 0;
        // The phrase's pad: whether the host still has to strike it, what this
        // receiver heard of it (and whether it ended with everything else the
        // receiver sounded), and the input the instance had lost before the
        // phrase.
        bool strikesPad = false;
        PadWatch padWatch = PadWatch::unheard;
        int padHeardIn = -1;
        int padEndedIn = -1;
        bool padEndedWithAll = false;
        uint64_t lostBeforePhrase = 0;

        bool sends() const { return !receive; }
    };

    // The key the pad's sender holds, where, one receiver sure to hear it to
    // the end, and since when others strike the key too.
    struct Pad {
        Track* holder = nullptr;
        Track* listener = nullptr;
        int key = 0;
        int port = 0;
        int sharedFrom = INT_MAX;
    };

    // What the host does with one track for one cycle of its play.
    struct Turn {
        Track* track = nullptr;
        int cycle = 0;
        // Where that cycle starts on the host's timeline, and in play order
        // (the frames played before it, which loops and locates leave going on).
        int64_t start = 0;
        int64_t played = 0;
        // The blocks the host runs; none when it skips the track this cycle.
        std::vector<int32_t> blocks;
        // One batch per block; or a single batch the host hands over and then runs no block for.
        std::vector<std::vector<vst2::VstMidiEvent>> batches;
        std::optional<std::pair<int32_t, int>> settingBetweenEventsAndProcess;
        bool accumulating = false;
        std::string plan;
        // The turns of the next cycles, run right after this one when the host renders the track ahead.
        std::vector<Turn> ahead;
    };

    // One cycle of the host's play, the same for every track whenever it
    // plays it: a track ahead plays it sooner, so it is planned then.
    struct PlannedCycle {
        int32_t frames = 0;
        int64_t start = 0;
        int64_t played = 0;
        // How the timeline got to `start`, when it did not go straight on.
        std::string jump;
    };

    enum class GuiCall { None, Suspend, SuspendAndResume, Close };

    void SetUp() override {
        random.seed(GetParam());
        timingRandom.seed(GetParam());
        timeline = static_cast<Timeline>(pick(4));
        if (GetParam() % 2 == 1) secondThread = std::make_unique<SecondProcessThread>();
        tracks.resize(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            tracks[i].name = {'t', static_cast<char>('0' + i)};
            tracks[i].instance = &createInstance();
        }
    }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(random); }
    template <typename Item>
    Item* pickFrom(std::vector<Item*>& items) {
        return items.empty() ? nullptr : items[pick(static_cast<int>(items.size()))];
    }

    // As a host makes an instance: announced block size, resumed, program set.
    HostedInstance& createInstance() {
        std::string error;
        auto made = HostedInstance::create(pluginLibrary(), error);
        if (!made) throw std::runtime_error("the plug-in made no instance: " + error);
        made->open();
        made->setSampleRate(kSampleRate);
        made->setBlockSize(kAnnouncedBlockSize);
        made->resume();
        made->setProgram(0);
        instances.push_back(std::move(made));
        return *instances.back();
    }

    void note(const std::string& line) {
        std::ostringstream entry;
        entry << 'c' << cycleIndex << ' ' << line;
        sessionLog.push_back(entry.str());
    }

    std::string settingsOf(const Track& track) const {
        return std::string(track.receive ? "R" : "S") + std::to_string(track.port) + (track.thru ? "+thru" : "") +
               (track.inTime ? "+in-time" : "");
    }

    bool hasReceiverOn(int port, const Track* except) const {
        return std::any_of(tracks.begin(), tracks.end(), [&](const Track& track) {
            return &track != except && track.receive && track.port == port && track.suspendedCycles < 0;
        });
    }

    // What the instance handed its host in the block `played` frames into the play.
    void listen(Track& track, int64_t played) {
        const std::vector<vst2::VstMidiEvent> heard = track.instance->takeMidiOut();
        for (const auto& event : heard) {
            if (!startsNote(event)) continue;
            track.noteOnHeardIn[keyOf(event)] = cycleIndex;
            if (rolls()) track.heardNoteOns.emplace_back(soundOf(event), played + event.deltaFrames);
        }
        for (const auto& event : heard) track.heardLines.push_back(track.name + " heard " + describe(event));
        if (pad) watchPad(track, heard);
        track.ear.hear(heard);
    }

    // Before others strike the pad too, a note-on of its key a receiver of
    // its port hears is the holder's. Called before the ear hears the batch.
    void watchPad(Track& track, const std::vector<vst2::VstMidiEvent>& heard) const {
        for (const auto& event : heard) {
            if (HostEar::silencesChannel(event)) {
                if ((event.midiData[0] & 0x0F) == pad->key / 128 && track.padWatch == PadWatch::heard) {
                    track.padWatch = PadWatch::excused;
                }
            } else if (keyOf(event) != pad->key) {
                continue;
            } else if (startsNote(event)) {
                if (track.padWatch == PadWatch::unheard && track.receive && track.port == pad->port &&
                    cycleIndex < pad->sharedFrom) {
                    track.padWatch = PadWatch::heard;
                    track.padHeardIn = cycleIndex;
                }
            } else if (endsNote(event) && track.padWatch == PadWatch::heard && track.padEndedIn < 0) {
                track.padEndedIn = cycleIndex;
                track.padEndedWithAll = releasesAll(track.ear, heard);
            }
        }
    }

    // An instance that lost input releases everything it holds, its
    // note-offs opening its next batch.
    static bool releasesAll(const HostEar& ear, const std::vector<vst2::VstMidiEvent>& batch) {
        std::set<int> ended;
        for (const auto& event : batch) {
            if (!endsNote(event)) break;
            ended.insert(keyOf(event));
        }
        for (int key = 0; key < static_cast<int>(ear.sounding.size()); ++key) {
            if (ear.sounding[key] && ended.count(key) == 0) return false;
        }
        return true;
    }

    bool holdsPad(const Track& track) const { return pad && pad->holder == &track; }
    bool keepsPlace(const Track& track) const { return pad && (pad->holder == &track || pad->listener == &track); }

    // A change of the track's own ends what its instance sounds.
    void excusePad(Track& track, const std::string& why) {
        if (!pad || track.padWatch == PadWatch::excused) return;
        if (track.padWatch == PadWatch::heard) note(track.name + " may lose the pad: " + why);
        track.padWatch = PadWatch::excused;
    }

    // On the test's own thread: the log is not shared with the second process
    // thread. A note heard in play order before every host's note-on of its
    // key and velocity was played too soon, ahead of its sender's timeline;
    // only a rolling timeline tells the plug-in that order.
    void logHeard(Track& track) {
        for (const std::string& line : track.heardLines) note(line);
        track.heardLines.clear();
        for (const auto& [sound, at] : track.heardNoteOns) {
            const auto first = firstPlayed.find(sound);
            if (!track.heardTooSoon.empty() || (first != firstPlayed.end() && first->second <= at) || locatedNear(at)) {
                continue;
            }
            track.heardTooSoon = "a note-on of channel " + std::to_string(sound / 128 / 128) + " note " +
                                 std::to_string(sound / 128 % 128) + " velocity " + std::to_string(sound % 128) +
                                 " at frame " + std::to_string(at) + " of play, before any host played one";
            note(track.name + " " + track.heardTooSoon);
        }
        track.heardNoteOns.clear();
    }

    // A locate planned within the reach of what the plug-in may misread
    // around one, in play order.
    bool locatedNear(int64_t at) const {
        return std::any_of(plannedCycles.begin(), plannedCycles.end(), [at](const PlannedCycle& cycle) {
            return cycle.jump == "located" && std::abs(cycle.played - at) <= kLateAcrossAJump;
        });
    }

    // The host hands the turn's note-ons over at their frames of play.
    void handOver(const Turn& turn) {
        if (!rolls()) return;
        int64_t blockPlayed = turn.played;
        for (size_t i = 0; i < turn.batches.size(); ++i) {
            for (const auto& event : turn.batches[i]) {
                if (!startsNote(event)) continue;
                const int64_t at = blockPlayed + event.deltaFrames;
                const auto [first, added] = firstPlayed.emplace(soundOf(event), at);
                if (!added) first->second = std::min(first->second, at);
            }
            if (i < turn.blocks.size()) blockPlayed += turn.blocks[i];
        }
    }

    // A batch of what a musician plays in `frames`: mostly notes, some
    // released soon after (so notes shorter than a cycle are common), a
    // velocity-0 note-on now and then as the note-off, stray note-offs and
    // controllers. The host's keyboard follows it in order of offset.
    std::vector<vst2::VstMidiEvent> playKeys(Track& track, int32_t frames) {
        std::vector<vst2::VstMidiEvent> events;
        const int count = 1 + pick(4);
        for (int i = 0; i < count; ++i) {
            const int roll = pick(10);
            int channel = pick(kChannels);
            int noteNumber = kLowestNote + pick(kNotes);
            if (roll < 4 && !track.keysDown.empty()) {
                auto down = track.keysDown.begin();
                std::advance(down, pick(static_cast<int>(track.keysDown.size())));
                channel = *down / 128;
                noteNumber = *down % 128;
                events.push_back(pick(3) == 0 ? noteOn(channel, noteNumber, 0)
                                              : noteOff(channel, noteNumber, pick(2) * 64));
            } else if (roll < 8) {
                events.push_back(noteOn(channel, noteNumber, 1 + pick(127)));
            } else if (roll == 8) {
                events.push_back(noteOff(channel, noteNumber));
            } else {
                events.push_back(controller(channel, pick(120), pick(128)));
            }
            events.back().deltaFrames = pick(frames);
        }
        if (chance(kSilenceChance)) {
            events.push_back(controller(pick(kChannels), chance(0.5) ? 123 : 120, 0));
            events.back().deltaFrames = pick(frames);
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.deltaFrames < b.deltaFrames; });
        for (const auto& event : events) {
            if (startsNote(event)) {
                track.keysDown.insert(keyOf(event));
                track.keysEverPlayed.insert(keyOf(event));
            } else if (endsNote(event)) {
                track.keysDown.erase(keyOf(event));
            }
        }
        return events;
    }

    static bool startsANote(const Turn& turn) {
        return std::any_of(turn.batches.begin(), turn.batches.end(),
                           [](const auto& batch) { return std::any_of(batch.begin(), batch.end(), startsNote); });
    }

    void setSetting(Track& track, int32_t index, int value) {
        if ((index == kMode && track.receive != (value != 0)) || (index == kPort && track.port != value)) {
            excusePad(track, index == kMode ? "its mode changed" : "its port changed");
        }
        if (index == kMode) track.receive = value != 0;
        if (index == kPort) track.port = value;
        if (index == kThru) track.thru = value != 0;
    }

    static float parameterValue(int32_t index, int value) {
        return index == kPort ? static_cast<float>(value) * 0.125f : static_cast<float>(value);
    }

    void changeSetting(Track& track, int32_t index, int value) {
        setSetting(track, index, value);
        track.instance->setParameter(index, parameterValue(index, value));
    }

    std::pair<int32_t, int> randomSetting() {
        switch (pick(3)) {
            case 0: return {kMode, pick(2)};
            case 1: return {kPort, pick(kPorts)};
            default: return {kThru, pick(2)};
        }
    }

    void restoreRandomChunk(Track& track) {
        // The host's stored bytes with other settings, as a preset or as a bank.
        std::vector<uint8_t> chunk = track.instance->getChunk(false);
        ASSERT_EQ(chunk.size(), 61u);
        const bool preset = chance(0.5);
        if (preset) chunk.pop_back();
        const int mode = pick(2), port = pick(kPorts), thru = pick(2);
        if (track.receive != (mode != 0) || track.port != port) excusePad(track, "a chunk moved it");
        chunk[48] = static_cast<uint8_t>(mode);
        chunk[49] = static_cast<uint8_t>(port);
        chunk[50] = static_cast<uint8_t>(thru);
        chunk[51] = static_cast<uint8_t>(track.inTime ? 1 : 0);
        track.receive = mode != 0;
        track.port = port;
        track.thru = thru != 0;
        track.instance->setChunk(chunk, preset);
        note(track.name + " chunk -> " + settingsOf(track));
    }

    void closeAndRecreate(Track& track, const std::string& when) {
        // What an instance hands over outside its blocks has no place in play order.
        listen(track, std::numeric_limits<int64_t>::max());
        logHeard(track);
        ASSERT_TRUE(track.ear.fault.empty()) << failureReport(track.name + " before its close: " + track.ear.fault);
        excusePad(track, "closed");
        track.strikesPad = false;
        close(*track.instance);
        track.instance = &createInstance();
        track.ear = HostEar{};
        track.receive = false;
        track.port = 0;
        track.thru = false;
        track.inTime = false;
        track.suspendedCycles = -1;
        track.playedThrough = 0;
        note(track.name + " closed " + when + " and made again");
        // Hosts loading a project restore the new instance's chunk at once.
        if (chance(0.5)) restoreRandomChunk(track);
    }

    // What the host's GUI thread does between two cycles.
    // Timing switched between cycles, on any track, the pad's too: it moves
    // nothing. Drawn from a stream of its own, so a seed plays the same
    // session as without it, only with Timing switched here and there.
    void switchTimingNowAndThen() {
        if (!std::bernoulli_distribution(0.04)(timingRandom)) return;
        Track& track = tracks[std::uniform_int_distribution<size_t>(0, tracks.size() - 1)(timingRandom)];
        track.inTime = !track.inTime;
        track.instance->setParameter(kTiming, track.inTime ? 1.0f : 0.0f);
        note(track.name + " timing -> " + settingsOf(track));
    }

    void actBetweenCycles() {
        const int action = pick(16);
        // The pad's sender and one of its receivers stay where they are through
        // the phrase; their thru may change.
        const bool changesThru = action >= 5 && action < 7;
        Track* chosen = &tracks[pick(kTracks)];
        while (keepsPlace(*chosen) && !changesThru) chosen = &tracks[pick(kTracks)];
        Track& track = *chosen;
        if (action < 3) {
            changeSetting(track, kMode, pick(2));
            note(track.name + " mode -> " + settingsOf(track));
        } else if (action < 5) {
            changeSetting(track, kPort, pick(kPorts));
            note(track.name + " port -> " + settingsOf(track));
        } else if (action < 7) {
            changeSetting(track, kThru, pick(2));
            note(track.name + " thru -> " + settingsOf(track));
        } else if (action == 7) {
            track.instance->setParameter(kPanic, 1.0f);
            note(track.name + " panic");
        } else if (action < 10) {
            restoreRandomChunk(track);
        } else if (action < 12) {
            if (track.suspendedCycles >= 0) return;
            excusePad(track, "suspended");
            track.instance->suspend();
            track.suspendedCycles = pick(4);
            note(track.name + " suspended for " + std::to_string(track.suspendedCycles) + " cycles");
        } else if (action < 14) {
            // effMainsChanged(1) again without a suspend, most often on a sender holding notes for receivers.
            std::vector<Track*> holding;
            for (Track& candidate : tracks) {
                if (candidate.suspendedCycles < 0 && candidate.sends() && !candidate.keysDown.empty() &&
                    hasReceiverOn(candidate.port, &candidate) && !keepsPlace(candidate)) {
                    holding.push_back(&candidate);
                }
            }
            Track* target = chance(0.8) && !holding.empty() ? pickFrom(holding) : &track;
            if (target->suspendedCycles >= 0) return;
            excusePad(*target, "resumed again");
            target->instance->resume();
            note(target->name + " resumed again without a suspend (" + settingsOf(*target) + ")");
        } else {
            closeAndRecreate(track, "between cycles");
        }
    }

    Turn turnOf(Track& track, int cycle) {
        Turn turn;
        turn.track = &track;
        turn.cycle = cycle;
        turn.start = plannedCycle(cycle).start;
        turn.played = plannedCycle(cycle).played;
        return turn;
    }

    Turn planTurn(Track& track, int cycle) {
        const int32_t frames = plannedCycle(cycle).frames;
        Turn turn = turnOf(track, cycle);
        std::ostringstream plan;
        plan << track.name << " " << settingsOf(track);
        if (cycle != cycleIndex) plan << " for c" << cycle;
        const bool plays = chance(track.keysDown.empty() ? 0.45 : 0.7);
        // The pad's listener runs every block: what waits for a skipped one
        // may go stale, and that releases everything, the pad too.
        const bool listens = pad && pad->listener == &track;
        if (!listens && chance(0.03)) {
            plan << " skipped";
        } else if (!listens && chance(0.03)) {
            turn.batches.push_back(playKeys(track, frames));
            plan << " events but no block:";
        } else if (frames > 1 && chance(0.06)) {
            const int32_t first = 1 + pick(frames - 1);
            turn.blocks = {first, frames - first};
            plan << " split " << first << "+" << frames - first << ":";
        } else {
            turn.blocks = {frames};
        }
        if (!turn.blocks.empty()) {
            for (int32_t blockFrames : turn.blocks) {
                turn.batches.push_back(plays ? playKeys(track, blockFrames) : std::vector<vst2::VstMidiEvent>{});
            }
            turn.accumulating = chance(0.25);
        }
        if (track.strikesPad && !turn.batches.empty()) strikePad(track, turn.batches.front());
        for (const auto& batch : turn.batches) {
            plan << " [";
            for (const auto& event : batch) plan << " " << describe(event);
            plan << " ]";
        }
        turn.plan = plan.str();
        handOver(turn);
        return turn;
    }

    // At offset 0, first in its batch, so the batch stays in order of offset.
    void strikePad(Track& track, std::vector<vst2::VstMidiEvent>& batch) {
        batch.insert(batch.begin(), noteOn(pad->key / 128, pad->key % 128, 1 + pick(127)));
        track.strikesPad = false;
        track.keysEverPlayed.insert(pad->key);
        // The holder's keyboard never lets go of it before the phrase's end.
        if (!holdsPad(track)) track.keysDown.insert(pad->key);
    }

    // What an instance lost of its input, which makes it release everything:
    // events dropped, and while the timeline stands or is absent, events that
    // waited through cycles it did not run in. On a rolling timeline nothing
    // goes stale that way, and a departed sender's waiting events, counted
    // as stale too, end nothing else.
    uint64_t lostBy(HostedInstance& instance) const {
        const RouteStats stats = statsOf(instance);
        return stats.inputRingDrops + stats.outputDrops + (rolls() ? 0 : stats.staleDiscards);
    }

    // Preferably a sender with receivers holds the phrase's pad; without one
    // another track becomes its receiver.
    void beginPhrase() {
        pad.reset();
        for (Track& track : tracks) {
            track.strikesPad = false;
            track.padWatch = PadWatch::unheard;
            track.padHeardIn = -1;
            track.padEndedIn = -1;
            track.padEndedWithAll = false;
            track.lostBeforePhrase = lostBy(*track.instance);
        }
        if (!chance(kPadChance)) return;
        std::vector<Track*> senders, heard;
        for (Track& track : tracks) {
            if (!track.sends()) continue;
            senders.push_back(&track);
            if (hasReceiverOn(track.port, &track)) heard.push_back(&track);
        }
        Track* holder = pickFrom(heard.empty() ? senders : heard);
        if (holder == nullptr) return;
        std::vector<Track*> receivers, others;
        for (Track& track : tracks) {
            if (&track == holder) continue;
            others.push_back(&track);
            if (track.receive && track.port == holder->port) receivers.push_back(&track);
        }
        Track* listener = pickFrom(receivers.empty() ? others : receivers);
        if (!listener->receive || listener->port != holder->port) {
            changeSetting(*listener, kMode, 1);
            changeSetting(*listener, kPort, holder->port);
            note(listener->name + " mode, port -> " + settingsOf(*listener));
        }
        const int channel = pick(kChannels);
        pad = Pad{holder, listener, keyOf(channel, kPadNote), holder->port,
                  cycleIndex + 1 + kPadSharedAfter + pick(kCyclesPerPhrase / 2)};
        holder->strikesPad = true;
        note(holder->name + " holds a pad, channel " + std::to_string(channel) + " note " + std::to_string(kPadNote) +
             ", for " + listener->name + " and others; others strike it from c" + std::to_string(pad->sharedFrom));
    }

    void sharePad() {
        for (Track& track : tracks) {
            if (holdsPad(track) || !track.sends() || track.suspendedCycles >= 0 || !chance(0.6)) continue;
            track.strikesPad = true;
            note(track.name + " strikes the pad too (" + settingsOf(track) + ")");
        }
    }

    // Whoever else struck the pad, let go of it, came, went or changed, a
    // receiver that heard its holder strike it and had no cause of its own to
    // lose it sounds it still.
    void checkPad() {
        if (!pad) return;
        Track& holder = *pad->holder;
        if (lostBy(*holder.instance) != holder.lostBeforePhrase) {
            note("the pad's sender lost input: its receivers may lose the pad");
            pad.reset();
            return;
        }
        for (Track& track : tracks) {
            if (track.padWatch != PadWatch::heard || (track.padEndedIn < 0 && track.ear.sounding[pad->key])) continue;
            if (track.padEndedWithAll && lostBy(*track.instance) != track.lostBeforePhrase) {
                note(track.name + " lost input and released everything, the pad too");
                continue;
            }
            ADD_FAILURE() << failureReport(track.name + " (" + settingsOf(track) + ") heard the pad " + holder.name +
                                               " holds from c" + std::to_string(track.padHeardIn) +
                                               " and no longer sounds it; nothing of its own ended it",
                                           track.padEndedIn);
        }
        pad.reset();
    }

    bool rolls() const { return timeline == Timeline::rolling || timeline == Timeline::looping; }

    // Cycle `index` of the play; planning it plans those before it first.
    const PlannedCycle& plannedCycle(int index) {
        while (static_cast<int>(plannedCycles.size()) <= index) {
            const int planning = static_cast<int>(plannedCycles.size());
            PlannedCycle next;
            next.frames = kCycleFrames[static_cast<size_t>(planning) % kCycleFrames.size()];
            // Now and then a host ends a loop or a buffer with a short block.
            if (chance(0.04)) next.frames = 16 + pick(kAnnouncedBlockSize - 16);
            if (planning > 1) {
                const PlannedCycle& previous = plannedCycles.back();
                next.played = previous.played + previous.frames;
                next.start = previous.start + previous.frames;
                if (timeline == Timeline::looping && (planning - 1) % kCyclesPerLoop == 0) {
                    next.start = kAnnouncedBlockSize;
                    next.jump = "looped back";
                    jumpedInPhrase = true;
                } else if (rolls() && chance(kLocateChance)) {
                    // Near, where a run sent on one side of the jump looks close
                    // to the other side, or anywhere in the song.
                    next.start = chance(0.5) ? std::max<int64_t>(0, next.start + (pick(17) - 8) * kAnnouncedBlockSize +
                                                                        pick(kAnnouncedBlockSize))
                                             : pick(1 << 20);
                    next.jump = "located";
                    jumpedInPhrase = true;
                }
            }
            plannedCycles.push_back(next);
        }
        return plannedCycles[static_cast<size_t>(index)];
    }

    // On the thread that runs the block: the host's time for a block
    // starting `intoCycle` frames into the turn's cycle.
    host::ProcessingScope timeOfBlock(vst2::VstTimeInfo& time, const Turn& turn, int32_t intoCycle) const {
        const auto transport = timeline == Timeline::stopped ? host::Transport::stopped : host::Transport::rolling;
        // A burst's blocks run one after another in the host's cycle.
        const double nanoSeconds =
            static_cast<double>(cycleIndex) * 1e6 + (turn.cycle - cycleIndex) * kAnnouncedBlockSize + intoCycle;
        time = host::blockTime(transport, turn.start + intoCycle, kSampleRate, nanoSeconds);
        return host::ProcessingScope(host::kProcessLevelRealtime, timeline == Timeline::none ? nullptr : &time);
    }

    void runTurn(Turn& turn) {
        runBlocks(turn);
        for (Turn& later : turn.ahead) runBlocks(later);
    }

    void runBlocks(Turn& turn) {
        HostedInstance& instance = *turn.track->instance;
        vst2::VstTimeInfo time{};
        if (turn.blocks.empty()) {
            const host::ProcessingScope scope = timeOfBlock(time, turn, 0);
            if (!turn.batches.empty()) instance.sendEvents(turn.batches[0]);
            return;
        }
        int32_t intoCycle = 0;
        for (size_t block = 0; block < turn.blocks.size(); ++block) {
            const host::ProcessingScope scope = timeOfBlock(time, turn, intoCycle);
            const int64_t played = turn.played + intoCycle;
            intoCycle += turn.blocks[block];
            if (!turn.batches[block].empty()) instance.sendEvents(turn.batches[block]);
            if (block == 0 && turn.settingBetweenEventsAndProcess) {
                const auto [index, value] = *turn.settingBetweenEventsAndProcess;
                instance.setParameter(index, parameterValue(index, value));
            }
            if (turn.accumulating) {
                instance.process(turn.blocks[block]);
            } else {
                instance.processReplacing(turn.blocks[block]);
            }
            listen(*turn.track, played);
        }
    }

    // Suspended tracks the host brings back, and the frames of this cycle.
    int32_t openCycle() {
        for (Track& track : tracks) {
            if (track.suspendedCycles == 0) {
                track.instance->resume();
                track.suspendedCycles = -1;
                note(track.name + " resumed");
            } else if (track.suspendedCycles > 0) {
                --track.suspendedCycles;
            }
        }
        const PlannedCycle& cycle = plannedCycle(cycleIndex);
        note("frames " + std::to_string(cycle.frames) + " from " + std::to_string(cycle.start) +
             (cycle.jump.empty() ? "" : " (" + cycle.jump + ")"));
        for (const Track& track : tracks) {
            if (!runsNow(track)) note(track.name + " sits out: ahead through c" + std::to_string(track.playedThrough));
        }
        return cycle.frames;
    }

    bool runsNow(const Track& track) const { return track.playedThrough < cycleIndex; }

    // The frames of the cycles after this one that the host has already run the track for.
    int64_t framesAhead(const Track& track) {
        int64_t frames = 0;
        for (int cycle = cycleIndex + 1; cycle <= track.playedThrough; ++cycle) frames += plannedCycle(cycle).frames;
        return frames;
    }

    // Some running tracks, senders, receivers or both, each given the turns of
    // the next `lead` cycles at once.
    void renderAhead(std::vector<Turn>& turns) {
        const int lead = 1 + pick(kMostLead);
        const int which = pick(3);
        for (Turn& turn : turns) {
            Track& track = *turn.track;
            if (turn.blocks.empty() || (which == 0 && !track.sends()) || (which == 1 && track.sends()) || chance(0.5)) {
                continue;
            }
            for (int later = 1; later <= lead; ++later) turn.ahead.push_back(planTurn(track, cycleIndex + later));
            track.playedThrough = cycleIndex + lead;
            longestLead = std::max(longestLead, framesAhead(track));
            turn.plan += " then " + std::to_string(lead) + " cycles ahead:";
        }
    }

    void playCycle(double actionChance) {
        ++cycleIndex;
        if (pad && cycleIndex == pad->sharedFrom) sharePad();
        while (chance(actionChance)) {
            actBetweenCycles();
            if (HasFatalFailure()) return;
        }
        switchTimingNowAndThen();
        openCycle();
        std::vector<Turn> turns;
        for (Track& track : tracks) {
            if (track.suspendedCycles < 0 && runsNow(track)) turns.push_back(planTurn(track, cycleIndex));
        }
        if (turns.empty()) return;
        std::shuffle(turns.begin(), turns.end(), random);

        // A setting changed between a track's effProcessEvents and its block,
        // most often a sender playing a note that becomes a receiver without thru.
        if (chance(0.12)) {
            std::vector<Turn*> playing;
            for (Turn& turn : turns) {
                if (!turn.blocks.empty() && startsANote(turn)) playing.push_back(&turn);
            }
            if (Turn* turn = pickFrom(playing)) {
                std::pair<int32_t, int> setting = randomSetting();
                if (turn->track->sends() && !turn->track->thru && chance(0.7)) setting = {kMode, 1};
                if (keepsPlace(*turn->track)) setting = {kThru, !turn->track->thru};
                setSetting(*turn->track, setting.first, setting.second);
                turn->settingBetweenEventsAndProcess = setting;
                const char* name = setting.first == kMode ? "mode" : setting.first == kPort ? "port" : "thru";
                turn->plan += std::string(" then ") + name + " -> " + settingsOf(*turn->track) + " before its block";
            }
        }
        if (rolls() && chance(kBurstChance)) renderAhead(turns);

        // The GUI thread suspends or closes a sender after its block and
        // before its receivers' blocks of the same cycle.
        Turn* guiTarget = nullptr;
        GuiCall guiCall = GuiCall::None;
        if (chance(0.1)) {
            std::vector<Turn*> senders, sounding;
            for (Turn& turn : turns) {
                if (turn.blocks.empty() || turn.settingBetweenEventsAndProcess || !turn.track->sends() ||
                    keepsPlace(*turn.track)) {
                    continue;
                }
                senders.push_back(&turn);
                if (startsANote(turn) && hasReceiverOn(turn.track->port, turn.track)) sounding.push_back(&turn);
            }
            guiTarget = !sounding.empty() && chance(0.8) ? pickFrom(sounding) : pickFrom(senders);
            if (guiTarget != nullptr) {
                guiCall = static_cast<GuiCall>(1 + pick(3));
                // Early in the order, so that its receivers mostly run after it.
                const size_t at = static_cast<size_t>(pick(std::max<int>(1, static_cast<int>(turns.size()) / 2)));
                const size_t from = static_cast<size_t>(guiTarget - turns.data());
                std::swap(turns[at], turns[from]);
                guiTarget = &turns[at];
            }
        }

        for (const Turn& turn : turns) {
            note(turn.plan);
            for (const Turn& later : turn.ahead) note("  " + later.plan);
        }
        // Hosts with several process threads share a cycle among them; GUI
        // calls mid-cycle need the one thread's order.
        if (secondThread && guiTarget == nullptr) {
            const auto runEvery = [&turns, this](size_t first) {
                for (size_t i = first; i < turns.size(); i += 2) runTurn(turns[i]);
            };
            secondThread->share([&] { runEvery(1); }, [&] { runEvery(0); });
            for (Turn& turn : turns) logHeard(*turn.track);
        } else {
            for (Turn& turn : turns) {
                runTurn(turn);
                logHeard(*turn.track);
                if (&turn != guiTarget) continue;
                Track& track = *turn.track;
                if (guiCall != GuiCall::None) excusePad(track, "suspended or closed");
                switch (guiCall) {
                    case GuiCall::Suspend:
                        track.instance->suspend();
                        track.suspendedCycles = 1 + pick(3);
                        note(track.name + " suspended after its block, mid-cycle, for " +
                             std::to_string(track.suspendedCycles) + " cycles");
                        break;
                    case GuiCall::SuspendAndResume:
                        track.instance->suspend();
                        track.instance->resume();
                        note(track.name + " suspended and resumed after its block, mid-cycle");
                        break;
                    case GuiCall::Close:
                        closeAndRecreate(track, "after its block, mid-cycle,");
                        if (HasFatalFailure()) return;
                        break;
                    case GuiCall::None: break;
                }
            }
        }
        checkBalanced();
    }

    // A cycle in which every track not ahead runs and the hosts play what `play` gives them.
    template <typename Play>
    int32_t playAll(const std::string& what, Play&& play) {
        ++cycleIndex;
        const int32_t frames = openCycle();
        note(what);
        std::vector<Turn> turns;
        for (Track& track : tracks) {
            if (!runsNow(track)) continue;
            Turn turn = turnOf(track, cycleIndex);
            turn.blocks = {frames};
            turn.batches.push_back(play(track));
            handOver(turn);
            turns.push_back(std::move(turn));
        }
        std::shuffle(turns.begin(), turns.end(), random);
        for (Turn& turn : turns) {
            runTurn(turn);
            logHeard(*turn.track);
        }
        return frames;
    }

    // Every host lets go of every key it ever played, on every channel it
    // used, once everything runs again.
    void releaseEveryKey() {
        for (Track& track : tracks) {
            if (track.suspendedCycles >= 0) {
                track.instance->resume();
                track.suspendedCycles = -1;
                note(track.name + " resumed for the release");
            }
        }
        // A track ahead lets go in its first block after its lead. A receiver
        // that was ahead of a sender plays that sender's events as late as it
        // was ahead (and a block) for as long as one of them sounds, and keeps
        // that for a while after (the most it needed lately, which may be an
        // earlier phrase's lead, and what a sender's progress told it, which
        // may be four of its longest blocks staler), so the note-offs may come
        // that much later again. Skipped blocks leave a receiver late in the
        // same way, so a loop or a locate may be misread with no track ahead
        // too; and a note held through the phrase (a pad) keeps its sender's
        // events late to the phrase's end.
        const int64_t acrossAJump = jumpedInPhrase ? kLateAcrossAJump : 0;
        const int64_t stalerProgress = longestLead > 0 ? 5 * kAnnouncedBlockSize : 0;
        int64_t lateBy = longestLead + acrossAJump + stalerProgress;
        std::set<const Track*> holding;
        for (const Track& track : tracks) {
            lateBy = std::max(lateBy, longestLead + acrossAJump + stalerProgress + framesAhead(track));
            holding.insert(&track);
        }
        jumpedInPhrase = false;
        const auto letGo = [this, &holding](Track& track) {
            if (holding.erase(&track) == 0) return std::vector<vst2::VstMidiEvent>{};
            note(track.name + " lets go of every key");
            std::set<int> channels, notes;
            for (int key : track.keysEverPlayed) {
                channels.insert(key / 128);
                notes.insert(key % 128);
            }
            std::vector<vst2::VstMidiEvent> events;
            for (int channel : channels) {
                for (int noteNumber : notes) events.push_back(noteOff(channel, noteNumber));
            }
            track.keysDown.clear();
            return events;
        };
        playAll("every key released", letGo);
        for (int64_t waited = 0; waited < lateBy;) waited += playAll("every track runs", letGo);
        for (int i = 0; i < kCyclesAfterRelease; ++i) playAll("every track runs", letGo);
        checkBalanced();
        if (HasFatalFailure()) return;
        for (Track& track : tracks) {
            const auto sounding = std::find(track.ear.sounding.begin(), track.ear.sounding.end(), true);
            if (sounding == track.ear.sounding.end()) continue;
            const int key = static_cast<int>(sounding - track.ear.sounding.begin());
            ADD_FAILURE() << failureReport(track.name + " (" + settingsOf(track) + ") still sounds " +
                                               std::to_string(track.ear.stillSounding()) + " notes; channel " +
                                               std::to_string(key / 128) + " note " + std::to_string(key % 128) +
                                               " since c" + std::to_string(track.noteOnHeardIn[key]),
                                           track.noteOnHeardIn[key]);
        }
    }

    // Balanced: no note-on for a note that sounds, and no note-off for one
    // that does not (a stray note-off can end another voice of the same key
    // in a host that counts them); and no note played before its time.
    void checkBalanced() {
        for (Track& track : tracks) {
            ASSERT_TRUE(track.ear.fault.empty()) << failureReport(track.name + ": " + track.ear.fault);
            ASSERT_TRUE(track.heardTooSoon.empty()) << failureReport(track.name + " heard " + track.heardTooSoon);
        }
    }

    // The session's log around `aroundCycle` (or its end), and the
    // instances' lives after it, to tell the cause.
    std::string failureReport(const std::string& what, int aroundCycle = -1) const {
        std::ostringstream report;
        report << "seed " << GetParam() << ", cycle " << cycleIndex << ": " << what << " (timeline "
               << kTimelineNames[static_cast<int>(timeline)] << ")\n";
        const int first = aroundCycle < 0 ? cycleIndex - 4 : aroundCycle - 4;
        const int last = aroundCycle < 0 ? cycleIndex : aroundCycle + 1;
        for (const std::string& line : sessionLog) {
            const int lineCycle = std::atoi(line.c_str() + 1);
            const bool lifeCall = line.find("suspend") != std::string::npos ||
                                  line.find("resumed again") != std::string::npos ||
                                  line.find("closed") != std::string::npos;
            if ((lineCycle >= first && lineCycle <= last) || (lineCycle > last && lifeCall)) {
                report << "  " << line << "\n";
            }
        }
        return report.str();
    }

    std::mt19937 random;
    std::mt19937 timingRandom;
    std::vector<Track> tracks;
    // On odd seeds two process threads share the plain cycles.
    std::unique_ptr<SecondProcessThread> secondThread;
    int cycleIndex = 0;
    Timeline timeline = Timeline::none;
    // The play's cycles planned so far, by index.
    std::vector<PlannedCycle> plannedCycles;
    // The most frames a track has run ahead since every key was last released.
    int64_t longestLead = 0;
    // A locate or a loop's jump back was planned since the phrase began.
    bool jumpedInPhrase = false;
    // The first frame of play at which a host played each sound (soundOf).
    std::map<int, int64_t> firstPlayed;
    std::optional<Pad> pad;
    std::vector<std::string> sessionLog;
};

TEST_P(NoteBalanceProperty, EveryHostOutputStaysBalancedAndFallsSilentOnceEveryKeyIsReleased) {
    for (int phrase = 0; phrase < kPhrases; ++phrase) {
        // Calm phrases leave a fault standing until the release; busy ones provoke more.
        const double actionChance = std::array<double, 3>{0.1, 0.25, 0.5}[static_cast<size_t>(pick(3))];
        beginPhrase();
        for (int i = 0; i < kCyclesPerPhrase; ++i) {
            playCycle(actionChance);
            if (HasFatalFailure()) return;
        }
        checkPad();
        releaseEveryKey();
        if (HasFailure()) return;
    }
    // And suspending everything leaves everything balanced too.
    for (Track& track : tracks) {
        track.instance->suspend();
        track.instance->resume();
    }
    const auto nothing = [](Track&) { return std::vector<vst2::VstMidiEvent>{}; };
    playAll("every track runs after a suspend", nothing);
    playAll("every track runs", nothing);
    for (Track& track : tracks) {
        EXPECT_TRUE(track.ear.fault.empty()) << failureReport(track.name + ": " + track.ear.fault);
        EXPECT_TRUE(track.heardTooSoon.empty()) << failureReport(track.name + " heard " + track.heardTooSoon);
        EXPECT_EQ(track.ear.stillSounding(), 0) << failureReport(track.name + " sounds after the suspend");
        const RouteStats stats = statsOf(*track.instance);
        EXPECT_EQ(stats.inputRingDrops + stats.outputDrops, 0u) << "a drop would make the balance meaningless";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoteBalanceProperty, ::testing::ValuesIn(sessionSeeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace brinmesh::testing
