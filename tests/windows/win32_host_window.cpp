/*
 * Gives editor tests a real top-level Win32 window of a chosen client size, built on a class
 * registered once whose procedure does only default handling. Each step that changes windows or
 * sends input pumps the calling thread's queue afterwards, so creation, destruction and clicks are
 * processed before the test looks.
 */
#include "tests/windows/win32_host_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "host/win32_screenshot.h"

namespace brinmesh::testing {
namespace {

constexpr const wchar_t* kClassName = L"BrinmeshTestHostWindow";

const wchar_t* hostWindowClass() {
    // Static initialization runs the registration once per process; each later call only repeats
    // the check of its result.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    return kClassName;
}

}  // namespace

Win32HostWindow::Win32HostWindow(int width, int height) {
    RECT frame{0, 0, width, height};
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Grows the rectangle by frame and caption, so asking for 200 × 220 gives a client area of
    // exactly 200 × 220.
    AdjustWindowRect(&frame, kStyle, FALSE);
    // Away from the screen's corner, where the pointer rests unless a test moves it.
    window = CreateWindowExW(0, hostWindowClass(), L"Brinmesh test host", kStyle, 100, 100, frame.right - frame.left,
                             frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    pumpMessages(std::chrono::milliseconds(50));
}

Win32HostWindow::~Win32HostWindow() { destroy(); }

void Win32HostWindow::destroy() {
    // The window may already be gone; nulling the handle leaves the destructor's second call only
    // pumping messages.
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    window = nullptr;
    pumpMessages();
}

std::vector<Win32ChildWindow> Win32HostWindow::children() const {
    std::vector<Win32ChildWindow> found;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT area{};
        GetWindowRect(child, &area);
        // Converts screen coordinates to the host's client coordinates; the rectangle's two
        // corners are the two points converted.
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&area), 2);
        found.push_back({child, area.left, area.top, area.right - area.left, area.bottom - area.top,
                         IsWindowVisible(child) != 0});
    }
    return found;
}

void Win32HostWindow::pumpMessages(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    // The loop runs at least once, so a zero duration drains the queue once without sleeping; a
    // longer duration drains it every 5 ms until the time is up.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (duration.count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}

host::RgbImage Win32HostWindow::picture() const {
    std::string error;
    std::optional<host::RgbImage> shown = host::captureWindow(window, error);
    EXPECT_TRUE(shown.has_value()) << error;
    return shown.value_or(host::RgbImage{});
}

void Win32HostWindow::click(int x, int y) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    // Press and release are injected separately with messages pumped after each, so the editor
    // handles the move, then the press, then the release.
    pumpMessages(std::chrono::milliseconds(20));
    INPUT presses[2]{};
    presses[0].type = presses[1].type = INPUT_MOUSE;
    presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &presses[0], sizeof(INPUT));
    pumpMessages(std::chrono::milliseconds(30));
    SendInput(1, &presses[1], sizeof(INPUT));
    pumpMessages(std::chrono::milliseconds(30));
}

}  // namespace brinmesh::testing
