// The drawing surface of the AGG controls: a fixed-size 32-bit memory image
// (blue, green, red, alpha per pixel, row 0 at the top) with an AGG renderer
// attached to its pixels, and the two text primitives drawn into it. Owned by
// value by wxAggControl, which attaches it once after its window exists.
#pragma once

#include <agg_color_rgba.h>
#include <agg_gradient_lut.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

namespace brinmesh {

class DibSurface {
public:
    using PixelFormat = agg::pixfmt_bgra32;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    static constexpr int kBytesPerPixel = 4;

    // [GUI thread] A surface of no pixels until attached.
    DibSurface();
    // AGG keeps pointers into the pixel memory and between its own layers.
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // [GUI thread] Sizes the surface to the window's client area. A surface
    // of no pixels stays valid: it draws nothing and copies nothing.
    void attach(const wxSize& clientSize, const agg::rgba8& background);

    // [GUI thread] Every pixel, alpha included, becomes the background with alpha 255.
    void clear();
    // [GUI thread] Copies the whole surface into `target` at its origin.
    void blitTo(wxDC& target);
    // [GUI thread] Bold sans-serif text whose characters are about
    // characterWidth × characterHeight pixels (the height is the line's cell
    // height), its top-left corner at (x, y), blended over what is there.
    // Draws `length` characters, fewer if the text ends before.
    void drawText(const wxColour& colour, int x, int y, int characterWidth, int characterHeight, const char* text,
                  int length);
    // [GUI thread] AGG's embedded 16-pixel bold raster font, filled with a
    // vertical gradient from `topColour` at row 0 to `bottomColour` at row
    // height − top, reflected beyond. The 16-row glyph cells cover rows
    // top − 4 to top + 11; the text ends at its terminating zero.
    void drawGradientText(const agg::rgba8& topColour, const agg::rgba8& bottomColour, double x, double top,
                          double height, const char* text);

    // [GUI thread] For subclasses' own AGG drawing; AGG (0, 0) is the top-left pixel.
    BaseRenderer& renderer() { return baseRenderer; }
    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    // [GUI thread] Row y, counted from the top: width() pixels of blue, green, red, alpha.
    const uint8_t* row(int y) const { return renderingBuffer.row_ptr(y); }

private:
    // The toolkit reads and writes images only through bitmaps: these two
    // carry the pixels between the surface and `transferBitmap`.
    void copyToBitmap();
    void copyFromBitmap();

    agg::rgba8 background;
    std::vector<uint8_t> pixels;
    int pixelWidth = 0;
    int pixelHeight = 0;
    agg::rendering_buffer renderingBuffer;
    PixelFormat pixelFormat;
    BaseRenderer baseRenderer;
    agg::gradient_lut<agg::color_interpolator<agg::rgba8>, 256> gradientTable;
    // Same size as the surface, 24 bits: what the toolkit draws from and into.
    wxBitmap transferBitmap;
};

}  // namespace brinmesh
