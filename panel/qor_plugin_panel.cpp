/*
 * Builds the editor panel's controls over its self-painted background and keeps them in step with
 * the plug-in through the PanelLink. Button presses become plugin->edit calls, and updateControls
 * reads the parameters back into the buttons. Create must run first, since it records the size
 * that buildControls uses. The Nodes button swaps the mode, port, thru and timing buttons for the
 * port list, rebuilt from the bus's port table at each switch. A left click on the title swaps it
 * for the about text, and a click in that area swaps back.
 */
#include "panel/qor_plugin_panel.h"

#include <wx/dcbuffer.h>
#include <wx/stattext.h>

#include "Data/id.h"
#include "controls/monitor_activity.h"
#include "controls/text_panel.h"
#include "controls/wx_toggle_simple.h"
#include "panel/panel_painting.h"
#include "panel/port_list_rows.h"
#include "panel/wx_listbox_simple.h"
#include "plugin/parameter_values.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {

namespace {

const wxColour kPanelGrey(77, 81, 84);
const wxColour kLightGrey(138, 145, 150);
const wxColour kFrameGrey(66, 66, 66);
const wxColour kWhite(255, 255, 255);
const wxColour kBlack(0, 0, 0);
constexpr long kNoBorder = wxBORDER_NONE;
constexpr int kPortButtons = 8;

// The six colours a wxToggleSimple takes, grouped so makeToggle can pass a look by name: text,
// fill and frame, each with an on and an off colour.
struct ToggleLook {
    wxColour onText, offText, onFill, offFill, onFrame, offFrame;
};

const ToggleLook kModeLook{kWhite, kBlack, wxColour(0, 0, 255), kLightGrey, kPanelGrey, kPanelGrey};
const ToggleLook kPortLook{kBlack, kWhite, wxColour(255, 0, 255), kBlack, kFrameGrey, kFrameGrey};
const ToggleLook kThruLook{kBlack, kBlack, wxColour(255, 128, 0), kLightGrey, kPanelGrey, kPanelGrey};
const ToggleLook kPanicLook{kWhite, kBlack, kBlack, wxColour(255, 255, 0), kPanelGrey, kPanelGrey};
const ToggleLook kNodesLook{kBlack, kWhite, wxColour(0, 255, 0), wxColour(128, 0, 255), kPanelGrey, kPanelGrey};

wxToggleSimple* makeToggle(wxWindow* parent, wxWindowID id, const wxString& label, const ToggleLook& look,
                           wxPoint pos, wxSize size, bool momentary, const wxString& name) {
    return new wxToggleSimple(parent, id, label, look.onText, look.offText, look.onFill, look.offFill, look.onFrame,
                              look.offFrame, kWhite, kWhite, pos, size, kNoBorder, momentary, name);
}

}  // namespace

// Every mouse event goes to onMouse, which acts only on a left press and never skips, so none
// reaches wxWindow's default handling. Menu selections and thumb-track scrolls are skipped on to
// the parent, and button events from the child toggles reach onButton.
wxBEGIN_EVENT_TABLE(QorPluginPanel, wxWindow)
    EVT_LEFT_DOWN(QorPluginPanel::onMouse)
    EVT_LEFT_UP(QorPluginPanel::onMouse)
    EVT_LEFT_DCLICK(QorPluginPanel::onMouse)
    EVT_MIDDLE_DOWN(QorPluginPanel::onMouse)
    EVT_MIDDLE_UP(QorPluginPanel::onMouse)
    EVT_MIDDLE_DCLICK(QorPluginPanel::onMouse)
    EVT_RIGHT_DOWN(QorPluginPanel::onMouse)
    EVT_RIGHT_UP(QorPluginPanel::onMouse)
    EVT_RIGHT_DCLICK(QorPluginPanel::onMouse)
    EVT_MOTION(QorPluginPanel::onMouse)
    EVT_ENTER_WINDOW(QorPluginPanel::onMouse)
    EVT_LEAVE_WINDOW(QorPluginPanel::onMouse)
    EVT_MOUSEWHEEL(QorPluginPanel::onMouse)
    EVT_PAINT(QorPluginPanel::onPaint)
    EVT_CUSTOM(wxEVT_COMMAND_MENU_SELECTED, wxID_ANY, QorPluginPanel::skipEvent)
    EVT_BUTTON(wxID_ANY, QorPluginPanel::onButton)
    EVT_CUSTOM(wxEVT_SCROLL_THUMBTRACK, wxID_ANY, QorPluginPanel::skipEvent)
wxEND_EVENT_TABLE()

QorPluginPanel::QorPluginPanel(std::shared_ptr<PanelLink> link) : plugin(std::move(link)) {}

bool QorPluginPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                            IdAllocator& ids) {
    wxWindow::Create(parent, id, position, size, style, "panel");
    // Recorded before buildControls, which sizes the title and the about area from the width.
    panelWidth = size.x;
    panelHeight = size.y;
    // The paint handler covers every pixel, so the toolkit need not erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetForegroundColour(kWhite);
    SetBackgroundColour(kPanelGrey);
    buildControls(ids);
    return true;
}

