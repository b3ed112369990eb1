// The detector itself: it sees what the DLL calls on the thread in the audio
// role, and nothing that other threads or the thread outside the role do.
#include <thread>

#include "tests/plugin/plugin_fixture.h"
#include "tests/windows/import_call_detector.h"

namespace brinmesh::testing {
namespace {

using testing_support::AudioRole;
using testing_support::CallCounts;
using testing_support::takeThisThreadCounts;

void createAndClose() {
    std::string error;
    EXPECT_NE(HostedInstance::create(pluginLibrary(), error), nullptr) << error;
}

TEST(ImportCallDetector, CountsTheDllsCallsOnlyOnTheThreadInTheAudioRole) {
    ASSERT_GT(testing_support::watchedImportCount(), 0u);
    takeThisThreadCounts();

    createAndClose();
    EXPECT_EQ(takeThisThreadCounts().breaches(), 0u) << "outside the audio role";

    CallCounts inRole;
    {
        AudioRole role;
        createAndClose();
        inRole = takeThisThreadCounts();
    }
    // Making an instance allocates it.
    EXPECT_GT(inRole.allocations(), 0u) << inRole.report();
    std::cout << "[   NOTE   ] making and closing an instance calls: " << inRole.report() << '\n';

    {
        AudioRole role;
        std::thread other(createAndClose);
        other.join();
        EXPECT_EQ(takeThisThreadCounts().breaches(), 0u) << "another thread's calls";
    }
}

}  // namespace
}  // namespace brinmesh::testing
