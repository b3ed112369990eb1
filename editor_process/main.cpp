// The editor program, brinmesh-editor: shows the panel of one plug-in
// instance inside the host's X11 window, for hosts whose own GTK keeps ours
// out of their process. The plug-in starts it (editor/editor_process.h) as
//   brinmesh-editor --socket <descriptor> --window <X11 window id>
// and talks to it over that socket (editor/editor_wire.h). Single-threaded:
// everything runs on the main thread, which runs the toolkit.
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "editor_process/editor_session.h"

namespace {

struct Arguments {
    int socket;
    unsigned long hostWindow;
};

std::optional<unsigned long> parseNumber(const char* text) {
    if (text == nullptr || text[0] < '0' || text[0] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

// Only a packet socket at a sane descriptor is taken for the plug-in's end.
bool isPacketSocket(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

std::optional<Arguments> parseArguments(int count, char** values) {
    if (count != 5 || std::strcmp(values[1], "--socket") != 0 || std::strcmp(values[3], "--window") != 0) {
        return std::nullopt;
    }
    const std::optional<unsigned long> socket = parseNumber(values[2]);
    const std::optional<unsigned long> window = parseNumber(values[4]);
    if (!socket || *socket > 1024 || !window || *window == 0) return std::nullopt;
    const int descriptor = static_cast<int>(*socket);
    if (!isPacketSocket(descriptor)) return std::nullopt;
    return Arguments{descriptor, *window};
}

}  // namespace

int main(int count, char** values) {
    const std::optional<Arguments> arguments = parseArguments(count, values);
    if (!arguments) {
        std::fprintf(stderr, "usage: brinmesh-editor --socket <descriptor> --window <X11 window id>\n"
                             "Started by the Brinmesh plug-in, with its end of a packet socket pair.\n");
        return 2;
    }
    brinmesh::EditorSession session(arguments->socket, arguments->hostWindow);
    if (!session.open()) return 1;
    session.run();
    return 0;
}
