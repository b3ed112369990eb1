/*
 * Drives the plug-in's editor inside a GTK host program's window as a host would.
 * checkEditorInHost loads the plug-in, and checkPlugin makes one instance and hands it to
 * checkEditor, which opens, clicks, changes, closes, reopens and kills the editor in turn.
 * Throughout, an IdlingHost idles it and throws if the plug-in called the host outside the host's
 * own calls. Every check throws CheckFailed, so the first to fail ends the run with its message
 * and answer 1. Once the instance is gone, the library must still route a note from Send to
 * Receive.
 */
#include "tests/gtk_hosts/editor_in_host_check.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/hosted_instance.h"
#include "host/plugin_library.h"
#include "host/png_file.h"
#include "host/x11_screenshot.h"
#include "plugin/parameter_values.h"
#include "tests/editor/routes_a_note.h"
#include "tests/editor_host/png_reader.h"
#include "tests/gtk_hosts/child_processes.h"
#include "tests/gtk_hosts/host_window_view.h"
#include "tests/gtk_hosts/panel_points.h"

namespace brinmesh::testing {
namespace {

using host::HostedInstance;
using Clock = std::chrono::steady_clock;

// Hosts idle their editors every 20 to 50 ms.
constexpr auto kIdleInterval = std::chrono::milliseconds(20);
// In idles: 10 s for an editor to start and draw, 5 s for it to answer a click
// or a change; generous, for the sanitizer builds' slower editor processes.
constexpr int kIdlesToShow = 500;
constexpr int kIdlesToAnswer = 250;
// Wall time, not idles, for the host's own top-level to become viewable before the editor is
// opened at all.
constexpr auto kWindowShowTimeout = std::chrono::seconds(5);

// Parameter indices as the host addresses them; the edits expected after the click name index 0,
// the mode.
constexpr int32_t kMode = 0;
constexpr int32_t kPort = 1;
// Positions in the panel's own pixels: where Receive is clicked and where Space is typed with the
// pointer over the panel.
constexpr int kReceiveX = 115, kReceiveY = 70;
constexpr int kThroughX = 85, kThroughY = 160;
// Counted from 1: the host sets it as valueOfPort(kHostPort - 1), so port 5 is valueOfPort(4).
constexpr int kHostPort = 5;

// Only this type is caught in checkEditorInHost, so any other exception passes out of it uncaught.
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void require(bool held, const std::string& otherwise) {
    if (!held) throw CheckFailed(otherwise);
}

// The host's side of the editor: its own main loop turning, effEditIdle every
// kIdleInterval, and every call of the plug-in's into it made from inside a call
// of the host's (an edit heard between idles came from another thread).
class IdlingHost {
public:
    // Starts at the calls already recorded, so what the instance said before this object existed
    // is not taken as heard between calls.
    IdlingHost(const GtkHostWindow& gtk, HostedInstance& instance)
        : gtk(gtk), instance(instance), callsHeard(instance.calls().size()) {}
    // A host closes the editor before its window goes, also when a check failed with it open.
    ~IdlingHost() {
        // Runs also while a failed require unwinds the stack, and closes only when the last open
        // answered 1 and no close came after it.
        if (editorOpen) instance.dispatch(vst2::effEditClose);
    }
    IdlingHost(const IdlingHost&) = delete;
    IdlingHost& operator=(const IdlingHost&) = delete;

    // A do-while, so the loop turns at least once even when `until` has passed; the 1 ms sleep
    // keeps it from spinning.
    void turnMainLoopUntil(Clock::time_point until) {
        do {
            gtk.handlePending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Clock::now() < until);
    }

    // Checks first that nothing came in since the last call returned, then counts everything after
    // it, so calls the plug-in makes from inside this dispatch are accepted.
    intptr_t dispatch(int32_t opcode, void* ptr = nullptr) {
        requireNothingHeardSinceLastCall();
        const intptr_t answer = instance.dispatch(opcode, 0, 0, ptr);
        callsHeard = instance.calls().size();
        if (opcode == vst2::effEditOpen && answer == 1) editorOpen = true;
        // Any close clears the flag whatever it answered, so the destructor never sends a second
        // one.
        if (opcode == vst2::effEditClose) editorOpen = false;
        return answer;
    }

