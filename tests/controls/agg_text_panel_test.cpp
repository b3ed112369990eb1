// The text panel as the editor's title uses it: where its text lands, its
// gradient on the screen, rendering once per change, and texts that are too long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/text_panel.h"
#include "tests/controls/toolkit_fixture.h"

namespace brinmesh {
namespace {

using testing::Rgb;

const wxColour kGrey(77, 81, 84);
const Rgb kGreyRgb{77, 81, 84};
const wxColour kOrange(255, 128, 0);
const wxColour kRed(255, 0, 0);
const wxColour kYellow(255, 255, 0);

// Reaches what a subclass may: the surface and the cache.
class InspectedPanel : public TextPanel {
public:
    InspectedPanel(wxWindow* parent, wxSize size, const wxString& text)
        : TextPanel(parent, wxID_ANY, size, kGrey, kOrange, wxPoint(0, 0), wxBORDER_NONE, text) {}
    DibSurface& drawn() { return surface; }
    wxMemoryDC& cache() { return cacheDc; }
};

agg::rgba8 opaque(const wxColour& colour) { return agg::rgba8(colour.Red(), colour.Green(), colour.Blue(), 255); }

// What a panel should show: the text drawn from `x` on a surface of its own.
std::vector<Rgb> expectedImage(wxSize size, int x, const char* text, bool gradient, int plainLength) {
    DibSurface reference;
    reference.attach(size, opaque(kGrey));
    reference.clear();
    if (gradient) {
        reference.drawGradientText(opaque(kRed), opaque(kYellow), x, 2.0, size.y - 4, text);
    } else {
        reference.drawText(kOrange, x, 0, 7, 16, text, plainLength);
    }
    std::vector<Rgb> image;
    for (int y = 0; y < size.y; ++y) {
        const uint8_t* row = reference.row(y);
        for (int column = 0; column < size.x; ++column) {
            image.push_back(Rgb{row[4 * column + 2], row[4 * column + 1], row[4 * column]});
        }
    }
    return image;
}

std::vector<Rgb> surfaceImage(const DibSurface& surface) {
    std::vector<Rgb> image;
    for (int y = 0; y < surface.height(); ++y) {
        const uint8_t* row = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) image.push_back(Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]});
    }
    return image;
}

using TextPanelTest = testing::ToolkitTest;

TEST_F(TextPanelTest, TitleIsPlacedFromItsLayoutLength) {
    struct Case {
        const char* name;
        int layoutLength;  // 0: the text's own length, as SetText leaves it
        bool gradient;
        int expectedX;
    };
    const Case cases[] = {
        {"title layout, gradient", 21, true, 9},
        {"own length, gradient", 0, true, 72 - 24},
        {"own length, plain", 0, false, 72 - 24},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto* panel = new TextPanel(frame, wxID_ANY, wxSize(144, 20), kGrey, kOrange, wxPoint(0, 0), wxBORDER_NONE, "Brinmesh");
        if (testCase.gradient) panel->SetGradientText(true, kRed, kYellow);
        if (testCase.layoutLength != 0) panel->SetLayoutLength(testCase.layoutLength);
        pump();
        EXPECT_EQ(pixels(panel), expectedImage(wxSize(144, 20), testCase.expectedX, "Brinmesh", testCase.gradient, 8));
        delete panel;
    }
}

TEST_F(TextPanelTest, GradientTitleOnScreenChangesColourRowByRowFromRedToYellow) {
    auto* panel = new TextPanel(frame, wxID_ANY, wxSize(144, 20), kGrey, kOrange, wxPoint(0, 0), wxBORDER_NONE,
                                "Brinmesh");
    panel->SetGradientText(true, kRed, kYellow);
    // Capitals, brackets and descenders: every row the glyphs can reach.
    panel->SetText("B|[gjpqy]");
    pump();
    const std::vector<Rgb> shown = pixels(panel);
    ASSERT_EQ(shown.size(), 144u * 20u);
    for (int y = 0; y < 20; ++y) {
        std::vector<Rgb> glyphPixels;
        for (int x = 0; x < 144; ++x) {
            if (shown[y * 144 + x] != kGreyRgb) glyphPixels.push_back(shown[y * 144 + x]);
        }
        // The raster font leaves the top rows of its 16-row cells empty, and
        // the cells drawn at y = 10 end at row 13.
        if (y == 0 || y > 13) {
            EXPECT_TRUE(glyphPixels.empty()) << "row " << y;
            continue;
        }
        ASSERT_FALSE(glyphPixels.empty()) << "row " << y;
        for (const Rgb& pixel : glyphPixels) ASSERT_EQ(pixel, glyphPixels.front()) << "row " << y;
        // Red at row 0 to yellow at row 14, sampled at the pixel's centre.
        const double green = 255.0 * (y + 0.5) / 14.0;
        EXPECT_EQ(glyphPixels.front().red, 255) << "row " << y;
        EXPECT_NEAR(glyphPixels.front().green, green, 3.0) << "row " << y;
        EXPECT_EQ(glyphPixels.front().blue, 0) << "row " << y;
    }
}

TEST_F(TextPanelTest, RepaintWithoutChangeCopiesTheCacheAndShowsTheSameImage) {
    auto* panel = new InspectedPanel(frame, wxSize(144, 20), "Brinmesh");
    panel->SetGradientText(true, kRed, kYellow);
    panel->SetLayoutLength(21);
    pump();
    const std::vector<Rgb> first = pixels(panel);

    panel->Refresh(false);
    pump();
    EXPECT_EQ(pixels(panel), first);

    // Marks that only a new render would remove (surface) or only a copy of
    // the cache would show (cache).
    panel->drawn().renderer().copy_pixel(0, 0, agg::rgba8(0, 0, 255, 255));
    panel->cache().SetPen(wxPen(wxColour(0, 255, 0)));
    panel->cache().DrawPoint(143, 19);
    panel->Refresh(false);
    pump();
    EXPECT_EQ(surfaceImage(panel->drawn())[0], (Rgb{0, 0, 255})) << "rendered again without a change";
    EXPECT_EQ(pixel(panel, 143, 19), (Rgb{0, 255, 0})) << "not painted from the cache";

    // A setter renders again, even one that leaves the image as it was.
    panel->SetLayoutLength(21);
    pump();
    EXPECT_EQ(surfaceImage(panel->drawn())[0], kGreyRgb);
    EXPECT_EQ(pixels(panel), first);
}

TEST_F(TextPanelTest, SetTextKeepsAtMost63Characters) {
    const std::string dots(62, '.');
    struct Case {
        std::string given;
        std::string kept;
    };
    const Case cases[] = {
        {dots + "W", dots + "W"},
        {dots + "WMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", dots + "W"},
    };
    const wxSize size(400, 20);
    for (const Case& testCase : cases) {
        auto* panel = new InspectedPanel(frame, size, "");
        panel->SetGradientText(true, kRed, kYellow);
        panel->SetText(testCase.given.c_str());
        pump();
        EXPECT_EQ(surfaceImage(panel->drawn()), expectedImage(size, 200 - 3 * 63, testCase.kept.c_str(), true, 0))
            << testCase.given.size() << " characters given";
        delete panel;
    }
}

}  // namespace
}  // namespace brinmesh
