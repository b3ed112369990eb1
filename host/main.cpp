// brinmesh-host: a small VST 2 host for the command line. `info` describes any
// plug-in, `route` plays a MIDI file through instances of ours, `editor` shows
// their editors while MIDI plays, `make-demo` writes the demo song.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/demo_song.h"
#include "host/editor_session.h"
#include "host/hosted_instance.h"
#include "host/plugin_info.h"
#include "host/route_session.h"

namespace {

using namespace brinmesh::host;

// Bad or missing arguments end with 2, failures while loading or running with 1, success with 0.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The plug-in argument as the platform names a plug-in's file.
#ifdef _WIN32
constexpr std::string_view kPluginArgument = "<plugin.dll>";
#else
constexpr std::string_view kPluginArgument = "<plugin.so>";
#endif

// Prints the whole help to stderr and returns kExitUsage, so every caller can end with `return
// usage();`.
int usage() {
    std::cerr << "usage:\n"
                 "  brinmesh-host info "
              << kPluginArgument
              << "\n"
                 "  brinmesh-host route [options] "
              << kPluginArgument
              << " [file.mid]\n"
                 "      --block-size N    frames per block (default 512)\n"
                 "      --sample-rate R   frames per second (default 48000)\n"
                 "      --out-dir DIR     where the per-instance .mid files go (default .)\n"
                 "      --scenario LIST   instances in order of creation, Send or Receive and port 0-7\n"
                 "                        (default "
              << kDefaultScenario
              << ")\n"
                 "      --threads N       worker threads that run each cycle's instances at once (default 1)\n"
                 "      --shuffle         a random order of the instances every cycle (default: senders first)\n"
                 "      --seed S          of --shuffle, --vary and --ahead-vary (default 1)\n"
                 "      --split K         receivers run each cycle as K sub-blocks\n"
                 "      --split-senders   --split applies to the senders instead\n"
                 "      --vary            cycles of a random size from block size/4 to block size\n"
                 "      --offline         report offline processing (level 4) instead of real-time (2)\n"
                 "      --transport T     stopped or rolling (default), what the host time says\n"
                 "      --ahead N         senders render up to N blocks (0 to "
              << kMaxRouteAhead
              << ") ahead of real time, in bursts\n"
                 "                        whenever their lead is down to one block (default 0)\n"
                 "      --ahead-vary      each burst aims for a lead drawn from 1 to N (with --seed)\n"
                 "      --receivers-ahead the receivers render ahead instead (by --ahead N), the senders in real time\n"
                 "      --loop START:END  the timeline goes back from frame END to START, a block that\n"
                 "                        crosses END being cut there\n"
                 "      prints a table, each receiver's delays from sender to receiver in samples\n"
                 "      (in play order: the frames each track has played since the song began),\n"
                 "      and a warning per instance that handed its host batches out of order\n"
                 "  brinmesh-host editor [options] "
              << kPluginArgument
              << " [file.mid]\n"
                 "      --instances K     editors side by side, the first Send, the others Receive, on port "
              << kEditorSessionPort
              << " (default 3)\n"
                 "      --seconds N       quit after N seconds (default: when the window is closed)\n"
                 "      --screenshot PNG  write a picture of the window after "
              << kScreenshotDelay.count()
              << " ms\n"
                 "  brinmesh-host make-demo <out.mid>\n";
    return kExitUsage;
}

template <typename Number>
bool parseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    // Accepts only text that from_chars consumes completely: "512" passes, while "512k", a leading
    // + or space, or a value outside Number's range fail.
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    return status == std::errc() && stop == end;
}

int info(const std::string& pluginPath) {
    std::string error;
    auto library = PluginLibrary::load(pluginPath, error);
    if (library == nullptr) {
        std::cerr << "brinmesh-host: " << error << '\n';
        return kExitFailure;
    }
    // The instance is created but not opened; it is destroyed before `library` as locals end in
    // reverse order.
    auto instance = HostedInstance::create(library, error);
    if (instance == nullptr) {
        std::cerr << "brinmesh-host: " << pluginPath << ": " << error << '\n';
        return kExitFailure;
    }
    std::cout << "plug-in:        " << pluginPath << " (entry " << library->entryName() << ")\n";
    writePluginInfo(*instance, std::cout);
    return 0;
}