    void setParameter(int32_t index, float value) {
        requireNothingHeardSinceLastCall();
        instance.setParameter(index, value);
        callsHeard = instance.calls().size();
    }

    // clearCalls empties the record, so the count must go back to 0; left stale, calls after it
    // would be missed until the record grew past the old count.
    void forgetCalls() {
        instance.clearCalls();
        callsHeard = 0;
    }

    // Waits out the rest of the interval since the last idle ended while the main loop turns, so
    // idles come at least 20 ms apart; nextIdle starts at construction, so the first one does not
    // wait.
    void idle() {
        turnMainLoopUntil(nextIdle);
        dispatch(vst2::effEditIdle);
        nextIdle = Clock::now() + kIdleInterval;
    }

    // Idles until `done` holds, at most `idles` times; whether it came to hold.
    template <typename Condition>
    bool idleUntil(int idles, Condition done) {
        // done is asked only after each idle, so at least one idle happens when idles is above 0;
        // with 0 the answer is false without idling.
        for (int turn = 0; turn < idles; ++turn) {
            idle();
            if (done()) return true;
        }
        return false;
    }

private:
    // calls[callsHeard] is the first call not yet counted, the one named in the failure.
    void requireNothingHeardSinceLastCall() {
        const std::vector<host::HostCall> calls = instance.calls();
        if (calls.size() <= callsHeard) return;
        throw CheckFailed("the host heard opcode " + std::to_string(calls[callsHeard].opcode) +
                          " between its calls into the plug-in, from another thread or its own main loop");
    }

