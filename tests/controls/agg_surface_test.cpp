// The drawing surface on its own: byte layout, clearing, the gradient raster
// text and the toolkit-drawn plain text, inspected in the surface's memory.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include <cstring>
#include <string>

#include "controls/dib_surface.h"
#include "tests/controls/toolkit_fixture.h"

namespace brinmesh {
namespace {

// Background colour of every surface in these tests; `clear` makes it fully opaque whatever alpha
// the attach colour had.
const agg::rgba8 kGrey(77, 81, 84, 255);
const agg::rgba8 kRed(255, 0, 0, 255);
const agg::rgba8 kYellow(255, 255, 0, 255);

// One pixel as its four bytes lie in surface memory: blue first, alpha last. The defaulted ==
// compares all four bytes.
struct Bgra {
    uint8_t blue, green, red, alpha;
    bool operator==(const Bgra&) const = default;
};

// Reads the bytes of pixel (x, y) straight from memory row y, x times kBytesPerPixel bytes in.
// Nothing is checked, so callers keep x and y inside the surface.
Bgra at(const DibSurface& surface, int x, int y) {
    const uint8_t* pixel = surface.row(y) + x * DibSurface::kBytesPerPixel;
    return Bgra{pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Walks only a's width and height. `b` must be at least that large, and two surfaces of no pixels
// compare equal.
bool sameImage(const DibSurface& a, const DibSurface& b) {
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!(at(a, x, y) == at(b, x, y))) return false;
        }
    }
    return true;
}

// With blue stored first, kGrey (red 77, green 81, blue 84) reads back as {84, 81, 77, 255}.
bool isBackground(const Bgra& pixel) { return pixel == Bgra{84, 81, 77, 255}; }

// The toolkit draws the plain text, so these run with it started.
class SurfaceTest : public testing::ToolkitTest {
protected:
    // Each test starts from a 144 by 20 surface filled with opaque grey.
    void SetUp() override {
        ToolkitTest::SetUp();
        surface.attach(wxSize(144, 20), kGrey);
        surface.clear();
    }
    DibSurface surface;
};

TEST_F(SurfaceTest, ClearSetsEveryPixelToTheOpaqueBackgroundAndAggRowZeroIsTheTopRow) {
    DibSurface translucent;
    translucent.attach(wxSize(144, 20), agg::rgba8(10, 20, 30, 0));
    // The red pixel drawn before `clear` must be gone afterwards, so the loop also shows that
    // clear wipes earlier drawing.
    translucent.renderer().copy_pixel(5, 5, kRed);
    translucent.clear();
    ASSERT_EQ(translucent.width(), 144);
    ASSERT_EQ(translucent.height(), 20);
    for (int y = 0; y < 20; ++y) {
        // The attach colour (10, 20, 30, alpha 0) reads back as blue 30, green 20, red 10 with
        // alpha forced to 255.
        for (int x = 0; x < 144; ++x) ASSERT_EQ(at(translucent, x, y), (Bgra{30, 20, 10, 255})) << x << ", " << y;
    }

    // The renderer's (0, 0) lands at memory row 0, column 0. Row 19 and column 1 keep the
    // background, so renderer row zero is the top row and nothing else was touched.
    surface.renderer().copy_pixel(0, 0, agg::rgba8(1, 2, 3, 255));
    EXPECT_EQ(at(surface, 0, 0), (Bgra{3, 2, 1, 255}));
    EXPECT_TRUE(isBackground(at(surface, 0, 19)));
    EXPECT_TRUE(isBackground(at(surface, 1, 0)));
}

TEST_F(SurfaceTest, GradientTextShowsCharactersOutsideTheRasterFontAsQuestionMarks) {
    DibSurface expected;
    expected.attach(wxSize(144, 20), kGrey);
    expected.clear();
    // Reference image: the same layout with a literal '?' wherever the other string has a byte the
    // test expects the raster font to lack.
    expected.drawGradientText(kRed, kYellow, 2, 2.0, 16.0, "a?b?c?");
    // The literal is split after each escape because "\x01b" would be read as the single hex
    // escape 0x1b followed by nothing. Splitting keeps 'b' and 'c' as separate letters.
    surface.drawGradientText(kRed, kYellow, 2, 2.0, 16.0, "a\x01" "b\xe9" "c\x80");
    EXPECT_TRUE(sameImage(surface, expected));
}

TEST_F(SurfaceTest, PlainTextIsDrawnInItsColourWithinItsCellAndStaysOpaque) {
    const agg::rgba8 orange(255, 128, 0, 255);
    // Text colour orange, starting at x 4, top at y 2, eight characters. The bounds checked below
    // take the 7 and 16 as character width and cell height.
    surface.drawText(wxColour(255, 128, 0), 4, 2, 7, 16, "Brinmesh", 8);
    int full = 0;
    int changed = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 144; ++x) {
            const Bgra pixel = at(surface, x, y);
            // Drawing the toolkit's text must never lower alpha, even on anti-aliased edges.
            ASSERT_EQ(pixel.alpha, 255);
            if (isBackground(pixel)) continue;
            ++changed;
            EXPECT_GE(y, 2) << "above the text's top";
            EXPECT_LT(y, 18) << "below a cell of 16 rows";
            EXPECT_GE(x, 4) << "left of the text's start";
            // The right-hand bound, 4 + 8 * 11 = 92, leaves room beyond the expected 4 + 8 * 7 =
            // 60.
            EXPECT_LT(x, 4 + 8 * 11) << "far beyond 8 characters of about 7 pixels";
            // Anti-aliased edges lie between the background and the text colour.
            EXPECT_GE(pixel.red, kGrey.r);
            EXPECT_LE(pixel.blue, kGrey.b);
            if (pixel == Bgra{orange.b, orange.g, orange.r, 255}) ++full;
        }
    }
    EXPECT_GT(changed, 100);
    EXPECT_GT(full, 20) << "bold strokes are fully covered";
}

