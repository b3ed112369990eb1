#include "panel/qor_plugin_panel.h"

#include "editor/qor_plugin_editor.h"

namespace brinmesh {

QorPluginPanel::QorPluginPanel(QorPluginEditor* owner) : editor(owner) { editor->setRefreshTarget(this); }

bool QorPluginPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style) {
    if (!wxPanel::Create(parent, id, position, size, style)) return false;
    SetBackgroundColour(wxColour(77, 81, 84));
    return true;
}

void QorPluginPanel::updateControls(int32_t) {}

}  // namespace brinmesh
