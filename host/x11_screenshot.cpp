/*
 * Reads a viewable window's on-screen part back from the X server and turns it into packed 8-bit
 * RGB. One X11ErrorTrap spans every request, so a window that vanishes midway gives an `error`
 * text instead of an X error. Each failure path sets `error` and returns nothing, and the XImage
 * is destroyed on every path that got one.
 */
#include "host/x11_screenshot.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

#include "host/x11_error_trap.h"

namespace brinmesh::host {
namespace {

// Scales the bits of `pixel` under `mask` to 0..255, whatever the visual's layout.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    // Example: a 5-bit red mask 0xF800 gives shift 11 and maximum 31, so red bits 31 scale to 255
    // and 16 to 16*255/31 = 131.
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

std::optional<RgbImage> captureWindow(Display* display, Window window, std::string& error) {
    X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    // XGetWindowAttributes returns 0 when it fails, and succeeded() syncs first, so an error from
    // a window destroyed meanwhile is seen here.
    if (XGetWindowAttributes(display, window, &attributes) == 0 || !trap.succeeded()) {
        error = "the window no longer exists";
        return std::nullopt;
    }
    if (attributes.map_state != IsViewable) {
        error = "the window is not shown";
        return std::nullopt;
    }
    // XGetImage refuses a rectangle that reaches past the screen, so take the part on it.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    // Example: a 200-wide window at rootX 1800 on a 1920-wide screen gives left 0 and right 120;
    // at rootX -30, left becomes 30 and the columns off the screen are skipped.
    const int left = std::max(0, -rootX);
    const int top = std::max(0, -rootY);
    const int right = std::min(attributes.width, WidthOfScreen(attributes.screen) - rootX);
    const int bottom = std::min(attributes.height, HeightOfScreen(attributes.screen) - rootY);
    if (right <= left || bottom <= top) {
        error = "the window is off the screen";
        return std::nullopt;
    }
    const auto width = static_cast<unsigned int>(right - left);
    const auto height = static_cast<unsigned int>(bottom - top);
    XImage* image = XGetImage(display, window, left, top, width, height, AllPlanes, ZPixmap);
    // This check also counts any error from XTranslateCoordinates, since the trap keeps the first
    // error since it began.
    if (image == nullptr || !trap.succeeded()) {
        if (image != nullptr) XDestroyImage(image);
        error = "the X server gave no image of the window";
        return std::nullopt;
    }
    RgbImage result{right - left, bottom - top, {}};
    result.bytes.reserve(static_cast<size_t>(width) * height * 3);
    // Rows top to bottom, each pixel as R, G, B with no padding, so the buffer holds
    // width*height*3 bytes.
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            result.bytes.push_back(channel(pixel, image->red_mask));
            result.bytes.push_back(channel(pixel, image->green_mask));
            result.bytes.push_back(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return result;
}

}  // namespace brinmesh::host