void QorPluginPanel::buildControls(IdAllocator& ids) {
    titleText = new TextPanel(this, ids.nextId(), wxSize(panelWidth - 26, 20), kPanelGrey, wxColour(255, 128, 0),
                              wxPoint(13, 25), kNoBorder | wxTAB_TRAVERSAL, "Brinmesh");
    titleText->SetGradientText(true, wxColour(255, 0, 0), wxColour(255, 255, 0));
    titleText->SetLayoutLength(21);
    // Dynamic handlers run before the title's own table, so these presses stop here.
    titleText->Connect(titleText->GetId(), wxEVT_LEFT_DOWN, wxMouseEventHandler(QorPluginPanel::onMouse), nullptr, this);
    titleText->Connect(titleText->GetId(), wxEVT_RIGHT_DOWN, wxMouseEventHandler(QorPluginPanel::onMouse), nullptr,
                       this);

    modeButtons.push_back(
        makeToggle(this, ids.nextId(), "  Send", kModeLook, wxPoint(30, 60), wxSize(50, 20), false, "Send"));
    modeButtons.push_back(
        makeToggle(this, ids.nextId(), "Receive", kModeLook, wxPoint(90, 60), wxSize(50, 20), false, "Receive"));

    for (int k = 1; k <= kPortButtons; ++k) {
        const wxString number = wxString::Format("%i", k);
        // Buttons 1 to 4 sit on y 90 at x 36, 61, 86 and 111; buttons 5 to 8 repeat those x on y
        // 120, so button 6 lands at (61, 120).
        const wxPoint at(36 + 25 * ((k - 1) % 4), k <= 4 ? 90 : 120);
        portButtons.push_back(makeToggle(this, ids.nextId(), number, kPortLook, at, wxSize(20, 20), false, number));
    }

    thruButton = makeToggle(this, ids.nextId(), "          Through", kThruLook, wxPoint(30, 150), wxSize(110, 20),
                            false, "Through");
    panicButton = makeToggle(this, ids.nextId(), "P", kPanicLook, wxPoint(142, 172), wxSize(15, 15), true, "Panic");
    nodesButton = makeToggle(this, ids.nextId(), "N", kNodesLook, wxPoint(12, 172), wxSize(15, 15), false, "Nodes");

    const int32_t slot = plugin->slot();
    statusText = new wxStaticText(this, ids.nextId(), wxEmptyString, wxPoint(30, 172), wxSize(110, 16),
                                  kNoBorder | wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL | wxST_NO_AUTORESIZE,
                                  "Text");
    statusText->SetForegroundColour(kWhite);
    statusText->SetBackgroundColour(kPanelGrey);
    statusText->SetFont(
        wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "DejaVu Sans"));
    // A slot below 10 gets a leading zero, so slot 7 shows "ID: 07", as the port list's rows do.
    statusText->SetLabel(wxString::Format(slot < 10 ? "ID: 0%i" : "ID: %i", slot));

    // At (30, 60) and 110 by 110, the list covers the mode, port and Through buttons; switchView
    // shows one or the other.
    portList = new wxListboxSimple(this, ids.nextId(), wxPoint(30, 60), wxSize(110, 110), 0, nullptr, kNoBorder,
                                   wxDefaultValidator, "ListBox", kWhite, kBlack);
    // The native list's own font cuts the role off every row at this width.
    portList->SetFont(wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans"));
    portList->Hide();
    portListItems.Clear();
    // Must be false before updateControls below, which reads it to decide whether Timing shows.
    portListShown = false;

    const MonitorGeometry geometry{12, 12, 18, 26, 26};
    activityMonitor = new MonitorActivity(this, ids.nextId(), wxPoint(143, 95), wxSize(12, 42), kNoBorder,
                                          kPanelGrey, ids, MonitorMidi | MonitorInput | MonitorOutput, &geometry,
                                          false);

    // Beside Send, the one mode it belongs to; an on/off switch, so it looks like Through.
    timingButton = makeToggle(this, ids.nextId(), "T", kThruLook, wxPoint(12, 62), wxSize(15, 15), false, "Timing");

    aboutShown = false;
    aboutRect = wxRect(10, 10, panelWidth - 20, 50);
    // Runs last, after activityMonitor exists, so the lamps also get the full pass.
    updateControls(kEverything);
}

