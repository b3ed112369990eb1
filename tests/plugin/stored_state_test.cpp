// The chunks a host stores with its project and gives back when it reopens it.
#include <cstring>

#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

using StoredStateTest = PluginTest;
using Chunk = std::vector<uint8_t>;

// Builds a 61-byte bank chunk with the name and its terminator from byte 0, mode, port and thru in
// bytes 48 to 50, byte 51 left at 0 and the spare byte at 60; signed values are stored as their
// byte pattern, so -1 becomes 0xFF.
Chunk bankChunk(const char* name, int8_t mode, int8_t port, int8_t thru, uint8_t spare = 0) {
    Chunk chunk(61, 0);
    std::memcpy(chunk.data(), name, std::strlen(name) + 1);
    chunk[48] = static_cast<uint8_t>(mode);
    chunk[49] = static_cast<uint8_t>(port);
    chunk[50] = static_cast<uint8_t>(thru);
    chunk[60] = spare;
    return chunk;
}

TEST_F(StoredStateTest, ANewInstanceStoresItsDefaultProgram) {
    HostedInstance& instance = create();
    const Chunk bank = bankChunk("(default)", 0, 0, 0);
    // A fresh instance's bank chunk is the default name with every setting 0; its program chunk is
    // the same bytes without byte 60, so 60 bytes long.
    EXPECT_EQ(instance.getChunk(false), bank);
    EXPECT_EQ(instance.getChunk(true), Chunk(bank.begin(), bank.end() - 1));
}

TEST_F(StoredStateTest, RefusesChunksOfTheWrongSizeAndChangesNothing) {
    HostedInstance& instance = create();
    const Chunk before = instance.getChunk(false);
    Chunk receive = bankChunk("x", 1, 5, 1);
    Chunk tooLong = receive;
    tooLong.push_back(0);
    // Three wrong sizes are each refused: 60 bytes as a bank, 62 as a bank and 59 as a program.
    EXPECT_EQ(instance.setChunk(Chunk(receive.begin(), receive.begin() + 60), false), 0);
    EXPECT_EQ(instance.setChunk(tooLong, false), 0);
    EXPECT_EQ(instance.setChunk(Chunk(receive.begin(), receive.begin() + 59), true), 0);
    // A program-sized request with no data behind it is refused too.
    EXPECT_EQ(instance.dispatch(vst2::effSetChunk, 1, 60, nullptr), 0);
    // None of the refused calls may have changed what the instance stores.
    EXPECT_EQ(instance.getChunk(false), before);
}

TEST_F(StoredStateTest, AReceiveInstanceOnPortSixWithThruComesBackAsItWasSaved) {
    HostedInstance& sender = make(kSend, 6);
    HostedInstance& saved = make(kReceive, 6, true);
    const Chunk chunk = saved.getChunk(false);
    close(saved);
    HostedInstance& restored = create();
    EXPECT_EQ(restored.setChunk(chunk, false), 1);
    runBlocks(3, {&restored});
    EXPECT_EQ(restored.getParameter(kMode), 1.0f);
    // Port 6 reads back as 6 × 0.125 = 0.75.
    EXPECT_EQ(restored.getParameter(kPort), 0.75f);
    EXPECT_EQ(restored.getParameter(kThru), 1.0f);
    sender.sendEvents(std::vector{controller(0, 6, 6)});
    runBlock({&sender, &restored});
    // Thru is on, so controller 6 with value 6 on channel 0 comes out as 0xB0 6 6 within the one
    // block both instances run.
    EXPECT_EQ(bytesOf(restored.takeMidiOut()), (Bytes{{0xB0, 6, 6}}));
}

// Some hosts restore the chunk alone, with no program change and no
// parameter values after it: the restored place must route at once.
TEST_F(StoredStateTest, AChunkRestoredAloneRoutesByItsSettings) {
    HostedInstance& sender = make(kSend, 5);
    std::string error;
    // Built by hand instead of through make or create, so no program or parameter is set before
    // the chunk.
    instances.push_back(HostedInstance::create(pluginLibrary(), error));
    HostedInstance& fresh = *instances.back();
    fresh.setBlockSize(kBlock);
    fresh.resume();
    ASSERT_EQ(fresh.setChunk(bankChunk("alone", 1, 5, 0), false), 1);
    EXPECT_EQ(fresh.getParameter(kMode), 1.0f);
    // Port 5 reads back as 5 × 0.125 = 0.625.
    EXPECT_EQ(fresh.getParameter(kPort), 0.625f);
    // Two blocks run before the note and two after it, so the sender's note has time to reach the
    // receiver.
    runBlocks(2, {&sender, &fresh});
    sender.sendEvents(std::vector{noteOn(0, 61)});
    runBlocks(2, {&sender, &fresh});
    EXPECT_EQ(bytesOf(fresh.takeMidiOut()), (Bytes{{0x90, 61, 100}}));
    // A program change afterwards, as other hosts make, changes nothing.
    fresh.setProgram(0);
    // If setProgram(0) had reset the settings, this note-off would not be routed and the output
    // below would be empty.
    sender.sendEvents(std::vector{noteOff(0, 61)});
    runBlocks(2, {&sender, &fresh});
    EXPECT_EQ(bytesOf(fresh.takeMidiOut()), (Bytes{{0x80, 61, 0}}));
}

