// The editor program's reading of the plug-in's packets: a record is taken
// only at its exact length and kind, with flags and port entries in range;
// anything else is dropped. (The plug-in's reading of the program's packets
// is tested end to end in editor_process_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editor/editor_wire.h"

namespace brinmesh::wire {
namespace {

// Copies the message's in-memory bytes as they are, so the packet has exactly sizeof the record,
// the length the decoder requires.
template <typename Message>
std::vector<uint8_t> bytesOf(const Message& message) {
    const auto* start = reinterpret_cast<const uint8_t*>(&message);
    return std::vector<uint8_t>(start, start + sizeof message);
}

// Sets a mode, a port, a slot, the everything flag, one notice and one port entry away from their
// defaults, so a decode that drops or shifts any of them fails the byte-for-byte comparison below.
StateMessage sampleState() {
    StateMessage state;
    state.parameters[ModeParameter] = 1.0f;
    state.parameters[PortParameter] = 0.25f;
    state.slot = 12;
    state.everything = 1;
    state.notices[9] = 1;
    state.portTable[2 * kSlotCount + 11] = ReceiveMember;
    return state;
}

TEST(EditorWire, AWholeStateOrCloseIsTakenAsSent) {
    const StateMessage sent = sampleState();
    const std::vector<uint8_t> bytes = bytesOf(sent);
    const std::optional<FromPlugin> state = decodeFromPlugin(bytes.data(), bytes.size());
    ASSERT_TRUE(state.has_value());
    ASSERT_TRUE(std::holds_alternative<StateMessage>(*state));
    // Compares the whole record byte for byte rather than field by field, so every field in it
    // must come through unchanged.
    EXPECT_EQ(std::memcmp(&std::get<StateMessage>(*state), &sent, sizeof sent), 0);
    const std::vector<uint8_t> close = bytesOf(CloseMessage{});
    const std::optional<FromPlugin> closed = decodeFromPlugin(close.data(), close.size());
    ASSERT_TRUE(closed.has_value());
    EXPECT_TRUE(std::holds_alternative<CloseMessage>(*closed));
}

TEST(EditorWire, MalformedPacketsFromThePluginAreDropped) {
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"one byte short", [](auto& bytes) { bytes.pop_back(); }},
        {"one byte long", [](auto& bytes) { bytes.push_back(0); }},
        {"empty", [](auto& bytes) { bytes.clear(); }},
        {"the kind of an edit", [](auto& bytes) { std::memcpy(bytes.data(), &EditMessage::kKind, sizeof(Kind)); }},
        {"a flag of 2 for everything",
         [](auto& bytes) { bytes[offsetof(StateMessage, everything)] = 2; }},
        {"a notice flag of 255",
         [](auto& bytes) { bytes[offsetof(StateMessage, notices) + QorPluginVstEditor::kNoticeCount - 1] = 255; }},
        {"a port entry beyond Receive",
         [](auto& bytes) { bytes[offsetof(StateMessage, portTable) + kPortTableSize - 1] = ReceiveMember + 1; }},
    };
    // Each case starts from a fresh valid state and spoils just one thing, so a packet that is not
    // dropped points at that one check in the decoder.
    for (const auto& spoiled : cases) {
        std::vector<uint8_t> bytes = bytesOf(sampleState());
        spoiled.spoil(bytes);
        EXPECT_FALSE(decodeFromPlugin(bytes.data(), bytes.size()).has_value()) << spoiled.what;
    }
    std::vector<uint8_t> longClose = bytesOf(CloseMessage{});
    longClose.push_back(0);
    // A close that is otherwise valid is still dropped at one byte too long: the length must be
    // exact for every kind, not only for states.
    EXPECT_FALSE(decodeFromPlugin(longClose.data(), longClose.size()).has_value()) << "a close one byte long";
    const std::vector<uint8_t> ready = bytesOf(ReadyMessage{});
    // A ready is sent by the program, not the plug-in, so it is refused even at its own exact
    // length.
    EXPECT_FALSE(decodeFromPlugin(ready.data(), ready.size()).has_value()) << "the program's own ready";
}

}  // namespace
}  // namespace brinmesh::wire
