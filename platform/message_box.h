// A modal message for the user, shown by the plug-in when it must refuse
// something. Without a toolkit of our own yet, the message goes to standard
// error, which every Linux host keeps in its log; it never blocks the caller.
#pragma once

namespace platform {

// [any thread except the audio threads] One line, "title: text".
void showMessageBox(const char* title, const char* text);

}  // namespace platform
