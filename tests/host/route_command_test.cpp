// `brinmesh-host route` as a user runs it, with our plug-in and the demo song,
// under the schedules a DAW may use: it plays the song, prints each receiver's
// delays (one block for every note) and finds nothing wrong with the batches
// the plug-in handed over.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

CommandResult runRoute(const std::string& options) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "route-command";
    std::filesystem::create_directories(dir);
    const auto out = dir / "stdout";
    const auto err = dir / "stderr";
    const std::string command = std::string("'") + BRINMESH_HOST_TOOL + "' route --out-dir '" + dir.string() + "' " +
                                options + " '" + BRINMESH_PLUGIN_PATH + "' '" + BRINMESH_DEMO_MIDI + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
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
        EXPECT_NE(result.out.find("bad batches"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("warning"), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;

        // The default scenario S3,R3,R3,R4: instances 2 and 3 hear the sender, 4 has none.
        std::istringstream lines(result.out);
        std::string line;
        std::string receivers;
        while (std::getline(lines, line)) {
            if (line.find("delays") == std::string::npos) continue;
            int instance = 0;
            int port = 0;
            char delays[128] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "instance %d (receive, port %d) delays (samples): %127[^;]", &instance,
                                  &port, delays),
                      3)
                << line;
            receivers += std::to_string(instance);
            const std::string expected = port == 4 ? "none" : std::to_string(schedule.blockSize) + " x 37";
            EXPECT_EQ(std::string(delays), expected) << line;
            EXPECT_EQ(line.find("notes lost"), std::string::npos) << line;
        }
        EXPECT_EQ(receivers, "234") << result.out;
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

TEST(RouteCommand, RefusesBadScheduleOptions) {
    for (const char* options : {"--threads 0", "--split 0", "--transport sideways", "--seed x", "--split 1024"}) {
        const CommandResult result = runRoute(options);
        EXPECT_NE(result.status, 0) << options;
        EXPECT_FALSE(result.err.empty()) << options;
    }
}

}  // namespace
