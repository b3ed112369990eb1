#include "controls/dib_surface.h"

#include <agg_embedded_raster_fonts.h>
#include <agg_glyph_raster_bin.h>
#include <agg_renderer_raster_text.h>
#include <agg_renderer_scanline.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace brinmesh {

namespace {

// Debian ships DejaVu with every desktop; its bold face is the nearest to the
// wide, bold sans-serif the title was designed with.
constexpr const char* kTextFace = "DejaVu Sans";

// A bold font whose line (ascent plus descent) is `cellHeight` pixels, as a
// character height names it; the toolkit's pixel sizes name the em instead.
void selectBoldFont(wxDC& dc, int cellHeight) {
    wxFont font(wxFontInfo(wxSize(0, cellHeight)).FaceName(kTextFace).Bold());
    dc.SetFont(font);
    const int measured = dc.GetCharHeight();
    if (measured > cellHeight) {
        font.SetPixelSize(wxSize(0, std::max(1, cellHeight * cellHeight / measured)));
        dc.SetFont(font);
    }
}

// The raster font indexes its glyph table with the character code unchecked:
// anything outside its range (control characters, bytes above 127) would be
// read from beyond the table, so it is shown as '?'.
std::string inFontRange(const char* text, const agg::int8u* font) {
    const unsigned first = font[2];
    const unsigned count = font[3];
    std::string result(text);
    for (char& character : result) {
        const unsigned code = static_cast<unsigned char>(character);
        if (code < first || code >= first + count) character = '?';
    }
    return result;
}

}  // namespace

DibSurface::DibSurface() : pixelFormat(renderingBuffer), baseRenderer(pixelFormat) {}

void DibSurface::attach(const wxSize& clientSize, const agg::rgba8& backgroundColour) {
    background = backgroundColour;
    background.a = 255;
    pixelWidth = std::max(0, clientSize.x);
    pixelHeight = std::max(0, clientSize.y);
    pixels.assign(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight) * kBytesPerPixel, 0);
    // Rows are stored from the top, so AGG's row 0 is the control's top row.
    renderingBuffer.attach(pixels.data(), static_cast<unsigned>(pixelWidth), static_cast<unsigned>(pixelHeight),
                           pixelWidth * kBytesPerPixel);
    baseRenderer.reset_clipping(true);
    baseRenderer.clip_box(0, 0, pixelWidth - 1, pixelHeight - 1);
    transferBitmap = pixels.empty() ? wxBitmap() : wxBitmap(pixelWidth, pixelHeight, 24);
}

void DibSurface::clear() { baseRenderer.clear(background); }

void DibSurface::blitTo(wxDC& target) {
    if (!transferBitmap.IsOk()) return;
    copyToBitmap();
    target.DrawBitmap(transferBitmap, 0, 0, false);
}

void DibSurface::drawText(const wxColour& colour, int x, int y, int characterWidth, int characterHeight,
                          const char* text, int length) {
    if (!transferBitmap.IsOk() || text == nullptr || length <= 0 || characterHeight <= 0) return;
    // Never read past the text's end, whatever count the caller names.
    const size_t count = strnlen(text, static_cast<size_t>(length));
    copyToBitmap();
    {
        wxMemoryDC dc(transferBitmap);
        selectBoldFont(dc, characterHeight);
        // The face's own proportions are stretched to the asked width.
        const int naturalWidth = dc.GetCharWidth();
        const double stretch =
            characterWidth > 0 && naturalWidth > 0 ? static_cast<double>(characterWidth) / naturalWidth : 1.0;
        dc.SetDeviceOrigin(x, y);
        dc.SetUserScale(stretch, 1.0);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(colour);
        // One byte is one character, as the 8-bit texts of the panel are written.
        dc.DrawText(wxString(text, wxConvISO8859_1, count), 0, 0);
    }
    copyFromBitmap();
}

void DibSurface::drawGradientText(const agg::rgba8& topColour, const agg::rgba8& bottomColour, double x, double top,
                                  double height, const char* text) {
    if (text == nullptr) return;
    gradientTable.remove_all();
    gradientTable.add_color(0.0, topColour);
    gradientTable.add_color(1.0, bottomColour);
    gradientTable.build_lut();

    using Interpolator = agg::span_interpolator_linear<>;
    using GradientFunction = agg::gradient_reflect_adaptor<agg::gradient_y>;
    using SpanGenerator = agg::span_gradient<agg::rgba8, Interpolator, GradientFunction, decltype(gradientTable)>;
    using SpanAllocator = agg::span_allocator<agg::rgba8>;
    using ScanlineRenderer = agg::renderer_scanline_aa<BaseRenderer, SpanAllocator, SpanGenerator>;
    using Glyphs = agg::glyph_raster_bin<agg::rgba8>;

    agg::trans_affine identity;
    Interpolator interpolator(identity);
    agg::gradient_y vertical;
    GradientFunction gradientFunction(vertical);
    SpanGenerator spanGenerator(interpolator, gradientFunction, gradientTable, 0.0, height - top);
    SpanAllocator spanAllocator;
    ScanlineRenderer scanlineRenderer(baseRenderer, spanAllocator, spanGenerator);
    Glyphs glyphs(agg::verdana16_bold);
    agg::renderer_raster_htext<ScanlineRenderer, Glyphs> textRenderer(scanlineRenderer, glyphs);
    const std::string drawable = inFontRange(text, agg::verdana16_bold);
    textRenderer.render_text(x, top + 8.0, drawable.c_str(), true);
}

void DibSurface::copyToBitmap() {
    wxNativePixelData data(transferBitmap);
    if (!data) return;
    wxNativePixelData::Iterator rowStart(data);
    for (int y = 0; y < pixelHeight; ++y) {
        wxNativePixelData::Iterator at = rowStart;
        const uint8_t* source = row(y);
        for (int x = 0; x < pixelWidth; ++x, ++at, source += kBytesPerPixel) {
            at.Blue() = source[0];
            at.Green() = source[1];
            at.Red() = source[2];
        }
        rowStart.OffsetY(data, 1);
    }
}

void DibSurface::copyFromBitmap() {
    wxNativePixelData data(transferBitmap);
    if (!data) return;
    wxNativePixelData::Iterator rowStart(data);
    for (int y = 0; y < pixelHeight; ++y) {
        wxNativePixelData::Iterator at = rowStart;
        uint8_t* target = renderingBuffer.row_ptr(y);
        for (int x = 0; x < pixelWidth; ++x, ++at, target += kBytesPerPixel) {
            target[0] = at.Blue();
            target[1] = at.Green();
            target[2] = at.Red();
            target[3] = 255;
        }
        rowStart.OffsetY(data, 1);
    }
}

}  // namespace brinmesh
