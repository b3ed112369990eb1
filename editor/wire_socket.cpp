/*
 * Sends and receives whole records on a non-blocking packet socket and maps every outcome to a
 * three-way result, so callers never block or take SIGPIPE. Each loop retries only on EINTR.
 */
#include "editor/wire_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace brinmesh::wire {

SendResult sendBytes(int socket, const void* bytes, size_t length) {
    for (;;) {
        const ssize_t sent = ::send(socket, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(length)) return SendResult::Sent;
        if (sent >= 0) return SendResult::Ended;  // a packet socket never sends part of a record
        if (errno == EINTR) continue;
        // ENOBUFS counts as Full too: the record was not queued, and the caller may try it again
        // later.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return SendResult::Full;
        return SendResult::Ended;
    }
}

namespace {

// A packet socket reads an empty packet and the peer's close alike as 0 bytes.
bool peerHasClosed(int socket) {
    pollfd watched{socket, POLLIN | POLLRDHUP, 0};
    // A zero timeout makes poll only look. A hangup, a read-side hangup or an error means closed;
    // a merely readable socket does not.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

}  // namespace

ReceiveResult receive(int socket, Packet& packet) {
    for (;;) {
        const ssize_t received = ::recv(socket, packet.bytes, sizeof packet.bytes, MSG_DONTWAIT);
        if (received > 0) {
            packet.length = static_cast<size_t>(received);
            return ReceiveResult::Packet;
        }
        // Zero bytes while the peer is still there is a real empty packet, so it is returned as a
        // Packet of length 0.
        if (received == 0) {
            if (peerHasClosed(socket)) return ReceiveResult::Ended;
            packet.length = 0;
            return ReceiveResult::Packet;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveResult::Empty;
        return ReceiveResult::Ended;
    }
}

}  // namespace brinmesh::wire
