// A stand-in for the editor program that sends the plug-in every kind of
// malformed packet before a valid ready, a valid hidden and one valid edit,
// then waits for the end of the stream. Run by editor_process_test.cpp in its place.
#include <sys/socket.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "editor/editor_wire.h"

namespace {

using brinmesh::wire::EditMessage;
using brinmesh::wire::Kind;

template <typename Message>
std::vector<uint8_t> bytesOf(const Message& message) {
    const auto* start = reinterpret_cast<const uint8_t*>(&message);
    return std::vector<uint8_t>(start, start + sizeof message);
}

EditMessage edit(int32_t index, float value, Kind kind = Kind::Edit) {
    EditMessage message;
    message.kind = kind;
    message.index = index;
    message.value = value;
    return message;
}

}  // namespace

int main() {
    const int socket = brinmesh::wire::kEditorSocketDescriptor;
    std::vector<uint8_t> shortEdit = bytesOf(edit(0, 1.0f));
    shortEdit.pop_back();
    std::vector<uint8_t> longEdit = bytesOf(edit(0, 1.0f));
    longEdit.push_back(0);
    const std::vector<std::vector<uint8_t>> garbage{
        {},
        shortEdit,
        longEdit,
        bytesOf(edit(0, 1.0f, Kind::State)),
        bytesOf(edit(brinmesh::VSTPlugin::kParameterCount, 1.0f)),
        bytesOf(edit(-1, 1.0f)),
        bytesOf(edit(0, NAN)),
        bytesOf(edit(0, 1.5f)),
        std::vector<uint8_t>(brinmesh::wire::kPacketCapacity + 100, 0xB2),
    };
    for (const auto& packet : garbage) send(socket, packet.data(), packet.size(), MSG_NOSIGNAL);
    const auto ready = bytesOf(brinmesh::wire::ReadyMessage{});
    send(socket, ready.data(), ready.size(), MSG_NOSIGNAL);
    // Hidden, then a shown flag out of range that must not count.
    brinmesh::wire::ShownMessage hidden;
    hidden.shown = 0;
    brinmesh::wire::ShownMessage outOfRange;
    outOfRange.shown = 7;
    for (const auto& packet : {bytesOf(hidden), bytesOf(outOfRange)}) {
        send(socket, packet.data(), packet.size(), MSG_NOSIGNAL);
    }
    const auto valid = bytesOf(edit(2, 1.0f));
    send(socket, valid.data(), valid.size(), MSG_NOSIGNAL);
    // Until the plug-in closes its end: the states it sends are of no interest here.
    uint8_t sink[brinmesh::wire::kPacketCapacity];
    while (recv(socket, sink, sizeof sink, 0) > 0) {
    }
    return 0;
}
