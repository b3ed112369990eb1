// `brinmesh-host route` as a user runs it, with our plug-in and the demo song,
// under the schedules a DAW may use: it plays the song, prints each receiver's
// delays (one block for every note) and finds nothing wrong with the batches
// the plug-in handed over. A reference router shows what the schedules in which
// tracks render ahead or loop give when every instance counts in play order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/midi_file.h"

namespace {

struct CommandResult {
    int status;
    std::string out;
    std::string err;
    std::filesystem::path dir;  // where the .mid files went
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

CommandResult runRoute(const std::string& options, const char* plugin = BRINMESH_PLUGIN_PATH) {
    // A folder per test, as ctest may run them at once.
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "route-command" /
                                      testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
    const auto out = dir / "stdout";
    const auto err = dir / "stderr";
    const std::string command = std::string("'") + BRINMESH_HOST_TOOL + "' route --out-dir '" + dir.string() + "' " +
                                options + " '" + plugin + "' '" + BRINMESH_DEMO_MIDI + "' >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err), dir};
}

struct ReceiverDelays {
    int instance;
    int port;
    std::string delays;  // the histogram, before any "; notes lost"
    bool lost;
};

// The delay lines `route` printed, one per receiver.
std::vector<ReceiverDelays> receiverDelays(const std::string& out) {
    std::vector<ReceiverDelays> receivers;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("delays") == std::string::npos) continue;
        ReceiverDelays receiver{};
        char delays[1024] = {};
        const int read = std::sscanf(line.c_str(), "instance %d (receive, port %d) delays (samples): %1023[^;]",
                                     &receiver.instance, &receiver.port, delays);
        EXPECT_EQ(read, 3) << line;
        receiver.delays = delays;
        receiver.lost = line.find("notes lost") != std::string::npos;
        receivers.push_back(receiver);
    }
    return receivers;
}

// The default scenario S3,R3,R3,R4: instances 2 and 3 hear the sender's
// `notes` notes `blockSize` frames later, 4 has no sender and hears none.
void expectOneBlockLater(const std::string& out, int blockSize, int notes) {
    std::string instances;
    for (const ReceiverDelays& receiver : receiverDelays(out)) {
        instances += std::to_string(receiver.instance);
        const std::string expected =
            receiver.port == 4 ? "none" : std::to_string(blockSize) + " x " + std::to_string(notes);
        EXPECT_EQ(receiver.delays, expected) << "instance " << receiver.instance;
        EXPECT_FALSE(receiver.lost) << "instance " << receiver.instance;
    }
    EXPECT_EQ(instances, "234") << out;
}

// Every note in the .mid file ends before its key starts again and before the
// file ends: nothing the host gave a sender hangs, even where a loop cut the song.
void expectBalancedNotes(const std::filesystem::path& file) {
    std::string error;
    const auto messages = brinmesh::host::readMidiFile(file.string(), error);
    ASSERT_TRUE(messages) << error;
    std::set<int> sounding;
    for (const brinmesh::host::TimedMidiMessage& message : *messages) {
        const int kind = message.bytes[0] & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;
        const int note = (message.bytes[0] & 0x0F) * 128 + message.bytes[1];
        if (kind == 0x90 && message.bytes[2] != 0) {
            EXPECT_TRUE(sounding.insert(note).second) << file << ": note " << note << " starts twice at "
                                                      << message.seconds << " s";
        } else {
            sounding.erase(note);
        }
    }
    EXPECT_TRUE(sounding.empty()) << file << ": " << sounding.size() << " notes hang";
}

