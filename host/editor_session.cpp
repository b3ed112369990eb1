/*
 * Runs one editor session end to end: it checks the options, reads the MIDI file, loads the
 * plug-in library, then creates the window and the instances, the first in Send mode and the rest
 * in Receive mode, all on one port. A LoopingPlayer feeds the song to the first instance and the
 * receivers while the window shows every editor side by side. The GUI thread then pumps the
 * window, first pausing for an optional screenshot, until the time is up or the window is closed.
 * The player's counters become the result, and the order the locals are declared in sets the order
 * they are torn down.
 */
#include "host/editor_session.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/looping_player.h"
#include "host/midi_file.h"
#include "host/png_file.h"
#include "host/route_instance.h"
#ifdef _WIN32
#include "host/win32_editor_window.h"
#include "host/win32_screenshot.h"
#else
#include "host/editor_window.h"
#include "host/x11_screenshot.h"
#endif

namespace brinmesh::host {
namespace {

// The same interface on both platforms; only the screenshot needs to know which.
#ifdef _WIN32
using SessionWindow = Win32EditorWindow;
std::optional<RgbImage> capture(const SessionWindow& window, std::string& error) {
    return captureWindow(window.window(), error);
}
#else
using SessionWindow = EditorWindow;
std::optional<RgbImage> capture(const SessionWindow& window, std::string& error) {
    return captureWindow(window.display(), window.window(), error);
}
#endif

// A failed capture gets a "no screenshot" prefix on its error; a failed PNG write returns
// writePng's error unchanged.
bool takeScreenshot(const SessionWindow& window, const std::string& path, std::string& error) {
    const auto image = capture(window, error);
    if (!image) {
        error = "no screenshot: " + error;
        return false;
    }
    return writePng(*image, path, error);
}

}  // namespace

std::optional<EditorSessionResult> runEditorSession(const EditorOptions& options, std::string& error) {
    // The negated comparison also rejects a NaN sample rate, which a plain `<= 0` test would let
    // through.
    if (options.instances < 1 || options.blockSize <= 0 || !(options.sampleRate > 0.0f)) {
        error = "instances, block size and sample rate must be positive";
        return std::nullopt;
    }
    auto song = readMidiFile(options.midiPath, error);
    if (!song) return std::nullopt;
    auto library = PluginLibrary::load(options.pluginPath, error);
    if (library == nullptr) return std::nullopt;

    // Declared in this order so that they go in reverse: the audio thread stops,
    // then the editors close, then the instances.
    std::vector<std::unique_ptr<HostedInstance>> instances;
    auto window = SessionWindow::create("brinmesh-host: " + options.pluginPath, SessionWindow::kFallbackWidth,
                                        SessionWindow::kFallbackHeight, error);
    if (window == nullptr) return std::nullopt;
    for (int i = 0; i < options.instances; ++i) {
        // Instance 0 sends and every later one receives; with the default of 3 instances that
        // gives one sender and two receivers.
        const RouteInstanceSetup setup{i == 0 ? RouteMode::send : RouteMode::receive, kEditorSessionPort};
        auto instance = createRouteInstance(library, setup, options.blockSize, options.sampleRate, error);
        if (instance == nullptr) return std::nullopt;
        instances.push_back(std::move(instance));
    }
    std::vector<HostedInstance*> all;
    for (const auto& instance : instances) all.push_back(instance.get());
    // The receivers are every instance after the first, so the list is empty when only one
    // instance is asked for.
    const std::vector<HostedInstance*> receivers(all.begin() + 1, all.end());
    // The song is moved into the player here, so `song` must not be read after this line.
    LoopingPlayer player(SongBlocks(std::move(*song), options.blockSize, options.sampleRate), *all.front(),
                         receivers, options.blockSize, options.sampleRate);
    if (!window->openEditorsSideBySide(all, error)) {
        error = options.pluginPath + ": " + error;
        return std::nullopt;
    }
    window->show();

    auto remaining = options.duration;
    if (!options.screenshotPath.empty()) {
        // The screenshot waits kScreenshotDelay, or less when the duration is shorter. With a 600
        // ms duration it waits 600 ms, `remaining` drops to 0, and the later runFor returns almost
        // at once.
        const auto delay = remaining ? std::min(*remaining, kScreenshotDelay) : kScreenshotDelay;
        if (!window->runFor(delay)) {
            error = "the window was closed before the screenshot";
            return std::nullopt;
        }
        if (!takeScreenshot(*window, options.screenshotPath, error)) return std::nullopt;
        if (remaining) *remaining -= delay;
    }
    if (remaining) {
        window->runFor(*remaining);
    } else {
        window->runUntilClosed();
    }
    // eventsOut is filled in creation order, so index 0 is always the sending instance.
    EditorSessionResult result{player.blocksRun(), {}};
    for (size_t i = 0; i < all.size(); ++i) result.eventsOut.push_back(player.eventsOut(i));
    return result;
}

void writeEditorSummary(const EditorSessionResult& result, std::ostream& out) {
    out << "blocks played: " << result.blocks << "; MIDI events handed back per instance:";
    for (const int64_t events : result.eventsOut) out << ' ' << events;
    out << '\n';
}

}  // namespace brinmesh::host
