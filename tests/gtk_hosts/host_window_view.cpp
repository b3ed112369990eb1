/*
 * Sees and drives a host's top-level through a private Xlib connection: the constructor opens it
 * and reports a missing display through the caller's string, and the destructor closes it. The
 * reads of children and of shown pixels first call XSync, so the server has handled every request
 * queued on this connection before it answers. Clicks, keys and pointer moves go through the
 * fake-input helpers on the same connection.
 */
#include "tests/gtk_hosts/host_window_view.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <bit>

#include "host/x11_window_tree.h"
#include "tests/x11_input/fake_input.h"

namespace brinmesh::testing {
namespace {

// Scales one channel of a visual's pixel to 0..255: mask it, shift it down to bit 0 and scale by
// the mask's own full value. For red mask 0xF800 and pixel 0x8000 the shift is 11 and the field is
// 16 of 31, giving 16 * 255 / 31 = 131; a zero mask gives 0.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

}  // namespace

HostWindowView::HostWindowView(Window window, std::string& problem) : hostWindow(window) {
    connection = XOpenDisplay(nullptr);
    if (connection == nullptr) problem = "cannot open the X display (run under scripts/with-xvfb.sh)";
}

HostWindowView::~HostWindowView() {
    if (connection != nullptr) XCloseDisplay(connection);
}

bool HostWindowView::viewable() {
    XWindowAttributes attributes{};
    // A failed XGetWindowAttributes returns zero and counts as not viewable; IsViewable also needs
    // every ancestor of the window to be mapped.
    return XGetWindowAttributes(connection, hostWindow, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::vector<Window> HostWindowView::children() {
    XSync(connection, False);
    std::vector<Window> ids;
    for (const host::ChildWindow& child : host::childWindows(connection, hostWindow)) ids.push_back(child.id);
    return ids;
}

host::RgbImage HostWindowView::shownPixels(int x, int y, int width, int height) {
    XSync(connection, False);
    const Window root = DefaultRootWindow(connection);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(connection, hostWindow, root, x, y, &rootX, &rootY, &child);
    const int screenWidth = DisplayWidth(connection, DefaultScreen(connection));
    const int screenHeight = DisplayHeight(connection, DefaultScreen(connection));
    // A rectangle that reaches past any edge of the screen gives an empty image rather than a
    // partial one.
    if (rootX < 0 || rootY < 0 || rootX + width > screenWidth || rootY + height > screenHeight) return {};
    XImage* image = XGetImage(connection, root, rootX, rootY, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    host::RgbImage pixels{width, height, {}};
    pixels.bytes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            pixels.bytes.push_back(channel(pixel, image->red_mask));
            pixels.bytes.push_back(channel(pixel, image->green_mask));
            pixels.bytes.push_back(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

void HostWindowView::click(int x, int y) { fakeClick(connection, hostWindow, x, y); }

void HostWindowView::typeSpaceAt(int x, int y) {
    XSetInputFocus(connection, hostWindow, RevertToParent, CurrentTime);
    fakeKeyAt(connection, hostWindow, x, y, XK_space);
}

void HostWindowView::movePointerAway() {
    const int screen = DefaultScreen(connection);
    fakePointerAt(connection, DefaultRootWindow(connection), DisplayWidth(connection, screen) - 1,
                  DisplayHeight(connection, screen) - 1);
}

}  // namespace brinmesh::testing
