// Editor scenarios that each need a process of their own, because the toolkit
// binds itself to one thread for the life of a process:
//   thread PLUGIN      the whole editor life on a thread that is not the main one, with its own X connection
//   unload PLUGIN      use the editor, close everything, unload the library, exit
//   no-display PLUGIN  no X display: no editor offered, open refused, MIDI still routed
// Exits 0 when the scenario held, 1 with a message otherwise.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/hosted_instance.h"
#include "host/plugin_library.h"
#include "tests/editor/routes_a_note.h"

namespace {

using brinmesh::host::HostedInstance;
using brinmesh::host::PluginLibrary;

bool fail(const char* what) {
    std::fprintf(stderr, "scenario failed: %s\n", what);
    return false;
}

unsigned childCount(Display* display, Window window) {
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    if (children != nullptr) XFree(children);
    return count;
}

std::unique_ptr<HostedInstance> make(const std::shared_ptr<PluginLibrary>& library) {
    std::string error;
    auto instance = HostedInstance::create(library, error);
    if (!instance) return nullptr;
    instance->setBlockSize(64);
    instance->resume();
    instance->setProgram(0);
    return instance;
}

// Opens, idles and closes an editor in a window of a connection of this thread's own.
bool editorLife(const std::shared_ptr<PluginLibrary>& library) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("no X display");
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 220, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    auto instance = make(library);
    bool held = instance != nullptr;
    if (held && instance->dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(window)) != 1) held = fail("open");
    for (int i = 0; held && i < 20; ++i) {
        instance->dispatch(vst2::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (held && childCount(display, window) != 1) held = fail("open added no window");
    if (held) instance->dispatch(vst2::effEditClose);
    if (held && childCount(display, window) != 0) held = fail("close left a window");
    instance.reset();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s thread|unload|no-display PLUGIN\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];
    if (scenario == "no-display") unsetenv("DISPLAY");
    std::string error;
    auto library = PluginLibrary::load(argv[2], error);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    bool held = false;
    if (scenario == "thread") {
        std::thread gui([&] { held = editorLife(library); });
        gui.join();
    } else if (scenario == "unload") {
        held = editorLife(library);
        library.reset();
    } else if (scenario == "no-display") {
        auto instance = make(library);
        held = instance != nullptr || fail("no instance");
        if (held && (instance->effect().flags & vst2::effFlagsHasEditor) != 0) held = fail("an editor is offered");
        if (held && instance->dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(1)) != 0) held = fail("open answered");
        held = held && brinmesh::testing::routesANote(library);
    } else {
        std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        return 2;
    }
    return held ? 0 : 1;
}
