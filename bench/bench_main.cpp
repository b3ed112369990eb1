// Runs the benchmarks, then prints the ratios the goals are stated in: each
// measurement divided by a baseline from the same run, since absolute times
// on a shared machine say little. A missed goal is reported, not fatal.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "plugin/port_bus.h"

namespace brinmesh::bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Shows the fastest repetition and the spread of each benchmark, in the order
// they were declared (interleaved repetitions finish in random order), and
// keeps the fastest per-iteration CPU time for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            const bool spread = run.run_type == Run::RT_Aggregate && run.aggregate_name == "cv";
            if (run.error_occurred || single || fastest || spread) shown.push_back(run);
            if (!run.error_occurred && (single || fastest)) {
                seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
        }
    }

    void Finalize() override {
        std::stable_sort(shown.begin(), shown.end(), [](const Run& a, const Run& b) {
            return std::tie(a.family_index, a.per_family_instance_index) <
                   std::tie(b.family_index, b.per_family_instance_index);
        });
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    std::map<std::string, double> seconds;

private:
    std::vector<Run> shown;
};

enum class Goal { AtMost, Below, None };

struct Ratio {
    std::string label;
    std::string numerator;
    std::string denominator;
    Goal goal;
    double limit;
    std::string note;
};

std::vector<Ratio> ratios() {
    std::vector<Ratio> table;
    const auto at = [](const char* name, int32_t arg) { return std::string(name) + "/" + std::to_string(arg); };
    for (int32_t n : kFanOutReceivers) {
        const std::string size = " N=" + std::to_string(n);
        table.push_back({"fan-out ring/floor" + size, at(kFanOutRing, n), at(kFanOutFloor, n), Goal::AtMost, 2.0, ""});
        table.push_back({"fan-out ring/jack bulk" + size, at(kFanOutRing, n), at(kFanOutJack, n), Goal::AtMost, 1.0, ""});
        table.push_back({"fan-out ring/jack per event" + size, at(kFanOutRing, n), at(kFanOutJackPerEvent, n), Goal::AtMost, 1.0, ""});
        table.push_back({"fan-out plugin/floor" + size, at(kFanOutPlugin, n), at(kFanOutFloor, n), Goal::None, 0.0, ""});
        table.push_back({"fan-out plugin/ring" + size, at(kFanOutPlugin, n), at(kFanOutRing, n), Goal::None, 0.0, ""});
        table.push_back({"fan-out plugin rolling/floor" + size, at(kFanOutPluginRolling, n), at(kFanOutFloor, n),
                         Goal::None, 0.0, ""});
        table.push_back({"fan-out plugin in time/rolling" + size, at(kFanOutPluginInTime, n),
                         at(kFanOutPluginRolling, n), Goal::None, 0.0, ""});
    }
    for (int32_t frames : kIdleFrames) {
        // The goal is stated for the smallest block, where the fixed cost weighs most.
        const bool judged = frames == kIdleFrames[0];
        table.push_back({"idle block plugin/copy " + std::to_string(frames) + " frames", at(kIdlePlugin, frames),
                         at(kIdleCopy, frames), judged ? Goal::Below : Goal::None, 1.10, ""});
    }
    table.push_back({"create+close 64 vs 1 instance", at(kCreateClose, kSlotCount), at(kCreateClose, 1), Goal::None,
                     0.0, "linear is 64"});
    return table;
}

void printRatios(const std::map<std::string, double>& seconds) {
    std::printf("\nRatios (fastest repetition of each, CPU time, same run):\n");
    for (const Ratio& ratio : ratios()) {
        const auto numerator = seconds.find(ratio.numerator);
        const auto denominator = seconds.find(ratio.denominator);
        std::printf("  %-40s ", (ratio.label + ":").c_str());
        if (numerator == seconds.end() || denominator == seconds.end() || denominator->second <= 0.0) {
            std::printf("  not measured\n");
            continue;
        }
        const double value = numerator->second / denominator->second;
        std::printf("%7.2f  ", value);
        switch (ratio.goal) {
            case Goal::AtMost:
                std::printf("(goal <= %.2f)%s\n", ratio.limit, value <= ratio.limit ? "" : "  GOAL MISSED");
                break;
            case Goal::Below:
                std::printf("(goal < %.2f)%s\n", ratio.limit, value < ratio.limit ? "" : "  GOAL MISSED");
                break;
            case Goal::None:
                std::printf("(informative%s%s)\n", ratio.note.empty() ? "" : "; ", ratio.note.c_str());
                break;
        }
    }
}

}  // namespace
}  // namespace brinmesh::bench

int main(int argc, char** argv) {
    // Defaults for a shared 2-core machine: short repetitions, interleaved so
    // a burst of load hits a baseline as likely as what it is compared with.
    // They come first, so the same flags on the command line win.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char minTime[] = "--benchmark_min_time=0.1";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repetitions, minTime, interleave};
    args.insert(args.end(), argv + 1, argv + argc);
    // Instances live on the heap; if closing them let malloc hand the memory
    // back to the kernel, the next creation would fault it in again, and the
    // 64-instance figure would measure page faults (and whatever else happens
    // to sit at the top of the heap) instead of opening and closing.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    brinmesh::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.seconds.empty()) brinmesh::bench::printRatios(reporter.seconds);
    benchmark::Shutdown();
    return 0;
}
