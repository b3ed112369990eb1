// The panel's buttons with a real instance: clicks (real X events) reach the
// plug-in as parameter calls, changes from the host's side show after the next
// idle, the panel's reading of what the plug-in reports, the status line, a
// reopened editor, and the lamps following real routing.
#include <wx/stattext.h>

#include <limits>
#include <ostream>
#include <string>
#include <thread>

#include "controls/monitor_activity.h"
#include "plugin/parameter_values.h"
#include "plugin/port_bus.h"
#include "tests/panel/panel_fixture.h"

namespace brinmesh::testing {
namespace {

using Sent = std::vector<std::pair<int32_t, float>>;
using PanelControlsTest = PanelTest;
// Used where a reported NaN must read as the first port or as off.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Centres of the controls on the panel.
constexpr int kSendX = 55, kReceiveX = 115, kModeY = 70;
constexpr int kThruX = 85, kThruY = 160;
constexpr int kTimingX = 19, kTimingY = 69;
constexpr int kPanicX = 149, kNodesX = 19, kBottomY = 179;
// Port buttons sit in two rows of four, 25 px apart from x 36, and +10 reaches a centre: port 3
// gives 36 + 50 + 10 = 96, port 8 gives 36 + 75 + 10 = 121.
int portX(int k) { return 36 + 25 * ((k - 1) % 4) + 10; }
// Ports 1 to 4 use the row at y 90 and ports 5 to 8 the row at 120, so centres fall at 100 or 130.
int portY(int k) { return (k <= 4 ? 90 : 120) + 10; }

// Each click on either mode button flips parameter 0, even on the button already lit: Receive
// while Receive is lit sends 0, and Send while Send is lit sends 1.
TEST_F(PanelControlsTest, SendAndReceiveSwitchTheModeBothWays) {
    ASSERT_TRUE(toggle("Send")->GetValue());
    click(kReceiveX, kModeY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{0, 1.0f}}));
    // No value is scripted, so this reads the instance's own value and shows the call reached it,
    // not only the record.
    EXPECT_EQ(plugin->getParameter(0), 1.0f);
    EXPECT_FALSE(toggle("Send")->GetValue());
    EXPECT_TRUE(toggle("Receive")->GetValue());
    click(kReceiveX, kModeY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{0, 0.0f}}));
    EXPECT_TRUE(toggle("Send")->GetValue());
    click(kSendX, kModeY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{0, 1.0f}}));
    EXPECT_TRUE(toggle("Receive")->GetValue());
    click(kSendX, kModeY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{0, 0.0f}}));
    EXPECT_TRUE(toggle("Send")->GetValue());
    EXPECT_FALSE(toggle("Receive")->GetValue());
}

TEST_F(PanelControlsTest, APortButtonMovesTheInstanceOnTheBus) {
    click(portX(3), portY(3));
    // Port k is sent as (k - 1) / 8: port 3 gives 2 / 8 = 0.25, port 8 gives 7 / 8 = 0.875.
    EXPECT_EQ(plugin->takeSent(), (Sent{{1, 0.25f}}));
    uint8_t table[kPortTableSize];
    plugin->copyPortTable(table);
    // The table holds kSlotCount entries per port, port 1 first, and slots count from 1; port 3 is
    // row 2, port 1 (where the instance was) row 0.
    EXPECT_EQ(table[2 * kSlotCount + plugin->getSlot() - 1], SendMember);
    EXPECT_EQ(table[0 * kSlotCount + plugin->getSlot() - 1], NotMember);
    // Exactly one port button is lit after the move.
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(toggle(std::to_string(k).c_str())->GetValue(), k == 3) << k;
    click(portX(8), portY(8));
    EXPECT_EQ(plugin->takeSent(), (Sent{{1, 0.875f}}));
    EXPECT_TRUE(toggle("8")->GetValue());
}

TEST_F(PanelControlsTest, ThruFollowsItsButtonAndPanicAlwaysSendsOne) {
    click(kThruX, kThruY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{2, 1.0f}}));
    EXPECT_TRUE(toggle("Through")->GetValue());
    click(kThruX, kThruY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{2, 0.0f}}));
    EXPECT_FALSE(toggle("Through")->GetValue());
    click(kPanicX, kBottomY);
    click(kPanicX, kBottomY);
    // Panic sends 1.0 on every click and never 0.0, so two clicks give two identical calls.
    EXPECT_EQ(plugin->takeSent(), (Sent{{3, 1.0f}, {3, 1.0f}}));
    EXPECT_FALSE(toggle("Panic")->GetValue()) << "Panic falls back when released";
}

