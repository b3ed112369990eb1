// A modal message for the user, shown by the plug-in when it must refuse
// something. On Windows a message box with one OK button and no owner window,
// which blocks the caller until the user closes it; on Linux, without a
// toolkit of our own there, one line "title: text" on standard error, which
// every Linux host keeps in its log.
#pragma once

namespace platform {

// [any thread except the audio threads]
void showMessageBox(const char* title, const char* text);

}  // namespace platform
