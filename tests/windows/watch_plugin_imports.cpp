// Before any test of this executable runs, the plug-in's DLL is loaded as the
// tests load it and its imports are watched, so that every audio role counts.
#include <gtest/gtest.h>

#include "tests/plugin/plugin_fixture.h"
#include "tests/windows/import_call_detector.h"

namespace brinmesh::testing {
namespace {

class WatchPluginImports : public ::testing::Environment {
public:
    void SetUp() override {
        // Not fatal: that would skip every test, and a skipped test passes a
        // run. The tests themselves fail when nothing is watched.
        EXPECT_NE(pluginLibrary(), nullptr);
        const HMODULE module = GetModuleHandleA("brinmesh.dll");
        EXPECT_NE(module, nullptr) << "brinmesh.dll is not loaded";
        std::string error;
        EXPECT_TRUE(module != nullptr && testing_support::watchImportsOf(module, error)) << error;
    }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new WatchPluginImports);

}  // namespace
}  // namespace brinmesh::testing
