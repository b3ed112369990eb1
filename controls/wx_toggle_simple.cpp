#include "controls/wx_toggle_simple.h"

#include <wx/dcbuffer.h>

namespace brinmesh {

namespace {

struct CaptionLayout {
    int points;
    int textX;
    int textY;
};

// Smaller buttons get a smaller font, pulled closer to the corner.
CaptionLayout captionLayout(int height) {
    if (height > 16) return {8, 6, 3};
    if (height >= 13) return {7, 3, 2};
    return {6, 1, 1};
}

bool isPress(const wxMouseEvent& event) {
    return event.LeftDown() || event.MiddleDown() || event.RightDown() || event.LeftDClick() ||
           event.MiddleDClick() || event.RightDClick();
}

}  // namespace

// The thirteen classic mouse events only: the extra buttons and magnify
// gestures of newer toolkits are not part of the button's behaviour.
wxBEGIN_EVENT_TABLE(wxToggleSimple, wxControl)
    EVT_LEFT_DOWN(wxToggleSimple::onMouse)
    EVT_LEFT_UP(wxToggleSimple::onMouse)
    EVT_LEFT_DCLICK(wxToggleSimple::onMouse)
    EVT_MIDDLE_DOWN(wxToggleSimple::onMouse)
    EVT_MIDDLE_UP(wxToggleSimple::onMouse)
    EVT_MIDDLE_DCLICK(wxToggleSimple::onMouse)
    EVT_RIGHT_DOWN(wxToggleSimple::onMouse)
    EVT_RIGHT_UP(wxToggleSimple::onMouse)
    EVT_RIGHT_DCLICK(wxToggleSimple::onMouse)
    EVT_MOTION(wxToggleSimple::onMouse)
    EVT_ENTER_WINDOW(wxToggleSimple::onMouse)
    EVT_LEAVE_WINDOW(wxToggleSimple::onMouse)
    EVT_MOUSEWHEEL(wxToggleSimple::onMouse)
    EVT_PAINT(wxToggleSimple::onPaint)
    EVT_ERASE_BACKGROUND(wxToggleSimple::onEraseBackground)
wxEND_EVENT_TABLE()

wxToggleSimple::wxToggleSimple(wxWindow* parent, wxWindowID id, const wxString& label, wxColour onText,
                               wxColour offText, wxColour onFill, wxColour offFill, wxColour onFrame,
                               wxColour offFrame, wxColour hoverOnFrame, wxColour hoverOffFrame, const wxPoint& pos,
                               const wxSize& size, long style, bool momentary, const wxString& name)
    : momentary(momentary),
      width(size.x),
      height(size.y),
      onFill(onFill),
      offFill(offFill),
      onText(onText),
      offText(offText),
      onFrame(onFrame),
      offFrame(offFrame),
      hoverOnFrame(hoverOnFrame),
      hoverOffFrame(hoverOffFrame),
      label(label) {
    wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, name);
}

void wxToggleSimple::SetValue(bool lit) {
    value = lit;
    Update();
    Refresh(false);
}

void wxToggleSimple::onMouse(wxMouseEvent& event) {
    if (!interactive) return;
    if (event.Entering() || event.Moving()) {
        if (!hover) {
            hover = true;
            Refresh(true);
        }
    } else if (isPress(event)) {
        // A double click arrives as a press followed by a double-click event,
        // so it flips the value twice and notifies twice.
        value = !value;
        pressed = true;
        Refresh(false);
        lastClickValue = value ? 1 : 0;
        notifyClick();
    } else if (event.LeftUp() || event.RightUp()) {
        if (pressed && momentary) {
            value = false;
            Refresh(true);
        }
        pressed = false;
    } else if (event.Leaving()) {
        if (momentary) {
            value = false;
            Refresh(true);
        }
        if (hover) {
            hover = false;
            Refresh(true);
        }
    }
}

void wxToggleSimple::notifyClick() {
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
    click.SetEventObject(this);
    click.SetInt(lastClickValue);
    // Not handled here, so it travels on to the parent like a native button's.
    GetEventHandler()->ProcessEvent(click);
}

void wxToggleSimple::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    const wxBrush fill(value ? onFill : offFill, wxBRUSHSTYLE_SOLID);
    dc.SetBackground(fill);
    dc.SetBrush(fill);
    const wxColour frame = hover ? (value ? hoverOnFrame : hoverOffFrame) : (value ? onFrame : offFrame);
    wxPen pen(frame, 1, wxPENSTYLE_SOLID);
    // The toolkit's default round joins leave part of each corner pixel to
    // whatever the paint buffer held before; square joins cover it.
    pen.SetJoin(wxJOIN_MITER);
    dc.SetPen(pen);
    dc.DrawRectangle(0, 0, width, height);

    const CaptionLayout caption = captionLayout(height);
    dc.SetFont(wxFont(caption.points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                      wxFONTENCODING_DEFAULT));
    dc.SetTextForeground(value ? onText : offText);
    // Drawn as given: callers centre their captions with leading spaces.
    dc.DrawText(label, caption.textX, caption.textY);
}

// Consumed so the background is never erased: the paint covers every pixel.
void wxToggleSimple::onEraseBackground(wxEraseEvent&) {}

}  // namespace brinmesh
