/*
 * Shows an ownerless error box with a single OK button.
 */
#include "platform/message_box.h"

#include <windows.h>

namespace platform {

void showMessageBox(const char* title, const char* text) {
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR);
}

}  // namespace platform
