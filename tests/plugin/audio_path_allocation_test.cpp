// The audio path (processEvents, process, processReplacing and all they call)
// allocates nothing once instances run, whatever the control side does
// between blocks.
#include <random>

#include "tests/host/allocation_counter.h"
#include "tests/plugin/plugin_fixture.h"

namespace brinmesh::testing {
namespace {

using AudioPathAllocation = PluginTest;

// Four instances share port 2 until `other`, made on port 3, is moved there; 400 blocks each mix
// one random control action with counted audio calls.
TEST_F(AudioPathAllocation, RoutingReleasingAndPanicAllocateNothing) {
    HostedInstance& sender = make(kSend, 2, true);
    HostedInstance& receiver = make(kReceive, 2);
    HostedInstance& merging = make(kReceive, 2, true);
    HostedInstance& other = make(kSend, 3);
    std::vector<HostedInstance*> all{&sender, &receiver, &merging, &other};
    // Reserved before any counting starts, so that capacity is in place outside the counted span.
    for (HostedInstance* instance : all) instance->reserveRecording(1 << 16, 1 << 16);

    // A fixed seed repeats the same events and control actions on every run.
    std::mt19937 random(11);
    size_t allocations = 0;
    for (int block = 0; block < 400; ++block) {
        // Built before counting starts, so its allocations are not counted.
        std::vector<vst2::VstMidiEvent> events;
        for (int i = 0; i < 8; ++i) {
            // Notes 48 to 71.
            const int note = 48 + static_cast<int>(random() % 24);
            // About a third are controllers, the rest note-ons or note-offs at random, so repeated
            // note-ons and offs for silent notes both occur.
            events.push_back(random() % 3 == 0 ? controller(0, 1, note) : random() % 2 ? noteOn(0, note) : noteOff(0, note));
        }
        // The control side, between blocks: may allocate, is not counted.
        switch (random() % 12) {
            case 0: merging.setParameter(kThru, static_cast<float>(random() % 2)); break;
            case 1: sender.setParameter(kPanic, 1.0f); break;
            case 2: other.setParameter(kMode, static_cast<float>(random() % 2)); break;
            // 2 * 0.125 moves `other` onto port 2, beside the other three.
            case 3: other.setParameter(kPort, 2 * 0.125f); break;
            case 4: receiver.suspend(); receiver.resume(); break;
            case 5: other.setChunk(other.getChunk(false), false); break;
            case 6: sender.setParameter(kTiming, static_cast<float>(random() % 2)); break;
            default: break;
        }
        // Only sendEvents and the process calls below are counted.
        testing_support::startCountingAllocations();
        for (HostedInstance* instance : all) {
            instance->sendEvents(events);
            // Even blocks use processReplacing and odd ones process, so both entry points run.
            if (block % 2 == 0) {
                instance->processReplacing(kBlock);
            } else {
                instance->process(kBlock);
            }
        }
        allocations += testing_support::stopCountingAllocations();
        // Drained after counting stops, so collecting output is not counted.
        for (HostedInstance* instance : all) instance->takeMidiOut();
    }
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace brinmesh::testing
