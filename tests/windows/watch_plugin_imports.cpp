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
        ASSERT_NE(pluginLibrary(), nullptr);
        const HMODULE module = GetModuleHandleA("brinmesh.dll");
        ASSERT_NE(module, nullptr) << "brinmesh.dll is not loaded";
        std::string error;
        ASSERT_TRUE(testing_support::watchImportsOf(module, error)) << error;
    }
};

const ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new WatchPluginImports);

}  // namespace
}  // namespace brinmesh::testing
