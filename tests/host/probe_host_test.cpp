// Our host against the probe plug-in, which talks back in the ways real
// plug-ins may: during its entry, with batches of mixed event types, with
// texts longer than allowed, from several instances on several threads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/hosted_instance.h"
#include "tests/host/allocation_counter.h"
#include "tests/host/probe_protocol.h"

namespace {

using namespace brinmesh::host;

// Value-initialising the event zeroes every field not set here, which lets sameEvent compare whole
// structs byte for byte.
vst2::VstMidiEvent midiEvent(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

// Compares every byte, so deltaFrames and the reserved fields must survive the host's copy
// unchanged.
bool sameEvent(const vst2::VstMidiEvent& a, const vst2::VstMidiEvent& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ProbeHost : public testing::Test {
protected:
    // Loads the probe library once for the whole suite; each test then creates its own instances
    // from it.
    static void SetUpTestSuite() {
        std::string error;
        library = PluginLibrary::load(BRINMESH_PROBE_PLUGIN, error);
        ASSERT_NE(library, nullptr) << error;
    }
    // Runs after every test's instances are gone, so dropping the suite's reference here does not
    // leave any instance without its library.
    static void TearDownTestSuite() { library.reset(); }

    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return a value; on failure
    // the caller gets null.
    static std::unique_ptr<HostedInstance> createProbe() {
        std::string error;
        auto instance = HostedInstance::create(library, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // The vendor-specific opcode with kAskHostIndex has the probe pass `opcode` and `ptr` on to
    // its host callback, and the host's answer comes back as the result.
    intptr_t askHost(HostedInstance& instance, int32_t opcode, void* ptr = nullptr) {
        return instance.dispatch(vst2::effVendorSpecific, probe::kAskHostIndex, opcode, ptr);
    }

    static inline std::shared_ptr<PluginLibrary> library;
};

// Forty instances are created at once on four threads. Each must record only the calls its own
// entry made, never those of an instance being built on another thread.
TEST_F(ProbeHost, CallsDuringTheEntryAreRecordedInTheInstanceBeingCreatedOnEachThread) {
    constexpr int kThreads = 4;
    constexpr int kInstancesPerThread = 10;
    std::vector<std::vector<HostCall>> entryCalls(kThreads * kInstancesPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kInstancesPerThread; ++i) {
                auto instance = createProbe();
                if (instance != nullptr) entryCalls[t * kInstancesPerThread + i] = instance->calls();
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (const auto& calls : entryCalls) {
        // The probe's entry makes exactly two calls: it asks for the version while no effect
        // exists yet, then asks for MIDI with its effect set.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].opcode, vst2::audioMasterVersion);
        EXPECT_TRUE(calls[0].effectWasNull);
        EXPECT_EQ(calls[1].opcode, vst2::audioMasterWantMidi);
        EXPECT_EQ(calls[1].value, 1);
        EXPECT_FALSE(calls[1].effectWasNull);
    }
}

TEST_F(ProbeHost, AnswersWhatPluginsAskTheirHost) {
    auto instance = createProbe();
    // These are set before asking, so the host's answers for sample rate and block size must
    // reflect them.
    instance->setSampleRate(44100.0f);
    instance->setBlockSize(256);

    const struct {
        int32_t opcode;
        const char* text;
        intptr_t expected;
    } cases[] = {
        {vst2::audioMasterVersion, nullptr, 2400},
        {vst2::audioMasterGetSampleRate, nullptr, 44100},
        {vst2::audioMasterGetBlockSize, nullptr, 256},
        {vst2::audioMasterGetCurrentProcessLevel, nullptr, 0},
        {vst2::audioMasterGetTime, nullptr, 0},
        {vst2::audioMasterCanDo, "sendVstEvents", 1},
        {vst2::audioMasterCanDo, "sendVstMidiEvent", 1},
        {vst2::audioMasterCanDo, "receiveVstEvents", 1},
        {vst2::audioMasterCanDo, "receiveVstMidiEvent", 1},
        {vst2::audioMasterCanDo, "sendVstTimeInfo", 0},
        {vst2::audioMasterCanDo, "sizeWindow", 0},
    };
    for (const auto& c : cases) {
        // The text is copied into a mutable string because the callback's pointer is not const.
        // When a case has no text, null is passed.
        std::string text = c.text != nullptr ? c.text : "";
        EXPECT_EQ(askHost(*instance, c.opcode, c.text != nullptr ? text.data() : nullptr), c.expected)
            << "opcode " << c.opcode << " " << text;
    }

    for (int32_t opcode : {vst2::audioMasterGetVendorString, vst2::audioMasterGetProductString}) {
        char name[64];
        // Filling the buffer with a non-zero byte means an answer without a terminator gives
        // strnlen the full size, which fails the second check.
        std::memset(name, 0x7F, sizeof name);
        askHost(*instance, opcode, name);
        EXPECT_GT(strnlen(name, sizeof name), 0u);
        EXPECT_LT(strnlen(name, sizeof name), sizeof name) << "unterminated answer to opcode " << opcode;
    }
}

TEST_F(ProbeHost, KeepsCopiesOfEveryHandedOverMidiEventPerBatchAndCountsOtherTypes) {
    auto instance = createProbe();
    const std::vector<vst2::VstMidiEvent> block1 = {midiEvent(0x90, 60, 100, 0), midiEvent(0xB0, 64, 127, 7),
                                                    midiEvent(0x80, 60, 0, 300)};
    const std::vector<vst2::VstMidiEvent> block2 = {midiEvent(0xC0, 5, 0, 12)};

    instance->sendEvents(block1);
    // Each processReplacing lets the probe hand back what it was sent, so two blocks give two
    // batches.
    instance->processReplacing(512);
    instance->sendEvents(block2);
    instance->processReplacing(512);

    // The probe scribbles over its batch right after the call; copies survive that.
    const std::vector<vst2::VstMidiEvent> received = instance->takeMidiOut();
    ASSERT_EQ(received.size(), 4u);
    for (size_t i = 0; i < block1.size(); ++i) EXPECT_TRUE(sameEvent(received[i], block1[i])) << "event " << i;
    EXPECT_TRUE(sameEvent(received[3], block2[0]));
    // takeBatches gives the number of MIDI events in each handed-over batch, in order.
    EXPECT_EQ(instance->takeBatches(), (std::vector<size_t>{3, 1}));
    // The probe mixes events of other types into its batches; the host counts them without keeping
    // them.
    EXPECT_EQ(instance->otherEventsOut(), 2u);

    // Both take calls empty their records, so a second call finds nothing.
    EXPECT_TRUE(instance->takeMidiOut().empty());
    EXPECT_TRUE(instance->takeBatches().empty());
}

TEST_F(ProbeHost, SendingAndRecordingWithinReservedCapacityDoesNotAllocate) {
    auto instance = createProbe();
    // Reserving room before counting starts means recording the 16 events of the loop needs no new
    // memory.
    instance->reserveRecording(64, 64);
    const std::vector<vst2::VstMidiEvent> events = {midiEvent(0x90, 60, 100, 0), midiEvent(0x80, 60, 0, 10)};

    // Only allocations made between start and stop are counted, so creating the instance and
    // building `events` do not show.
    testing_support::startCountingAllocations();
    for (int block = 0; block < 8; ++block) {
        instance->sendEvents(events);
        instance->processReplacing(256);
    }
    const size_t allocations = testing_support::stopCountingAllocations();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(instance->takeMidiOut().size(), 16u);
}

TEST_F(ProbeHost, TextQueriesReportHowFarThePluginWroteIntoTheGuardedBuffer) {
    auto instance = createProbe();
    // The probe's parameter i writes i characters and a terminator.
    for (int32_t length : {0, 7, 8, 20}) {
        // The probe uses the parameter index as the length of the name it writes, so length 20
        // runs past the usual short name buffer.
        const TextQuery name = instance->parameterName(length);
        EXPECT_EQ(name.text, std::string(static_cast<size_t>(length), 'x'));
        // The count includes the terminator: a name of 7 characters reports 8 bytes written.
        EXPECT_EQ(name.bytesWritten, static_cast<size_t>(length) + 1) << "name of length " << length;
    }
    // The probe writes no display text at all.
    EXPECT_EQ(instance->parameterDisplay(3).bytesWritten, 0u);
    EXPECT_EQ(instance->parameterDisplay(3).text, "");
}

// Each thread drives only its own instance and sends one key, 40 + i, so any event recorded in the
// wrong instance shows up as a foreign key.
TEST_F(ProbeHost, InstancesDrivenFromDifferentThreadsKeepTheirOwnRecords) {
    constexpr int kInstances = 3;
    constexpr int kBlocks = 200;
    std::vector<std::unique_ptr<HostedInstance>> instances;
    for (int i = 0; i < kInstances; ++i) instances.push_back(createProbe());

    std::vector<std::thread> threads;
    for (int i = 0; i < kInstances; ++i) {
        threads.emplace_back([&, i] {
            const std::vector<vst2::VstMidiEvent> own = {midiEvent(0x90, static_cast<uint8_t>(40 + i), 1, 0)};
            for (int block = 0; block < kBlocks; ++block) {
                instances[i]->sendEvents(own);
                instances[i]->processReplacing(64);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int i = 0; i < kInstances; ++i) {
        const auto received = instances[i]->takeMidiOut();
        // One event per block over 200 blocks gives 200 events for each instance.
        ASSERT_EQ(received.size(), static_cast<size_t>(kBlocks)) << "instance " << i;
        for (const auto& event : received) ASSERT_EQ(event.midiData[1], 40 + i) << "instance " << i;
    }
}

}  // namespace
