// `brinmesh-host editor`: shows several instances' editors side by side in one
// window while their MIDI runs in real time: the first instance Send, the others
// Receive, all on one port, the first fed a MIDI file in a loop. Runs until the
// window is closed or its time is up; can take a screenshot of the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brinmesh::host {

struct EditorOptions {
    std::string pluginPath;
    std::string midiPath;
    int instances = 3;
    std::optional<std::chrono::milliseconds> duration;  // until the window is closed when empty
    std::string screenshotPath;                         // no screenshot when empty
    int32_t blockSize = 512;
    float sampleRate = 48000.0f;
};

// What the audio thread did while the editors were shown.
struct EditorSessionResult {
    int64_t blocks = 0;
    std::vector<int64_t> eventsOut;  // MIDI events each instance handed its host, in order of creation
};

constexpr int kEditorSessionPort = 3;
// Long enough for the editors to draw and the first notes to reach the receivers.
constexpr std::chrono::milliseconds kScreenshotDelay{1000};

// [GUI thread] Nothing, with `error` set, when there is no window to show (no X
// display on Linux), the plug-in or the MIDI file cannot be loaded, the plug-in
// offers no editor or the screenshot cannot be written.
std::optional<EditorSessionResult> runEditorSession(const EditorOptions& options, std::string& error);

// [any thread] One line: blocks played and the events each instance handed back.
void writeEditorSummary(const EditorSessionResult& result, std::ostream& out);

}  // namespace brinmesh::host
