// Sending and receiving the editor's records (editor/editor_wire.h) on a
// non-blocking socket of the pair, never blocking and never raising SIGPIPE.
// Used by the plug-in's EditorProcess and by the editor program.
// [any thread], one socket used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/editor_wire.h"

namespace brinmesh::wire {

enum class SendResult { Sent, Full, Ended };
enum class ReceiveResult { Packet, Empty, Ended };

struct Packet {
    uint8_t bytes[kPacketCapacity];
    size_t length = 0;
};

// [any thread] Full when the peer has not read enough yet to make room; the
// record was not sent. Ended when the peer is gone.
SendResult sendBytes(int socket, const void* bytes, size_t length);

template <typename Message>
SendResult send(int socket, const Message& message) {
    return sendBytes(socket, &message, sizeof message);
}

// [any thread] The next packet, whatever it holds; Empty when none is waiting,
// Ended when the peer has closed its end and everything it sent has been read.
ReceiveResult receive(int socket, Packet& packet);

}  // namespace brinmesh::wire
