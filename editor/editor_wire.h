// The messages between the plug-in and its editor process, in one place for
// both sides: fixed-size records, one per packet of a SOCK_SEQPACKET socket
// pair, and the checks a received packet passes before anything in it is
// used. Both sides are built from one tree, so a record's layout is the same
// on each. Pure data and functions: [any thread].
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>

#include "editor/qor_plugin_vst_editor.h"
#include "plugin/port_bus.h"
#include "plugin/vst_plugin.h"

namespace brinmesh::wire {

// The editor program finds its end of the socket pair at this descriptor.
constexpr int kEditorSocketDescriptor = 3;

// Unlikely values, so that a stray packet of the right length is still refused.
enum class Kind : uint32_t {
    State = 0xB21E5701,
    Close = 0xB21E5702,
    Ready = 0xB21E5703,
    Edit = 0xB21E5704,
    Shown = 0xB21E5705,
};

// Plug-in → editor: everything the panel reads, and which of its notices are
// pending. Sent whole, so a lost or late one is made good by the next.
struct StateMessage {
    static constexpr Kind kKind = Kind::State;
    Kind kind = kKind;
    float parameters[VSTPlugin::kParameterCount]{};
    int32_t slot = 0;
    uint8_t everything = 0;                                  // 0 or 1: refresh every control
    uint8_t notices[QorPluginVstEditor::kNoticeCount]{};     // 0 or 1 per notice index
    uint8_t portTable[kPortTableSize]{};                     // PortTableEntry values
};

// Plug-in → editor: take the window down and end.
struct CloseMessage {
    static constexpr Kind kKind = Kind::Close;
    Kind kind = kKind;
};

// Editor → plug-in: the panel stands in the host's window.
struct ReadyMessage {
    static constexpr Kind kKind = Kind::Ready;
    Kind kind = kKind;
};

// Editor → plug-in: a click set a parameter.
struct EditMessage {
    static constexpr Kind kKind = Kind::Edit;
    Kind kind = kKind;
    int32_t index = 0;
    float value = 0.0f;
};

// Editor → plug-in: the host's window now shows the panel, or hides it (a
// host unmapped a window above ours). Until told otherwise the panel counts
// as shown.
struct ShownMessage {
    static constexpr Kind kKind = Kind::Shown;
    Kind kind = kKind;
    uint32_t shown = 1;  // 0 or 1
};

using FromPlugin = std::variant<StateMessage, CloseMessage>;
using FromEditor = std::variant<ReadyMessage, EditMessage, ShownMessage>;

// Big enough for every record and one byte more, so an oversized packet shows as one.
constexpr size_t kPacketCapacity = sizeof(StateMessage) + 1;

inline bool isValid(const StateMessage& state) {
    const auto isFlag = [](uint8_t value) { return value <= 1; };
    if (!isFlag(state.everything)) return false;
    for (uint8_t notice : state.notices) {
        if (!isFlag(notice)) return false;
    }
    for (uint8_t entry : state.portTable) {
        if (entry > ReceiveMember) return false;
    }
    return true;
}
inline bool isValid(const CloseMessage&) { return true; }
inline bool isValid(const ReadyMessage&) { return true; }
inline bool isValid(const ShownMessage& shown) { return shown.shown <= 1; }
// Only a parameter a click can set, to a value the host accepts.
inline bool isValid(const EditMessage& edit) {
    return edit.index >= 0 && edit.index < VSTPlugin::kParameterCount && edit.value >= 0.0f && edit.value <= 1.0f;
}

namespace detail {

template <typename Message>
std::optional<Message> decodeOne(const uint8_t* bytes, size_t length) {
    static_assert(std::is_trivially_copyable_v<Message>);
    if (length != sizeof(Message)) return std::nullopt;
    Kind kind{};
    std::memcpy(&kind, bytes, sizeof kind);
    if (kind != Message::kKind) return std::nullopt;
    Message message;
    std::memcpy(&message, bytes, sizeof message);
    if (!isValid(message)) return std::nullopt;
    return message;
}

template <typename Variant, size_t Alternative = 0>
std::optional<Variant> decodeAny(const uint8_t* bytes, size_t length) {
    if constexpr (Alternative == std::variant_size_v<Variant>) {
        return std::nullopt;
    } else {
        using Message = std::variant_alternative_t<Alternative, Variant>;
        if (auto message = decodeOne<Message>(bytes, length)) return Variant{*message};
        return decodeAny<Variant, Alternative + 1>(bytes, length);
    }
}

}  // namespace detail

// A received packet as one of the records its receiver expects; nothing when
// its length, kind or contents are not exactly those of one.
inline std::optional<FromPlugin> decodeFromPlugin(const uint8_t* bytes, size_t length) {
    return detail::decodeAny<FromPlugin>(bytes, length);
}
inline std::optional<FromEditor> decodeFromEditor(const uint8_t* bytes, size_t length) {
    return detail::decodeAny<FromEditor>(bytes, length);
}

}  // namespace brinmesh::wire
