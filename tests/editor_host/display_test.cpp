/*
 * Guards the editor host tests against a missing display, and opens the plug-ins they drive.
 * openPlugin loads the library, creates an instance and then opens it, sets 48 kHz and 512-frame
 * blocks, and resumes it, in that order. Any failure is recorded as a nonfatal failure and yields
 * null.
 */
#include "tests/editor_host/display_test.h"

#include <cstdlib>
#include <filesystem>

namespace brinmesh::host::testing_support {

void DisplayTest::SetUp() {
    const char* display = std::getenv("DISPLAY");
    // A fatal assertion in SetUp keeps the test body from running.
    ASSERT_TRUE(display != nullptr && *display != '\0') << "no X display: run under scripts/with-xvfb.sh";
}

std::unique_ptr<HostedInstance> openPlugin(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << path << " is missing; install the Debian package dpf-plugins-vst";
        return nullptr;
    }
    std::string error;
    auto library = PluginLibrary::load(path, error);
    auto instance = library != nullptr ? HostedInstance::create(library, error) : nullptr;
    if (instance == nullptr) {
        ADD_FAILURE() << path << ": " << error;
        return nullptr;
    }
    instance->open();
    instance->setSampleRate(48000.0f);
    instance->setBlockSize(512);
    instance->resume();
    return instance;
}

}  // namespace brinmesh::host::testing_support
