// The activity monitor as the panel builds it and as other callers could:
// which lamps exist where and with which ids, and what each notice index
// does to them, counted in the paints the lamps receive.
#include <wx/window.h>

#include <string>
#include <vector>

#include "controls/monitor_activity.h"
#include "controls/wx_toggle_simple.h"
#include "Data/id.h"
#include "tests/controls/toolkit_fixture.h"

namespace brinmesh {
namespace {

using testing::Rgb;

// Fill of a dark lamp, fill of a lit MIDI lamp, and the monitor's own background between lamps.
const Rgb kDark{0, 0, 0};
const Rgb kMidiLit{255, 255, 0};
const Rgb kPanelGrey{77, 81, 84};

class MonitorTest : public testing::ToolkitTest {
protected:
    // Builds the monitor the way the panel does: MIDI input and output lamps stacked (not side by
    // side) in a 12 by 42 window, with explicit geometry. The lamps take the ids that follow `id`
    // in `ids`.
    MonitorActivity* panelMonitor(int32_t id) {
        const MonitorGeometry geometry{12, 12, 18, 26, 26};
        return new MonitorActivity(frame, id, wxPoint(143, 95), wxSize(12, 42), 0x00200000, wxColour(77, 81, 84),
                                   ids, MonitorMidi | MonitorInput | MonitorOutput, &geometry, false);
    }

    // Children are returned in creation order. dynamic_cast gives null for any child that is not a
    // toggle, and callers assert against that.
    static std::vector<wxToggleSimple*> lampsOf(wxWindow* monitor) {
        std::vector<wxToggleSimple*> lamps;
        for (wxWindow* child : monitor->GetChildren()) lamps.push_back(dynamic_cast<wxToggleSimple*>(child));
        return lamps;
    }

