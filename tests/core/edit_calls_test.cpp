#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "vst2/audio_effect_x.h"

namespace vst2 {
namespace {

// opcode, index, opt, and the value the host reads back from inside the call.
using Heard = std::tuple<int32_t, int32_t, float, float>;
std::vector<Heard> heard;

intptr_t readingHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    heard.emplace_back(opcode, index, opt, effect->getParameter(effect, index));
    return 0;
}

class TwoParameters : public AudioEffectX {
public:
    TwoParameters() : AudioEffectX(readingHost, 1, 2) {}
    void setParameter(int32_t index, float value) noexcept override { values[index] = value; }
    float getParameter(int32_t index) noexcept override { return values[index]; }

private:
    float values[2]{};
};

// Hosts read the parameter when told of the new value, so it must be set by then.
TEST(EditCalls, TheHostHearsBeginTheNewValueAndEndAndReadsTheValueItWasTold) {
    heard.clear();
    TwoParameters plugin;
    plugin.beginEdit(1);
    plugin.setParameterAutomated(1, 0.75f);
    plugin.endEdit(1);
    EXPECT_EQ(heard, (std::vector<Heard>{{audioMasterBeginEdit, 1, 0.0f, 0.0f},
                                         {audioMasterAutomate, 1, 0.75f, 0.75f},
                                         {audioMasterEndEdit, 1, 0.0f, 0.75f}}));
}

}  // namespace
}  // namespace vst2
