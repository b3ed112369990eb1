#include "editor/qor_plugin_editor.h"

#include <wx/gdicmn.h>

#include "editor/local_panel_link.h"
#include "editor/qor_plugin_editor_window.h"
#include "editor/toolkit.h"
#include "panel/qor_plugin_panel.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {

QorPluginEditor::QorPluginEditor(VSTPlugin* plugin) : QorPluginVstEditor(plugin), owner(plugin) {
    ids.reset();
}

// The plug-in deletes its editor while it is itself being destroyed, so only
// the windows are taken down here; the plug-in is not touched any more.
QorPluginEditor::~QorPluginEditor() { takeDown(); }

intptr_t QorPluginEditor::open(void* window) {
    if (isOpen()) return 1;
    if (window == nullptr || !toolkit::ensureRunning()) return 0;
    ids.reset();
    postUpdate();
    auto* created = new QorPluginEditorWindow();
    if (!created->attachToHost(reinterpret_cast<unsigned long>(window), editorWidth, editorHeight)) {
        created->detachFromHost();
        return 0;
    }
    editorWindow = created;
    systemWindow = window;
    panel = new QorPluginPanel(std::make_shared<LocalPanelLink>(owner));
    setRefreshTarget(panel);
    if (firstOpen) {
        editorWidth = kWidth;
        editorHeight = kHeight;
        firstOpen = false;
    }
    setRect(editorWidth, editorHeight);
    panel->Create(editorWindow, kPanelId, wxDefaultPosition, wxSize(editorWidth, editorHeight),
                  wxCLIP_CHILDREN | wxBORDER_NONE, ids);
    owner->setEditorClosed(false);
    panel->Show();
    toolkit::sync();
    return 1;
}

void QorPluginEditor::close() {
    if (!isOpen() || !toolkit::isToolkitThread()) return;
    owner->setEditorClosed(true);
    takeDown();
}

void QorPluginEditor::takeDown() {
    if (!isOpen() || !toolkit::isToolkitThread()) return;
    setRect(editorWidth, editorHeight);
    // The panel and its controls go with the window that owns them.
    editorWindow->detachFromHost();
    editorWindow = nullptr;
    panel = nullptr;
    setRefreshTarget(nullptr);
}

void QorPluginEditor::idle() {
    if (!toolkit::isToolkitThread()) return;
    toolkit::processPendingEvents();
    QorPluginVstEditor::idle();
}

}  // namespace brinmesh