    // Shared by each monitor a test builds, so lamp ids follow the monitor's id.
    IdAllocator ids;
};

TEST_F(MonitorTest, PanelMonitorHasTwoDarkDisplayOnlyMidiLampsWithTheNextIds) {
    const int32_t id = ids.nextId();
    MonitorActivity* monitor = panelMonitor(id);
    pump();
    const std::vector<wxToggleSimple*> lamps = lampsOf(monitor);
    ASSERT_EQ(lamps.size(), 2u);
    const wxPoint expected[] = {{0, 0}, {0, 30}};
    for (size_t at = 0; at < lamps.size(); ++at) {
        SCOPED_TRACE(at == 0 ? "input" : "output");
        ASSERT_NE(lamps[at], nullptr);
        // Input and output lamps get id + 1 and id + 2, the next values the allocator hands out.
        EXPECT_EQ(lamps[at]->GetId(), id + 1 + static_cast<int32_t>(at));
        EXPECT_EQ(lamps[at]->GetName(), "Midi");
        EXPECT_EQ(lamps[at]->GetPosition(), expected[at]);
        EXPECT_EQ(lamps[at]->GetSize(), wxSize(12, 12));
        EXPECT_FALSE(lamps[at]->GetValue());
        EXPECT_EQ(pixel(lamps[at], 6, 6), kDark);
    }
    // Point (6, 20) lies in the gap between the lamps at y 0 and y 30, so it must show the monitor
    // background.
    EXPECT_EQ(pixel(monitor, 6, 20), kPanelGrey);

    // Lamps are display-only: a click neither lights one nor reaches the panel.
    int clicks = 0;
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    // A full hover-and-click sequence sent straight to the lamp. Only the press reports the left
    // button as held.
    for (wxEventType type : {wxEVT_ENTER_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW}) {
        wxMouseEvent event(type);
        event.SetEventObject(lamps[0]);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        lamps[0]->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_FALSE(lamps[0]->GetValue());
    EXPECT_EQ(clicks, 0);
}

TEST_F(MonitorTest, NoticeIndicesSwitchTheMidiLampsAndRepaintOnlyOnChange) {
    MonitorActivity* monitor = panelMonitor(ids.nextId());
    const std::vector<wxToggleSimple*> lamps = lampsOf(monitor);
    ASSERT_EQ(lamps.size(), 2u);
    int paints[2] = {0, 0};
    for (int at = 0; at < 2; ++at) {
        // Paints are counted per lamp. Skip lets the lamp's own paint handler still draw, so the
        // pixel checks below see real colours.
        lamps[at]->Bind(wxEVT_PAINT, [&paints, at](wxPaintEvent& event) {
            ++paints[at];
            event.Skip();
        });
    }
    pump();

    struct Step {
        std::string name;
        std::vector<int32_t> indices;  // delivered in one idle, in this order
        bool inputLit, outputLit;
        bool inputRepainted, outputRepainted;
    };
    const std::vector<Step> steps = {
        {"9 then 10 in one idle leave the input lit", {9, 10}, true, false, true, false},
        {"a second 10 repaints nothing", {10}, true, false, false, false},
        {"parameter indices, audio indices and unknown ones do nothing", {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, -2},
         true, false, false, false},
        {"12 lights the output", {12}, true, true, false, true},
        {"9 alone darkens the input", {9}, false, true, true, false},
        {"11 darkens the output", {11}, false, false, false, true},
        {"a second 11 repaints nothing", {11}, false, false, false, false},
        {"-1 repaints both even when dark", {-1}, false, false, true, true},
        {"-1 darkens lit lamps", {10, 12, -1}, false, false, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Counters are reset so each step counts only the repaints its own indices cause.
        paints[0] = paints[1] = 0;
        // All of a step's indices arrive before one pump. Only the final state is shown, and
        // repaints caused within the step are counted together.
        for (int32_t index : step.indices) monitor->update(index);
        pump();
        EXPECT_EQ(lamps[0]->GetValue(), step.inputLit);
        EXPECT_EQ(lamps[1]->GetValue(), step.outputLit);
        EXPECT_EQ(pixel(lamps[0], 6, 6), step.inputLit ? kMidiLit : kDark);
        EXPECT_EQ(pixel(lamps[1], 6, 6), step.outputLit ? kMidiLit : kDark);
        EXPECT_EQ(paints[0] > 0, step.inputRepainted) << paints[0] << " paints";
        EXPECT_EQ(paints[1] > 0, step.outputRepainted) << paints[1] << " paints";
    }
}

TEST_F(MonitorTest, EveryLampKindIsPlacedInsideTheWindow) {
    struct Placed {
        std::string name;
        wxPoint position;
        wxSize size;
    };
    struct Layout {
        std::string name;
        int kinds;
        wxSize window;
        bool sideBySide;
        std::vector<Placed> lamps;  // in creation order
    };
    const int all = MonitorAudio | MonitorMidi | MonitorKeyboard | MonitorInput | MonitorOutput;
    const wxSize lamp(12, 12), keyboard(26, 26);
    const std::vector<Layout> layouts = {
        {"MIDI side by side", MonitorMidi | MonitorInput | MonitorOutput, {26, 12}, true,
         {{"Midi", {0, 0}, lamp}, {"Midi", {14, 0}, lamp}}},
        {"MIDI output alone takes the first place", MonitorMidi | MonitorOutput, {12, 12}, false,
         {{"Midi", {0, 0}, lamp}}},
        {"audio pair next to the MIDI pair, keyboard after them", all, {60, 30}, false,
         {{"Audio", {14, 0}, lamp},
          {"Audio", {14, 14}, lamp},
          {"Midi", {0, 0}, lamp},
          {"Midi", {0, 14}, lamp},
          {"Keyboard", {28, 0}, keyboard}}},
        {"side by side, the audio pair below the MIDI pair", all, {30, 60}, true,
         {{"Audio", {0, 14}, lamp},
          {"Audio", {14, 14}, lamp},
          {"Midi", {0, 0}, lamp},
          {"Midi", {14, 0}, lamp},
          {"Keyboard", {0, 28}, keyboard}}},
        {"audio without MIDI takes the first place", MonitorAudio | MonitorInput | MonitorOutput | MonitorKeyboard,
         {40, 26}, false,
         {{"Audio", {0, 0}, lamp}, {"Audio", {0, 14}, lamp}, {"Keyboard", {14, 0}, keyboard}}},
        {"a keyboard lamp that does not fit beside the pairs moves back inside", all, {26, 26}, false,
         {{"Audio", {14, 0}, lamp},
          {"Audio", {14, 14}, lamp},
          {"Midi", {0, 0}, lamp},
          {"Midi", {0, 14}, lamp},
          {"Keyboard", {0, 0}, keyboard}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const int32_t id = ids.nextId();
        // A null geometry gives the default sizes the table expects: 12 by 12 lamps and a 26 by 26
        // keyboard lamp.
        auto* monitor = new MonitorActivity(frame, id, wxPoint(0, 0), layout.window, 0x00200000,
                                            wxColour(77, 81, 84), ids, layout.kinds, nullptr, layout.sideBySide);
        const std::vector<wxToggleSimple*> lamps = lampsOf(monitor);
        ASSERT_EQ(lamps.size(), layout.lamps.size());
        for (size_t at = 0; at < lamps.size(); ++at) {
            SCOPED_TRACE(::testing::Message() << "lamp " << at);
            ASSERT_NE(lamps[at], nullptr);
            EXPECT_EQ(lamps[at]->GetId(), id + 1 + static_cast<int32_t>(at));
            EXPECT_EQ(lamps[at]->GetName(), layout.lamps[at].name);
            EXPECT_EQ(lamps[at]->GetPosition(), layout.lamps[at].position);
            EXPECT_EQ(lamps[at]->GetSize(), layout.lamps[at].size);
            // Each lamp's rectangle must lie fully inside the monitor's window. In the last layout
            // this holds only because the keyboard lamp falls back to (0, 0) instead of x 28 in a
            // 26-wide window.
            EXPECT_TRUE(wxRect(layout.window).Contains(lamps[at]->GetRect()));
        }
        delete monitor;
        ids.nextId();  // keeps the ids of one layout apart from the next
    }
}

TEST_F(MonitorTest, AudioIndicesSwitchTheAudioLampsAndNothingSwitchesTheKeyboardLamp) {
    const int all = MonitorAudio | MonitorMidi | MonitorKeyboard | MonitorInput | MonitorOutput;
    // All lamp kinds, in the non-side-by-side layout from the placement test: audio pair, MIDI
    // pair, then the keyboard lamp.
    auto* monitor = new MonitorActivity(frame, ids.nextId(), wxPoint(0, 0), wxSize(60, 30), 0x00200000,
                                        wxColour(77, 81, 84), ids, all, nullptr, false);
    const std::vector<wxToggleSimple*> lamps = lampsOf(monitor);
    ASSERT_EQ(lamps.size(), 5u);
    struct Step {
        std::vector<int32_t> indices;
        std::vector<bool> lit;  // audio in, audio out, MIDI in, MIDI out, keyboard
    };
    // From the table, 5 and 6 darken and light the audio input, 7 and 8 the audio output, 9 and 10
    // the MIDI input, and 11 and 12 the MIDI output. -1 darkens all of them, and no index lights
    // the keyboard lamp.
    const std::vector<Step> steps = {
        {{6}, {true, false, false, false, false}},
        {{8, 10, 12}, {true, true, true, true, false}},
        {{5, 11}, {false, true, true, false, false}},
        {{7, 9}, {false, false, false, false, false}},
        {{6, 8, 10, 12, -1}, {false, false, false, false, false}},
    };
    for (const Step& step : steps) {
        // Values are read right after `update` without a pump, so the lamps' values must change at
        // once.
        for (int32_t index : step.indices) monitor->update(index);
        std::vector<bool> lit;
        for (wxToggleSimple* lampWindow : lamps) lit.push_back(lampWindow->GetValue());
        EXPECT_EQ(lit, step.lit) << "after index " << step.indices.back();
    }
}

}  // namespace
}  // namespace brinmesh
