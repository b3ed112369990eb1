/*
 * Creates the control at its fixed size and prepares the cache bitmap and the AGG surface for
 * subclasses. Events go to virtual hooks whose base versions do nothing, so mouse, erase and timer
 * events that a subclass leaves alone are consumed rather than passed on.
 */
#include "controls/wx_agg_control.h"

#include <wx/dcclient.h>

namespace brinmesh {

// Entries name the virtual hooks, so each event reaches the subclass's override.
wxBEGIN_EVENT_TABLE(wxAggControl, wxControl)
    EVT_LEFT_DOWN(wxAggControl::OnMouse)
    EVT_LEFT_UP(wxAggControl::OnMouse)
    EVT_LEFT_DCLICK(wxAggControl::OnMouse)
    EVT_MIDDLE_DOWN(wxAggControl::OnMouse)
    EVT_MIDDLE_UP(wxAggControl::OnMouse)
    EVT_MIDDLE_DCLICK(wxAggControl::OnMouse)
    EVT_RIGHT_DOWN(wxAggControl::OnMouse)
    EVT_RIGHT_UP(wxAggControl::OnMouse)
    EVT_RIGHT_DCLICK(wxAggControl::OnMouse)
    EVT_MOTION(wxAggControl::OnMouse)
    EVT_ENTER_WINDOW(wxAggControl::OnMouse)
    EVT_LEAVE_WINDOW(wxAggControl::OnMouse)
    EVT_MOUSEWHEEL(wxAggControl::OnMouse)
    EVT_PAINT(wxAggControl::OnPaint)
    EVT_ERASE_BACKGROUND(wxAggControl::OnEraseBackground)
    EVT_TIMER(wxAggControl::kTimerId, wxAggControl::OnTimer)
wxEND_EVENT_TABLE()

wxAggControl::wxAggControl(wxWindow* parent, wxWindowID id, wxSize size, const wxColour& background,
                           const wxPoint& pos, long style, const wxString& name) {
    Create(parent, id, pos, size, style, wxDefaultValidator, name);
    // The toolkit's own size, should the caller have left it to the toolkit.
    width = GetSize().x;
    height = GetSize().y;
    // With a zero or negative size the cache gets no bitmap, while the surface handles having no
    // pixels by itself.
    if (width > 0 && height > 0) {
        cacheBitmap.Create(width, height);
        cacheDc.SelectObject(cacheBitmap);
    }
    // The surface takes the client area, which leaves out any border the style adds, while the
    // cache uses the whole window size.
    surface.attach(GetClientSize(), agg::rgba8(background.Red(), background.Green(), background.Blue(), 255));
    Refresh(true);
}

void wxAggControl::OnMouse(wxMouseEvent&) {}

void wxAggControl::OnPaint(wxPaintEvent&) {}

void wxAggControl::OnEraseBackground(wxEraseEvent&) {}

void wxAggControl::OnTimer(wxTimerEvent&) {}

}  // namespace brinmesh
