// What the editor panel draws itself, under its child controls: the grey
// ground, the about text, the lamp labels, the port caption and frame, and the
// black and blue border. Called by the panel's paint handler with its buffer.
#pragma once

#include <wx/dc.h>

namespace brinmesh {

struct PanelPicture {
    int width;
    int height;
    bool aboutShown;
    bool portListShown;
};

// [GUI thread] Draws the whole picture; the caller copies it to the screen.
void paintPanel(wxDC& dc, const PanelPicture& picture);

}  // namespace brinmesh
