#include "tests/gtk_hosts/panel_points.h"

#include <cstdio>

namespace brinmesh::testing {
namespace {

constexpr host::RgbPixel kBorderBlue{0, 0, 255};
constexpr host::RgbPixel kPanelGrey{77, 81, 84};
constexpr host::RgbPixel kModeLit{0, 0, 255};
constexpr host::RgbPixel kModeDark{138, 145, 150};
constexpr host::RgbPixel kPortLit{255, 0, 255};
constexpr host::RgbPixel kPortDark{0, 0, 0};

}  // namespace

std::vector<PanelPoint> pointsOf(PanelState state) {
    // Two pixels in from each button's top-left corner: inside its frame, above its caption.
    std::vector<PanelPoint> points{
        {0, 0, kBorderBlue, "the border's top-left corner"},
        {kPanelWidth - 1, kPanelHeight - 1, kPanelGrey, "the panel's bottom-right pixel"},
        {20, 70, kPanelGrey, "the panel's ground"},
        {32, 62, state.receive ? kModeDark : kModeLit, state.receive ? "Send, dark" : "Send, lit"},
        {92, 62, state.receive ? kModeLit : kModeDark, state.receive ? "Receive, lit" : "Receive, dark"},
    };
    for (int port = 1; port <= 8; ++port) {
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
