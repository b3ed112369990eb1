#include "editor/qor_plugin_editor_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "editor/qor_plugin_editor.h"
#include "editor/toolkit.h"
#include "panel/qor_plugin_panel.h"

namespace brinmesh {
namespace {

// Every window open in a host's window (toolkit thread only).
std::vector<QorPluginEditorWindow*> attachedWindows;

bool windowExists(GdkDisplay* display, Window window) {
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes ignored{};
    const Status found = XGetWindowAttributes(gdk_x11_display_get_xdisplay(display), window, &ignored);
    return gdk_x11_display_error_trap_pop(display) == 0 && found != 0;
}

// Whether a window and all its ancestors are mapped, as the X server sees them.
bool isViewable(GdkDisplay* display, Window window) {
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(gdk_x11_display_get_xdisplay(display), window, &attributes);
    return gdk_x11_display_error_trap_pop(display) == 0 && found != 0 && attributes.map_state == IsViewable;
}

// Hosts hide an editor by unmapping a window above ours (Ardour, for one,
// hides a closed plug-in window without closing the editor), and the X server
// tells a window nothing when it stops being viewable: each ancestor's own
// map and unmap are watched instead, adding to whatever this connection
// selected on it.
void watchAncestors(GdkDisplay* display, Window hostWindow) {
    Display* connection = gdk_x11_display_get_xdisplay(display);
    gdk_x11_display_error_trap_push(display);
    for (Window window = hostWindow; window != 0;) {
        XWindowAttributes attributes{};
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XGetWindowAttributes(connection, window, &attributes) == 0 ||
            XQueryTree(connection, window, &root, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) XFree(children);
        if ((attributes.your_event_mask & StructureNotifyMask) == 0) {
            XSelectInput(connection, window, attributes.your_event_mask | StructureNotifyMask);
        }
        window = parent == root ? 0 : parent;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The toolkit destroys every window of its own through GDK, so one that goes
// without GDK knowing went with a host's window. GDK would warn about it, and
// drawing into it would end the process: the editors that lost their host's
// window are taken down first, before GDK handles the event. A window mapped,
// unmapped or moved elsewhere may have shown or hidden an editor.
GdkFilterReturn watchHostWindows(GdkXEvent* raw, GdkEvent*, gpointer) {
    const auto* event = static_cast<const XEvent*>(raw);
    if (attachedWindows.empty()) return GDK_FILTER_CONTINUE;
    if (event->type == MapNotify || event->type == UnmapNotify || event->type == ReparentNotify) {
        const std::vector<QorPluginEditorWindow*> open = attachedWindows;
        for (QorPluginEditorWindow* window : open) window->checkShown(event->type == ReparentNotify);
        return GDK_FILTER_CONTINUE;
    }
    if (event->type != DestroyNotify) return GDK_FILTER_CONTINUE;
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* known = gdk_x11_window_lookup_for_display(display, event->xdestroywindow.window);
    if (known == nullptr || gdk_window_is_destroyed(known) || gdk_window_get_window_type(known) == GDK_WINDOW_FOREIGN) {
        return GDK_FILTER_CONTINUE;
    }
    const std::vector<QorPluginEditorWindow*> open = attachedWindows;
    for (QorPluginEditorWindow* window : open) {
        if (!windowExists(display, window->host())) window->hostWindowLost();
    }
    return GDK_FILTER_CONTINUE;
}

void leaveKeysToAncestors(GdkWindow* window) {
    if (window == nullptr) return;
    const auto keys = static_cast<GdkEventMask>(GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    gdk_window_set_events(window, static_cast<GdkEventMask>(gdk_window_get_events(window) & ~keys));
    for (GList* child = gdk_window_peek_children(window); child != nullptr; child = child->next) {
        leaveKeysToAncestors(static_cast<GdkWindow*>(child->data));
    }
}

}  // namespace

QorPluginPanel* QorPluginEditorWindow::showPanel(std::shared_ptr<PanelLink> link, IdAllocator& ids) {
    auto* panel = new QorPluginPanel(std::move(link));
    panel->Create(this, QorPluginEditor::kPanelId, wxDefaultPosition,
                  wxSize(QorPluginEditor::kWidth, QorPluginEditor::kHeight), wxCLIP_CHILDREN | wxBORDER_NONE, ids);
    panel->Show();
    // The panel has no text field, so no key is ours: with no window of ours
    // selecting them, the X server passes every key typed over the panel to
    // the host's window, core and XInput 2 alike, and its shortcuts work.
    leaveKeysToAncestors(gtk_widget_get_window(m_widget));
    toolkit::sync();
    checkShown(false);
    return panel;
}

bool QorPluginEditorWindow::anyAttached() { return !attachedWindows.empty(); }

bool QorPluginEditorWindow::isShown() const { return shown; }

void QorPluginEditorWindow::checkShown(bool ancestorsMayHaveChanged) {
    GdkDisplay* display = gdk_display_get_default();
    if (ancestorsMayHaveChanged) watchAncestors(display, hostWindow);
    GdkWindow* own = gtk_widget_get_window(m_widget);
    const bool viewable = own != nullptr && isViewable(display, gdk_x11_window_get_xid(own));
    if (viewable == shown) return;
    shown = viewable;
    if (shownChanged) shownChanged(shown);
}

QorPluginEditorWindow::~QorPluginEditorWindow() {
    const auto found = std::find(attachedWindows.begin(), attachedWindows.end(), this);
    if (found == attachedWindows.end()) return;
    attachedWindows.erase(found);
    if (attachedWindows.empty()) gdk_window_remove_filter(nullptr, watchHostWindows, nullptr);
}

bool QorPluginEditorWindow::attachToHost(uintptr_t hostWindow, int width, int height) {
    // A host window that is already gone must not take the host down with an X error.
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const bool created = Create(static_cast<wxNativeContainerWindowId>(hostWindow));
    if (created) {
        SetId(static_cast<wxWindowID>(hostWindow & 0xFFFF));
        SetSize(0, 0, width, height);
        this->hostWindow = hostWindow;
        if (attachedWindows.empty()) gdk_window_add_filter(nullptr, watchHostWindows, nullptr);
        attachedWindows.push_back(this);
        watchAncestors(display, hostWindow);
    }
    toolkit::sync();
    return gdk_x11_display_error_trap_pop(display) == 0 && created;
}

void QorPluginEditorWindow::detachFromHost() {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    // Top-level windows are normally deleted at the toolkit's idle time; the
    // host expects them gone when the close returns.
    delete this;
    toolkit::sync();
    gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace brinmesh
