#include "panel/panel_painting.h"

#include <wx/brush.h>
#include <wx/font.h>

namespace brinmesh {

namespace {

constexpr const char* kCopyrightLine = "Copyright 2024 Brinmesh";

const wxColour kPanelGrey(77, 81, 84);
const wxColour kLightGrey(138, 145, 150);
const wxColour kMidGrey(128, 128, 128);
const wxColour kFrameGrey(66, 66, 66);
const wxColour kBlack(0, 0, 0);
const wxColour kBlue(0, 0, 255);
const wxColour kYellow(255, 255, 0);
const wxColour kWhite(255, 255, 255);

wxFont panelFont(int points, wxFontWeight weight, const char* face = "DejaVu Sans") {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, weight, false, face, wxFONTENCODING_SYSTEM);
}

// Every shape is a filled run of whole pixels: the toolkit's strokes are
// anti-aliased and capped, which would smear the one-pixel border and lines.
void fill(wxDC& dc, const wxColour& colour, int x, int y, int width, int height) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(x, y, width, height);
}

// Axis-parallel lines, their end point left out.
void line(wxDC& dc, const wxColour& colour, int x1, int y1, int x2, int y2) {
    if (y1 == y2) fill(dc, colour, x1, y1, x2 - x1, 1);
    else fill(dc, colour, x1, y1, 1, y2 - y1);
}

void dottedLine(wxDC& dc, const wxColour& colour, int x1, int y1, int x2, int y2) {
    const bool horizontal = y1 == y2;
    const int length = horizontal ? x2 - x1 : y2 - y1;
    for (int step = 0; step < length; step += 2) {
        fill(dc, colour, horizontal ? x1 + step : x1, horizontal ? y1 : y1 + step, 1, 1);
    }
}

void text(wxDC& dc, const wxFont& font, const wxColour& colour, const wxString& words, int x, int y) {
    dc.SetFont(font);
    dc.SetTextBackground(kPanelGrey);
    dc.SetTextForeground(colour);
    dc.DrawText(words, x, y);
}

}  // namespace

void paintPanel(wxDC& dc, const PanelPicture& picture) {
    const int w = picture.width;
    const int h = picture.height;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    fill(dc, kPanelGrey, 0, 0, w, h);

    const wxFont aboutFont = panelFont(8, wxFONTWEIGHT_BOLD);
    if (picture.aboutShown) {
        text(dc, aboutFont, kWhite, "Brinmesh 1.03", 22, 12);
        // DejaVu Sans is wider than the faces the layout was made for: at full
        // width the last line runs into the right border band.
        const wxFont bodyFont = panelFont(8, wxFONTWEIGHT_NORMAL, "DejaVu Sans Condensed");
        text(dc, bodyFont, kWhite, kCopyrightLine, 12, 24);
        text(dc, bodyFont, kLightGrey, "VST Technology by Steinberg", 15, 36);
    }

    const wxFont smallFont = panelFont(7, wxFONTWEIGHT_BOLD);
    text(dc, smallFont, kLightGrey, "I", 147, 84);
    text(dc, smallFont, kLightGrey, "O", 146, 137);

    if (!picture.portListShown) {
        dc.SetFont(aboutFont);
        dc.SetTextBackground(kPanelGrey);
        dc.SetTextForeground(kMidGrey);
        dc.DrawRotatedText("P O R T S", 15, 145, 90.0);
        fill(dc, kFrameGrey, 32, 85, 104, 60);
        dottedLine(dc, kYellow, 32, 85, 136, 85);
        dottedLine(dc, kYellow, 32, 85, 32, 145);
        dottedLine(dc, kYellow, 136, 85, 136, 145);
        dottedLine(dc, kYellow, 32, 145, 137, 145);
    }

    // The right and bottom bands reach past the edge and are cut there.
    fill(dc, kBlack, 1, 1, w - 2, 10);
    fill(dc, kBlack, 1, 10, 10, h - 12);
    fill(dc, kBlack, w - 12, 1, w - 2, h - 12);
    fill(dc, kBlack, 1, h - 12, w - 2, h - 2);

    line(dc, kBlue, 0, 0, w, 0);
    line(dc, kBlue, 0, 0, 0, h);
    line(dc, kBlue, w - 2, 0, w - 2, h - 2);
    line(dc, kBlue, 0, h - 2, w - 1, h - 2);
}

}  // namespace brinmesh
