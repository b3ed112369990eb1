// Writes a picture of the drawn controls for people to look at: the title in
// gradient mode, each kind of toggle lit and dark (the panel's colours), and
// the activity monitor with its lamps dark and lit. Usage: controls_gallery OUT.png
// Needs an X display (scripts/with-xvfb.sh gives one).
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "controls/monitor_activity.h"
#include "controls/text_panel.h"
#include "controls/wx_toggle_simple.h"
#include "Data/id.h"
#include "editor/toolkit.h"

namespace {

using brinmesh::wxToggleSimple;

const wxColour kGrey(77, 81, 84);
constexpr long kNoBorder = 0x00200000;

// One gallery row: a label, lit and dark colours for text, fill and frame, the button size, and
// whether it is momentary.
struct ToggleKind {
    const char* label;
    wxColour onText, offText, onFill, offFill, onFrame, offFrame;
    wxSize size;
    bool momentary;
};

// Ten rounds of handling pending events, syncing with the display and sleeping 20 ms. This gives
// about 200 ms for the frame to be mapped and painted before the capture.
void settle() {
    for (int turn = 0; turn < 10; ++turn) {
        brinmesh::toolkit::processPendingEvents();
        brinmesh::toolkit::sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// Exits with 2 on wrong usage and 1 if the toolkit does not start or the picture cannot be saved.
// It exits with 0 only after the picture has been written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    if (!brinmesh::toolkit::ensureRunning()) {
        std::fprintf(stderr, "the toolkit did not start (no X display?)\n");
        return 1;
    }
    // Supplies the ids the monitors give their lamps.
    brinmesh::IdAllocator ids;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "gallery", wxPoint(0, 0), wxSize(280, 200));
    auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(280, 200), wxBORDER_NONE);
    panel->SetBackgroundColour(kGrey);

    // Title drawn with the red-to-yellow gradient and layout length 21, the settings the editor's
    // title is tested with.
    auto* title = new brinmesh::TextPanel(panel, wxID_ANY, wxSize(144, 20), kGrey, wxColour(255, 128, 0),
                                          wxPoint(10, 10), wxBORDER_NONE, "Brinmesh");
    title->SetGradientText(true, wxColour(255, 0, 0), wxColour(255, 255, 0));
    title->SetLayoutLength(21);

    const ToggleKind kinds[] = {
        {"Send", {255, 255, 255}, {0, 0, 0}, {0, 0, 255}, {138, 145, 150}, kGrey, kGrey, {50, 20}, false},
        {"3", {0, 0, 0}, {255, 255, 255}, {255, 0, 255}, {0, 0, 0}, {66, 66, 66}, {66, 66, 66}, {20, 20}, false},
        {"Through", {0, 0, 0}, {0, 0, 0}, {255, 128, 0}, {138, 145, 150}, kGrey, kGrey, {110, 20}, false},
        {"P", {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 0}, kGrey, kGrey, {15, 15}, true},
        {"Nodes", {0, 0, 0}, {255, 255, 255}, {0, 255, 0}, {128, 0, 255}, kGrey, kGrey, {45, 15}, false},
    };
    // Rows start below the title. Each row moves down by its toggle height plus 8, so after "Send"
    // (20 high) the next row is at y 68.
    int y = 40;
    for (const ToggleKind& kind : kinds) {
        for (int lit = 0; lit < 2; ++lit) {
            // The dark toggle goes at x 10 and the lit one at x 130. Both hover frame colours are
            // white.
            auto* toggle = new wxToggleSimple(panel, wxID_ANY, kind.label, kind.onText, kind.offText, kind.onFill,
                                              kind.offFill, kind.onFrame, kind.offFrame, *wxWHITE, *wxWHITE,
                                              wxPoint(10 + lit * 120, y), kind.size, kNoBorder, kind.momentary, kind.label);
            toggle->SetValue(lit == 1);
        }
        y += kind.size.y + 8;
    }

    // The same geometry the monitor tests use for the panel's monitor: two 12 by 12 MIDI lamps, at
    // y 0 and y 30.
    const brinmesh::MonitorGeometry geometry{12, 12, 18, 26, 26};
    constexpr int kMidiLamps = brinmesh::MonitorMidi | brinmesh::MonitorInput | brinmesh::MonitorOutput;
    auto* dark = new brinmesh::MonitorActivity(panel, wxID_ANY, wxPoint(250, 40), wxSize(12, 42), kNoBorder, kGrey,
                                               ids, kMidiLamps, &geometry, false);
    auto* lit = new brinmesh::MonitorActivity(panel, wxID_ANY, wxPoint(250, 100), wxSize(12, 42), kNoBorder, kGrey,
                                              ids, kMidiLamps, &geometry, false);
    // Index -1 repaints and darkens both lamps. 10 then lights the MIDI input and 12 the MIDI
    // output, as the monitor tests check.
    dark->update(-1);
    lit->update(10);
    lit->update(12);

    frame->Show();
    settle();
    GdkWindow* window = gtk_widget_get_window(panel->GetHandle());
    // Grabs the panel's 280 by 200 window from the display.
    GdkPixbuf* image = gdk_pixbuf_get_from_window(window, 0, 0, 280, 200);
    // Doubled with nearest-neighbour sampling, so each screen pixel becomes a sharp 2 by 2 block.
    GdkPixbuf* large = image != nullptr ? gdk_pixbuf_scale_simple(image, 560, 400, GDK_INTERP_NEAREST) : nullptr;
    const bool saved = large != nullptr && gdk_pixbuf_save(large, argv[1], "png", nullptr, nullptr);
    // Both images are released whether or not saving succeeded.
    if (large != nullptr) g_object_unref(large);
    if (image != nullptr) g_object_unref(image);
    // Deleting the frame also destroys the panel and every control created on it.
    delete frame;
    if (!saved) std::fprintf(stderr, "could not write %s\n", argv[1]);
    return saved ? 0 : 1;
}
