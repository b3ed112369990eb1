// The panel's own picture as the X server shows it: the border pixel by
// pixel, the port frame and its dotted lines, the lamp labels and the port
// caption in each view, and the about text.
#include <algorithm>
#include <string>

#include "tests/panel/panel_fixture.h"

namespace brinmesh::testing {
namespace {

const Rgb kPanelGrey{77, 81, 84};
const Rgb kBlack{0, 0, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kFrameGrey{66, 66, 66};
const Rgb kYellow{255, 255, 0};

using PanelPaintTest = PanelTest;

// What the border rules give at (x, y) of a 170 x 200 panel, where no child covers it.
std::optional<Rgb> borderAt(int x, int y) {
    if (y == 0 || x == 0 || (x == 168 && y <= 197) || (y == 198 && x <= 168)) return kBlue;
    const bool topOrBottom = (y >= 1 && y <= 10) || (y >= 188 && y <= 199);
    if (topOrBottom && x >= 1 && x <= 168) return kBlack;
    if (x >= 1 && x <= 10 && y >= 1) return kBlack;
    if (x >= 158 && x <= 169 && y >= 1 && y <= 188) return kBlack;
    if (x == 169 || y == 199) return kPanelGrey;
    return std::nullopt;
}

TEST_F(PanelPaintTest, TheBorderIsBlackBandsWithBlueLinesAlongTheEdges) {
    capture();
    ASSERT_EQ(picture.size(), 170u * 200u);
    int checked = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 170; ++x) {
            const std::optional<Rgb> expected = borderAt(x, y);
            if (!expected) continue;
            ASSERT_EQ(at(x, y), *expected) << "at (" << x << ", " << y << ")";
            ++checked;
        }
    }
    EXPECT_GT(checked, 6000);
    // Inside the border, away from every child and text, the ground is grey.
    EXPECT_EQ(at(20, 52), kPanelGrey);
    EXPECT_EQ(at(150, 60), kPanelGrey);
}

TEST_F(PanelPaintTest, PortButtonsStandOnAFrameWithDottedYellowEdges) {
    capture();
    // The ground between the buttons.
    EXPECT_EQ(at(33, 100), kFrameGrey);
    EXPECT_EQ(at(58, 100), kFrameGrey);
    EXPECT_EQ(at(100, 115), kFrameGrey);
    // Each edge alternates yellow and what lies under it: the frame for the top
    // and left edges, the panel just outside it for the right and bottom edges.
    // The bottom edge also covers its corner.
    const auto dots = [&](int x1, int y1, int dx, int dy, int length, Rgb gap) {
        for (int step = 0; step < length; ++step) {
            const Rgb colour = at(x1 + dx * step, y1 + dy * step);
            const Rgb expected = step % 2 == 0 ? kYellow : gap;
            if (colour != expected) return ::testing::AssertionFailure() << "step " << step << " is " << colour;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(dots(32, 85, 1, 0, 104, kFrameGrey)) << "top";
    EXPECT_TRUE(dots(32, 85, 0, 1, 60, kFrameGrey)) << "left";
    EXPECT_TRUE(dots(136, 85, 0, 1, 60, kPanelGrey)) << "right";
    EXPECT_TRUE(dots(32, 145, 1, 0, 104, kPanelGrey)) << "bottom";
    EXPECT_EQ(at(136, 145), kYellow);
}

class PanelViewsTest : public PanelTest {
protected:
    // How many pixels of a box are not the panel grey: text drawn there.
    int ink(int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) count += at(x, y) != kPanelGrey ? 1 : 0;
        return count;
    }
    int lampLabelInk() const { return std::min(ink(144, 84, 156, 94), ink(144, 137, 156, 150)); }
    int captionInk() const { return ink(13, 80, 29, 146); }
};

TEST_F(PanelViewsTest, LampLabelsShowInBothViewsAndThePortCaptionOnlyWithTheButtons) {
    capture();
    EXPECT_GT(lampLabelInk(), 4);
    EXPECT_GT(captionInk(), 40) << "the rotated caption runs up the left of the port buttons";
    click(19, 179);  // Nodes
    capture();
    EXPECT_GT(lampLabelInk(), 4);
    EXPECT_EQ(captionInk(), 0);
    EXPECT_NE(at(33, 100), kFrameGrey) << "the list covers the port frame";
    EXPECT_EQ(at(20, 100), kPanelGrey);
}

TEST_F(PanelViewsTest, TheAboutTextReplacesTheTitleAndGivesWayToItAgain) {
    capture();
    const int titleInk = ink(13, 25, 156, 44);
    EXPECT_GT(titleInk, 100);
    EXPECT_EQ(ink(11, 11, 157, 24), 0);
    click(60, 35);  // on the title
    EXPECT_FALSE(child("Brinmesh")->IsShown());
    capture();
    // Three lines of text, white and light grey, from y = 12 down.
    EXPECT_GT(ink(22, 12, 150, 23), 60) << "Brinmesh 1.03";
    EXPECT_GT(ink(12, 24, 150, 35), 60) << "copyright line";
    EXPECT_GT(ink(15, 36, 157, 47), 60) << "VST Technology by Steinberg";
    const Rgb white{255, 255, 255};
    EXPECT_NE(std::find(picture.begin(), picture.end(), white), picture.end());
    click(20, 55);  // inside the about area, off the title
    EXPECT_TRUE(child("Brinmesh")->IsShown());
    capture();
    EXPECT_EQ(ink(11, 11, 157, 24), 0);
    EXPECT_GT(ink(13, 25, 156, 44), 100);
}

}  // namespace
}  // namespace brinmesh::testing
