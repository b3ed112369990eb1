/*
 * Builds the expected pixels of the editor's panel for a state and checks a picture against them,
 * and compares a whole picture with the stored reference everywhere outside the rectangles where
 * toolkit text lands. The reference is a binary PPM of exactly the panel's size, read and written
 * here with a header of magic, width, height and a maximum of 255. Both describe overloads give
 * the one format that the messages share.
 */
#include "tests/gtk_hosts/panel_points.h"

#include <cstdio>
#include <fstream>

namespace brinmesh::testing {
namespace {

constexpr host::RgbPixel kBorderBlue{0, 0, 255};
constexpr host::RgbPixel kPanelGrey{77, 81, 84};
constexpr host::RgbPixel kModeLit{0, 0, 255};
constexpr host::RgbPixel kModeDark{138, 145, 150};
constexpr host::RgbPixel kPortLit{255, 0, 255};
constexpr host::RgbPixel kPortDark{0, 0, 0};
constexpr host::RgbPixel kTimingDark{138, 145, 150};

// Right and bottom edges belong to the area, so {41, 63, 71, 73} covers 31 x 11 pixels.
struct Area {
    int left, top, right, bottom;  // inclusive
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Where the panel's controls draw their captions through the toolkit, each a
// pixel wider all round than the ink seen on either platform.
constexpr Area kToolkitTexts[] = {
    {13, 64, 22, 74},     // T, Timing beside Send
    {41, 63, 71, 73},     // Send
    {96, 64, 140, 73},    // Receive
    {16, 88, 25, 145},    // the PORTS caption up the left
    {41, 94, 48, 103},    {66, 94, 74, 103},  {91, 94, 98, 103},  {116, 94, 124, 103},  // ports 1 to 4
    {41, 124, 48, 133},   {66, 124, 74, 133}, {91, 124, 98, 133}, {116, 124, 124, 133},  // ports 5 to 8
    {146, 84, 150, 93},   // the input lamp's label
    {145, 137, 154, 146}, // the output lamp's label
    {64, 153, 122, 165},  // Through
    {14, 174, 22, 183},   // N
    {66, 173, 102, 182},  // the status line
    {144, 174, 151, 183}, // P
};

bool isToolkitText(int x, int y) {
    for (const Area& area : kToolkitTexts) {
        if (area.holds(x, y)) return true;
    }
    return false;
}

}  // namespace

// Six fixed points come first, then one per port button. Which of Send and Receive is lit, and
// whether Timing is shown or hidden, follow state.receive; only the port equal to state.port is
// lit, so a port outside 1 to 8 leaves all eight dark.
std::vector<PanelPoint> pointsOf(PanelState state) {
    // Two pixels in from each button's top-left corner: inside its frame, above its caption.
    std::vector<PanelPoint> points{
        {0, 0, kBorderBlue, "the border's top-left corner"},
        {kPanelWidth - 1, kPanelHeight - 1, kPanelGrey, "the panel's bottom-right pixel"},
        {20, 52, kPanelGrey, "the panel's ground"},
        {32, 62, state.receive ? kModeDark : kModeLit, state.receive ? "Send, dark" : "Send, lit"},
        {92, 62, state.receive ? kModeLit : kModeDark, state.receive ? "Receive, lit" : "Receive, dark"},
        {14, 64, state.receive ? kPanelGrey : kTimingDark, state.receive ? "Timing, hidden" : "Timing, dark"},
    };
    for (int port = 1; port <= 8; ++port) {
        // Two rows of four buttons, 25 pixels apart from x 36, with rows at y 90 and 120; port 6
        // gives x = 36 + 25 + 2 = 63 and y = 122.
        const int x = 36 + 25 * ((port - 1) % 4) + 2;
        const int y = (port <= 4 ? 90 : 120) + 2;
        const bool lit = port == state.port;
        const std::string what = "port " + std::to_string(port) + (lit ? ", lit" : ", dark");
        points.push_back({x, y, lit ? kPortLit : kPortDark, what});
    }
    return points;
}

std::string describe(host::RgbPixel colour) {
    char text[24];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", colour[0], colour[1], colour[2]);
    return text;
}

std::string describe(int x, int y) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", x, y);
    return text;
}

std::optional<host::RgbImage> readPicture(const std::string& ppmPath) {
    std::ifstream in(ppmPath, std::ios::binary);
    std::string magic;
    host::RgbImage picture;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();  // the one blank after the header
    if (!in || magic != "P6" || picture.width != kPanelWidth || picture.height != kPanelHeight || maximum != 255) {
        return std::nullopt;
    }
    // The data that follows is width * height * 3 bytes, 102000 for the panel; a shorter file
    // fails the read and yields nothing.
    picture.bytes.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.bytes.data()), static_cast<std::streamsize>(picture.bytes.size()));
    if (!in) return std::nullopt;
    return picture;
}

bool writePicture(const std::string& ppmPath, const host::RgbImage& picture) {
    std::ofstream out(ppmPath, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.bytes.data()), static_cast<std::streamsize>(picture.bytes.size()));
    return static_cast<bool>(out);
}

// Rows are walked top to bottom and each row left to right, so the difference reported is the
// first in that order; a larger picture is compared over its top-left 170 x 200 only.
std::string firstDifferenceWhereAggDraws(const host::RgbImage& panel, const host::RgbImage& reference) {
    if (panel.width < kPanelWidth || panel.height < kPanelHeight) return "the picture is smaller than the panel";
    for (int y = 0; y < kPanelHeight; ++y) {
        for (int x = 0; x < kPanelWidth; ++x) {
            if (isToolkitText(x, y) || panel.at(x, y) == reference.at(x, y)) continue;
            return describe(panel.at(x, y)) + " at " + describe(x, y) + ", not " + describe(reference.at(x, y));
        }
    }
    return "";
}

// Points are tried in the given order and the first failure ends the walk; a point past the
// picture's right or bottom edge, as with a zero-sized picture, reports that nothing is shown
// there.
std::string firstMismatch(const host::RgbImage& panel, const std::vector<PanelPoint>& points) {
    for (const PanelPoint& point : points) {
        if (point.x >= panel.width || point.y >= panel.height) return "nothing shown at " + describe(point.x, point.y);
        const host::RgbPixel shown = panel.at(point.x, point.y);
        if (shown != point.colour) {
            return point.what + " at " + describe(point.x, point.y) + " is " + describe(shown) + ", not " +
                   describe(point.colour);
        }
    }
    return "";
}

}  // namespace brinmesh::testing
