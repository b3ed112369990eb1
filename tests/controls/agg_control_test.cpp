// The AGG control base: the toolkit's events reach the four hooks, the base
// consumes mouse and erase events, what the surface holds reaches the screen
// the right way up, and windows come and go without leaking.
#include <gtest/gtest.h>
#include <wx/dcclient.h>

#include <vector>

#include "controls/text_panel.h"
#include "controls/wx_agg_control.h"
#include "tests/controls/toolkit_fixture.h"

namespace brinmesh {
namespace {

using testing::Rgb;

// Each test places controls on the fixture's frame, which owns them. It then either hands events
// straight to ProcessWindowEvent, whose result says whether a handler consumed them, or refreshes
// and pumps the toolkit's loop so that real paints run. What reaches the screen is read back with
// the fixture's pixel and pixels helpers and compared as Rgb. kGrey and kGreyRgb must name the
// same colour: controls are built with one and their pixels are checked against the other.
const wxColour kGrey(77, 81, 84);
const Rgb kGreyRgb{77, 81, 84};

// Thirteen mouse event types. The recorder's hook must see them in exactly this order, and the
// base must report every one of them as processed.
const wxEventType kMouseEvents[] = {
    wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,      wxEVT_LEFT_DCLICK,   wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
    wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,      wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
    wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL,
};

// Records which hook each event reached.
class HookRecorder : public wxAggControl {
public:
    HookRecorder(wxWindow* parent, wxSize size)
        : wxAggControl(parent, wxID_ANY, size, kGrey, wxDefaultPosition, wxBORDER_NONE, "recorder") {}
    void OnMouse(wxMouseEvent& event) override { mouse.push_back(event.GetEventType()); }
    void OnPaint(wxPaintEvent&) override {
        // The paint context is created even though nothing is drawn, because a paint handler
        // without one leaves the region invalid and the toolkit keeps asking to paint it.
        wxPaintDC dc(this);
        ++paints;
    }
    void OnEraseBackground(wxEraseEvent&) override { ++erases; }
    void OnTimer(wxTimerEvent&) override { ++timers; }