// Timing shows beside Send and only there: a Receive instance keeps the value
// it would send with but has no button for it.
TEST_F(PanelControlsTest, TimingFollowsItsButtonAndTheHostAndShowsOnASendInstanceOnly) {
    ASSERT_TRUE(child("Timing")->IsShown());
    click(kTimingX, kTimingY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{4, 1.0f}}));
    EXPECT_TRUE(toggle("Timing")->GetValue());
    // Pixel (14, 64) lies inside the Timing button.
    capture();
    EXPECT_EQ(at(14, 64), (Rgb{255, 128, 0})) << "lit like Through";
    click(kTimingX, kTimingY);
    EXPECT_EQ(plugin->takeSent(), (Sent{{4, 0.0f}}));
    EXPECT_FALSE(toggle("Timing")->GetValue());

    // Switching to Receive from the host side hides Timing, while the toggle still takes parameter
    // 4's value.
    plugin->setParameter(0, 1.0f);
    plugin->setParameter(4, 1.0f);
    idle();
    EXPECT_TRUE(toggle("Timing")->GetValue());
    EXPECT_FALSE(child("Timing")->IsShown());
    capture();
    EXPECT_EQ(at(14, 64), (Rgb{77, 81, 84})) << "the ground where the button was";
    // Drops the records of the two host calls above, since the override records every
    // setParameter.
    plugin->takeSent();
    click(kTimingX, kTimingY);
    // A click where the hidden button was reaches nothing.
    EXPECT_TRUE(plugin->takeSent().empty());
    plugin->setParameter(0, 0.0f);
    // One idle is enough to bring the button back when the mode returns to Send.
    idle(1);
    EXPECT_TRUE(child("Timing")->IsShown());
}

