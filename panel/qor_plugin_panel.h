// The panel that fills the editor: for now an empty area of the panel grey
// that the editor bridge refreshes. Created by the editor at open; owned by
// the editor window, which destroys it at close.
#pragma once

#include <wx/log.h>
#include <wx/panel.h>

#include "editor/qor_plugin_vst_panel.h"

namespace brinmesh {

class QorPluginEditor;

class QorPluginPanel : public wxPanel, public QorPluginVstPanel {
public:
    // [toolkit thread] Becomes the editor's refresh target.
    explicit QorPluginPanel(QorPluginEditor* editor);
    // [toolkit thread]
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    // [toolkit thread]
    void updateControls(int32_t index) override;

private:
    QorPluginEditor* editor;
    wxLogNull noLog;
};

}  // namespace brinmesh