    std::vector<wxEventType> mouse;
    int paints = 0;
    int erases = 0;
    int timers = 0;
};

// Sets one pixel through AGG and shows the surface.
class CornerMarker : public wxAggControl {
public:
    CornerMarker(wxWindow* parent, wxSize size)
        : wxAggControl(parent, wxID_ANY, size, kGrey, wxDefaultPosition, wxBORDER_NONE, "marker") {}
    void OnPaint(wxPaintEvent&) override {
        wxPaintDC dc(this);
        surface.clear();
        surface.renderer().copy_pixel(0, 0, agg::rgba8(255, 0, 0, 255));
        surface.blitTo(dc);
    }
    const DibSurface& drawn() const { return surface; }
};

// A control whose erase handler lets the toolkit erase.
class ErasingControl : public wxAggControl {
public:
    ErasingControl(wxWindow* parent, wxSize size, const wxPoint& pos)
        : wxAggControl(parent, wxID_ANY, size, kGrey, pos, wxBORDER_NONE, "erasing") {}
    // Skip passes the erase on to the toolkit's default handler, which fills the window with its
    // background colour; the erase test relies on this to show that red can be seen at all.
    void OnEraseBackground(wxEraseEvent& event) override { event.Skip(); }
};

using AggControlTest = testing::ToolkitTest;

TEST_F(AggControlTest, EventsReachTheirHooks) {
    auto* control = new HookRecorder(frame, wxSize(144, 20));
    for (wxEventType type : kMouseEvents) {
        wxMouseEvent event(type);
        event.SetEventObject(control);
        EXPECT_TRUE(control->ProcessWindowEvent(event));
    }
    EXPECT_EQ(control->mouse, std::vector<wxEventType>(std::begin(kMouseEvents), std::end(kMouseEvents)));

    // Only a timer with the base's kTimerId reaches OnTimer; the tick from the timer with the next
    // id is ignored, so the count ends at 1.
    wxTimer ours(control, wxAggControl::kTimerId);
    wxTimerEvent ourTick(ours);
    control->ProcessWindowEvent(ourTick);
    wxTimer other(control, wxAggControl::kTimerId + 1);
    wxTimerEvent otherTick(other);
    control->ProcessWindowEvent(otherTick);
    EXPECT_EQ(control->timers, 1);

    // Refresh only queues a paint; pump runs the loop so that OnPaint is actually called.
    control->Refresh();
    pump();
    EXPECT_GE(control->paints, 1);
}

TEST_F(AggControlTest, BaseConsumesMouseEventsAfterHandlersTheOwnerConnected) {
    auto* control = new wxAggControl(frame, wxID_ANY, wxSize(144, 20), kGrey, wxDefaultPosition, wxBORDER_NONE, "base");
    std::vector<wxEventType> seenByOwner;
    const auto ownerHandler = [&](wxMouseEvent& event) {
        seenByOwner.push_back(event.GetEventType());
        event.Skip();
    };
    // Both owner handlers call Skip, so each event goes on to the base, which then consumes it.
    // The owner sees just these two types, and every event still reports as processed.
    control->Bind(wxEVT_LEFT_DOWN, ownerHandler);
    control->Bind(wxEVT_RIGHT_DOWN, ownerHandler);
    for (wxEventType type : kMouseEvents) {
        wxMouseEvent event(type);
        event.SetEventObject(control);
        EXPECT_TRUE(control->ProcessWindowEvent(event)) << "event type " << type << " was passed on";
    }
    EXPECT_EQ(seenByOwner, (std::vector<wxEventType>{wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN}));
}

TEST_F(AggControlTest, EraseEventNeverPaintsTheBackground) {
    const wxColour red(255, 0, 0);
    auto* consuming = new wxAggControl(frame, wxID_ANY, wxSize(40, 20), kGrey, wxPoint(0, 0), wxBORDER_NONE, "consuming");
    auto* erasing = new ErasingControl(frame, wxSize(40, 20), wxPoint(0, 40));
    for (wxWindow* control : {static_cast<wxWindow*>(consuming), static_cast<wxWindow*>(erasing)}) {
        control->SetBackgroundColour(red);
        control->Refresh(true);
    }
    pump();
    wxEraseEvent erase(consuming->GetId(), nullptr);
    erase.SetEventObject(consuming);
    EXPECT_TRUE(consuming->ProcessWindowEvent(erase));
    // The control whose erase the toolkit handles shows that the check can see red.
    EXPECT_EQ(pixel(erasing, 20, 10), (Rgb{255, 0, 0}));
    // The consuming control has the same red background, yet its erase must not paint it, so any
    // red pixel fails at once.
    for (const Rgb& pixel : pixels(consuming)) ASSERT_NE(pixel, (Rgb{255, 0, 0}));
}

TEST_F(AggControlTest, SurfaceMatchesTheClientAreaAndAggOriginIsTheTopLeftCorner) {
    auto* control = new CornerMarker(frame, wxSize(144, 20));
    pump();
    EXPECT_EQ(control->drawn().width(), 144);
    EXPECT_EQ(control->drawn().height(), 20);
    const std::vector<Rgb> shown = pixels(control);
    ASSERT_EQ(shown.size(), 144u * 20u);
    // The pixel set at AGG's (0, 0) comes back at index 0, the top-left corner, so the surface is
    // not shown upside down; every other pixel keeps the cleared grey.
    EXPECT_EQ(shown[0], (Rgb{255, 0, 0}));
    for (size_t at = 1; at < shown.size(); ++at) ASSERT_EQ(shown[at], kGreyRgb) << "pixel " << at;
}

TEST_F(AggControlTest, ControlsAreCreatedAndDestroyedRepeatedly) {
    // Two hundred rounds, with gradient text switched on every other round. Each panel is deleted
    // right away, so the frame must end with no children.
    for (int round = 0; round < 200; ++round) {
        auto* panel = new TextPanel(frame, wxID_ANY, wxSize(144, 20), kGrey, wxColour(255, 128, 0), wxPoint(13, 25),
                                    wxBORDER_NONE, "Brinmesh");
        panel->SetGradientText(round % 2 == 0, wxColour(255, 0, 0), wxColour(255, 255, 0));
        panel->Update();
        delete panel;
    }
    pump(1);
    EXPECT_EQ(frame->GetChildren().GetCount(), 0u);
}

}  // namespace
}  // namespace brinmesh
