// The toggle button's mouse rules, driven with the toolkit's own mouse events
// as the toolkit delivers them: the value afterwards, the button-click
// commands its parent receives, and the hover frame it paints.
#include <wx/window.h>

#include <string>
#include <vector>

#include "controls/wx_toggle_simple.h"
#include "tests/controls/toolkit_fixture.h"

namespace brinmesh {
namespace {

using testing::Rgb;

// Bit flags for buttons held, combined with | in Step::held.
enum Held { None = 0, Left = 1, Middle = 2, Right = 4 };

struct Step {
    wxEventType type;
    // Zero for every step the cases leave unset.
    int held = None;  // buttons held besides the one a press or double click is about
};

// One scenario: how the toggle is built, the mouse steps sent to it, then the expected value,
// commands and hover frame.
struct MouseCase {
    std::string name;
    bool momentary;
    bool interactive;
    bool initial;  // set with SetValue before the events
    std::vector<Step> steps;
    bool value;
    std::vector<int> notified;  // the integer of each button-click command, in order
    bool hover;
};

// Distinct colours, so the frame tells value and hover apart.
const wxColour kOnFrame(10, 20, 30);
const wxColour kOffFrame(40, 50, 60);
const wxColour kHoverOnFrame(200, 10, 10);
const wxColour kHoverOffFrame(10, 200, 10);

// Drops alpha so a colour compares with a screen pixel.
Rgb rgb(const wxColour& colour) { return Rgb{colour.Red(), colour.Green(), colour.Blue()}; }

// As the toolkit reports them: a press or double click counts its own button
// as held, a release no longer does.
wxMouseEvent mouseEvent(wxWindow* target, const Step& step) {
    // (4, 4) lies inside the 30 by 20 toggle.
    wxMouseEvent event(step.type);
    event.SetEventObject(target);
    event.SetId(target->GetId());
    event.m_x = 4;
    event.m_y = 4;
    int held = step.held;
    // The event's own button is added for a press or double click but not for a release. For
    // example, {wxEVT_LEAVE_WINDOW, Left} reports only left held.
    if (step.type == wxEVT_LEFT_DOWN || step.type == wxEVT_LEFT_DCLICK) held |= Left;
    if (step.type == wxEVT_MIDDLE_DOWN || step.type == wxEVT_MIDDLE_DCLICK) held |= Middle;
    if (step.type == wxEVT_RIGHT_DOWN || step.type == wxEVT_RIGHT_DCLICK) held |= Right;
    event.m_leftDown = (held & Left) != 0;
    event.m_middleDown = (held & Middle) != 0;
    event.m_rightDown = (held & Right) != 0;
    return event;
}

const std::vector<MouseCase>& mouseCases() {
    // From the table: a toggle sends its new value (1 lit, 0 dark) on each press. A momentary
    // button sends 1 on press and falls back silently. A middle click latches a momentary button
    // until the pointer leaves or a left release arrives.
    static const std::vector<MouseCase> cases = {
        {"left click flips a toggle and keeps it", false, true, false,
         {{wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}}, true, {1}, false},
        {"second left click flips it back", false, true, false,
         {{wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}, {wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}}, false, {1, 0}, false},
        {"right click flips a toggle", false, true, true,
         {{wxEVT_RIGHT_DOWN}, {wxEVT_RIGHT_UP}}, false, {0}, false},
        {"double click flips twice and ends where it started", false, true, true,
         {{wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}, {wxEVT_LEFT_DCLICK}, {wxEVT_LEFT_UP}}, true, {0, 1}, false},
        {"leaving a toggle while held keeps its value", false, true, false,
         {{wxEVT_ENTER_WINDOW}, {wxEVT_LEFT_DOWN}, {wxEVT_LEAVE_WINDOW, Left}}, true, {1}, false},
        {"momentary press lights it", true, true, false,
         {{wxEVT_LEFT_DOWN}}, true, {1}, false},
        {"momentary release falls back silently", true, true, false,
         {{wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}}, false, {1}, false},
        {"momentary leave while held falls back silently", true, true, false,
         {{wxEVT_LEFT_DOWN}, {wxEVT_LEAVE_WINDOW, Left}}, false, {1}, false},
        {"momentary right click falls back on release", true, true, false,
         {{wxEVT_RIGHT_DOWN}, {wxEVT_RIGHT_UP}}, false, {1}, false},
        {"momentary middle click stays lit after the middle release", true, true, false,
         {{wxEVT_MIDDLE_DOWN}, {wxEVT_MIDDLE_UP}}, true, {1}, false},
        {"momentary middle click falls back on leaving", true, true, false,
         {{wxEVT_MIDDLE_DOWN}, {wxEVT_MIDDLE_UP}, {wxEVT_LEAVE_WINDOW}}, false, {1}, false},
        {"momentary middle click falls back on a later left release", true, true, false,
         {{wxEVT_MIDDLE_DOWN}, {wxEVT_MIDDLE_UP}, {wxEVT_LEFT_UP}}, false, {1}, false},
        {"momentary release without a press keeps a value set by the owner", true, true, true,
         {{wxEVT_LEFT_UP}}, true, {}, false},
        {"entering sets hover", false, true, false,
         {{wxEVT_ENTER_WINDOW}}, false, {}, true},
        {"moving without a button held sets hover", false, true, true,
         {{wxEVT_MOTION}}, true, {}, true},
        {"moving with a button held does not set hover", false, true, false,
         {{wxEVT_MOTION, Left}}, false, {}, false},
        {"leaving clears hover", false, true, false,
         {{wxEVT_ENTER_WINDOW}, {wxEVT_LEAVE_WINDOW}}, false, {}, false},
        {"click while hovered shows the lit hover frame", false, true, false,
         {{wxEVT_MOTION}, {wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}}, true, {1}, true},
        {"wheel does nothing", true, true, true,
         {{wxEVT_MOUSEWHEEL}}, true, {}, false},
        {"non-interactive lamp ignores clicks, hovering and leaving", true, false, true,
         {{wxEVT_ENTER_WINDOW}, {wxEVT_MOTION}, {wxEVT_LEFT_DOWN}, {wxEVT_LEFT_UP}, {wxEVT_LEFT_DCLICK},
          {wxEVT_MIDDLE_DOWN}, {wxEVT_RIGHT_DOWN}, {wxEVT_LEAVE_WINDOW}},
         true, {}, false},
    };
    return cases;
}

class ToggleMouseTest : public testing::ToolkitTest {};

TEST_F(ToggleMouseTest, FollowsTheMouseRules) {
    for (const MouseCase& c : mouseCases()) {
        SCOPED_TRACE(c.name);
        // A new parent for each case keeps command handlers from earlier cases from collecting
        // this case's commands. Deleting it at the end also destroys the toggle.
        auto* parent = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 60));
        // Id 10042 is what the command handler expects every command to carry.
        auto* toggle = new wxToggleSimple(parent, 10042, "x", *wxBLACK, *wxWHITE, wxColour(0, 0, 255),
                                          wxColour(138, 145, 150), kOnFrame, kOffFrame, kHoverOnFrame,
                                          kHoverOffFrame, wxPoint(10, 10), wxSize(30, 20), 0x00200000, c.momentary,
                                          "Toggle");
        // A non-interactive toggle must ignore the mouse entirely, as the lamps do.
        if (!c.interactive) toggle->clearInteractive();
        // Set before the handler is bound, so only commands caused by the mouse steps are
        // recorded.
        toggle->SetValue(c.initial);

        std::vector<int> notified;
        parent->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
            EXPECT_EQ(event.GetId(), 10042);
            EXPECT_EQ(event.GetEventObject(), toggle);
            notified.push_back(event.GetInt());
        });
        for (const Step& step : c.steps) {
            wxMouseEvent event = mouseEvent(toggle, step);
            // Processed synchronously, in order, as if delivered by the toolkit.
            toggle->GetEventHandler()->ProcessEvent(event);
        }
        // Lets the toggle repaint before its corner pixel is read.
        pump();

        EXPECT_EQ(toggle->GetValue(), c.value);
        EXPECT_EQ(notified, c.notified);
        // The corner pixel (0, 0) is the frame. Hover chooses between the hover frames, and the
        // value chooses lit or dark within them.
        const wxColour& frameColour =
            c.hover ? (c.value ? kHoverOnFrame : kHoverOffFrame) : (c.value ? kOnFrame : kOffFrame);
        EXPECT_EQ(pixel(toggle, 0, 0), rgb(frameColour));
        delete parent;
    }
}

}  // namespace
}  // namespace brinmesh
