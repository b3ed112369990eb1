// The base of the editor's controls that paint through AGG: a fixed-size
// drawing surface, a memory context caching the last finished image, and the
// toolkit's mouse, paint, erase and timer events routed to four hooks that
// subclasses override. Created and owned by the panel's window tree.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/timer.h>

#include "controls/dib_surface.h"

namespace brinmesh {

class wxAggControl : public wxControl {
public:
    // Timer events of this id reach OnTimer.
    static constexpr int kTimerId = 20000;

    // [GUI thread] The size is fixed for the control's life; a refresh with
    // erasing is asked for at once.
    wxAggControl(wxWindow* parent, wxWindowID id, wxSize size, const wxColour& background, const wxPoint& pos,
                 long style, const wxString& name);
    ~wxAggControl() override = default;

    // [GUI thread] The 13 mouse events (buttons down, up, double click;
    // motion, enter, leave, wheel). The base consumes them.
    virtual void OnMouse(wxMouseEvent& event);
    // [GUI thread] The base draws nothing.
    virtual void OnPaint(wxPaintEvent& event);
    // [GUI thread] The base consumes the event, so the background is never
    // erased and the control never flickers.
    virtual void OnEraseBackground(wxEraseEvent& event);
    // [GUI thread] Timer events of kTimerId. The base does nothing.
    virtual void OnTimer(wxTimerEvent& event);

protected:
    int width;
    int height;
    DibSurface surface;
    wxMemoryDC cacheDc;
    wxBitmap cacheBitmap;

private:
    wxDECLARE_EVENT_TABLE();
};

}  // namespace brinmesh
