#include "editor/qor_plugin_editor_window.h"

#include <gdk/gdkx.h>

#include "editor/toolkit.h"

namespace brinmesh {

bool QorPluginEditorWindow::attachToHost(unsigned long hostWindow, int width, int height) {
    // A host window that is already gone must not take the host down with an X error.
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const bool created = Create(static_cast<wxNativeContainerWindowId>(hostWindow));
    if (created) {
        SetId(static_cast<wxWindowID>(hostWindow & 0xFFFF));
        SetSize(0, 0, width, height);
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

void QorPluginEditorWindow::OnNativeDestroyed() {
    if (hostWindowGone) hostWindowGone();
    wxNativeContainerWindow::OnNativeDestroyed();
}

}  // namespace brinmesh
