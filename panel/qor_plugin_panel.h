// The panel that fills the editor: the instance's mode, port, thru, timing and
// panic buttons, its ID, the MIDI lamps, the title with its about text, and the
// port list that replaces the buttons on demand. Created at every open, in the
// host's process or in the editor process; owned by the editor window, which
// destroys it at close. It reaches the plug-in only through its link.
#pragma once

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/panel_link.h"
#include "editor/qor_plugin_vst_panel.h"
#include "plugin/port_bus.h"

class wxStaticText;

namespace brinmesh {

class IdAllocator;
class MonitorActivity;
class TextPanel;
class wxListboxSimple;
class wxToggleSimple;

class QorPluginPanel : public wxWindow, public QorPluginVstPanel {
public:
    // [GUI thread] No native window yet.
    explicit QorPluginPanel(std::shared_ptr<PanelLink> link);
    // [GUI thread] Makes the window and its controls, filled from the plug-in;
    // the controls' window ids come from `ids`, which is not kept.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                IdAllocator& ids);
    // [GUI thread] -1 sets every button; 0 to 2 and 4 the one parameter's
    // buttons (0 also shows Timing on a Send instance only); every index goes
    // on to the activity lamps.
    void updateControls(int32_t index) override;
    // [GUI thread] Rows for every instance on the bus, the own one selected.
    void refreshPortList();

private:
    void buildControls(IdAllocator& ids);
    void switchView();
    void showControlsView(bool shown);
    // [GUI thread] From the toolkit's event loop.
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onButton(wxCommandEvent& event);
    void skipEvent(wxEvent& event);

    std::shared_ptr<PanelLink> plugin;
    TextPanel* titleText = nullptr;
    wxLogNull noLog;
    int32_t panelWidth = 0;
    int32_t panelHeight = 0;
    bool aboutShown = false;
    wxRect aboutRect;
    // The window tree owns the buttons; these hold references only.
    std::vector<wxToggleSimple*> modeButtons;
    std::vector<wxToggleSimple*> portButtons;
    wxToggleSimple* thruButton = nullptr;
    // Hidden on a Receive instance: only a sender holds its MIDI back in time.
    wxToggleSimple* timingButton = nullptr;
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
