/*
 * Hosts plug-in editors in a Win32 top-level window on the GUI thread. create registers two window
 * classes and makes the window, whose procedure finds its object through GWLP_USERDATA stored at
 * WM_NCCREATE. openEditorsSideBySide makes a child per instance and attach opens an editor in it;
 * closeEditors closes the editors before destroying the children, and the destructor does both
 * before the top level goes. handlePendingEvents and waitUntil drive the thread's message queue
 * for the base class, and a close request only sets closeAsked.
 */
#include "host/win32_editor_window.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace brinmesh::host {
namespace {

constexpr wchar_t kTopLevelClass[] = L"BrinmeshHostEditorWindow";
constexpr wchar_t kEditorParentClass[] = L"BrinmeshHostEditorParent";
// A plug-in window keeps the size of its editor: no sizing border, no maximize box.
constexpr DWORD kTopLevelStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kEditorParentStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

HINSTANCE ourInstance() { return GetModuleHandleW(nullptr); }

// Only the error code is reported, not its message text.
std::string lastErrorText() { return "Windows error " + std::to_string(GetLastError()); }

// The first call measures the UTF-16 length and the second converts; a failed or empty conversion
// yields an empty string.
std::wstring wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

// Once per process; the classes and their background brush live as long as it does.
bool registerClasses(WNDPROC topLevelProc, std::string& error) {
    // A function-local static runs the lambda once, even across threads. Later calls reuse its
    // cached result, so a failed registration is reported every time, and only the first call's
    // topLevelProc is used.
    static const DWORD failure = [topLevelProc]() -> DWORD {
        const COLORREF background = RGB((Win32EditorWindow::kBackground >> 16) & 0xFF,
                                        (Win32EditorWindow::kBackground >> 8) & 0xFF,
                                        Win32EditorWindow::kBackground & 0xFF);
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.hInstance = ourInstance();
        description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        description.hbrBackground = CreateSolidBrush(background);
        description.lpfnWndProc = topLevelProc;
        description.lpszClassName = kTopLevelClass;
        if (RegisterClassExW(&description) == 0) return GetLastError();
        // The same description, brush included, serves the child class, whose messages go straight
        // to DefWindowProcW.
        description.lpfnWndProc = DefWindowProcW;
        description.lpszClassName = kEditorParentClass;
        if (RegisterClassExW(&description) == 0) return GetLastError();
        return ERROR_SUCCESS;
    }();
    if (failure != ERROR_SUCCESS) error = "cannot register the editor window classes: Windows error " +
                                          std::to_string(failure);
    return failure == ERROR_SUCCESS;
}

// An absent, empty or inverted rectangle yields nothing, so callers fall back to kFallbackWidth by
// kFallbackHeight.
std::optional<SIZE> sizeOf(const std::optional<vst2::ERect>& rect) {
    if (!rect) return std::nullopt;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) return std::nullopt;
    return SIZE{width, height};
}

