// The port list's control: the toolkit's native single-selection list box,
// coloured at construction, that lets only the mouse wheel through, so a
// click neither selects a row nor takes the focus. A child of the panel,
// owned by the toolkit's window tree.
#pragma once

#include <wx/listbox.h>

namespace brinmesh {

class wxListboxSimple : public wxListBox {
public:
    // [GUI thread] Colours are set only when the native list box was made.
    wxListboxSimple(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int count,
                    const wxString choices[], long style, const wxValidator& validator, const wxString& name,
                    const wxColour& foreground, const wxColour& background);
    ~wxListboxSimple() override = default;

private:
    // [GUI thread] From the toolkit's event loop.
    void filterMouse(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace brinmesh