TEST_F(PanelControlsTest, NodesSwitchesToThePortListAndBack) {
    wxWindow* list = child("ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsShown());
    click(kNodesX, kBottomY);
    // The mode's notice, as the host's automation sends, brings no button back over the list.
    editor->postNotice(0);
    idle(1);
    EXPECT_TRUE(list->IsShown());
    EXPECT_TRUE(toggle("Nodes")->GetValue());
    for (const char* name : {"Send", "Receive", "1", "8", "Through", "Timing"})
        EXPECT_FALSE(child(name)->IsShown()) << name;
    click(kNodesX, kBottomY);
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(toggle("Nodes")->GetValue());
    for (const char* name : {"Send", "Receive", "1", "8", "Through", "Timing"})
        EXPECT_TRUE(child(name)->IsShown()) << name;
    // Switching views changes no parameter.
    EXPECT_TRUE(plugin->takeSent().empty());
}

TEST_F(PanelControlsTest, HostChangesFromAnotherThreadShowAfterTheNextIdle) {
    // All four values land on the instance from another thread; port 0.75 is 6 / 8, the seventh
    // button.
    std::thread hostThread([&] {
        plugin->setParameter(0, 1.0f);
        plugin->setParameter(1, 0.75f);
        plugin->setParameter(2, 1.0f);
        plugin->setParameter(4, 1.0f);
    });
    // The thread has finished before any check, so only the idle below can explain a change on the
    // panel.
    hostThread.join();
    // The panel takes the new values only on the editor's idle, not at the host's call.
    EXPECT_TRUE(toggle("Send")->GetValue()) << "nothing changes before the idle";
    idle(1);
    EXPECT_TRUE(toggle("Receive")->GetValue());
    EXPECT_FALSE(toggle("Send")->GetValue());
    EXPECT_TRUE(toggle("7")->GetValue());
    EXPECT_FALSE(toggle("1")->GetValue());
    EXPECT_TRUE(toggle("Through")->GetValue());
    EXPECT_TRUE(toggle("Timing")->GetValue());
}

TEST_F(PanelControlsTest, AHiddenModeButtonFollowsTheHostAndShowsItOnReturn) {
    click(kNodesX, kBottomY);
    // The mode changes while the port list covers the mode buttons.
    plugin->setParameter(0, 1.0f);
    idle(1);
    EXPECT_FALSE(child("Timing")->IsShown()) << "the port list still shows";
    // Leaving the list shows the controls for the mode set meanwhile, without a further idle.
    click(kNodesX, kBottomY);
    EXPECT_TRUE(toggle("Receive")->GetValue());
    EXPECT_FALSE(child("Timing")->IsShown()) << "a Receive instance's controls";
    capture();
    EXPECT_EQ(at(115, 62), (Rgb{0, 0, 255})) << "the lit Receive button is painted";
}

// What the panel makes of the values the plug-in reports, for a full refresh
// (-1) and for the single notice of the parameter: the plug-in's own reading,
// out-of-range ports held at the nearest end and NaN read as the first port or off.
struct Reported {
    // Parameter index: 0 mode, 1 port, 2 Through, 4 Timing.
    int32_t index;
    float value;
    const char* lit;  // the one button of the parameter that is lit; "" for none
};

// Lets gtest name a failing case by index and value.
void PrintTo(const Reported& reported, std::ostream* out) {
    *out << "parameter " << reported.index << " at " << reported.value;
}

class PanelRoundingTest : public PanelTest, public ::testing::WithParamInterface<Reported> {};

TEST_P(PanelRoundingTest, LightsTheButtonOfTheReportedValue) {
    const Reported reported = GetParam();
    // portFromValue counts ports from 0 while the buttons are labelled from 1, hence the + 1.
    if (reported.index == 1) {
        ASSERT_EQ(std::to_string(portFromValue(reported.value) + 1), reported.lit) << "the plug-in's own reading";
    }
    // getParameter now reports this value whatever the instance holds.
    plugin->scripted[reported.index] = reported.value;
    const std::vector<const char*> buttons =
        reported.index == 0   ? std::vector<const char*>{"Send", "Receive"}
        : reported.index == 1 ? std::vector<const char*>{"1", "2", "3", "4", "5", "6", "7", "8"}
        : reported.index == 2 ? std::vector<const char*>{"Through"}
                              : std::vector<const char*>{"Timing"};
    // The same value is checked twice: through the full refresh and through the parameter's own
    // notice.
    for (int32_t notice : {QorPluginVstPanel::kEverything, reported.index}) {
        // Start from the opposite picture, so a button left alone is caught.
        for (const char* name : buttons) toggle(name)->SetValue(std::string(name) != reported.lit);
        editor->postNotice(notice);
        // The full refresh is also followed by an update; the single notice gets none.
        if (notice == QorPluginVstPanel::kEverything) editor->postUpdate();
        idle(1);
        for (const char* name : buttons)
            EXPECT_EQ(toggle(name)->GetValue(), std::string(name) == reported.lit) << name << ", notice " << notice;
    }
}

// The mode, Through and Timing cases put the switch point between 9e-11 and 1e-10. For the port,
// 0.25 lights 3 and 0.875 lights 8; 1.0 and 5e9 are held at 8, -0.25 at 1.
INSTANTIATE_TEST_SUITE_P(Values, PanelRoundingTest,
                         ::testing::Values(Reported{0, 0.5f, "Receive"}, Reported{0, 0.4f, "Receive"},
                                           Reported{0, 1e-10f, "Receive"}, Reported{0, 9e-11f, "Send"},
                                           Reported{0, 0.0f, "Send"}, Reported{0, -3.0f, "Send"},
                                           Reported{0, kNaN, "Send"},
                                           Reported{1, 0.25f, "3"}, Reported{1, 0.0f, "1"},
                                           Reported{1, 0.875f, "8"}, Reported{1, 1.0f, "8"},
                                           Reported{1, -0.25f, "1"}, Reported{1, 5.0e9f, "8"},
                                           Reported{1, kNaN, "1"},
                                           // 2.5 ties to even; 0.5 goes up with the offset.
                                           Reported{1, 0.3125f, "3"}, Reported{1, 0.0625f, "2"},
                                           Reported{2, 1e-10f, "Through"}, Reported{2, 9e-11f, ""},
                                           Reported{2, 1.0f, "Through"}, Reported{2, kNaN, ""},
                                           Reported{4, 1e-10f, "Timing"}, Reported{4, 9e-11f, ""},
                                           Reported{4, 1.0f, "Timing"}, Reported{4, kNaN, ""}));

// The scripted values would light Receive, port 5, Through and Timing if read; notice 3 is Panic's
// index.
TEST_F(PanelControlsTest, OtherNoticesLeaveTheButtonsAlone) {
    plugin->scripted[0] = 1.0f;
    plugin->scripted[1] = 0.5f;
    plugin->scripted[2] = 1.0f;
    plugin->scripted[4] = 1.0f;
    for (int32_t notice : {3, 9, 12, 139}) editor->postNotice(notice);
    idle(1);
    // Buttons keep the picture from the fixture's start.
    EXPECT_TRUE(toggle("Send")->GetValue());
    EXPECT_TRUE(toggle("1")->GetValue());
    EXPECT_FALSE(toggle("Through")->GetValue());
    EXPECT_FALSE(toggle("Timing")->GetValue());
}

TEST_F(PanelControlsTest, TheStatusLineShowsTheSlotWithALeadingZeroBelowTen) {
    std::vector<std::unique_ptr<PanelPlugin>> others;
    while (static_cast<int32_t>(others.size()) + 1 < 10) others.push_back(std::make_unique<PanelPlugin>());
    // Slots are taken lowest first, so a new instance gets slot 10 at the latest.
    auto tenth = std::make_unique<PanelPlugin>();
    ASSERT_GE(tenth->getSlot(), 10);
    // Made the same way as the fixture's editor, which is owned by the plug-in.
    auto* tenthEditor = new QorPluginEditor(tenth.get());
    tenth->setEditor(tenthEditor);
    X11HostWindow tenthHost(200, 220);
    ASSERT_EQ(tenthEditor->open(tenthHost.handle()), 1);
    auto* tenthPanel = dynamic_cast<QorPluginPanel*>(tenthEditor->getRefreshTarget());
    // A slot of two digits shows without padding.
    EXPECT_EQ(dynamic_cast<wxStaticText*>(tenthPanel->FindWindow("Text"))->GetLabel(),
              wxString::Format("ID: %i", tenth->getSlot()));
    ASSERT_LT(plugin->getSlot(), 10);
    // Below ten the slot is padded to two digits, e.g. slot 3 shows as "ID: 03".
    EXPECT_EQ(dynamic_cast<wxStaticText*>(child("Text"))->GetLabel(), wxString::Format("ID: 0%i", plugin->getSlot()));
    // Destroys the instance and the editor it owns while its host window still exists; without
    // this the window, declared later, would be destroyed first.
    tenth.reset();
}

TEST_F(PanelControlsTest, ReopeningBringsBackTheControlsViewWithTheTitleAndTheSameIds) {
    const auto ids = [&] {
        std::vector<int> found;
        for (const char* name : {"Brinmesh", "Send", "Receive", "1", "8", "Through", "Panic", "Nodes", "Text",
                                 "Timing", "ListBox"})
            found.push_back(child(name)->GetId());
        return found;
    };
    const std::vector<int> first = ids();
    // Ids run from 10000 for the title to 10015 for the list.
    EXPECT_EQ(first.front(), 10000);
    EXPECT_EQ(first.back(), 10015);
    click(kNodesX, kBottomY);
    // Leaves the panel in the port list, with the about text opened by a click on the title.
    click(60, 35);
    editor->close();
    // Reopens into the same host window.
    ASSERT_EQ(editor->open(host->handle()), 1);
    idle();
    // Reopening creates the controls with the ids they had before.
    EXPECT_EQ(ids(), first);
    EXPECT_TRUE(child("Brinmesh")->IsShown());
    EXPECT_FALSE(child("ListBox")->IsShown());
    EXPECT_TRUE(child("Send")->IsShown());
    EXPECT_TRUE(child("Timing")->IsShown());
    EXPECT_FALSE(toggle("Nodes")->GetValue());
}

TEST_F(PanelControlsTest, TheLampsFollowRealRouting) {
    std::vector<wxToggleSimple*> lamps;
    for (wxWindow* lamp : child("ListBox")->GetParent()->GetChildren())
        if (auto* monitor = dynamic_cast<MonitorActivity*>(lamp))
            for (wxWindow* inner : monitor->GetChildren()) lamps.push_back(dynamic_cast<wxToggleSimple*>(inner));
    ASSERT_EQ(lamps.size(), 2u);
    // A Receive instance on the default port, the one the fixture's instance sends on.
    PanelPlugin receiver;
    receiver.setParameter(0, 1.0f);
    // The same 64-frame buffers serve as input and output for both instances.
    float left[64] = {}, right[64] = {};
    float* audio[2] = {left, right};
    // Feeds one block of events to the sender, then runs the sender and the receiver for 64 frames
    // each.
    const auto block = [&](std::vector<vst2::VstMidiEvent> events) {
        struct {
            int32_t numEvents;
            intptr_t reserved;
            vst2::VstEvent* events[4];
        } batch{static_cast<int32_t>(events.size()), 0, {}};
        // The vector is the lambda's own copy, so these pointers stay valid until processEvents
        // returns.
        for (size_t i = 0; i < events.size(); ++i) batch.events[i] = reinterpret_cast<vst2::VstEvent*>(&events[i]);
        plugin->processEvents(reinterpret_cast<vst2::VstEvents*>(&batch));
        plugin->processReplacing(audio, audio, 64);
        receiver.processReplacing(audio, audio, 64);
    };
    block({});
    idle(1);
    EXPECT_FALSE(lamps[0]->GetValue());
    EXPECT_FALSE(lamps[1]->GetValue());
    vst2::VstMidiEvent note{};
    note.type = vst2::kVstMidiType;
    note.byteSize = sizeof note;
    // Note on, channel 1, key 60, velocity 100.
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    block({note});
    idle(1);
    EXPECT_TRUE(lamps[0]->GetValue()) << "MIDI in";
    EXPECT_TRUE(lamps[1]->GetValue()) << "MIDI out to the receiver";
    // A block with no events turns both lamps off again, so they show only the last block's
    // activity.
    block({});
    idle(1);
    EXPECT_FALSE(lamps[0]->GetValue());
    EXPECT_FALSE(lamps[1]->GetValue());
}

}  // namespace
}  // namespace brinmesh::testing
