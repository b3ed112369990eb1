#include "host/x11_error_trap.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace brinmesh::host {
namespace {

// Xlib calls the handler on the thread whose request raised the error, so the
// innermost trap of that thread is the one to tell.
thread_local X11ErrorTrap* innermostTrap = nullptr;

}  // namespace

int X11ErrorTrap::handleError(Display* display, XErrorEvent* event) {
    for (X11ErrorTrap* trap = innermostTrap; trap != nullptr; trap = trap->outer) {
        if (trap->display != display) continue;
        if (trap->firstErrorCode == Success) trap->firstErrorCode = event->error_code;
        return 0;
    }
    std::array<char, 128> text{};
    XGetErrorText(display, event->error_code, text.data(), static_cast<int>(text.size()));
    std::fprintf(stderr, "brinmesh-host: X error ignored: %s (request %d.%d, resource 0x%lx)\n", text.data(),
                 event->request_code, event->minor_code, event->resourceid);
    return 0;
}

void X11ErrorTrap::installHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(handleError); });
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display(display), outer(innermostTrap) {
    XSync(display, False);
    innermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display, False);
    innermostTrap = outer;
}

bool X11ErrorTrap::succeeded() {
    XSync(display, False);
    return firstErrorCode == Success;
}

}  // namespace brinmesh::host
