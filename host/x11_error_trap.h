// Turns X protocol errors into data instead of the end of the process: Xlib's
// default handler exits on any error, so a request on a window a plug-in already
// destroyed (BadWindow) would kill the host. Used by the X11 host pieces and tests.
#pragma once

#include <X11/Xlib.h>

namespace brinmesh::host {

// Collects the errors one display raises on this thread while the trap lives.
class X11ErrorTrap {
public:
    // [any thread] Installs the process-wide handler once. Errors outside a trap are
    // written to standard error and otherwise ignored, as hosts do for plug-ins' errors.
    static void installHandler();

    // [GUI thread of `display`] Waits for earlier requests so their errors are not counted.
    explicit X11ErrorTrap(Display* display);
    // [same thread]
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // [same thread] Waits until the server answered every request sent so far;
    // true when none of the requests since the trap began raised an error.
    bool succeeded();
    // [same thread] The first error's code (BadWindow, ...), or Success.
    int firstError() const { return firstErrorCode; }

private:
    static int handleError(Display* display, XErrorEvent* event);

    Display* display;
    X11ErrorTrap* outer;
    int firstErrorCode = Success;
};

}  // namespace brinmesh::host
