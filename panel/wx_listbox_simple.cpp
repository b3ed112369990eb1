/*
 * A native list box used only for display. The event table routes all of its mouse events to
 * filterMouse, which lets just the wheel through by skipping it.
 */
#include "panel/wx_listbox_simple.h"

namespace brinmesh {

wxBEGIN_EVENT_TABLE(wxListboxSimple, wxListBox)
    EVT_LEFT_DOWN(wxListboxSimple::filterMouse)
    EVT_LEFT_UP(wxListboxSimple::filterMouse)
    EVT_LEFT_DCLICK(wxListboxSimple::filterMouse)
    EVT_MIDDLE_DOWN(wxListboxSimple::filterMouse)
    EVT_MIDDLE_UP(wxListboxSimple::filterMouse)
    EVT_MIDDLE_DCLICK(wxListboxSimple::filterMouse)
    EVT_RIGHT_DOWN(wxListboxSimple::filterMouse)
    EVT_RIGHT_UP(wxListboxSimple::filterMouse)
    EVT_RIGHT_DCLICK(wxListboxSimple::filterMouse)
    EVT_MOTION(wxListboxSimple::filterMouse)
    EVT_ENTER_WINDOW(wxListboxSimple::filterMouse)
    EVT_LEAVE_WINDOW(wxListboxSimple::filterMouse)
    EVT_MOUSEWHEEL(wxListboxSimple::filterMouse)
wxEND_EVENT_TABLE()

wxListboxSimple::wxListboxSimple(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int count,
                                 const wxString choices[], long style, const wxValidator& validator,
                                 const wxString& name, const wxColour& foreground, const wxColour& background) {
    // Two-step construction: if Create fails, the object has no native control and the colours are
    // never set.
    if (Create(parent, id, pos, size, count, choices, style, validator, name)) {
        SetForegroundColour(foreground);
        SetBackgroundColour(background);
        // Repaints at once so the new colours replace the native ones.
        Refresh(true);
    }
}

// The list is a display: only the wheel reaches the native control, to scroll it.
void wxListboxSimple::filterMouse(wxMouseEvent& event) {
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) event.Skip();
}

}  // namespace brinmesh