void resize(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

std::unique_ptr<Win32EditorWindow> Win32EditorWindow::create(const std::string& title, int width, int height,
                                                             std::string& error) {
    if (!registerClasses(windowProc, error)) return nullptr;
    std::unique_ptr<Win32EditorWindow> self(new Win32EditorWindow);
    // The window procedure finds `self` from its first message on.
    const HWND window = CreateWindowExW(0, kTopLevelClass, wide(title).c_str(), kTopLevelStyle, CW_USEDEFAULT,
                                        CW_USEDEFAULT, width, height, nullptr, nullptr, ourInstance(), self.get());
    if (window == nullptr) {
        error = "cannot create the editor window: " + lastErrorText();
        return nullptr;
    }
    self->topLevel = window;
    self->setClientSize(width, height);
    return self;
}

Win32EditorWindow::~Win32EditorWindow() {
    closeEditors();
    // The window may already have been destroyed, as by DefWindowProc, and it is not destroyed
    // twice.
    if (!destroyed) DestroyWindow(topLevel);
}

LRESULT CALLBACK Win32EditorWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    // Messages before WM_NCCREATE find no object and go only to DefWindowProcW.
    auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        switch (message) {
            case WM_CLOSE:
                // Not destroyed yet: the editors must close before their parents go.
                self->closeAsked = true;
                return 0;
            case WM_DESTROY:
                self->closeAsked = true;
                self->destroyed = true;
                break;
            case WM_NCDESTROY:
                // Cleared so that no later message reaches the object through a dangling pointer.
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                break;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32EditorWindow::setClientSize(int width, int height) {
    RECT frame{0, 0, width, height};
    // Grows the rectangle by the caption and borders of kTopLevelStyle, which has no menu.
    AdjustWindowRectEx(&frame, kTopLevelStyle, FALSE, 0);
    resize(topLevel, frame.right - frame.left, frame.bottom - frame.top);
}

bool Win32EditorWindow::openEditorsSideBySide(std::span<HostedInstance* const> instances, std::string& error) {
    if (!parents.empty()) throw std::logic_error("the window already shows editors");
    int x = 0;
    int height = 0;
    // Each child starts where the last one ended. Editors of 400x300 and 200x500 sit at x 0 and
    // 400 in a 600x500 client area.
    for (HostedInstance* instance : instances) {
        const HWND child = CreateWindowExW(0, kEditorParentClass, L"", kEditorParentStyle, x, 0, kFallbackWidth,
                                           kFallbackHeight, topLevel, nullptr, ourInstance(), nullptr);
        if (child == nullptr) {
            error = "cannot create a window for an editor: " + lastErrorText();
            closeEditors();
            return false;
        }
        const auto size = attach(*instance, child, error);
        if (!size) {
            // attach records a parent only once its editor has opened, so this one is destroyed
            // here and closeEditors handles those opened before.
            DestroyWindow(child);
            closeEditors();
            return false;
        }
        x += size->cx;
        height = std::max(height, static_cast<int>(size->cy));
    }
    // At least 1x1, so an empty span still gives a valid client area.
    setClientSize(std::max(x, 1), std::max(height, 1));
    return true;
}

std::optional<SIZE> Win32EditorWindow::attach(HostedInstance& instance, HWND parent, std::string& error) {
    if (!instance.hasEditor()) {
        error = "the plug-in offers no editor";
        return std::nullopt;
    }
    // The parent takes the editor's size before effEditOpen, so the editor opens in a window that
    // already fits it.
    SIZE size = sizeOf(instance.editorRect()).value_or(SIZE{kFallbackWidth, kFallbackHeight});
    resize(parent, size.cx, size.cy);
    if (!instance.openEditor(static_cast<void*>(parent))) {
        error = "the plug-in's editor did not open (effEditOpen answered 0)";
        return std::nullopt;
    }
    // Handed to the base class, whose closeOpenEditors is what closeEditors calls first.
    editorOpened(instance);
    parents.push_back(parent);
    // Some plug-ins know their size only once the editor is open.
    if (const auto opened = sizeOf(instance.editorRect()); opened && (opened->cx != size.cx || opened->cy != size.cy)) {
        size = *opened;
        resize(parent, size.cx, size.cy);
    }
    return size;
}

void Win32EditorWindow::closeEditors() {
    closeOpenEditors();
    for (const HWND parent : parents) {
        // Once the top level is destroyed its children have gone with it.
        if (!destroyed) DestroyWindow(parent);
    }
    parents.clear();
}

void Win32EditorWindow::show() {
    ShowWindow(topLevel, SW_SHOWNORMAL);
    // RDW_UPDATENOW paints synchronously, before the message pump.
    RedrawWindow(topLevel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    handlePendingEvents();
}

void Win32EditorWindow::handlePendingEvents() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        // The thread was asked to end its message loop, as by closing a DAW's main window.
        if (message.message == WM_QUIT) {
            closeAsked = true;
            // The queue is still drained instead of returning, so the editors' pending messages
            // are handled.
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32EditorWindow::waitUntil(Clock::time_point until) {
    // Rounds up so the wait does not end just before the deadline: 1.2 ms left waits 2 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (wait.count() <= 0) return;
    // With no handles, this waits for the timeout or any input; MWMO_INPUTAVAILABLE also wakes for
    // input already in the queue.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace brinmesh::host