    const GtkHostWindow& gtk;
    HostedInstance& instance;
    size_t callsHeard;
    bool editorOpen = false;
    Clock::time_point nextIdle = Clock::now();
};

// Reads the panel's area from the window's top-left corner.
host::RgbImage panelShown(HostWindowView& view) { return view.shownPixels(0, 0, kPanelWidth, kPanelHeight); }

// Keeps the mismatch of the last try, so the failure says what was still wrong when the idles ran
// out.
void waitForPanel(IdlingHost& host, HostWindowView& view, PanelState state, int idles, const std::string& otherwise) {
    std::string mismatch;
    const bool shown = host.idleUntil(idles, [&] {
        mismatch = firstMismatch(panelShown(view), pointsOf(state));
        return mismatch.empty();
    });
    require(shown, otherwise + ": " + mismatch);
}

// Empty when the pictures are identical.
std::string pictureDifference(const host::RgbImage& shown, const host::RgbImage& reference) {
    // Pictures of different sizes are not compared pixel by pixel.
    if (shown.width != reference.width || shown.height != reference.height) {
        return "it is " + std::to_string(shown.width) + " x " + std::to_string(shown.height) + ", the in-process one " +
               std::to_string(reference.width) + " x " + std::to_string(reference.height);
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (shown.at(x, y) == reference.at(x, y)) continue;
            // Counts every differing pixel but describes only the first in row order; for a 170 x
            // 200 picture with 3 differences the answer reads "3 of 34000 pixels differ, the first
            // at ...".
            if (differing++ == 0) {
                first = describe(x, y) + " is " + describe(shown.at(x, y)) + ", in-process " +
                        describe(reference.at(x, y));
            }
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " of " + std::to_string(shown.width * shown.height) +
           " pixels differ, the first at " + first;
}

std::vector<pid_t> childPids() {
    std::vector<pid_t> pids;
    for (const ChildProcess& child : childProcesses()) pids.push_back(child.pid);
    return pids;
}

// Children now whose pid was not in the earlier snapshot; zombies count, since childProcesses
// keeps them.
std::vector<ChildProcess> childrenSince(const std::vector<pid_t>& before) {
    std::vector<ChildProcess> started = childProcesses();
    std::erase_if(started, [&](const ChildProcess& child) {
        return std::find(before.begin(), before.end(), child.pid) != before.end();
    });
    return started;
}

// What the editor added to the host's window and the processes it started are gone once close returns.
void requireNothingLeft(HostWindowView& view, const std::vector<Window>& windowsBefore,
                        const std::vector<pid_t>& processesBefore, const std::string& which) {
    // Windows are told apart by id against the snapshot taken before the first open.
    std::vector<Window> windows = view.children();
    std::erase_if(windows, [&](Window child) {
        return std::find(windowsBefore.begin(), windowsBefore.end(), child) != windowsBefore.end();
    });
    require(windows.empty(), "after the " + which + " effEditClose " + std::to_string(windows.size()) +
                                 " window(s) of the editor are still in the host's window");
    const std::vector<ChildProcess> left = childrenSince(processesBefore);
    // Only the first process left behind is named in the failure.
    if (left.empty()) return;
    throw CheckFailed("after the " + which + " effEditClose process " + std::to_string(left.front().pid) + " (" +
                      left.front().name + ", state " + left.front().state + ") is still this one's child");
}

// Keeps the edits in the order heard and skips every other opcode; %g prints 1.0 as "1", so a
// click reads "beginEdit(0), automate(0, 1), endEdit(0)".
std::string editsHeard(const std::vector<host::HostCall>& calls) {
    std::string heard;
    for (const host::HostCall& call : calls) {
        std::string edit;
        if (call.opcode == vst2::audioMasterBeginEdit) edit = "beginEdit(" + std::to_string(call.index) + ")";
        if (call.opcode == vst2::audioMasterEndEdit) edit = "endEdit(" + std::to_string(call.index) + ")";
        if (call.opcode == vst2::audioMasterAutomate) {
            char value[32];
            std::snprintf(value, sizeof value, "%g", static_cast<double>(call.opt));
            edit = "automate(" + std::to_string(call.index) + ", " + value + ")";
        }
        if (!edit.empty()) heard += (heard.empty() ? "" : ", ") + edit;
    }
    return heard.empty() ? "nothing" : heard;
}

// Captures the whole host window, not just the panel's area.
void saveScreenshot(HostWindowView& view, const char* path) {
    std::string error;
    const auto image = host::captureWindow(view.display(), view.window(), error);
    require(image.has_value(), "no screenshot: " + error);
    require(host::writePng(*image, path, error), "no screenshot: " + error);
}

// As Ardour does: the host hands a window still 1 x 1 and unmapped, and maps
// and sizes it only after the open. The open returns well inside the time a
// mapped one takes to show, and the panel shows once the window does.
void checkOpenIntoUnmappedWindow(IdlingHost& host, HostWindowView& shown, Clock::duration mappedOpenToShown,
                                 const std::optional<host::RgbImage>& reference) {
    Display* display = shown.display();
    // A fresh 1 x 1 top-level of the root, never mapped yet, not the GTK program's window.
    const Window later = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0x202020);
    XSync(display, False);
    std::string problem;
    HostWindowView view(later, problem);
    require(problem.empty(), problem);
    // The state the in-process picture shows: Send, port 1, no button under the pointer.
    view.movePointerAway();
    host.setParameter(kMode, 0.0f);
    host.setParameter(kPort, valueOfPort(0));
    const Clock::time_point opening = Clock::now();
    // On X11 the parent window id travels as the pointer argument of effEditOpen.
    const intptr_t opened = host.dispatch(vst2::effEditOpen, reinterpret_cast<void*>(static_cast<uintptr_t>(later)));
    const Clock::duration openTook = Clock::now() - opening;
    require(opened == 1, "effEditOpen into an unmapped 1 x 1 window answered " + std::to_string(opened));
    const auto milliseconds = [](Clock::duration span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) + " ms";
    };
    // Must be under a quarter of the mapped open's time: with 400 ms to show there, the open here
    // must take under 100 ms.
    require(openTook * 4 < mappedOpenToShown, "effEditOpen into an unmapped 1 x 1 window took " + milliseconds(openTook) +
                                                  ", not well inside the " + milliseconds(mappedOpenToShown) +
                                                  " a mapped one took to show");
    // A condition that never holds just gives ten idles while the window is still unmapped and 1 x
    // 1.
    host.idleUntil(10, [] { return false; });
    XResizeWindow(display, later, kHostWindowWidth, kHostWindowHeight);
    XMapWindow(display, later);
    XSync(display, False);
    // The first field says whether Receive is lit, the second which port shows: here Send and port
    // 1.
    waitForPanel(host, view, {false, 1}, kIdlesToShow, "the panel did not show within 10 s of the host mapping its window");
    if (reference) {
        std::string difference;
        host.idleUntil(kIdlesToAnswer, [&] {
            difference = pictureDifference(panelShown(view), *reference);
            return difference.empty();
        });
        require(difference.empty(), "the panel in the window mapped after the open is not the in-process editor's: " +
                                        difference);
    }
    // Closed before its window is destroyed, as the editor must not outlive its parent.
    host.dispatch(vst2::effEditClose);
    XDestroyWindow(display, later);
    XSync(display, False);
}

void checkEditor(const GtkHostWindow& gtk, HostedInstance& instance, const std::optional<host::RgbImage>& reference) {
    std::string problem;
    HostWindowView view(gtk.window, problem);
    require(problem.empty(), problem);
    IdlingHost host(gtk, instance);
    const auto showDeadline = Clock::now() + kWindowShowTimeout;
    while (!view.viewable() && Clock::now() < showDeadline) host.turnMainLoopUntil(Clock::now() + kIdleInterval);
    require(view.viewable(), "the host's own window did not show within 5 s");
    view.movePointerAway();

    require(instance.hasEditor(), std::string("no editor is offered in a ") + gtk.toolkit + " process");
    // Snapshots taken before the first open, so every later leftover check counts only what the
    // editor added.
    const std::vector<Window> windowsBefore = view.children();
    const std::vector<pid_t> processesBefore = childPids();
    void* const parent = reinterpret_cast<void*>(static_cast<uintptr_t>(gtk.window));
    const Clock::time_point opening = Clock::now();
    const intptr_t opened = host.dispatch(vst2::effEditOpen, parent);
    require(opened == 1, "effEditOpen answered " + std::to_string(opened));
    waitForPanel(host, view, {false, 1}, kIdlesToShow, "the panel did not show in the host's window within 10 s");
    // Includes the wait for the panel; the unmapped check later measures its open against this.
    const Clock::duration openedToShown = Clock::now() - opening;
    // At least one new child must exist while the editor shows.
    require(!childrenSince(processesBefore).empty(),
            "no editor process: none of this process's children started with the editor");
    if (reference) {
        std::string difference;
        // A panel may still be finishing its first paint when its buttons already show.
        host.idleUntil(kIdlesToAnswer, [&] {
            difference = pictureDifference(panelShown(view), *reference);
            return difference.empty();
        });
        require(difference.empty(), "the panel is not the in-process editor's: " + difference);
    }
    // Only when the variable is set, after the picture has matched.
    if (const char* path = std::getenv(kScreenshotVariable)) saveScreenshot(view, path);

    // The panel takes no keys: the host's shortcuts work with the pointer over it.
    const int keysBefore = gtk.keyEventsHeard();
    view.typeSpaceAt(kThroughX, kThroughY);
    // Two key events, press and release, must reach the top-level's handler.
    const bool keysReachedHost = host.idleUntil(kIdlesToAnswer, [&] { return gtk.keyEventsHeard() - keysBefore >= 2; });
    require(keysReachedHost, "Space typed with the pointer over the panel reached the host's window " +
                                 std::to_string(gtk.keyEventsHeard() - keysBefore) + " of 2 times (press, release)");

    // Forgotten so the edits checked below are only those from the click.
    host.forgetCalls();
    view.click(kReceiveX, kReceiveY);
    // Compared exactly, as the click must set Mode to exactly 1.
    const bool switched = host.idleUntil(kIdlesToAnswer, [&] { return instance.getParameter(kMode) == 1.0f; });
    require(switched, "clicking Receive did not set Mode to 1 in the host within 5 s of idles");
    const std::string edits = editsHeard(instance.calls());
    require(edits == "beginEdit(0), automate(0, 1), endEdit(0)",
            "the host heard " + edits + " of the click, not beginEdit(0), automate(0, 1), endEdit(0)");
    waitForPanel(host, view, {true, 1}, kIdlesToAnswer, "Receive is not lit 5 s after its click");

    // A change from the host side that the open panel must follow.
    host.setParameter(kPort, valueOfPort(kHostPort - 1));
    waitForPanel(host, view, {true, kHostPort}, kIdlesToAnswer, "5 s after the host set Port to port 5");
    host.dispatch(vst2::effEditClose);
    requireNothingLeft(view, windowsBefore, processesBefore, "first");

    const intptr_t reopened = host.dispatch(vst2::effEditOpen, parent);
    require(reopened == 1, "the second effEditOpen answered " + std::to_string(reopened));
    // The reopened panel must show the state the instance kept, Receive and port 5, not defaults.
    waitForPanel(host, view, {true, kHostPort}, kIdlesToShow,
                 "the reopened panel did not show the instance's state within 10 s");
    host.dispatch(vst2::effEditClose);
    requireNothingLeft(view, windowsBefore, processesBefore, "second");

    // A killed editor process harms nothing: the plug-in reaps it at idle, and the editor opens again.
    require(host.dispatch(vst2::effEditOpen, parent) == 1, "the third effEditOpen failed");
    waitForPanel(host, view, {true, kHostPort}, kIdlesToShow, "the third panel did not show within 10 s");
    const std::vector<ChildProcess> editorProcesses = childrenSince(processesBefore);
    // Exactly one, so the kill below cannot hit the wrong process.
    require(editorProcesses.size() == 1, "not one editor process while the third editor was open");
    ::kill(editorProcesses.front().pid, SIGKILL);
    // Zombies are still listed, so an empty list means the plug-in waited on the killed process,
    // not only that it died.
    const bool reaped = host.idleUntil(kIdlesToAnswer, [&] { return childrenSince(processesBefore).empty(); });
    require(reaped, "the killed editor process was not reaped within 5 s of idles");
    // Closed and opened again to show a killed process leaves the editor usable.
    host.dispatch(vst2::effEditClose);
    require(host.dispatch(vst2::effEditOpen, parent) == 1, "effEditOpen after the editor process was killed failed");
    waitForPanel(host, view, {true, kHostPort}, kIdlesToShow, "the panel after a killed one did not show within 10 s");
    host.dispatch(vst2::effEditClose);
    requireNothingLeft(view, windowsBefore, processesBefore, "last");

    // Last, with the editor closed, through the same IdlingHost so the calls are still checked.
    checkOpenIntoUnmappedWindow(host, view, openedToShown, reference);
}

void checkPlugin(const GtkHostWindow& gtk, const std::string& pluginPath, const std::string& referencePath) {
    std::optional<host::RgbImage> reference;
    if (!referencePath.empty()) {
        reference = host::testing_support::readPng(referencePath);
        require(reference.has_value(), "cannot read the in-process panel's picture " + referencePath);
    }
    std::string error;
    const auto library = host::PluginLibrary::load(pluginPath, error);
    require(library != nullptr, "cannot load " + pluginPath + ": " + error);
    {
        // In its own scope, so the instance is gone before the routing check while the library
        // stays loaded.
        const auto instance = HostedInstance::create(library, error);
        require(instance != nullptr, "no instance: " + error);
        instance->setBlockSize(64);
        instance->resume();
        instance->setProgram(0);
        checkEditor(gtk, *instance, reference);
    }
    // Run after the editor and its instance are gone, on the same loaded library.
    const std::string routing = noteRoutingProblem(library);
    require(routing.empty(), "after the editor closed, MIDI no longer goes from Send to Receive: " + routing);
}

}  // namespace

int checkEditorInHost(const GtkHostWindow& gtk, int argc, char** argv) {
    // One or two arguments after the program name, else the usage line and 2.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PLUGIN [IN_PROCESS_PANEL.png]\n", argv[0]);
        return 2;
    }
    try {
        // An empty reference path skips every picture comparison.
        checkPlugin(gtk, argv[1], argc == 3 ? argv[2] : "");
    } catch (const CheckFailed& failure) {
        std::fprintf(stderr, "%s host: %s\n", gtk.toolkit, failure.what());
        return 1;
    }
    return 0;
}

}  // namespace brinmesh::testing
