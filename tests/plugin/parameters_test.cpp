// The five parameters as a host reads, writes and displays them, and the
// program calls.
#include <cmath>

#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

using ParametersTest = PluginTest;

// One host write, given as parameter index and written value, paired with the value the host
// should read back and the text it should display.
struct WriteCase {
    int32_t index;
    float written;
    float reads;
    const char* display;
};

class ParameterWrites : public PluginTest, public ::testing::WithParamInterface<WriteCase> {};

// Each case goes through setParameter, getParameter and parameterDisplay in turn, and the display
// must also fit within the host's parameter text limit.
TEST_P(ParameterWrites, ReadBackAndDisplayAsTheHostSeesThem) {
    HostedInstance& instance = create();
    instance.setParameter(GetParam().index, GetParam().written);
    EXPECT_FLOAT_EQ(instance.getParameter(GetParam().index), GetParam().reads);
    const host::TextQuery display = instance.parameterDisplay(GetParam().index);
    EXPECT_EQ(display.text, GetParam().display);
    EXPECT_LE(display.bytesWritten, vst2::kMaxParameterTextLength);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterWrites,
    ::testing::Values(WriteCase{kMode, 1.0f, 1.0f, "Receive"}, WriteCase{kMode, 0.5f, 1.0f, "Receive"},
                      WriteCase{kMode, 0.4f, 0.0f, "Send"}, WriteCase{kMode, 2.0f, 1.0f, "Receive"},
                      WriteCase{kMode, -1.0f, 1.0f, "Receive"}, WriteCase{kPort, 0.5f, 0.5f, "4"},
                      WriteCase{kPort, 0.4375f, 0.5f, "4"}, WriteCase{kPort, 0.3f, 0.25f, "2"},
                      WriteCase{kPort, 0.875f, 0.875f, "7"}, WriteCase{kPort, 1.0f, 0.875f, "7"},
                      WriteCase{kPort, 0.95f, 0.875f, "7"}, WriteCase{kPort, -0.5f, 0.0f, "0"},
                      WriteCase{kPort, NAN, 0.0f, "0"}, WriteCase{kThru, 1e-10f, 1.0f, "ON"},
                      WriteCase{kThru, 9e-11f, 0.0f, "OFF"}, WriteCase{kPanic, 0.0f, 1.0f, "ON"},
                      WriteCase{kTiming, 1.0f, 1.0f, "In time"}, WriteCase{kTiming, 9e-11f, 0.0f, "Live"},
                      WriteCase{7, 1.0f, -1.0f, "empty"}, WriteCase{-1, 1.0f, -1.0f, "empty"}));

// Index 5 lies past the five parameters, so it is named "empty", and every label is empty.
TEST_F(ParametersTest, NamesAndLabels) {
    HostedInstance& instance = create();
    const char* names[] = {"Mode", "Port", "Thru", "Panic", "Timing", "empty"};
    for (int32_t index = 0; index < 6; ++index) {
        EXPECT_EQ(instance.parameterName(index).text, names[index]);
        EXPECT_LE(instance.parameterName(index).bytesWritten, vst2::kMaxParameterTextLength);
        EXPECT_EQ(instance.parameterLabel(index).text, "");
    }
}

// Mode flips only when the written value rounds to an integer other than its current one. That is
// why -1.0 and 0.4 can each toggle it, depending on its state.
TEST_F(ParametersTest, ModeTogglesOnlyWhenItsNearestIntegerDiffers) {
    HostedInstance& instance = create();
    instance.setParameter(kMode, 0.4f);
    EXPECT_EQ(instance.getParameter(kMode), 0.0f) << "0.4 leaves a Send instance as it is";
    instance.setParameter(kMode, 1.0f);
    instance.setParameter(kMode, 0.4f);
    EXPECT_EQ(instance.getParameter(kMode), 0.0f) << "0.4 makes a Receive instance a Send instance";
}

// The stored name keeps 23 characters. Only index 0 answers 1, and setProgram(3) leaves program 0
// selected.
TEST_F(ParametersTest, ProgramNameIsCutToTheHostsBufferAndOnlyProgramZeroExists) {
    HostedInstance& instance = create();
    EXPECT_EQ(instance.programName().text, "(default)");
    instance.setProgramName("Strings to the left of the room, please");
    const host::TextQuery name = instance.programName();
    EXPECT_EQ(name.text, std::string("Strings to the left of the room, please").substr(0, 23));
    EXPECT_LE(name.bytesWritten, vst2::kMaxProgramNameLength);
    EXPECT_EQ(instance.programNameIndexed(0).answer, 1);
    EXPECT_EQ(instance.programNameIndexed(0).text, name.text);
    EXPECT_EQ(instance.programNameIndexed(1).answer, 0);
    instance.setProgram(3);
    EXPECT_EQ(instance.getProgram(), 0) << "a program beyond the count is not taken";
}

}  // namespace
}  // namespace brinmesh::testing