// Each case is compared with drawing `sameAs` at its own strlen. The drawing must stop at the
// given count or at the text's terminator, whichever comes first. A length of 0 must draw nothing.
TEST_F(SurfaceTest, PlainTextDrawsTheNamedNumberOfCharactersAndNeverReadsPastTheText) {
    struct Case {
        const char* text;
        int length;
        const char* sameAs;
    };
    // The buffer holds "Brin", its end, then bytes that are not part of the text.
    static const char kTerminatedEarly[] = "Brin\0mesh";
    const Case cases[] = {
        {"Brinmesh", 4, "Brin"},
        {kTerminatedEarly, 9, "Brin"},
        {"Brin", 400, "Brin"},
        {"Brinmesh", 0, ""},
    };
    for (const Case& testCase : cases) {
        DibSurface drawn;
        DibSurface expected;
        for (DibSurface* target : {&drawn, &expected}) {
            target->attach(wxSize(144, 20), kGrey);
            target->clear();
        }
        drawn.drawText(wxColour(255, 128, 0), 4, 2, 7, 16, testCase.text, testCase.length);
        expected.drawText(wxColour(255, 128, 0), 4, 2, 7, 16, testCase.sameAs, static_cast<int>(strlen(testCase.sameAs)));
        EXPECT_TRUE(sameImage(drawn, expected)) << testCase.text << " with length " << testCase.length;
    }
    DibSurface whole;
    whole.attach(wxSize(144, 20), kGrey);
    whole.clear();
    whole.drawText(wxColour(255, 128, 0), 4, 2, 7, 16, "Brinmesh", 8);
    // Four characters must differ from eight, so the comparisons above cannot pass merely because
    // drawText ignores its length.
    surface.drawText(wxColour(255, 128, 0), 4, 2, 7, 16, "Brinmesh", 4);
    EXPECT_FALSE(sameImage(surface, whole));
}

// Every drawing call and the blit must finish on a 0 by 0 surface without touching any pixel
// memory.
TEST_F(SurfaceTest, SurfaceOfNoPixelsDrawsNothing) {
    DibSurface empty;
    empty.attach(wxSize(0, 0), kGrey);
    empty.clear();
    empty.drawGradientText(kRed, kYellow, 0, 2.0, 16.0, "Brinmesh");
    empty.drawText(wxColour(255, 128, 0), 0, 0, 7, 16, "Brinmesh", 8);
    // A real 10 by 10 target, so blitTo has somewhere to copy to.
    wxBitmap target(10, 10);
    wxMemoryDC dc(target);
    empty.blitTo(dc);
    EXPECT_EQ(empty.width(), 0);
}

}  // namespace
}  // namespace brinmesh
