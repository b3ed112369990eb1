// The bus tables as the editor's port list and the routing stages see them,
// with real instances made in-process.
#include "plugin/port_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/vst_plugin.h"

namespace brinmesh {
namespace {

// Answers the version query with 2400 and every other host call with zero, which is all these
// in-process instances are given of a host.
intptr_t quietHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

class PortBusTest : public ::testing::Test {
protected:
    // The constructor reports a failure through the flag, so a nonzero value here fails the test.
    // Instances stay alive in the vector until the fixture ends or a test pops one. In the first
    // test the sixty-fourth instance made reports slot 64.
    VSTPlugin& add() {
        uint8_t failed = 0;
        plugins.push_back(std::make_unique<VSTPlugin>(quietHost, &failed));
        EXPECT_EQ(failed, 0);
        return *plugins.back();
    }
    // Copies the shared PortBus table, with one 64-byte row per port and one byte per slot. Slot s
    // on port p sits at p * 64 + s - 1; for slot 64 on port 6 that is 6 * 64 + 63 = 447.
    static std::vector<uint8_t> portTable() {
        std::vector<uint8_t> table(kPortTableSize);
        PortBus::instance().copyPortTable(table.data());
        return table;
    }
    // read fills at most kCapacity targets and returns how many it wrote, so only that many are
    // turned into slots.
    static std::vector<int32_t> receiverSlots(int32_t port) {
        ReceiverTarget targets[ReceiverList::kCapacity];
        const int32_t count = PortBus::instance().receivers(port).read(targets);
        std::vector<int32_t> slots;
        for (int32_t i = 0; i < count; ++i) slots.push_back(targets[i].slot);
        return slots;
    }
    std::vector<std::unique_ptr<VSTPlugin>> plugins;
};

TEST_F(PortBusTest, TheSixtyFourthSlotIsTheLastByteOfItsPortsRow) {
    for (int i = 0; i < 64; ++i) add();
    VSTPlugin& last = *plugins.back();
    ASSERT_EQ(last.getSlot(), 64);
    // Parameter 1 picks the port in eighths, so 6 * 0.125 = 0.75 is port 6. The instance is still
    // in send mode, so its byte reads SendMember.
    last.setParameter(1, 6 * 0.125f);
    const std::vector<uint8_t> table = portTable();
    EXPECT_EQ(table[6 * 64 + 63], SendMember);
    EXPECT_EQ(table[0 * 64 + 63], NotMember);
    last.setParameter(0, 1.0f);
    EXPECT_EQ(portTable()[6 * 64 + 63], ReceiveMember);
    EXPECT_EQ(receiverSlots(6), std::vector<int32_t>{64});
}

TEST_F(PortBusTest, ReceiversAreListedInAscendingSlotOrderWhateverTheOrderTheyJoined) {
    for (int i = 0; i < 9; ++i) add();
    for (int slot : {9, 4, 7}) {
        VSTPlugin& plugin = *plugins[slot - 1];
        plugin.setParameter(1, 3 * 0.125f);
        plugin.setParameter(0, 1.0f);
    }
    EXPECT_EQ(receiverSlots(3), (std::vector<int32_t>{4, 7, 9}));
}

TEST_F(PortBusTest, AReceiverMovingFromPortTwoToFiveIsOnlyInPortFive) {
    for (int i = 0; i < 3; ++i) add();
    VSTPlugin& mover = *plugins[1];
    mover.setParameter(1, 2 * 0.125f);
    mover.setParameter(0, 1.0f);
    ASSERT_EQ(receiverSlots(2), std::vector<int32_t>{2});
    mover.setParameter(1, 5 * 0.125f);
    EXPECT_TRUE(receiverSlots(2).empty());
    EXPECT_EQ(receiverSlots(5), std::vector<int32_t>{2});
    const std::vector<uint8_t> table = portTable();
    for (int port = 0; port < kPortCount; ++port) {
        EXPECT_EQ(table[port * 64 + 1], port == 5 ? ReceiveMember : NotMember) << "port " << port;
    }
    // Back in send mode, the instance leaves the receiver list but keeps its byte in port 5's row
    // as SendMember.
    mover.setParameter(0, 0.0f);
    EXPECT_TRUE(receiverSlots(5).empty());
    EXPECT_EQ(portTable()[5 * 64 + 1], SendMember);
}

TEST_F(PortBusTest, ClosingFreesTheSlotInEveryTable) {
    add();
    VSTPlugin& receiver = add();
    receiver.setParameter(1, 4 * 0.125f);
    receiver.setParameter(0, 1.0f);
    // Destroying the second instance must clear its receiver entry and its table byte. Only the
    // first instance's SendMember byte at slot 1 on port 0 is left.
    plugins.pop_back();
    EXPECT_TRUE(receiverSlots(4).empty());
    EXPECT_EQ(portTable(), std::vector<uint8_t>([] {
                  std::vector<uint8_t> expected(kPortTableSize, 0);
                  expected[0] = SendMember;
                  return expected;
              }()));
}

}  // namespace
}  // namespace brinmesh
