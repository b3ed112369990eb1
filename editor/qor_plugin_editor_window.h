// The toolkit window that stands in the host's window for as long as the
// editor is open: a native container around a window of our own, a child of
// the host's at its top-left corner (an X11 window reparented into the host's,
// or a Win32 child window), so the panel can be created as its child. It knows
// whether the host shows it; on X11 it takes no key. Owned by the editor
// bridge between open and close, or by the editor program's session.
#pragma once

#include <wx/log.h>
#include <wx/nativewin.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace brinmesh {

class IdAllocator;
class PanelLink;
class QorPluginPanel;

class QorPluginEditorWindow : public wxNativeContainerWindow {
public:
    // [toolkit thread] `hostWindowGone` runs when the host's window is
    // destroyed under this one, just before this object and its children are deleted.
    explicit QorPluginEditorWindow(std::function<void()> hostWindowGone) : hostWindowGone(std::move(hostWindowGone)) {}
    ~QorPluginEditorWindow() override;

    // [toolkit thread] False when the host's window (an X11 window id or an
    // HWND) cannot be used.
    bool attachToHost(uintptr_t hostWindow, int width, int height);
    // [toolkit thread] Creates the panel, reaching the plug-in through
    // `link`, fills this window with it and shows it, and waits for the X
    // server to have it. The window takes no key.
    QorPluginPanel* showPanel(std::shared_ptr<PanelLink> link, IdAllocator& ids);
    // [toolkit thread] Removes every window the open added from the host's
    // window and destroys this object with its children, before returning.
    void detachFromHost();

    // [toolkit thread] From the toolkit, when the host's window has been destroyed.
    void OnNativeDestroyed() override;
    // [toolkit thread] The host's window was destroyed and our windows with
    // it: takes everything down before the toolkit sees its windows vanish.
    void hostWindowLost();
    uintptr_t host() const { return hostWindow; }
    // [toolkit thread] Whether any editor window of this process is attached to a host's window.
    static bool anyAttached();

    // [toolkit thread] Whether the panel can be seen: this window and every
    // window above it mapped (visible, on Windows). On X11 known from the
    // server's map and unmap events, which the toolkit's turn handles.
    bool isShown() const;
    // [toolkit thread] `changed` runs with the new answer whenever it changes.
    void onShownChanged(std::function<void(bool shown)> changed) { shownChanged = std::move(changed); }
    // [toolkit thread] From the toolkit's event filter: looks again, and
    // watches the windows above anew when they may have changed.
    void checkShown(bool ancestorsMayHaveChanged);

private:
    std::function<void()> hostWindowGone;
    std::function<void(bool)> shownChanged;
    bool shown = false;
    uintptr_t hostWindow = 0;
    // The toolkit shows no log messages while an editor window exists.
    wxLogNull noLog;
};

}  // namespace brinmesh
