// The editor window on Windows: a child window of our own class at the host
// window's top-left corner, made a toolkit window so the panel can be its child.
#include "editor/qor_plugin_editor_window.h"

#include <wx/msw/private.h>

#include <algorithm>
#include <vector>

#include "editor/qor_plugin_editor.h"
#include "editor/toolkit.h"
#include "editor/toolkit_msw.h"
#include "panel/qor_plugin_panel.h"

namespace brinmesh {
namespace {

// Every window open in a host's window (toolkit thread only).
std::vector<QorPluginEditorWindow*> attachedWindows;

}  // namespace

bool QorPluginEditorWindow::anyAttached() { return !attachedWindows.empty(); }

QorPluginPanel* QorPluginEditorWindow::showPanel(std::shared_ptr<PanelLink> link, IdAllocator& ids) {
    auto* panel = new QorPluginPanel(std::move(link));
    panel->Create(this, QorPluginEditor::kPanelId, wxDefaultPosition,
                  wxSize(QorPluginEditor::kWidth, QorPluginEditor::kHeight), wxCLIP_CHILDREN | wxBORDER_NONE, ids);
    panel->Show();
    toolkit::sync();
    return panel;
}

// Windows hides a child with any window above it, and says so to none of
// them: asked each time, it is never out of date.
bool QorPluginEditorWindow::isShown() const { return IsWindowVisible(GetHWND()) != 0; }

void QorPluginEditorWindow::checkShown(bool) {
    const bool visible = isShown();
    if (visible == shown) return;
    shown = visible;
    if (shownChanged) shownChanged(shown);
}

QorPluginEditorWindow::~QorPluginEditorWindow() {
    const auto found = std::find(attachedWindows.begin(), attachedWindows.end(), this);
    if (found != attachedWindows.end()) attachedWindows.erase(found);
}

bool QorPluginEditorWindow::attachToHost(uintptr_t hostWindow, int width, int height) {
    const auto parent = reinterpret_cast<HWND>(hostWindow);
    if (IsWindow(parent) == 0) return false;
    HWND own = CreateWindowExW(0, toolkit::editorWindowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               width, height, parent, nullptr, wxGetInstance(), nullptr);
    if (own == nullptr) return false;
    if (!Create(own)) {
        DestroyWindow(own);
        return false;
    }
    SetId(static_cast<wxWindowID>(hostWindow & 0xFFFF));
    this->hostWindow = hostWindow;
    // A native container is no top-level window of the toolkit's until listed:
    // unlisted, it and its children would never have their idle turn.
    wxTopLevelWindows.Append(this);
    attachedWindows.push_back(this);
    return true;
}

void QorPluginEditorWindow::detachFromHost() {
    HWND own = GetHWND();
    // The toolkit lets go of our window without destroying it (it could be a
    // host's); it is ours, so it goes once the panel and this object are gone.
    delete this;
    if (own != nullptr) DestroyWindow(own);
}

}  // namespace brinmesh