// Splits a command's arguments into "--name value" options and "--name" flags
// (those named in `flags`, handed over with an empty value), each handed to
// `option` (which answers false for a name it does not know and may set
// `problem`), and the positional plug-in path and optional MIDI file.
// Returns 0 when the arguments were good, else the exit code to end with.
template <typename Option>
int parseArguments(const std::vector<std::string>& args, std::span<const std::string_view> flags,
                   std::string& pluginPath, std::string& midiPath, Option&& option) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with "--" is positional wherever it stands, so options may come
        // before or after the paths.
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        const bool flag = std::find(flags.begin(), flags.end(), arg) != flags.end();
        // An option that needs a value but comes last is a usage error, as in `route plugin.so
        // --seed`.
        if (!flag && i + 1 >= args.size()) return usage();
        std::string problem;
        // For a value option ++i takes the next argument even when it starts with "--"; a name the
        // option callback does not know ends with the help text.
        if (!option(arg, flag ? std::string() : args[++i], problem)) return usage();
        // A known option with a bad value prints its own message rather than the help, still with
        // exit code 2.
        if (!problem.empty()) {
            std::cerr << "brinmesh-host: " << problem << '\n';
            return kExitUsage;
        }
    }
    // One or two positional arguments: the plug-in, then an optional MIDI file, else
    // BRINMESH_DEMO_MIDI.
    if (positional.empty() || positional.size() > 2) return usage();
    pluginPath = positional[0];
    midiPath = positional.size() == 2 ? positional[1] : BRINMESH_DEMO_MIDI;
    return 0;
}

// "START:END" in frames, both whole numbers; whether the loop makes sense is the session's to say.
bool parseLoop(const std::string& text, LoopRange& loop) {
    // Splits at the first colon: "100:200" gives 100 and 200; "100", "100:" and "a:200" fail, and
    // "1:2:3" fails because "2:3" is not a whole number.
    const size_t colon = text.find(':');
    return colon != std::string::npos && parseNumber(text.substr(0, colon), loop.start) &&
           parseNumber(text.substr(colon + 1), loop.end);
}

