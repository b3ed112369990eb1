// What a host learns about an instance, the entry point's refusals, the limit
// of 64 instances and how slots are handed out.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "tests/plugin/plugin_fixture.h"
#include "tests/plugin/user_messages.h"

namespace brinmesh::testing {
namespace {

using LifecycleTest = PluginTest;

// Checks the fields and dispatcher answers a host reads right after creating an instance; only the
// editor flag depends on the environment the test runs in.
TEST_F(LifecycleTest, AnnouncesItselfAsAStereoSynthWithChunks) {
    HostedInstance& instance = create();
    const vst2::AEffect& effect = instance.effect();
    EXPECT_EQ(effect.magic, vst2::kEffectMagic);
    EXPECT_EQ(effect.uniqueID, vst2::fourCharCode('B', 'r', 'n', 'm'));
    EXPECT_EQ(effect.numInputs, 2);
    EXPECT_EQ(effect.numOutputs, 2);
    EXPECT_EQ(effect.numPrograms, 1);
    EXPECT_EQ(effect.numParams, 5);
    EXPECT_EQ(effect.initialDelay, 0) << "a new instance is Live";
    EXPECT_EQ(effect.version, 1);
    // An editor is offered only where the toolkit can run: it is built in and, on X11, a display is named.
#ifdef _WIN32
    const bool canRun = BRINMESH_WITH_EDITOR;
#else
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts the same as an unset one, so either leaves effFlagsHasEditor out of
    // the expected flags.
    const bool canRun = BRINMESH_WITH_EDITOR && display != nullptr && display[0] != '\0';
#endif
    // Folding the editor flag into one expected value lets a single equality cover both the editor
    // and the no-editor case.
    const int32_t editor = canRun ? vst2::effFlagsHasEditor : 0;
    EXPECT_EQ(effect.flags, vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks | vst2::effFlagsCanMono |
                                vst2::effFlagsIsSynth | editor);
    EXPECT_EQ(instance.category(), vst2::kPlugCategSynth);
    EXPECT_EQ(instance.vstVersion(), 2300);
    EXPECT_EQ(instance.dispatch(vst2::effIdentify), vst2::fourCharCode('N', 'v', 'E', 'f'));
    EXPECT_EQ(instance.vendorVersion(), 1);
    EXPECT_EQ(instance.dispatch(9999), 0) << "an unknown opcode answers 0";
    // Without an editor, a request to open one must answer 0.
    if (editor == 0) {
        EXPECT_EQ(instance.dispatch(vst2::effEditOpen), 0);
    }
}

TEST_F(LifecycleTest, NamesFitTheInterfaceLimits) {
    HostedInstance& instance = create();
    // Each query reports the text, the dispatcher's answer and how many bytes were written, so the
    // length limits can be checked on the raw write and not only on the text.
    const host::TextQuery effectName = instance.queryText(vst2::effGetEffectName);
    const host::TextQuery product = instance.queryText(vst2::effGetProductString);
    const host::TextQuery vendor = instance.queryText(vst2::effGetVendorString);
    EXPECT_EQ(effectName.text, "Brinmesh");
    EXPECT_EQ(product.text, effectName.text);
    EXPECT_FALSE(vendor.text.empty());
    EXPECT_EQ(effectName.answer, 1);
    EXPECT_LE(effectName.bytesWritten, vst2::kMaxEffectNameLength);
    EXPECT_LE(vendor.bytesWritten, vst2::kMaxVendorStringLength);
}

TEST_F(LifecycleTest, AnswersCapabilityQueriesAsWholeCaseSensitiveTexts) {
    HostedInstance& instance = create();
    // A supported capability answers 1; every near miss (an extra suffix, other letter case, a
    // prefix, an empty text) answers -1, so matching is on the whole text.
    const std::pair<const char*, intptr_t> cases[] = {
        {"sendVstMidiEvent", 1},     {"sendVstEvents", 1},        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},  {"receiveVstTimeInfo", 1},   {"sendVstTimeInfo", -1},
        {"receiveVstTimeInfoX", -1}, {"receivevsttimeinfo", -1},  {"receiveVst", -1},
        {"", -1},                    {"offline", -1},
    };
    // Streaming the query names the failing case in the test output.
    for (const auto& [query, answer] : cases) EXPECT_EQ(instance.canDo(query), answer) << query;
}

// A host callback that answers 0 to every opcode, the version query included, so the entry point
// sees a host version of 0.
intptr_t hostWithoutVersion(vst2::AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

TEST_F(LifecycleTest, EntryMakesNothingForANullCallbackOrAHostWithoutVersion) {
    const vst2::EntryProc entry = pluginLibrary()->entry();
    EXPECT_EQ(entry(nullptr), nullptr);
    EXPECT_EQ(entry(hostWithoutVersion), nullptr);
}

TEST_F(LifecycleTest, RefusesTheSixtyFifthInstanceWithAMessageAndLeavesTheBusAsItWas) {
    // Sixty-four creations take slots 1 to 64 in order, filling the limit.
    for (int i = 0; i < 64; ++i) create();
    std::unique_ptr<HostedInstance> refused;
    // The refusal must be reported to the user; the captured text is compared exactly, trailing
    // newline included.
    const std::string said = captureUserMessages([&] { refused = tryCreate(); });
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(said, "Error: Limit of 64 instances reached.\n");

    // The refused attempt took no slot: closing slot 17 frees exactly that one.
    HostedInstance& seventeenth = *instances[16];
    ASSERT_EQ(slotOf(seventeenth), 17);
    close(seventeenth);
    // Slot 17 is the only free slot, so a refused attempt that had taken a slot would show up here
    // as a different slot or a refusal.
    EXPECT_EQ(slotOf(create()), 17);
    // The bus is full again, so a further attempt is refused; its message is captured only to keep
    // it out of the output.
    captureUserMessages([&] { EXPECT_EQ(tryCreate(), nullptr); });
}

TEST_F(LifecycleTest, ReusesTheLowestFreeSlot) {
    HostedInstance& first = create();
    HostedInstance& second = create();
    HostedInstance& third = create();
    EXPECT_EQ(slotOf(first), 1);
    EXPECT_EQ(slotOf(second), 2);
    EXPECT_EQ(slotOf(third), 3);
    close(first);
    close(second);
    EXPECT_EQ(slotOf(create()), 1);
    EXPECT_EQ(slotOf(create()), 2);
    // Slot 3 is still held, so the third new instance skips to 4: the lowest free slot wins, not
    // the one freed most recently.
    EXPECT_EQ(slotOf(create()), 4);
}

// Eight threads of twelve attempts make 96 creations racing for 64 slots.
TEST_F(LifecycleTest, ConcurrentCreationNeverExceedsTheLimitOrSharesASlot) {
    constexpr int kThreads = 8;
    constexpr int kAttemptsEach = 12;
    std::vector<std::vector<std::unique_ptr<HostedInstance>>> made(kThreads);
    std::vector<std::thread> threads;
    const std::string said = captureUserMessages([&] {
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::string error;
                for (int i = 0; i < kAttemptsEach; ++i) {
                    auto instance = HostedInstance::create(pluginLibrary(), error);
                    // Each thread writes only its own vector in made, so no lock is needed.
                    if (instance) made[t].push_back(std::move(instance));
                }
            });
        }
        // The threads are joined inside the capture so every refusal message is collected.
        for (auto& thread : threads) thread.join();
    });
    std::set<int32_t> slots;
    size_t total = 0;
    for (auto& perThread : made) {
        for (auto& instance : perThread) {
            slots.insert(slotOf(*instance));
            ++total;
        }
    }
    // Sixty-four instances holding 64 distinct slots with lowest 1 and highest 64 means exactly
    // slots 1 to 64 were used.
    EXPECT_EQ(total, 64u);
    EXPECT_EQ(slots.size(), 64u);
    EXPECT_EQ(*slots.begin(), 1);
    EXPECT_EQ(*slots.rbegin(), 64);
    // Each refused attempt told the user once.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), kThreads * kAttemptsEach - 64) << said;
}

}  // namespace
}  // namespace brinmesh::testing
