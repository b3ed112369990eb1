// What the editor window does alike on X11 and Windows when the host's window
// goes first.
#include "editor/qor_plugin_editor_window.h"

namespace brinmesh {

void QorPluginEditorWindow::hostWindowLost() {
    if (hostWindowGone) hostWindowGone();
    detachFromHost();
}

// The toolkit deletes this window next; the editor must not touch it again.
void QorPluginEditorWindow::OnNativeDestroyed() {
    if (hostWindowGone) hostWindowGone();
    wxNativeContainerWindow::OnNativeDestroyed();
}

}  // namespace brinmesh
