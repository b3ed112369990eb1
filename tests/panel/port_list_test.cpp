// The port list: rows made from a port table (formats, order, the own row),
// and the list in the panel with real instances on the bus: a snapshot taken
// when the view opens, the own row selected, clicks that change nothing.
#include <wx/listbox.h>

#include "panel/port_list_rows.h"
#include "tests/panel/panel_fixture.h"

namespace brinmesh::testing {
namespace {

using Rows = std::vector<std::string>;

// One entry placed on the bus when building a table by hand.
struct Member {
    int32_t port;  // on the bus, 0 to 7
    int32_t slot;
    PortTableEntry entry;
};

// Starts from an all-NotMember table and writes each entry at row port and column slot - 1, e.g.
// {2, 7} at 2 * kSlotCount + 6.
PortListRows rowsOf(std::initializer_list<Member> members, int32_t ownSlot) {
    uint8_t table[kPortTableSize]{};
    for (const Member& member : members) table[member.port * kSlotCount + member.slot - 1] = member.entry;
    return makePortListRows(table, ownSlot);
}

// Entries are given out of order; the rows come out by port, and the own slot 12 is the first row.
TEST(PortListRows, FormatsPortsFromOneAndSlotsBelowTenWithALeadingZero) {
    const PortListRows list = rowsOf({{2, 7, ReceiveMember}, {0, 12, SendMember}, {7, 64, ReceiveMember},
                                      {4, 9, SendMember}, {4, 10, ReceiveMember}},
                                     12);
    EXPECT_EQ(list.rows, (Rows{"Port 1:   ID: 12 (S)", "Port 3:   ID: 07 (R)", "Port 5:   ID: 09 (S)",
                               "Port 5:   ID: 10 (R)", "Port 8:   ID: 64 (R)"}));
    EXPECT_EQ(list.selection, 0);
}

TEST(PortListRows, OrdersByPortThenSlotAndSelectsTheOwnRow) {
    const PortListRows list =
        rowsOf({{1, 1, SendMember}, {0, 2, SendMember}, {0, 1, SendMember}, {0, 3, ReceiveMember}}, 1);
    EXPECT_EQ(list.rows, (Rows{"Port 1:   ID: 01 (S)", "Port 1:   ID: 02 (S)", "Port 1:   ID: 03 (R)",
                               "Port 2:   ID: 01 (S)"}));
    EXPECT_EQ(list.selection, 3);
    // Slot 3 is alone on port 2, the third row.
    EXPECT_EQ(rowsOf({{0, 1, SendMember}, {0, 2, SendMember}, {1, 3, SendMember}}, 3).selection, 2);
}

TEST(PortListRows, UnknownEntriesGiveNoRowAndAMissingOwnSlotSelectsTheFirst) {
    uint8_t table[kPortTableSize]{};
    // Values 3 and 255 are not membership values and give no row.
    table[5] = 3;
    table[kSlotCount + 1] = 255;
    table[2 * kSlotCount + 4] = SendMember;
    // Slot 40 has no row, so selection falls to 0.
    const PortListRows list = makePortListRows(table, 40);
    EXPECT_EQ(list.rows, (Rows{"Port 3:   ID: 05 (S)"}));
    EXPECT_EQ(list.selection, 0);
    const uint8_t empty[kPortTableSize]{};
    EXPECT_TRUE(makePortListRows(empty, 1).rows.empty());
}

class PortListTest : public PanelTest {
protected:
    wxListBox* list() const { return dynamic_cast<wxListBox*>(child("ListBox")); }
    Rows shownRows() const {
        Rows rows;
        for (const wxString& row : list()->GetStrings()) rows.push_back(row.ToStdString());
        return rows;
    }
    // Clicks the Nodes button, which opens or closes the list.
    void nodes() { click(19, 179); }
    // Builds the row text the panel is expected to show, padding slots below ten.
    static std::string rowFor(int port, int32_t slot, char role) {
        return wxString::Format(slot < 10 ? "Port %i:   ID: 0%i (%c)" : "Port %i:   ID: %i (%c)", port, slot, role)
            .ToStdString();
    }
};

TEST_F(PortListTest, ShowsEveryInstanceOnTheBusWithTheOwnRowSelected) {
    PanelPlugin first;
    PanelPlugin second;
    // first goes to port 3 as Send, second stays on port 1 as Receive, the own instance moves to
    // port 8.
    first.setParameter(1, 0.25f);
    second.setParameter(0, 1.0f);
    plugin->setParameter(1, 0.875f);
    nodes();
    EXPECT_EQ(shownRows(), (Rows{rowFor(1, second.getSlot(), 'R'), rowFor(3, first.getSlot(), 'S'),
                                 rowFor(8, plugin->getSlot(), 'S')}));
    // The own row, on port 8, sorts last.
    EXPECT_EQ(list()->GetSelection(), 2);
}

TEST_F(PortListTest, IsASnapshotThatTheNextOpeningReplacesAndClicksDoNotChange) {
    // Joins on port 1 as Send, beside the fixture's instance.
    auto other = std::make_unique<PanelPlugin>();
    nodes();
    ASSERT_EQ(shownRows().size(), 2u);
    const int own = list()->GetSelection();
    // Clicks y 80 when the own row is first, else y 65, to land on the other row.
    click(60, 65 + (own == 0 ? 15 : 0));  // on the other row
    click(60, 65 + (own == 0 ? 15 : 0));
    // Clicking a row neither moves the selection nor sends any parameter.
    EXPECT_EQ(list()->GetSelection(), own);
    EXPECT_TRUE(plugin->takeSent().empty());

    other->setParameter(1, 0.5f);
    // The moved instance still shows on port 1 because the rows were built when the list opened.
    EXPECT_EQ(shownRows().size(), 2u);
    EXPECT_EQ(shownRows()[own == 0 ? 1 : 0], rowFor(1, other->getSlot(), 'S')) << "kept until the list opens again";
    // Closes the list so the next click opens it with a fresh snapshot.
    nodes();
    other.reset();
    PanelPlugin third;
    third.setParameter(0, 1.0f);
    nodes();
    // The destroyed instance is gone and the new Receive instance shows.
    EXPECT_EQ(shownRows(), (Rows{rowFor(1, plugin->getSlot(), 'S'), rowFor(1, third.getSlot(), 'R')}));
    EXPECT_EQ(list()->GetSelection(), 0);
}

}  // namespace
}  // namespace brinmesh::testing
