// The editor's owner-drawn two-state button: a filled rectangle with a frame
// and a caption whose colours follow its value and the pointer. Clicks flip the
// value and go to the parent as button-click commands. Owned by the toolkit's
// window tree (the panel's buttons, the activity monitor's lamps).
#pragma once

#include <wx/control.h>

namespace brinmesh {

class wxToggleSimple : public wxControl {
public:
    // [GUI thread] `momentary` buttons fall back to off on release or leave.
    wxToggleSimple(wxWindow* parent, wxWindowID id, const wxString& label, wxColour onText, wxColour offText,
                   wxColour onFill, wxColour offFill, wxColour onFrame, wxColour offFrame, wxColour hoverOnFrame,
                   wxColour hoverOffFrame, const wxPoint& pos, const wxSize& size, long style, bool momentary,
                   const wxString& name);

    // [GUI thread] Shows `lit` at the next paint; sends no notification.
    void SetValue(bool lit);
    // [GUI thread]
    bool GetValue() const { return value; }
    // [GUI thread] A display-only lamp ignores the mouse from then on.
    void clearInteractive() { interactive = false; }

    // [GUI thread] Clicks come from the mouse only: no keyboard focus, no focus frame.
    bool AcceptsFocus() const override { return false; }

private:
    // [GUI thread] From the toolkit's event loop.
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void notifyClick();

    bool momentary;
    bool interactive = true;
    int lastClickValue = 0;
    int width;
    int height;
    bool value = false;
    bool pressed = false;  // down on the control, no left or right release since
    wxColour onFill, offFill;
    wxColour onText, offText;
    wxColour onFrame, offFrame;
    wxColour hoverOnFrame, hoverOffFrame;
    bool hover = false;
    wxString label;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace brinmesh
