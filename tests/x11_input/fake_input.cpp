/*
 * Moves the X pointer and injects button and key presses through XTest, converting window
 * coordinates to root-window ones first. Each function ends with XSync, so the server has taken
 * the events before it returns.
 */
#include "tests/x11_input/fake_input.h"

#include <X11/extensions/XTest.h>

namespace brinmesh::testing {
void fakePointerAt(Display* connection, Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest motion takes root-window coordinates, so the point in `window` is translated first.
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(connection, DefaultScreen(connection), rootX, rootY, CurrentTime);
    XSync(connection, False);
}

void fakeClick(Display* connection, Window window, int x, int y) {
    fakePointerAt(connection, window, x, y);
    XTestFakeButtonEvent(connection, 1, True, CurrentTime);
    XTestFakeButtonEvent(connection, 1, False, CurrentTime);
    XSync(connection, False);
}

void fakeKeyAt(Display* connection, Window window, int x, int y, KeySym key) {
    fakePointerAt(connection, window, x, y);
    const KeyCode code = XKeysymToKeycode(connection, key);
    XTestFakeKeyEvent(connection, code, True, CurrentTime);
    XTestFakeKeyEvent(connection, code, False, CurrentTime);
    XSync(connection, False);
}

}  // namespace brinmesh::testing
