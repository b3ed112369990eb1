// The pixels that tell the editor's panel is on screen and which state it
// shows: its border and ground, the lit mode button and the lit port button,
// in panel coordinates (the panel sits at its host window's top-left corner).
// Shared by the GTK host checks and the in-process picture; any thread.
#pragma once

#include <string>
#include <vector>

#include "host/rgb_image.h"

namespace brinmesh::testing {

constexpr int kPanelWidth = 170;
constexpr int kPanelHeight = 200;

struct PanelState {
    bool receive;  // Mode: Receive lit, else Send
    int port;      // the lit port button, 1 to 8 as the panel numbers them
};

struct PanelPoint {
    int x, y;
    host::RgbPixel colour;
    std::string what;
};

std::vector<PanelPoint> pointsOf(PanelState state);

// The first point `panel` (a picture from the panel's top-left corner) does not
// show as expected, as a phrase for a message; empty when all of them match.
std::string firstMismatch(const host::RgbImage& panel, const std::vector<PanelPoint>& points);

// "(red, green, blue)" and "(x, y)", as messages show them.
std::string describe(host::RgbPixel colour);
std::string describe(int x, int y);

}  // namespace brinmesh::testing