void expectGoodBatches(const CommandResult& result) {
    EXPECT_NE(result.out.find("bad batches"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("warning"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
}

// Each receiver hears every one of the sender's 37 notes exactly one block
// later, whatever the schedule.
struct Schedule {
    const char* options;
    int blockSize;
};

TEST(RouteCommand, EveryReceiverHearsEveryNoteOneBlockLaterUnderEverySchedule) {
    const Schedule schedules[] = {
        {"--threads 1", 512},
        {"--threads 4 --shuffle", 512},
        {"--threads 2 --shuffle --seed 7", 32},
        {"--threads 4 --shuffle --seed 3", 4096},
        {"--split 4 --shuffle", 256},
        {"--split 4 --split-senders --threads 2", 1024},
        {"--offline --threads 4 --shuffle", 128},
        {"--transport stopped --threads 4 --shuffle", 512},
        {"--transport rolling --threads 3 --shuffle --seed 11", 2048},
    };
    for (const Schedule& schedule : schedules) {
        const std::string options = std::string(schedule.options) + " --block-size " + std::to_string(schedule.blockSize);
        SCOPED_TRACE(options);
        const CommandResult result = runRoute(options);
        ASSERT_EQ(result.status, 0) << result.err;
        expectGoodBatches(result);
        expectOneBlockLater(result.out, schedule.blockSize, 37);
    }
}

// Senders rendered ahead of real time in bursts (fixed or varying leads), and
// a loop the senders go round ahead of the receivers: in play order, every
// note still reaches each receiver one block later. 40 notes with the loop:
// the tracks play the song's length, 7 of its notes a second time.
struct AheadSchedule {
    const char* options;
    int blockSize;
    int notes;
};

constexpr AheadSchedule kAheadSchedules[] = {
    {"--ahead 4", 512, 37},
    {"--ahead 4 --threads 2 --shuffle --seed 3", 512, 37},
    {"--ahead 8 --threads 1 --shuffle", 256, 37},
    {"--ahead 8 --threads 2 --shuffle --seed 7", 512, 37},
    {"--ahead 8 --ahead-vary --seed 5", 512, 37},
    {"--ahead 8 --ahead-vary --seed 9 --threads 2 --shuffle", 128, 37},
    {"--loop 96000:384000 --ahead 4", 512, 40},
    {"--loop 96000:384000 --ahead 8 --ahead-vary --threads 2 --shuffle --split 2", 512, 40},
};

TEST(RouteCommand, EveryReceiverHearsEveryNoteOneBlockLaterWhenSendersRenderAhead) {
    for (const AheadSchedule& schedule : kAheadSchedules) {
        const std::string options = std::string(schedule.options) + " --block-size " + std::to_string(schedule.blockSize);
        SCOPED_TRACE(options);
        const CommandResult result = runRoute(options);
        ASSERT_EQ(result.status, 0) << result.err;
        expectGoodBatches(result);
        expectOneBlockLater(result.out, schedule.blockSize, schedule.notes);
    }
}

// The same schedules with a router that counts each instance's own frames: it
// hears every note one block later, the time the host gives each of its blocks
// is where that count lies on the (looping) timeline, and what it passes on
// leaves no note hanging.
TEST(RouteCommand, ARouterCountingInPlayOrderHearsEveryNoteOneBlockLaterWhenSendersRenderAhead) {
    for (const AheadSchedule& schedule : kAheadSchedules) {
        const std::string options = std::string(schedule.options) + " --block-size " + std::to_string(schedule.blockSize);
        SCOPED_TRACE(options);
        const CommandResult result = runRoute(options, BRINMESH_PLAY_ORDER_ROUTER);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        expectOneBlockLater(result.out, schedule.blockSize, schedule.notes);
        expectBalancedNotes(result.dir / "instance-2-receive-port3.mid");
    }
}

// Receivers rendered ahead can only hear a note late: never lost, never
// sooner than one block, and never later than their lead allows (the lead is
// filled before real time starts, so the receiver may stand five blocks ahead
// of its sender). How constant the delay stays within a run of notes is the
// plug-in tests' concern; here the histogram shows how it spreads.
TEST(RouteCommand, ReceiversRenderedAheadHearEveryNoteLateButNeverLoseOne) {
    constexpr int kBlockSize = 512;
    constexpr int kLead = 4;
    for (const char* options : {"--receivers-ahead --ahead 4", "--receivers-ahead --ahead 4 --threads 2 --shuffle"}) {
        SCOPED_TRACE(options);
        const CommandResult result = runRoute(options);
        ASSERT_EQ(result.status, 0) << result.err;
        expectGoodBatches(result);
        std::string instances;
        for (const ReceiverDelays& receiver : receiverDelays(result.out)) {
            instances += std::to_string(receiver.instance);
            if (receiver.port == 4) continue;
            EXPECT_FALSE(receiver.lost) << "instance " << receiver.instance;
            int notes = 0;
            std::istringstream buckets(receiver.delays);
            std::string bucket;
            while (std::getline(buckets, bucket, ',')) {
                int delay = 0;
                int count = 0;
                ASSERT_EQ(std::sscanf(bucket.c_str(), "%d x %d", &delay, &count), 2) << receiver.delays;
                EXPECT_GE(delay, kBlockSize) << "instance " << receiver.instance << ": " << receiver.delays;
                EXPECT_LE(delay, (kLead + 1) * kBlockSize) << "instance " << receiver.instance << ": " << receiver.delays;
                notes += count;
            }
            EXPECT_EQ(notes, 37) << "instance " << receiver.instance;
        }
        EXPECT_EQ(instances, "234") << result.out;
    }
}

// Cycles of varying length: the delay follows the cycle, and no note is lost.
TEST(RouteCommand, CyclesOfVaryingLengthLoseNoNote) {
    const CommandResult result = runRoute("--vary --shuffle --threads 2");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("notes lost"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("warning"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
}

// Receivers N blocks ahead with a router that plays what it has at once: a
// note waits at least one block, and at most until the receivers' next burst,
// N + 1 blocks; the song's first note waits that long, as the receivers filled
// their lead before real time played its first block.
TEST(RouteCommand, ReceiversRenderedAheadFillTheirLeadBeforeRealTimeStarts) {
    const struct {
        const char* options;
        int blockSize;
        int ahead;
    } cases[] = {
        {"--threads 1", 512, 4},
        {"--threads 2 --shuffle --seed 4", 256, 2},
    };
    for (const auto& c : cases) {
        const std::string options = std::string(c.options) + " --receivers-ahead --ahead " + std::to_string(c.ahead) +
                                    " --block-size " + std::to_string(c.blockSize);
        SCOPED_TRACE(options);
        const CommandResult result = runRoute(options, BRINMESH_PLAY_ORDER_ROUTER);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        for (const ReceiverDelays& receiver : receiverDelays(result.out)) {
            if (receiver.port == 4) continue;
            SCOPED_TRACE(receiver.delays);
            EXPECT_FALSE(receiver.lost);
            std::istringstream buckets(receiver.delays);
            std::string bucket;
            int shortest = INT32_MAX;
            int longest = 0;
            int notes = 0;
            while (std::getline(buckets, bucket, ',')) {
                int delay = 0;
                int count = 0;
                ASSERT_EQ(std::sscanf(bucket.c_str(), "%d x %d", &delay, &count), 2);
                shortest = std::min(shortest, delay);
                longest = std::max(longest, delay);
                notes += count;
            }
            EXPECT_EQ(notes, 37);
            EXPECT_GE(shortest, c.blockSize);
            EXPECT_EQ(longest, (c.ahead + 1) * c.blockSize);
        }
    }
}

TEST(RouteCommand, RefusesBadScheduleOptions) {
    for (const char* options :
         {"--threads 0", "--split 0", "--transport sideways", "--seed x", "--split 1024", "--ahead 65", "--ahead -1",
          "--ahead-vary", "--receivers-ahead", "--loop 5:5", "--loop 9:3", "--loop -1:10", "--loop 10",
          "--ahead 4 --transport stopped", "--loop 0:9600 --transport stopped"}) {
        const CommandResult result = runRoute(options);
        EXPECT_NE(result.status, 0) << options;
        EXPECT_FALSE(result.err.empty()) << options;
    }
}

}  // namespace
