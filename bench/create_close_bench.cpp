// Opening and closing instances: a full bus of 64 against a single one, so
// the table shows whether the cost grows linearly with the instance count.
#include <array>

#include "bench_support.h"
#include "plugin/port_bus.h"

namespace brinmesh::bench {
namespace {

void createClose(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::array<std::unique_ptr<QorPlugin>, kSlotCount> instances;
    bool refused = false;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            instances[i] = openInstance();
            refused = refused || !instances[i];
        }
        // The bus is process-wide: every iteration must leave it empty again.
        for (size_t i = 0; i < count; ++i) instances[i].reset();
    }
    if (refused) state.SkipWithError("the bus refused an instance");
}

BENCHMARK(createClose)->Name(kCreateClose)->Arg(1)->Arg(kSlotCount)->Apply(withFastest);

}  // namespace
}  // namespace brinmesh::bench
