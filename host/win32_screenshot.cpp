#include "host/win32_screenshot.h"

#include <cstdint>

namespace brinmesh::host {
namespace {

// The window's device context and a 32-bit top-down DIB section selected into a
// memory DC compatible with it, released in reverse order.
class CaptureTarget {
public:
    CaptureTarget(HWND window, int width, int height) : window(window), source(GetDC(window)) {
        if (source == nullptr) return;
        memory = CreateCompatibleDC(source);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (memory != nullptr && bitmap != nullptr) previous = SelectObject(memory, bitmap);
    }
    ~CaptureTarget() {
        if (previous != nullptr) SelectObject(memory, previous);
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (memory != nullptr) DeleteDC(memory);
        if (source != nullptr) ReleaseDC(window, source);
    }
    CaptureTarget(const CaptureTarget&) = delete;
    CaptureTarget& operator=(const CaptureTarget&) = delete;

    bool ready() const { return previous != nullptr && bits != nullptr; }

    HWND window;
    HDC source;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;  // blue, green, red, unused: 4 bytes a pixel, rows without padding
};

}  // namespace

std::optional<RgbImage> captureWindow(HWND window, std::string& error) {
    if (IsWindow(window) == 0) {
        error = "the window no longer exists";
        return std::nullopt;
    }
    if (IsWindowVisible(window) == 0 || IsIconic(window) != 0) {
        error = "the window is not shown";
        return std::nullopt;
    }
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) {
        error = "the window has an empty client area";
        return std::nullopt;
    }
    // The editors paint from the thread's message loop; this one may not have run since they last changed.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    CaptureTarget target(window, width, height);
    if (!target.ready()) {
        error = "no device context or bitmap for the screenshot: Windows error " + std::to_string(GetLastError());
        return std::nullopt;
    }
    // PrintWindow gives black under Wine; the window's device context shows what is on the screen.
    if (BitBlt(target.memory, 0, 0, width, height, target.source, 0, 0, SRCCOPY | CAPTUREBLT) == 0) {
        error = "BitBlt copied nothing from the window: Windows error " + std::to_string(GetLastError());
        return std::nullopt;
    }
    GdiFlush();
    RgbImage image{width, height, {}};
    image.bytes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const auto* pixel = static_cast<const uint8_t*>(target.bits);
    for (size_t i = 0, count = static_cast<size_t>(width) * static_cast<size_t>(height); i < count; ++i, pixel += 4) {
        image.bytes.push_back(pixel[2]);
        image.bytes.push_back(pixel[1]);
        image.bytes.push_back(pixel[0]);
    }
    return image;
}

}  // namespace brinmesh::host
