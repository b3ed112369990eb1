/*
 * Builds an X11 plug-in window. create opens a display connection and makes an unmapped,
 * fixed-size top-level window that asks for WM_DELETE_WINDOW. Editors then open either straight in
 * that window or in child windows laid out left to right, each one sized by attach. show maps the
 * window and waits until it is viewable. handlePendingEvents and waitUntil feed the base class's
 * run loop, turning a delete request or a DestroyNotify into closeAsked. The destructor closes the
 * editors before destroying the window and skips that destroy if the server has already done it.
 */
#include "host/editor_window.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace brinmesh::host {
namespace {

// A window manager may take a moment to frame and map a new window.
constexpr std::chrono::seconds kShowTimeout{5};

// Each 8-bit channel of kBackground is scaled to 16 bits by multiplying by 0x101, so 0x20 becomes
// 0x2020. When the colour cannot be allocated, the screen's black pixel is used instead.
unsigned long backgroundPixel(Display* display) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(((EditorWindow::kBackground >> 16) & 0xFF) * 0x101);
    colour.green = static_cast<unsigned short>(((EditorWindow::kBackground >> 8) & 0xFF) * 0x101);
    colour.blue = static_cast<unsigned short>((EditorWindow::kBackground & 0xFF) * 0x101);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour) == 0) {
        return BlackPixel(display, DefaultScreen(display));
    }
    return colour.pixel;
}

// Turns the editor rectangle into a size at origin 0,0. It gives nothing when there is no
// rectangle or its width or height is zero or negative, which makes callers use the fallback size.
std::optional<XRectangle> sizeOf(const std::optional<vst2::ERect>& rect) {
    if (!rect) return std::nullopt;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) return std::nullopt;
    return XRectangle{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
}

// A plug-in window keeps the size of its editor; the user does not resize it.
void fixSize(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::create(const std::string& title, int width, int height,
                                                   std::string& error) {
    auto connection = X11Display::open(error);
    if (connection == nullptr) return nullptr;
    Display* display = connection->get();
    const unsigned long background = backgroundPixel(display);
    // The border and the background both use the background pixel, so any area no editor covers
    // shows kBackground.
    const Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, static_cast<unsigned int>(width),
                                              static_cast<unsigned int>(height), 0, background, background);
    XStoreName(display, window, title.c_str());
    // StructureNotifyMask is what delivers the DestroyNotify that handlePendingEvents watches for.
    XSelectInput(display, window, StructureNotifyMask);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Registering WM_DELETE_WINDOW makes the window manager send a ClientMessage when the user
    // closes the window, instead of ending the client.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    fixSize(display, window, width, height);
    return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(connection), window, deleteWindow));
}

EditorWindow::EditorWindow(std::unique_ptr<X11Display> connection, Window topLevel, Atom deleteWindow)
    : connection(std::move(connection)), topLevel(topLevel), deleteWindow(deleteWindow) {}

EditorWindow::~EditorWindow() {
    closeEditors();
    // After a DestroyNotify for the top-level window it is already gone, so it is not destroyed a
    // second time. XSync lets the server finish before the connection member is released.
    if (!destroyed) XDestroyWindow(display(), topLevel);
    XSync(display(), False);
}

bool EditorWindow::openEditor(HostedInstance& instance, std::string& error) {
    // A window opens editors only once; calling either open method a second time throws.
    if (!parents.empty()) throw std::logic_error("the window already shows editors");
    const auto size = attach(instance, topLevel, error);
    if (!size) return false;
    fixSize(display(), topLevel, size->width, size->height);
    return true;
}

bool EditorWindow::openEditorsSideBySide(std::span<HostedInstance* const> instances, std::string& error) {
    if (!parents.empty()) throw std::logic_error("the window already shows editors");
    const unsigned long background = backgroundPixel(display());
    // `x` is the running left edge. Editors 400 and 500 wide put the second child at x 400 and
    // make the window 900 wide and as tall as the taller editor.
    int x = 0;
    int height = 0;
    for (HostedInstance* instance : instances) {
        const Window child = XCreateSimpleWindow(display(), topLevel, x, 0, kFallbackWidth, kFallbackHeight, 0,
                                                 background, background);
        const auto size = attach(*instance, child, error);
        if (!size) {
            XDestroyWindow(display(), child);
            // A failure also closes the editors already opened in earlier children, so no editor
            // is left open.
            closeEditors();
            return false;
        }
        XMapWindow(display(), child);
        x += size->width;
        height = std::max(height, static_cast<int>(size->height));
    }
    // Clamped to at least 1 by 1, because an empty instance list leaves both `x` and `height` at
    // 0.
    fixSize(display(), topLevel, std::max(x, 1), std::max(height, 1));
    return true;
}

std::optional<XRectangle> EditorWindow::attach(HostedInstance& instance, Window parent, std::string& error) {
    if (!instance.hasEditor()) {
        error = "the plug-in offers no editor";
        return std::nullopt;
    }
    XRectangle size = sizeOf(instance.editorRect()).value_or(XRectangle{0, 0, kFallbackWidth, kFallbackHeight});
    XResizeWindow(display(), parent, size.width, size.height);
    // The plug-in opens its own connection; ours must have made the window before it looks.
    XSync(display(), False);
    // When effEditOpen fails, neither the base class nor `parents` records the editor, so
    // closeEditors will not try to close it.
    if (!instance.openEditor(parent)) {
        error = "the plug-in's editor did not open (effEditOpen answered 0)";
        return std::nullopt;
    }
    editorOpened(instance);
    parents.push_back(parent);
    // Some plug-ins know their size only once the editor is open.
    if (const auto opened = sizeOf(instance.editorRect());
        opened && (opened->width != size.width || opened->height != size.height)) {
        size = *opened;
        XResizeWindow(display(), parent, size.width, size.height);
    }
    return size;
}

void EditorWindow::closeEditors() {
    closeOpenEditors();
    // The top-level window goes with us; the children made for editors go with them.
    for (const Window parent : parents) {
        // Skipped once the server has destroyed the top-level window, since destroying a window
        // also takes its children.
        if (parent != topLevel && !destroyed) XDestroyWindow(display(), parent);
    }
    parents.clear();
    XSync(display(), False);
}

void EditorWindow::show() {
    XMapRaised(display(), topLevel);
    const auto deadline = Clock::now() + kShowTimeout;
    XWindowAttributes attributes{};
    // Waits in kIdleInterval steps until the window is viewable, a close is asked, the window can
    // no longer be queried, or five seconds pass. show returns without error in every case.
    while (XGetWindowAttributes(display(), topLevel, &attributes) != 0 && attributes.map_state != IsViewable &&
           !closeAsked && Clock::now() < deadline) {
        waitUntil(std::min(deadline, Clock::now() + kIdleInterval));
        handlePendingEvents();
    }
}

void EditorWindow::handlePendingEvents() {
    while (XPending(display()) > 0) {
        XEvent event{};
        XNextEvent(display(), &event);
        if (event.type == ClientMessage && event.xclient.window == topLevel &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            closeAsked = true;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == topLevel) {
            closeAsked = true;
            destroyed = true;
        }
    }
}

void EditorWindow::waitUntil(Clock::time_point until) {
    XFlush(display());
    // Rounded up, so a 0.2 ms wait becomes 1 ms rather than a zero-timeout poll that returns at
    // once.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (wait.count() <= 0) return;
    // Polling the connection's socket lets arriving X events end the wait early. The XFlush above
    // has already sent any queued requests.
    pollfd descriptor{ConnectionNumber(display()), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(wait.count()));
}

}  // namespace brinmesh::host
