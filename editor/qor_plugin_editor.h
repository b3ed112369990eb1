// The editor object of one instance: opens the panel in the host's window,
// either in the host's own process or, where the host already runs a GTK of
// its own, in the editor process; refreshes it at idle, and takes everything
// down at close. Owned by the plug-in (QorPlugin); reaches the plug-in only
// through its public operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Data/id.h"
#include "editor/qor_plugin_vst_editor.h"

namespace brinmesh {

class EditorProcess;
class LocalPanelLink;
class QorPluginEditorWindow;
class VSTPlugin;

class QorPluginEditor final : public QorPluginVstEditor {
public:
    static constexpr int16_t kWidth = 170;
    static constexpr int16_t kHeight = 200;
    static constexpr int32_t kPanelId = 9999;

    // [host's creating thread] Makes itself the plug-in's editor.
    explicit QorPluginEditor(VSTPlugin* plugin);
    // [any thread] Closes the editor first if it is still open. On a thread
    // other than the toolkit's, the panel is cut off from the plug-in at once
    // and its window taken down later on the toolkit's own thread.
    ~QorPluginEditor() override;

    // [GUI thread] 1 when the editor is open in `window` (an X11 window id or an HWND),
    // 0 when it cannot be shown. Opening an open editor changes nothing.
    intptr_t open(void* window) override;
    // [GUI thread] Closing a closed editor changes nothing.
    void close() override;
    // [GUI thread] The toolkit's or the editor process's turn, then the notices.
    void idle() override;

    // [GUI thread] The first identifier the panel left unused.
    int32_t nextId() { return ids.nextId(); }
    bool isOpen() const;

private:
    bool openHere(uintptr_t hostWindow);
    bool openInEditorProcess(uintptr_t hostWindow);
    // [GUI thread] The host may destroy its window before it closes the
    // editor; the toolkit has then deleted the window and the panel with it.
    void forgetWindowIfGone();
    // [GUI thread] Lets go of the in-process window, its panel's link and the
    // panel as refresh target, once the window is taken down or gone.
    void forgetInProcessWindow();
    // [GUI thread] With no editor window left in the process, stops the
    // toolkit where it can start again later (Windows), so the host may
    // unload the library; on other threads it waits for the next open, close
    // or idle there.
    void stopToolkitIfUnused();
    // [GUI thread] Removes whatever the open added from the host's window.
    void takeDown();
    void takeDownFromOtherThread();

    VSTPlugin* owner;
    // Open in the host's process: the window that holds the panel, the
    // panel's link to the plug-in, and the flag its window raises when the
    // host's window is destroyed (toolkit thread only).
    QorPluginEditorWindow* editorWindow = nullptr;
    std::shared_ptr<LocalPanelLink> panelLink;
    std::shared_ptr<std::atomic<bool>> hostWindowGone;
    // Open in the editor process.
    std::unique_ptr<EditorProcess> editorProcess;
    int16_t editorWidth = kWidth;
    int16_t editorHeight = kHeight;
    bool firstOpen = true;
    IdAllocator ids;
};

}  // namespace brinmesh
