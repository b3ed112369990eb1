#include "editor/qor_plugin_editor.h"

#include <wx/gdicmn.h>

#include "editor/editor_process.h"
#include "editor/local_panel_link.h"
#include "editor/qor_plugin_editor_window.h"
#include "editor/toolkit.h"
#include "panel/qor_plugin_panel.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {

QorPluginEditor::QorPluginEditor(VSTPlugin* plugin) : QorPluginVstEditor(plugin), owner(plugin) {}

// The plug-in deletes its editor while it is itself being destroyed, so only
// the windows are taken down here; the plug-in is not told any more.
QorPluginEditor::~QorPluginEditor() {
    editorProcess.reset();
    if (editorWindow == nullptr) return;
    if (toolkit::isToolkitThread()) {
        forgetWindowIfGone();
        takeDown();
    } else {
        takeDownFromOtherThread();
    }
}

bool QorPluginEditor::isOpen() const { return editorWindow != nullptr || editorProcess != nullptr; }

intptr_t QorPluginEditor::open(void* window) {
    forgetWindowIfGone();
    if (isOpen()) return 1;
    if (window == nullptr) return 0;
    const auto hostWindow = reinterpret_cast<uintptr_t>(window);
    const bool here = !toolkit::hostRunsItsOwnGtk() && toolkit::ensureRunning();
    if (!(here ? openHere(hostWindow) : openInEditorProcess(hostWindow))) {
        stopToolkitIfUnused();
        return 0;
    }
    systemWindow = window;
    if (firstOpen) {
        editorWidth = kWidth;
        editorHeight = kHeight;
        firstOpen = false;
    }
    setRect(editorWidth, editorHeight);
    owner->setEditorClosed(false);
    postUpdate();
    return 1;
}

bool QorPluginEditor::openHere(uintptr_t hostWindow) {
    ids.reset();
    auto gone = std::make_shared<std::atomic<bool>>(false);
    auto* created = new QorPluginEditorWindow([gone] { *gone = true; });
    if (!created->attachToHost(hostWindow, kWidth, kHeight)) {
        created->detachFromHost();
        return false;
    }
    panelLink = std::make_shared<LocalPanelLink>(owner);
    QorPluginPanel* panel = created->showPanel(panelLink, ids);
    editorWindow = created;
    hostWindowGone = gone;
    setRefreshTarget(panel);
    return true;
}

bool QorPluginEditor::openInEditorProcess(uintptr_t hostWindow) {
    editorProcess = EditorProcess::start(hostWindow, std::make_shared<LocalPanelLink>(owner));
    if (editorProcess == nullptr) return false;
    setRefreshTarget(editorProcess.get());
    return true;
}

void QorPluginEditor::close() {
    forgetWindowIfGone();
    if (!isOpen()) return;
    owner->setEditorClosed(true);
    if (editorProcess != nullptr || toolkit::isToolkitThread()) {
        takeDown();
    } else {
        takeDownFromOtherThread();
    }
}

void QorPluginEditor::forgetWindowIfGone() {
    if (editorWindow == nullptr || !*hostWindowGone) return;
    forgetInProcessWindow();
    owner->setEditorClosed(true);
}

void QorPluginEditor::forgetInProcessWindow() {
    editorWindow = nullptr;
    panelLink.reset();
    hostWindowGone.reset();
    setRefreshTarget(nullptr);
    stopToolkitIfUnused();
}

// The list of attached windows belongs to the toolkit's thread: not even read elsewhere.
void QorPluginEditor::stopToolkitIfUnused() {
    if (toolkit::isToolkitThread()) toolkit::stopIfUnused(QorPluginEditorWindow::anyAttached());
}

void QorPluginEditor::takeDown() {
    setRefreshTarget(nullptr);
    editorProcess.reset();
    if (editorWindow != nullptr) {
        // The panel and its controls go with the window that owns them.
        editorWindow->detachFromHost();
        forgetInProcessWindow();
    }
}

// Toolkit objects live on the toolkit's thread. Until that thread takes the
// window down, the panel may still be clicked: its link no longer reaches the
// plug-in.
void QorPluginEditor::takeDownFromOtherThread() {
    panelLink->cut();
    toolkit::runOnToolkitThread([window = editorWindow, gone = hostWindowGone] {
        if (!*gone) window->detachFromHost();
    });
    forgetInProcessWindow();
}

void QorPluginEditor::idle() {
    forgetWindowIfGone();
    if (editorProcess != nullptr) {
        QorPluginVstEditor::idle();
        if (!editorProcess->exchange()) {
            setRefreshTarget(nullptr);
            editorProcess.reset();
            owner->setEditorClosed(true);
        }
        return;
    }
    if (!toolkit::isToolkitThread()) return;
    toolkit::processPendingEvents();
    forgetWindowIfGone();
    // That turn took down any editor closed on another thread meanwhile.
    stopToolkitIfUnused();
    // A hidden panel draws nothing: the marks wait, and it catches up once shown.
    if (editorWindow != nullptr && !editorWindow->isShown()) return;
    QorPluginVstEditor::idle();
}

}  // namespace brinmesh
