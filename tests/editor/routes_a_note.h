// Whether MIDI still goes from a Send instance to a Receive instance: the
// check of the scenario and host programs that load the plug-in, after
// whatever its editor did. Says what went wrong.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/hosted_instance.h"
#include "host/plugin_library.h"

namespace brinmesh::testing {

// Empty when the note arrived; otherwise what went wrong, as a phrase.
inline std::string noteRoutingProblem(const std::shared_ptr<host::PluginLibrary>& library) {
    std::string error;
    auto sender = host::HostedInstance::create(library, error);
    auto receiver = host::HostedInstance::create(library, error);
    if (!sender || !receiver) return "no instance: " + error;
    for (auto* instance : {sender.get(), receiver.get()}) {
        instance->setBlockSize(64);
        instance->resume();
        instance->setProgram(0);
    }
    receiver->setParameter(0, 1.0f);
    vst2::VstMidiEvent note{};
    note.type = vst2::kVstMidiType;
    note.byteSize = 24;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    sender->sendEvents(std::vector{note});
    // The receiver plays it in the cycle after the one the sender took it in.
    for (int cycle = 0; cycle < 2; ++cycle) {
        sender->processReplacing(64);
        receiver->processReplacing(64);
    }
    return receiver->takeMidiOut().size() == 1 ? "" : "the note did not arrive";
}

// Prints what went wrong.
inline bool routesANote(const std::shared_ptr<host::PluginLibrary>& library) {
    const std::string problem = noteRoutingProblem(library);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    return problem.empty();
}

}  // namespace brinmesh::testing