int route(const std::vector<std::string>& args) {
    // Only these options take no value; every other option consumes the argument after it.
    constexpr std::string_view flags[] = {"--shuffle", "--split-senders", "--vary", "--offline", "--ahead-vary",
                                          "--receivers-ahead"};
    RouteOptions options;
    const int bad = parseArguments(args, flags, options.pluginPath, options.midiPath,
                                   [&options](const std::string& arg, const std::string& value, std::string& problem) {
        if (arg == "--block-size") {
            // parseNumber may leave a partial value in options, as 512 from "512k", but the
            // problem it sets ends the run before options is used.
            if (!parseNumber(value, options.blockSize) || options.blockSize <= 0) problem = "bad block size " + value;
        } else if (arg == "--sample-rate") {
            // Written as !(rate > 0) so that NaN, which from_chars parses from "nan", is rejected
            // along with zero and negatives.
            if (!parseNumber(value, options.sampleRate) || !(options.sampleRate > 0.0f)) {
                problem = "bad sample rate " + value;
            }
        } else if (arg == "--out-dir") {
            options.outDir = value;
        } else if (arg == "--scenario") {
            options.scenario = value;
            // Only checked here: parseScenario may set problem, and options.scenario keeps the
            // text as given.
            parseScenario(value, problem);
        } else if (arg == "--threads") {
            if (!parseNumber(value, options.threads) || options.threads < 1) problem = "bad thread count " + value;
        } else if (arg == "--shuffle") {
            options.shuffle = true;
        } else if (arg == "--seed") {
            if (!parseNumber(value, options.seed)) problem = "bad seed " + value;
        } else if (arg == "--split") {
            if (!parseNumber(value, options.split) || options.split < 1) problem = "bad split " + value;
        } else if (arg == "--split-senders") {
            options.splitSenders = true;
        } else if (arg == "--vary") {
            options.vary = true;
        } else if (arg == "--offline") {
            options.offline = true;
        } else if (arg == "--ahead") {
            // 0 to kMaxRouteAhead blocks inclusive, and the message names that range.
            if (!parseNumber(value, options.ahead) || options.ahead < 0 || options.ahead > kMaxRouteAhead) {
                problem = "bad ahead " + value + ": expected 0 to " + std::to_string(kMaxRouteAhead) + " blocks";
            }
        } else if (arg == "--ahead-vary") {
            options.aheadVary = true;
        } else if (arg == "--receivers-ahead") {
            options.receiversAhead = true;
        } else if (arg == "--loop") {
            LoopRange loop;
            // parseLoop checks only the form; this requires 0 <= start < end, so "0:0" and
            // "200:100" fail.
            if (!parseLoop(value, loop) || loop.start < 0 || loop.end <= loop.start) {
                problem = "bad loop " + value + ": expected START:END in frames, 0 <= START < END";
            } else {
                options.loop = loop;
            }
        } else if (arg == "--transport") {
            if (value == "stopped") {
                options.transport = Transport::stopped;
            } else if (value == "rolling") {
                options.transport = Transport::rolling;
            } else {
                problem = "bad transport " + value + ": expected stopped or rolling";
            }
        } else {
            // An unknown name answers false, which parseArguments turns into the help text.
            return false;
        }
        return true;
    });
    // bad is 0 when the arguments were good, else the exit code parseArguments chose.
    if (bad != 0) return bad;

    std::string error;
    // An empty result means error holds the reason.
    const auto results = runRoute(options, error);
    if (!results) {
        std::cerr << "brinmesh-host: " << error << '\n';
        return kExitFailure;
    }
    // The table and delays go to stdout and the warnings to stderr, so redirecting stdout still
    // leaves the warnings on the terminal.
    writeRouteTable(*results, std::cout);
    writeRouteDelays(*results, std::cout);
    writeRouteWarnings(*results, std::cerr);
    return 0;
}

int editor(const std::vector<std::string>& args) {
    EditorOptions options;
    // No flags for editor: each of its options takes a value.
    const int bad = parseArguments(args, {}, options.pluginPath, options.midiPath,
                                   [&options](const std::string& arg, const std::string& value, std::string& problem) {
        if (arg == "--instances") {
            if (!parseNumber(value, options.instances) || options.instances < 1) problem = "bad instance count " + value;
        } else if (arg == "--seconds") {
            double seconds = 0.0;
            // Rejects zero, negatives, NaN and infinity before rounding to milliseconds: 2.5
            // seconds becomes 2500 ms.
            if (!parseNumber(value, seconds) || !(seconds > 0.0) || !std::isfinite(seconds)) {
                problem = "bad number of seconds " + value;
            } else {
                options.duration = std::chrono::milliseconds(std::llround(seconds * 1000.0));
            }
        } else if (arg == "--screenshot") {
            options.screenshotPath = value;
        } else {
            return false;
        }
        return true;
    });
    if (bad != 0) return bad;

    std::string error;
    const auto result = runEditorSession(options, error);
    if (!result) {
        std::cerr << "brinmesh-host: " << error << '\n';
        return kExitFailure;
    }
    writeEditorSummary(*result, std::cout);
    return 0;
}

int makeDemo(const std::string& path) {
    std::string error;
    if (!writeDemoSong(path, error)) {
        std::cerr << "brinmesh-host: " << error << '\n';
        return kExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped when present; with argc 0 the vector is simply empty and the help is
    // printed.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty()) return usage();
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // info and make-demo need exactly one argument, else the help is printed; route and editor
    // check their own arguments.
    if (command == "info" && rest.size() == 1) return info(rest[0]);
    if (command == "route") return route(rest);
    if (command == "editor") return editor(rest);
    if (command == "make-demo" && rest.size() == 1) return makeDemo(rest[0]);
    // Any other command, or a known one with the wrong argument count, prints the help and exits
    // with 2.
    return usage();
}
