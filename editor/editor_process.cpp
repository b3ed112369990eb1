#include "editor/editor_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "editor/editor_process_timing.h"
#include "plugin/activity_notices.h"
#include "editor/editor_program_path.h"
#include "editor/wire_socket.h"

extern char** environ;

namespace brinmesh {

namespace {

using Clock = std::chrono::steady_clock;

// A program stuck in a click handler must not keep the host's idle call.
constexpr int kMostEditsPerExchange = 256;
// How often a bounded wait for the program's end looks again.
constexpr std::chrono::milliseconds kReapPollInterval{2};

bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void closeDescriptor(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

// The spawn's file actions and attributes, released however the spawn ends.
class SpawnSettings {
public:
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // The program gets `socket` at the agreed descriptor, the host's standard
    // streams, and nothing else of the host's descriptors. It starts with
    // every signal at its default and none blocked, whatever the host set up
    // for itself (an ignored SIGTERM or SIGPIPE would outlive the exec).
    bool prepare(int socket) {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        return posix_spawn_file_actions_adddup2(&actions, socket, wire::kEditorSocketDescriptor) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, wire::kEditorSocketDescriptor + 1) == 0 &&
               posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
               posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// posix_spawn rather than fork: a host has many threads, and forking one of
// them is safe only up to an exec that this path would reach through allocations.
pid_t spawnProgram(const std::string& program, unsigned long hostWindow, int socket) {
    SpawnSettings settings;
    if (!settings.prepare(socket)) return -1;
    std::string socketArgument = std::to_string(wire::kEditorSocketDescriptor);
    std::string windowArgument = std::to_string(hostWindow);
    std::string programArgument = program;
    std::vector<char*> arguments{programArgument.data(), const_cast<char*>("--socket"), socketArgument.data(),
                                 const_cast<char*>("--window"), windowArgument.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &settings.actions, &settings.attributes, arguments.data(), environ) != 0) {
        return -1;
    }
    return child;
}

// A dup2 onto the descriptor a socket already has would leave its close-on-exec flag set.
int awayFromTheAgreedDescriptor(int socket) {
    if (socket != wire::kEditorSocketDescriptor) return socket;
    const int moved = ::fcntl(socket, F_DUPFD_CLOEXEC, wire::kEditorSocketDescriptor + 1);
    ::close(socket);
    return moved;
}

}  // namespace

bool EditorProcess::programIsInstalled() { return isExecutableFile(editorProgramPath()); }

std::unique_ptr<EditorProcess> EditorProcess::start(uintptr_t hostWindow, std::shared_ptr<PanelLink> plugin) {
    return start(editorProgramPath(), hostWindow, std::move(plugin));
}

std::unique_ptr<EditorProcess> EditorProcess::start(const std::string& program, uintptr_t hostWindow,
                                                    std::shared_ptr<PanelLink> plugin) {
    if (plugin == nullptr || hostWindow == 0 || !isExecutableFile(program)) return nullptr;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    const int hostEnd = ends[0];
    const int childEnd = awayFromTheAgreedDescriptor(ends[1]);
    const pid_t child = childEnd >= 0 ? spawnProgram(program, hostWindow, childEnd) : -1;
    closeDescriptor(childEnd);
    if (child < 0 || ::fcntl(hostEnd, F_SETFL, ::fcntl(hostEnd, F_GETFL) | O_NONBLOCK) != 0) {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        closeDescriptor(hostEnd);
        return nullptr;
    }
    std::unique_ptr<EditorProcess> process(new EditorProcess(child, hostEnd, std::move(plugin)));
    // The program builds its panel from the first state, so it goes before anything else.
    if (!process->sendState()) {
        process->endChild(std::chrono::milliseconds{0});
        return nullptr;
    }
    return process;
}

EditorProcess::EditorProcess(pid_t child, int socket, std::shared_ptr<PanelLink> plugin)
    : child(child), socket(socket), plugin(std::move(plugin)), started(Clock::now()) {}

EditorProcess::~EditorProcess() {
    if (!reaped) {
        // When the request finds no room, the end of the stream asks the same
        // once the program has read what came before; one that reads nothing
        // is killed after the bound.
        wire::send(socket, wire::CloseMessage{});
        ::shutdown(socket, SHUT_WR);
        endChild(editor_timing::kCloseBound);
    }
    closeDescriptor(socket);
}

void EditorProcess::updateControls(int32_t index) {
    if (index == kEverything) {
        everythingPending = true;
    } else if (index >= 0 && index < QorPluginVstEditor::kNoticeCount) {
        // While notices wait, a lamp's latest state is the one the program must show.
        if (isLampNotice(index)) {
            pendingNotices[static_cast<size_t>(lampNotice(lampOfNotice(index), !noticeLightsLamp(index)))] = 0;
        }
        pendingNotices[static_cast<size_t>(index)] = 1;
    }
}

bool EditorProcess::exchange() {
    if (reaped) return false;
    // A closed socket means the program is on its way out; a program that
    // ended while something else still holds its end shows only to waitpid.
    if (!receiveEdits() || !sendState() || hasEnded()) {
        if (!placed) reportNoPanel("ended before it showed the panel");
        endChild(editor_timing::kEndingBound);
        return false;
    }
    if (!placed && Clock::now() - started > editor_timing::kReadyBound) {
        reportNoPanel("did not show the panel in time and was ended");
        endChild(std::chrono::milliseconds{0});
        return false;
    }
    return true;
}

void EditorProcess::reportNoPanel(const char* what) {
    std::fprintf(stderr, "Brinmesh: the editor program %s; the editor is closed.\n", what);
}

bool EditorProcess::hasEnded() {
    const pid_t answer = ::waitpid(child, nullptr, WNOHANG);
    // ECHILD: the host reaped it already, and the id may not be ours any more.
    if (answer == child || (answer < 0 && errno == ECHILD)) reaped = true;
    return reaped;
}

bool EditorProcess::receiveEdits() {
    wire::Packet packet;
    for (int count = 0; count < kMostEditsPerExchange; ++count) {
        switch (wire::receive(socket, packet)) {
            case wire::ReceiveResult::Ended: return false;
            case wire::ReceiveResult::Empty: return true;
            case wire::ReceiveResult::Packet: break;
        }
        const std::optional<wire::FromEditor> message = wire::decodeFromEditor(packet.bytes, packet.length);
        if (!message) continue;
        if (const auto* edit = std::get_if<wire::EditMessage>(&*message)) {
            plugin->edit(edit->index, edit->value);
        } else if (const auto* shown = std::get_if<wire::ShownMessage>(&*message)) {
            panelShown = shown->shown != 0;
        } else {
            placed = true;
        }
    }
    return true;
}

bool EditorProcess::sendState() {
    // A hidden panel is told nothing; what changed meanwhile waits until it shows.
    if (!panelShown) return true;
    wire::StateMessage state;
    for (int32_t index = 0; index < VSTPlugin::kParameterCount; ++index) {
        state.parameters[index] = plugin->parameter(index);
    }
    state.slot = plugin->slot();
    plugin->copyPortTable(state.portTable);
    state.everything = everythingPending ? 1 : 0;
    std::memcpy(state.notices, pendingNotices.data(), sizeof state.notices);

    const bool noticesPending =
        everythingPending || std::find(pendingNotices.begin(), pendingNotices.end(), 1) != pendingNotices.end();
    const bool valuesChanged = !lastSent ||
                               std::memcmp(state.parameters, lastSent->parameters, sizeof state.parameters) != 0 ||
                               state.slot != lastSent->slot ||
                               std::memcmp(state.portTable, lastSent->portTable, sizeof state.portTable) != 0;
    if (!noticesPending && !valuesChanged) return true;
    switch (wire::send(socket, state)) {
        case wire::SendResult::Ended: return false;
        // The program is behind; what it has not been told waits for the next exchange.
        case wire::SendResult::Full: return true;
        case wire::SendResult::Sent: break;
    }
    everythingPending = false;
    pendingNotices.fill(0);
    lastSent = state;
    ++statesSentSoFar;
    return true;
}

void EditorProcess::endChild(std::chrono::milliseconds grace) {
    if (reaped) return;
    const Clock::time_point deadline = Clock::now() + grace;
    while (!hasEnded()) {
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kReapPollInterval);
    }
    if (reaped) return;
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
}

}  // namespace brinmesh
