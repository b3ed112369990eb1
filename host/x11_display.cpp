/*
 * Opens the X display named by DISPLAY, installing the error trap's handler first, and closes the
 * connection in the destructor.
 */
#include "host/x11_display.h"

#include <cstdlib>

#include "host/x11_error_trap.h"

namespace brinmesh::host {

std::unique_ptr<X11Display> X11Display::open(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        error = "no X display: DISPLAY is not set (run under scripts/with-xvfb.sh for a headless one)";
        return nullptr;
    }
    // Installed before XOpenDisplay, ahead of any request to the server.
    X11ErrorTrap::installHandler();
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        error = std::string("cannot open X display ") + name;
        return nullptr;
    }
    return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::~X11Display() { XCloseDisplay(display); }

}  // namespace brinmesh::host