TEST_F(StoredStateTest, KeepsTheBanksSpareByte) {
    HostedInstance& instance = create();
    ASSERT_EQ(instance.setChunk(bankChunk("spare", 0, 0, 0, 7), false), 1);
    // A bank chunk's spare byte is stored as given, here 7, while the program chunk has no byte 60
    // to hold it.
    EXPECT_EQ(instance.getChunk(false)[60], 7);
    EXPECT_EQ(instance.getChunk(true).size(), 60u);
}

// Timing lies in the first byte older versions kept reserved: their chunks
// (0 there) open Live, and a chunk of this version keeps its other bytes
// where older versions read them.
TEST_F(StoredStateTest, TimingIsStoredInByteFiftyOne) {
    HostedInstance& saved = make(kSend, 2, true);
    saved.setParameter(kTiming, kInTime);
    const Chunk bank = saved.getChunk(false);
    Chunk expected = bankChunk("(default)", 0, 2, 1);
    // Only byte 51 differs from a plain chunk: the timing set to in time is stored as 1.
    expected[51] = 1;
    EXPECT_EQ(bank, expected);
    EXPECT_EQ(saved.getChunk(true), Chunk(bank.begin(), bank.end() - 1));

    struct Case {
        Chunk chunk;
        bool preset;
        float readsTiming;
    };
    Chunk older = bankChunk("older", 0, 2, 1, 5);
    Chunk anyNonZero = older;
    anyNonZero[51] = 9;
    // Cases: the bank and its program form read in time, an older chunk with 0 at byte 51 reads
    // Live, and any non-zero byte, here 9, reads in time.
    for (const Case& c : {Case{bank, false, kInTime}, Case{Chunk(bank.begin(), bank.end() - 1), true, kInTime},
                          Case{older, false, kLive}, Case{anyNonZero, false, kInTime}}) {
        HostedInstance& restored = create();
        ASSERT_EQ(restored.setChunk(c.chunk, c.preset), 1);
        EXPECT_EQ(restored.getParameter(kTiming), c.readsTiming);
        // In time reports a delay of one block, Live none.
        EXPECT_EQ(restored.initialDelay(), c.readsTiming == kInTime ? kBlock : 0);
        const Chunk stored = restored.getChunk(false);
        // Whatever the restored byte was, it is stored again as 1 or 0.
        EXPECT_EQ(stored[51], c.readsTiming == kInTime ? 1 : 0);
        // A restored program leaves the spare byte at 0; a restored bank keeps its own, 5 for the
        // older chunk.
        EXPECT_EQ(stored[60], c.preset ? 0 : c.chunk[60]);
    }
}

// The raw mode, port and thru bytes of a chunk, and the parameter values they must read as.
struct SanitiseCase {
    const char* name;
    int8_t mode, port, thru;
    float readsMode, readsPort, readsThru;
};

class RestoredBytes : public PluginTest, public ::testing::WithParamInterface<SanitiseCase> {};

TEST_P(RestoredBytes, OutOfRangeSettingsAreBroughtIntoRange) {
    HostedInstance& instance = create();
    const SanitiseCase& c = GetParam();
    ASSERT_EQ(instance.setChunk(bankChunk("x", c.mode, c.port, c.thru), false), 1);
    EXPECT_EQ(instance.getParameter(kMode), c.readsMode);
    EXPECT_EQ(instance.getParameter(kPort), c.readsPort);
    EXPECT_EQ(instance.getParameter(kThru), c.readsThru);
    const Chunk stored = instance.getChunk(false);
    EXPECT_EQ(stored[48], c.readsMode);
    // The port byte is the reading times 8; for example, 0.875 comes back as byte 7.
    EXPECT_EQ(stored[49], c.readsPort * 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoredBytes,
                         ::testing::Values(SanitiseCase{"ModeFiveIsReceive", 5, 2, 0, 1.0f, 0.25f, 0.0f},
                                           SanitiseCase{"NegativeModeIsReceive", -1, 0, 0, 1.0f, 0.0f, 0.0f},
                                           SanitiseCase{"PortAboveSevenIsSeven", 0, 100, 0, 0.0f, 0.875f, 0.0f},
                                           SanitiseCase{"NegativePortIsZero", 0, -3, 0, 0.0f, 0.0f, 0.0f},
                                           SanitiseCase{"AnyNonZeroThruIsOn", 0, 1, 9, 0.0f, 0.125f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredStateTest, ANameWithoutTerminatorIsCutAtFortySevenCharacters) {
    HostedInstance& instance = create();
    Chunk chunk = bankChunk("", 0, 0, 0);
    // Fills bytes 0 to 47 with 'n' and writes over the terminator, so the name has none.
    std::memset(chunk.data(), 'n', 48);
    ASSERT_EQ(instance.setChunk(chunk, false), 1);
    const Chunk stored = instance.getChunk(false);
    // Reading the stored bytes as a C string depends on a terminator at byte 47, which leaves 47
    // characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data())), std::string(47, 'n'));
    // The program name reports only 23 of them.
    EXPECT_EQ(instance.programName().text, std::string(23, 'n'));
}

}  // namespace
}  // namespace brinmesh::testing
