// The editor object of one instance: opens the editor window in the host's
// window and builds the panel in it, refreshes the panel at idle, and takes
// everything down at close. Owned by the plug-in (QorPlugin); reaches the
// plug-in only through its public operations.
#pragma once

#include <cstdint>

#include "Data/id.h"
#include "editor/qor_plugin_vst_editor.h"

namespace brinmesh {

class QorPluginEditorWindow;
class QorPluginPanel;
class VSTPlugin;

class QorPluginEditor final : public QorPluginVstEditor {
public:
    static constexpr int16_t kWidth = 170;
    static constexpr int16_t kHeight = 200;
    static constexpr int32_t kPanelId = 9999;

    // [host's creating thread] Makes itself the plug-in's editor.
    explicit QorPluginEditor(VSTPlugin* plugin);
    // [GUI thread] Closes the editor first if it is still open.
    ~QorPluginEditor() override;

    // [GUI thread] 1 when the editor is open in `window` (an X11 window id);
    // 0 when the toolkit cannot run here. Opening an open editor changes nothing.
    intptr_t open(void* window) override;
    // [GUI thread] Closing a closed editor changes nothing.
    void close() override;
    // [GUI thread] The toolkit's turn, then the notices.
    void idle() override;

    // [GUI thread] For the panel and its controls.
    int32_t nextId() { return ids.nextId(); }
    VSTPlugin* plugin() const { return owner; }
    bool isOpen() const { return editorWindow != nullptr; }

private:
    // [GUI thread] Removes the editor window, and the panel with it, from the host's window.
    void takeDown();

    VSTPlugin* owner;
    QorPluginEditorWindow* editorWindow = nullptr;
    QorPluginPanel* panel = nullptr;
    int16_t editorWidth = kWidth;
    int16_t editorHeight = kHeight;
    bool firstOpen = true;
    IdAllocator ids;
};

}  // namespace brinmesh
