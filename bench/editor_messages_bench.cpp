// How many state messages the plug-in sends its editor program per second,
// as a host runs it: an audio thread running 64-frame blocks at the pace of
// 44.1 kHz and a GUI thread idling the editor every 40 ms, first without MIDI,
// then with a note played and released every 100 ms, then without MIDI again.
// Run by hand under an X server: scripts/with-xvfb.sh build/release/bench/brinmesh_editor_messages_bench
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "editor/editor_process.h"
#include "editor/local_panel_link.h"
#include "editor/qor_plugin_vst_editor.h"
#include "plugin/vst_plugin.h"

// After everything else: Xlib's macros clash with other names.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

intptr_t quietHost(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

}  // namespace

int main() {
    using namespace brinmesh;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display: run under scripts/with-xvfb.sh\n");
        return 1;
    }
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 220, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);

    uint8_t failed = 0;
    VSTPlugin plugin(quietHost, &failed);
    auto* editor = new QorPluginVstEditor(&plugin);
    plugin.setEditor(editor);
    plugin.setParameter(ThruParameter, 1.0f);  // Send with thru: the note goes in and out
    plugin.resume();
    std::unique_ptr<EditorProcess> process =
        EditorProcess::start(BRINMESH_EDITOR_PROGRAM, host, std::make_shared<LocalPanelLink>(&plugin));
    if (process == nullptr) {
        std::fprintf(stderr, "the editor program did not start\n");
        return 1;
    }
    editor->setRefreshTarget(process.get());
    editor->postUpdate();

    std::atomic<bool> playing{false};
    std::atomic<bool> running{true};
    std::thread audio([&] {
        float silence[64]{};
        float* channels[2] = {silence, silence};
        vst2::VstMidiEvent note{vst2::kVstMidiType, sizeof(vst2::VstMidiEvent), 0, 0, 0, 0, {'\x90', 60, 100, 0}, 0, 0, 0, 0};
        vst2::VstEvents batch{1, 0, {reinterpret_cast<vst2::VstEvent*>(&note), nullptr}};
        const auto blockLength = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(64.0 / 44100.0));
        Clock::time_point next = Clock::now();
        for (uint64_t block = 0; running; ++block) {
            // A note on and its note-off every 100 ms (69 blocks), while playing.
            if (playing && block % 69 < 2) {
                note.midiData[0] = static_cast<char>(block % 69 == 0 ? 0x90 : 0x80);
                plugin.processEvents(&batch);
            }
            plugin.processReplacing(channels, channels, 64);
            next += blockLength;
            std::this_thread::sleep_until(next);
        }
    });

    const auto statesPerSecond = [&](std::chrono::seconds span) {
        const uint64_t before = process->statesSent();
        const Clock::time_point end = Clock::now() + span;
        while (Clock::now() < end) {
            editor->idle();
            if (!process->exchange()) return -1.0;
            std::this_thread::sleep_for(40ms);
        }
        return static_cast<double>(process->statesSent() - before) / static_cast<double>(span.count());
    };
    // The first state, and the full refresh after it.
    statesPerSecond(1s);
    const double quiet = statesPerSecond(5s);
    playing = true;
    const double withMidi = statesPerSecond(5s);
    playing = false;
    statesPerSecond(1s);
    const double quietAgain = statesPerSecond(5s);
    running = false;
    audio.join();
    std::printf("state messages per second, editor open, 25 idles a second\n");
    std::printf("  no MIDI:                  %6.1f\n", quiet);
    std::printf("  a note every 100 ms:      %6.1f\n", withMidi);
    std::printf("  no MIDI again:            %6.1f\n", quietAgain);
    editor->setRefreshTarget(nullptr);
    process.reset();
    XDestroyWindow(display, host);
    XCloseDisplay(display);
    return quiet < 0 || withMidi < 0 || quietAgain < 0 ? 1 : 0;
}
