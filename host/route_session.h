// `brinmesh-host route`: plays a MIDI file through the Send instances of a
// scenario cycle by cycle, scheduled as a DAW would (worker threads, any order,
// split or varying blocks, tracks rendered ahead in bursts, a loop), and records
// what every instance handed back to its host: one .mid file per instance, a
// summary and how late each receiver got its notes, in play order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/delay_histogram.h"
#include "host/host_time.h"
#include "host/route_instance.h"
#include "host/route_scenario.h"

namespace brinmesh::host {

struct RouteOptions {
    std::string pluginPath;
    std::string midiPath;
    std::string outDir = ".";
    std::string scenario = kDefaultScenario;
    int32_t blockSize = 512;   // the largest block; a whole cycle unless `vary`
    float sampleRate = 48000.0f;
    int threads = 1;           // workers that run each cycle's instances at once
    bool shuffle = false;      // a new random order every cycle instead of senders first
    uint32_t seed = 1;         // of the shuffled orders, the varied cycle sizes and leads
    int32_t split = 1;         // sub-blocks per cycle for the receivers, or the senders
    bool splitSenders = false;
    bool vary = false;         // cycles of blockSize/4 to blockSize frames
    bool offline = false;      // the process level the host reports: offline, else real-time
    Transport transport = Transport::rolling;
    int32_t ahead = 0;              // blocks the senders render ahead of real time, in bursts
    bool aheadVary = false;         // each burst aims for a lead drawn from 1 to `ahead`
    bool receiversAhead = false;    // the receivers render ahead instead, the senders in real time
    std::optional<LoopRange> loop;  // frames of the timeline played over and over while rolling
};

constexpr int32_t kMaxRouteAhead = 64;

struct RouteInstanceResult {
    RouteInstanceSetup setup;
    std::optional<int32_t> slot;   // unknown when the plug-in does not answer the stats query
    std::optional<uint64_t> drops;
    size_t eventsIn = 0;           // what the host gave the instance
    size_t eventsOut = 0;          // what the instance handed its host
    size_t notesOut = 0;           // note-ons among eventsOut
    size_t badBatches = 0;         // batches handed over out of order or outside their block
    std::optional<DelayHistogram> delays;  // receivers: against what the senders on their port were given,
                                           // both at the frames each track had played since the song began
    std::string outputFile;
};

// [GUI thread] Runs the whole session and writes the .mid files; nothing with
// `error` set when the options, the plug-in, the MIDI file or an output file fail.
std::optional<std::vector<RouteInstanceResult>> runRoute(const RouteOptions& options, std::string& error);

// [any thread] The summary table, one line per instance.
void writeRouteTable(std::span<const RouteInstanceResult> results, std::ostream& out);
// [any thread] One line per receiver: "instance 2 (receive, port 3) delays (samples): 512 x 37".
void writeRouteDelays(std::span<const RouteInstanceResult> results, std::ostream& out);
// [any thread] One warning line per instance that handed over bad batches.
void writeRouteWarnings(std::span<const RouteInstanceResult> results, std::ostream& out);

}  // namespace brinmesh::host
