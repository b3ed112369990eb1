// The toolkit on Linux: wxWidgets on GTK 3, on the host's X display.
#include <dlfcn.h>
#include <gdk/gdk.h>
#include <wx/app.h>
#include <wx/log.h>

#include <cstdlib>
#include <cstring>

#include "editor/toolkit.h"
#include "editor/toolkit_backend.h"

namespace brinmesh::toolkit {

bool canBeOffered() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

// Each looks for a function only its own major version has: GTK 3 aborts
// when it starts beside GTK 2, and its types clash with GTK 4's.
bool otherGtkIsLoaded() {
    return dlsym(RTLD_DEFAULT, "gtk_progress_get_type") != nullptr ||
           dlsym(RTLD_DEFAULT, "gtk_widget_get_first_child") != nullptr;
}

bool hostRunsItsOwnGtk() {
    if (otherGtkIsLoaded()) return true;
    if (hasStarted()) return false;
    // Looking makes GDK choose its backend, so it must be told first.
    gdk_set_allowed_backends("x11");
    return gdk_display_get_default() != nullptr;
}

void processPendingEvents() {
    // Bounded, so a flood of events never keeps the host's idle call.
    for (int turn = 0; turn < 100 && g_main_context_iteration(nullptr, FALSE); ++turn) {
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

void sync() { gdk_display_sync(gdk_display_get_default()); }

}  // namespace brinmesh::toolkit

namespace brinmesh::toolkit::backend {

namespace {

constexpr size_t kPathCapacity = 1024;

}  // namespace

void prepareStart() {
    // The host hands X11 windows, so GDK must not pick another backend.
    gdk_set_allowed_backends("x11");
}

// Made once and never freed: GTK keeps pointers into it for the life of the process.
char** argumentVector() {
    static char** vector = [] {
        auto** made = new char*[2];
        made[0] = new char[kPathCapacity];
        made[0][0] = '\0';
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&argumentVector), &info) != 0 && info.dli_fname != nullptr) {
            std::strncpy(made[0], info.dli_fname, kPathCapacity - 1);
            made[0][kPathCapacity - 1] = '\0';
        }
        made[1] = nullptr;
        return made;
    }();
    return vector;
}

void finishStart() {
    // Log messages go to the host's log, never into message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr());
}

// GTK cannot start a second time in a process: the library stays loaded once
// GTK has run, and the toolkit with it.
bool canStop() { return false; }

void stop() {}

}  // namespace brinmesh::toolkit::backend
