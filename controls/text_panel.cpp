/*
 * Renders the title into the AGG surface only after something has changed, then copies the
 * finished image into the cache context; later paints copy that cache back. Every setter and the
 * timer set `dirty` and ask for a repaint without erasing, so the next paint renders again.
 */
#include "controls/text_panel.h"

#include <wx/dcbuffer.h>

#include <cstring>

namespace brinmesh {

namespace {

agg::rgba8 opaque(const wxColour& colour) { return agg::rgba8(colour.Red(), colour.Green(), colour.Blue(), 255); }

}  // namespace

TextPanel::TextPanel(wxWindow* parent, wxWindowID id, wxSize size, const wxColour& background,
                     const wxColour& textColour, const wxPoint& pos, long style, const wxString& initialText)
    : wxAggControl(parent, id, size, background, pos, style, initialText), textColour(textColour) {
    // Converted one byte per character, the same way drawText widens the stored bytes back into a
    // string.
    SetText(initialText.mb_str(wxConvISO8859_1));
    gradientText = false;
}

void TextPanel::SetText(const char* newText) {
    // A null text clears the display, and a longer one is cut at 63 bytes; the terminator always
    // fits because the array holds 64.
    const size_t length = newText == nullptr ? 0 : strnlen(newText, kMaxTextLength);
    if (length > 0) std::memcpy(text, newText, length);
    text[length] = '\0';
    textLength = static_cast<int>(length);
    dirty = true;
    Refresh(false);
}

void TextPanel::SetGradientText(bool on, const wxColour& top, const wxColour& bottom) {
    gradientText = on;
    gradientTop = top;
    gradientBottom = bottom;
    dirty = true;
    Refresh(false);
}

void TextPanel::SetLayoutLength(int length) {
    textLength = length;
    dirty = true;
    Refresh(false);
}

void TextPanel::OnPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    if (!dirty) {
        // Reached only after an earlier paint has rendered and filled the cache.
        dc.Blit(0, 0, width, height, &cacheDc, 0, 0, wxCOPY, false);
        return;
    }
    dirty = false;
    render();
    surface.blitTo(dc);
    // Copied out of the paint buffer so that paints with nothing changed can reuse it.
    cacheDc.Blit(0, 0, width, height, &dc, 0, 0, wxCOPY, false);
}

void TextPanel::OnTimer(wxTimerEvent&) {
    dirty = true;
    Refresh(false);
}

void TextPanel::render() {
    surface.clear();
    // Centred as if every character were 6 pixels wide: the title keeps its
    // place whatever its glyphs measure.
    const int x = width / 2 - 3 * textLength;
    if (gradientText) {
        // The gradient reaches its bottom colour at row height − 6, because the surface measures
        // the span as the passed height minus top.
        surface.drawGradientText(opaque(gradientTop), opaque(gradientBottom), x, 2.0, height - 4, text);
    } else {
        surface.drawText(textColour, x, 0, 7, 16, text, textLength);
    }
}

}  // namespace brinmesh
