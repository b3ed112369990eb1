// `brinmesh-host route`: plays a MIDI file through the Send instances of a
// scenario block by block, as a DAW would, and records what every instance
// handed back to its host, one .mid file per instance plus a summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/route_instance.h"
#include "host/route_scenario.h"

namespace brinmesh::host {

struct RouteOptions {
    std::string pluginPath;
    std::string midiPath;
    std::string outDir = ".";
    std::string scenario = kDefaultScenario;
    int32_t blockSize = 512;
    float sampleRate = 48000.0f;
};

struct RouteInstanceResult {
    RouteInstanceSetup setup;
    std::optional<int32_t> slot;   // unknown when the plug-in does not answer the stats query
    std::optional<uint64_t> drops;
    size_t eventsIn = 0;           // what the host gave the instance
    size_t eventsOut = 0;          // what the instance handed its host
    size_t notesOut = 0;           // note-ons among eventsOut
    std::string outputFile;
};

// [GUI thread] Runs the whole session and writes the .mid files; nothing with
// `error` set when the plug-in, the MIDI file or an output file fails.
std::optional<std::vector<RouteInstanceResult>> runRoute(const RouteOptions& options, std::string& error);

// [any thread] The summary table, one line per instance.
void writeRouteTable(std::span<const RouteInstanceResult> results, std::ostream& out);

}  // namespace brinmesh::host
