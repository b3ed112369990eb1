/*
 * Prints the message as one prefixed line on standard error, flushed at once.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace platform {

void showMessageBox(const char* title, const char* text) {
    std::fprintf(stderr, "Brinmesh %s: %s\n", title, text);
    std::fflush(stderr);
}

}  // namespace platform
