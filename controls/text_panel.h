// A one-line text display on the AGG control base: a short text placed from
// its character count, in a bold toolkit font of one colour or in AGG's bold
// raster font with a vertical two-colour gradient. It renders only after a
// change and otherwise repaints from the cached image. The panel's title.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include "controls/wx_agg_control.h"

namespace brinmesh {

class TextPanel : public wxAggControl {
public:
    static constexpr int kMaxTextLength = 63;

    // [GUI thread] Plain mode; `initialText` is both the text and the window name.
    TextPanel(wxWindow* parent, wxWindowID id, wxSize size, const wxColour& background, const wxColour& textColour,
              const wxPoint& pos, long style, const wxString& initialText);

    // [GUI thread] Keeps the first 63 characters of a longer text; the layout
    // length becomes the number kept.
    void SetText(const char* newText);
    // [GUI thread] Gradient mode on or off, with the colours of the top row
    // and of the gradient's bottom.
    void SetGradientText(bool on, const wxColour& top, const wxColour& bottom);
    // [GUI thread] The character count the text is placed by; in plain mode
    // also the number of characters drawn (never more than the text has).
    void SetLayoutLength(int length);

    // [GUI thread]
    void OnPaint(wxPaintEvent& event) override;
    // [GUI thread] Renders again at the next paint.
    void OnTimer(wxTimerEvent& event) override;

private:
    void render();

    bool dirty = true;
    char text[kMaxTextLength + 1] = {};
    int textLength = 0;
    wxColour textColour;
    wxColour gradientTop;
    wxColour gradientBottom;
    bool gradientText = false;
};

}  // namespace brinmesh
