// The pixels that tell the editor's panel is on screen and which state it
// shows: its border and ground, the lit mode button, the lit port button and
// Timing (dark beside Send, hidden on a Receive instance), in panel
// coordinates (the panel sits at its host window's top-left corner); and the
// picture Linux draws, which Windows must match wherever AGG draws.
// Shared by the GTK host checks, the in-process picture and the Windows
// editor tests; any thread.
#pragma once

#include <optional>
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

// The panel of a fresh instance (Send, port 1, Timing Live, lamps dark) as
// the Linux build draws it, stored as a binary PPM: BRINMESH_PANEL_REFERENCE
// names it. Nothing when the file is missing or not a 170 x 200 PPM.
std::optional<host::RgbImage> readPicture(const std::string& ppmPath);
// Writes `picture` as a binary PPM, to show a changed panel or to replace the reference.
bool writePicture(const std::string& ppmPath, const host::RgbImage& picture);
// The first pixel where `panel` differs from `reference`, as a phrase for a
// message, leaving out the texts the toolkit draws with the system's fonts
// (the captions, port numbers, lamp labels and status line), whose glyphs
// differ between platforms; empty when all the rest is identical.
std::string firstDifferenceWhereAggDraws(const host::RgbImage& panel, const host::RgbImage& reference);

// "(red, green, blue)" and "(x, y)", as messages show them.
std::string describe(host::RgbPixel colour);
std::string describe(int x, int y);

}  // namespace brinmesh::testing
