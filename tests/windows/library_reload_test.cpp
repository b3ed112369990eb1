// Hosts unload a plug-in's DLL when its last instance goes (after a scan, say)
// and load it again later: FreeLibrary really unmaps it on Windows, running
// its static destructors and DllMain, and the DLL loaded again works as new,
// editor included. Its own executable, so that no other test keeps the DLL loaded.
#include <windows.h>

#include "tests/plugin/plugin_fixture.h"
#include "tests/windows/win32_host_window.h"

namespace brinmesh::testing {
namespace {

std::unique_ptr<HostedInstance> running(const std::shared_ptr<host::PluginLibrary>& library, float mode) {
    std::string error;
    auto instance = HostedInstance::create(library, error);
    EXPECT_NE(instance, nullptr) << error;
    if (!instance) return nullptr;
    instance->setSampleRate(48000.0f);
    instance->setBlockSize(kBlock);
    instance->resume();
    instance->setParameter(kMode, mode);
    return instance;
}

// An editor opened and closed before the unload leaves nothing of the
// toolkit's behind: no window or timer whose procedure lay in the DLL.
void openAndCloseAnEditor(HostedInstance& instance) {
    if ((instance.effect().flags & vst2::effFlagsHasEditor) == 0) return;
    Win32HostWindow host(200, 220);
    ASSERT_EQ(instance.dispatch(vst2::effEditOpen, 0, 0, host.handle()), 1);
    for (int turn = 0; turn < 5; ++turn) {
        Win32HostWindow::pumpMessages(std::chrono::milliseconds(20));
        instance.dispatch(vst2::effEditIdle);
    }
    instance.dispatch(vst2::effEditClose);
    EXPECT_TRUE(host.children().empty());
}

TEST(LibraryReload, ADllUnloadedAndLoadedAgainRoutesAndHasAllSixtyFourSlots) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string error;
        auto library = host::PluginLibrary::load(BRINMESH_PLUGIN_PATH, error);
        ASSERT_NE(library, nullptr) << error;
        {
            auto sender = running(library, kSend);
            auto receiver = running(library, kReceive);
            ASSERT_TRUE(sender && receiver);
            sender->sendEvents(std::vector{noteOn(0, 60)});
            for (int block = 0; block < 2; ++block) {
                sender->processReplacing(kBlock);
                receiver->processReplacing(kBlock);
            }
            EXPECT_EQ(bytesOf(receiver->takeMidiOut()), (Bytes{{0x90, 60, 100}}));
            openAndCloseAnEditor(*receiver);
            std::vector<std::unique_ptr<HostedInstance>> filling;
            for (int slot = 3; slot <= 64; ++slot) {
                filling.push_back(running(library, kSend));
                ASSERT_NE(filling.back(), nullptr) << "slot " << slot;
            }
        }
        library.reset();
        EXPECT_EQ(GetModuleHandleA("brinmesh.dll"), nullptr) << "the DLL stayed loaded";
        // Messages to anything left of the DLL's would run code no longer there.
        Win32HostWindow::pumpMessages(std::chrono::milliseconds(200));
    }
}

}  // namespace
}  // namespace brinmesh::testing
