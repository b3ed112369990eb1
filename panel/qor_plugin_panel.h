// The panel that fills the editor: the instance's mode, port, thru and panic
// buttons, its ID, the MIDI lamps, the title with its about text, and the port
// list that replaces the buttons on demand. Created by the editor at every
// open; owned by the editor window, which destroys it at close.
#pragma once

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "editor/qor_plugin_vst_panel.h"
#include "plugin/port_bus.h"

class wxStaticText;

namespace brinmesh {

class MonitorActivity;
class QorPluginEditor;
class TextPanel;
class VSTPlugin;
class wxListboxSimple;
class wxToggleSimple;

class QorPluginPanel : public wxWindow, public QorPluginVstPanel {
public:
    // [GUI thread] Becomes the editor's refresh target; no native window yet.
    explicit QorPluginPanel(QorPluginEditor* editor);
    // [GUI thread] Makes the window and its controls, filled from the plug-in.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    // [GUI thread] -1 sets every button; 0 to 2 the one parameter's buttons;
    // every index goes on to the activity lamps.
    void updateControls(int32_t index) override;
    // [GUI thread] Rows for every instance on the bus, the own one selected.
    void refreshPortList();

private:
    void buildControls();
    void switchView();
    void showControlsView(bool shown);
    // [GUI thread] From the toolkit's event loop.
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onButton(wxCommandEvent& event);
    // [GUI thread] Sets one parameter as an edit the host records.
    void editParameter(int32_t index, float value);
    void skipEvent(wxEvent& event);

    QorPluginEditor* editor;
    TextPanel* titleText = nullptr;
    VSTPlugin* plugin;
    wxLogNull noLog;
    int32_t panelWidth = 0;
    int32_t panelHeight = 0;
    bool aboutShown = false;
    wxRect aboutRect;
    // The window tree owns the buttons; these hold references only.
    std::vector<wxToggleSimple*> modeButtons;
    std::vector<wxToggleSimple*> portButtons;
    wxToggleSimple* thruButton = nullptr;
    wxToggleSimple* panicButton = nullptr;
    wxToggleSimple* nodesButton = nullptr;
    uint8_t portTableCopy[kPortTableSize]{};
    wxListboxSimple* portList = nullptr;
    wxArrayString portListItems;
    bool portListShown = false;
    wxStaticText* statusText = nullptr;
    MonitorActivity* activityMonitor = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace brinmesh