void QorPluginPanel::updateControls(int32_t index) {
    if (index == kEverything || index == ModeParameter) {
        const bool receive = switchedOn(plugin->parameter(ModeParameter));
        modeButtons[0]->SetValue(!receive);
        modeButtons[1]->SetValue(receive);
        // Timing stays hidden while the port list covers the buttons, even on a Send instance.
        timingButton->Show(!portListShown && !receive);
    }
    if (index == kEverything || index == PortParameter) {
        const int32_t shown = portFromValue(plugin->parameter(PortParameter));
        // portFromValue gives a zero-based index: 2 lights button "3", and an index outside 0 to 7
        // lights none.
        for (size_t k = 0; k < portButtons.size(); ++k) portButtons[k]->SetValue(static_cast<int32_t>(k) == shown);
    }
    if (index == kEverything || index == ThruParameter) {
        thruButton->SetValue(switchedOn(plugin->parameter(ThruParameter)));
    }
    if (index == kEverything || index == TimingParameter) {
        timingButton->SetValue(switchedOn(plugin->parameter(TimingParameter)));
    }
    if (activityMonitor != nullptr) activityMonitor->update(index);
}

void QorPluginPanel::onButton(wxCommandEvent& event) {
    const int id = event.GetId();
    wxToggleSimple* send = modeButtons[0];
    if (id == send->GetId()) {
        // The click has already flipped the Send button, so its new state picks the mode: on gives
        // 0, off gives 1.
        plugin->edit(ModeParameter, send->GetValue() ? 0.0f : 1.0f);
        return;
    }
    if (id == modeButtons[1]->GetId()) {
        // The Send button decides: the click has already flipped only the Receive button.
        plugin->edit(ModeParameter, send->GetValue() ? 1.0f : 0.0f);
        return;
    }
    for (size_t k = 0; k < portButtons.size(); ++k) {
        if (id == portButtons[k]->GetId()) {
            plugin->edit(PortParameter, valueOfPort(static_cast<int32_t>(k)));
            return;
        }
    }
    if (id == thruButton->GetId()) {
        plugin->edit(ThruParameter, thruButton->GetValue() ? 1.0f : 0.0f);
    } else if (id == timingButton->GetId()) {
        plugin->edit(TimingParameter, timingButton->GetValue() ? 1.0f : 0.0f);
    } else if (id == panicButton->GetId()) {
        // Panic is momentary, so each press sends 1 and this handler never sends 0.
        plugin->edit(PanicParameter, 1.0f);
    } else if (id == nodesButton->GetId()) {
        // Nodes only flips the view; no parameter changes.
        switchView();
    } else {
        // Button events from any other control go on to the parent.
        event.Skip();
    }
}

void QorPluginPanel::showControlsView(bool shown) {
    for (wxToggleSimple* button : modeButtons) button->Show(shown);
    for (wxToggleSimple* button : portButtons) button->Show(shown);
    thruButton->Show(shown);
    // Reads the Send button rather than the parameter; updateControls keeps the two in step.
    timingButton->Show(shown && modeButtons[0]->GetValue());
}

void QorPluginPanel::switchView() {
    if (portListShown) {
        portList->Hide();
        showControlsView(true);
    } else {
        showControlsView(false);
        // The rows are rebuilt before the list is shown, so it never shows the table from an
        // earlier switch.
        refreshPortList();
        portList->Show();
    }
    portListShown = !portListShown;
    // Erasing and repainting the whole panel redraws the port caption and the yellow frame, which
    // paintPanel draws only while the list is hidden.
    Refresh(true);
}

void QorPluginPanel::refreshPortList() {
    // The rows are made from portTableCopy after copyPortTable fills it; the own slot picks the
    // selected row.
    plugin->copyPortTable(portTableCopy);
    const PortListRows rows = makePortListRows(portTableCopy, plugin->slot());
    portListItems.Clear();
    for (const std::string& row : rows.rows) portListItems.Add(row);
    portList->Set(portListItems);
    // An empty list has no row to select.
    if (portListItems.IsEmpty()) return;
    portList->SetSelection(rows.selection);
    // Scrolls the own row into view when the rows run past the list's 110 pixels.
    portList->EnsureVisible(rows.selection);
}

void QorPluginPanel::onMouse(wxMouseEvent& event) {
    // Every other mouse event ends here without Skip, so neither the panel nor the title handles
    // it further.
    if (event.GetEventType() != wxEVT_LEFT_DOWN) return;
    // A press that came through the title's connected handler carries the title's id; one on the
    // panel itself carries the panel's.
    if (event.GetId() == titleText->GetId()) {
        titleText->Hide();
        aboutShown = true;
        // No erase is needed, since paintPanel fills the whole rectangle.
        RefreshRect(aboutRect, false);
    } else if (aboutRect.Contains(event.GetPosition())) {
        aboutShown = false;
        RefreshRect(aboutRect, false);
        titleText->Show();
    }
}

void QorPluginPanel::onPaint(wxPaintEvent&) {
    // Drawing goes to a buffer that is copied to the screen when the handler ends, so the ground,
    // text and border appear at once.
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    paintPanel(dc, PanelPicture{panelWidth, panelHeight, aboutShown, portListShown});
}

// Marked skipped so it travels on to the parent.
void QorPluginPanel::skipEvent(wxEvent& event) { event.Skip(); }

}  // namespace brinmesh
