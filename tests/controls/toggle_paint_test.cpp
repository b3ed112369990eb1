// What the toggle button paints, read back from the X server: fill, frame and
// hover frame for each state, and the caption's font size and place by height.
#include <wx/dcbuffer.h>
#include <wx/window.h>

#include <utility>
#include <vector>

#include "controls/wx_toggle_simple.h"
#include "tests/controls/toolkit_fixture.h"

namespace brinmesh {
namespace {

using testing::Rgb;

// Builds a toggle at (10, 10) in the given size, with the same colours in every case. The first
// test expects these colours back from the screen: fill (138, 145, 150) when off and (0, 0, 255)
// when on, and four frame colours for the value and hover combinations.
wxToggleSimple* makeToggle(wxWindow* parent, const wxString& label, wxSize size) {
    return new wxToggleSimple(parent, wxID_ANY, label, wxColour(255, 255, 255), wxColour(0, 0, 0),
                              wxColour(0, 0, 255), wxColour(138, 145, 150), wxColour(77, 81, 84),
                              wxColour(66, 66, 66), wxColour(255, 255, 255), wxColour(255, 255, 0), wxPoint(10, 10),
                              size, 0x00200000, false, "Toggle");
}

// Delivers a synthetic mouse event straight to the toggle's handler. The pointer on the X server
// never moves, so hover comes from the event alone.
void send(wxWindow* target, wxEventType type) {
    wxMouseEvent event(type);
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

class TogglePaintTest : public testing::ToolkitTest {};

// One toggle goes through all four value and hover combinations. Each state sets both the value
// and the hover, so no state depends on the one before it.
TEST_F(TogglePaintTest, FillFrameAndHoverFrameFollowValueAndPointer) {
    struct State {
        bool value;
        bool hover;
        Rgb fill;
        Rgb frame;
    };
    const std::vector<State> states = {
        {false, false, {138, 145, 150}, {66, 66, 66}},
        {true, false, {0, 0, 255}, {77, 81, 84}},
        {false, true, {138, 145, 150}, {255, 255, 0}},
        {true, true, {0, 0, 255}, {255, 255, 255}},
    };
    const int width = 40;
    const int height = 20;
    // An empty caption leaves only fill and frame, so every pixel has one known colour.
    wxToggleSimple* toggle = makeToggle(frame, wxEmptyString, wxSize(width, height));
    for (const State& state : states) {
        SCOPED_TRACE(::testing::Message() << "value " << state.value << ", hover " << state.hover);
        toggle->SetValue(state.value);
        // A leave event is sent for the states without hover, so hover from the previous state
        // does not carry over.
        send(toggle, state.hover ? wxEVT_ENTER_WINDOW : wxEVT_LEAVE_WINDOW);
        pump();
        const std::vector<Rgb> all = pixels(toggle);
        // `pixels` returns an empty vector when the window has no GDK window or no image could be
        // read. This size check stops the test there instead of indexing past the end.
        ASSERT_EQ(all.size(), static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The frame is the one-pixel outer ring. For example, (0, 5) and (39, 19) are
                // frame and (1, 1) is fill.
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                // The pixels are row-major, so (3, 2) is at 2 * 40 + 3 = 83.
                const Rgb seen = all[static_cast<size_t>(y * width + x)];
                ASSERT_EQ(seen, edge ? state.frame : state.fill) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

// Paints what a toggle with the given caption font and place should look like,
// through the same kind of context, so the two can be compared pixel by pixel.
class ReferenceCaption : public wxWindow {
public:
    ReferenceCaption(wxWindow* parent, wxPoint pos, wxSize size, const wxString& label, int points, int textX,
                     int textY)
        : wxWindow(parent, wxID_ANY, pos, size, 0x00200000), label(label), points(points), textX(textX), textY(textY) {
        // The paint background style means the toolkit does not erase the window itself, so every
        // pixel comes from the handler below.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
            // The fill and the one-pixel frame use the off, no-hover colours of the toggle. At the
            // default value and without hover, only the caption can make the two differ.
            dc.SetBrush(wxBrush(wxColour(138, 145, 150)));
            wxPen pen(wxColour(66, 66, 66), 1);
            // Miter joins keep the rectangle's corners square, so the corner pixels are frame
            // colour like the rest of the edge.
            pen.SetJoin(wxJOIN_MITER);
            dc.SetPen(pen);
            dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
            // Only the point size changes between references. Family, style, weight and the black
            // text colour are the same for all three.
            dc.SetFont(wxFont(this->points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
            dc.SetTextForeground(wxColour(0, 0, 0));
            dc.DrawText(this->label, this->textX, this->textY);
        });
    }

private:
    wxString label;
    int points, textX, textY;
};

// For each size, three references paint each layout beside the toggle. By the cases, heights 17 to
// 20 give the large layout, 13 to 16 the medium one and 12 the small one. The 15 x 15 case shows
// that width does not choose the layout.
TEST_F(TogglePaintTest, CaptionFontAndPlaceFollowTheHeight) {
    struct Layout {
        int points, textX, textY;
    };
    struct Case {
        wxSize size;
        Layout expected;
    };
    // Each layout is a point size and a caption position within the client area, for example 8
    // points drawn at (6, 3).
    const Layout large{8, 6, 3}, medium{7, 3, 2}, small{6, 1, 1};
    const std::vector<Case> cases = {
        {{50, 20}, large}, {{50, 17}, large}, {{30, 16}, medium}, {{15, 15}, medium},
        {{30, 13}, medium}, {{30, 12}, small}, {{12, 12}, small},
    };
    // The caption pairs a capital with a letter that reaches below the baseline, so both its top
    // and bottom show in the pixels.
    const wxString label = "Hg";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.x << " x " << c.size.y);
        wxToggleSimple* toggle = makeToggle(frame, label, c.size);
        // One reference per layout; only the expected one may match.
        std::vector<std::pair<Layout, ReferenceCaption*>> references;
        // The references are stacked at y 40, 70 and 100, below the toggle at y 10. All heights
        // are at most 20, so no window covers another and each is read from its own part of the
        // screen.
        int y = 40;
        for (const Layout& layout : {large, medium, small}) {
            references.emplace_back(layout, new ReferenceCaption(frame, wxPoint(10, y), c.size, label, layout.points,
                                                                 layout.textX, layout.textY));
            y += 30;
        }
        // One pump paints the toggle and all three references before any of them is read.
        pump();
        const std::vector<Rgb> drawn = pixels(toggle);
        for (const auto& [layout, reference] : references) {
            // The expected layout must match pixel for pixel and the other two must not. At 50 x
            // 17, for example, only the 8-point reference matches. Point sizes are distinct per
            // layout, so comparing them identifies the layout.
            EXPECT_EQ(drawn == pixels(reference), layout.points == c.expected.points)
                << layout.points << "-point caption at (" << layout.textX << ", " << layout.textY << ")";
            // The references and the toggle are deleted per case, so windows do not pile up in the
            // shared frame.
            delete reference;
        }
        delete toggle;
    }
}

}  // namespace
}  // namespace brinmesh
