// classifyLine over a fixed mix of 15-cell lines: sparse and dense, both
// colours, stones at the ends and in the middle, under freestyle and Renju.
#include "AI/patterns/lineClassifier.h"
#include "protocol/settings.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// The benchmark's own Rules.
namespace {
Rules rules;
} // namespace

namespace {

struct Probe {
    BorderedLine line;
    int p;
};

std::vector<Probe> mixedLines() {
    constexpr int side = 15;
    std::vector<Probe> probes;
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    while (probes.size() < 1024) {
        Probe probe;
        probe.line.fill(LINE_BORDER);
        const unsigned density = 2 + next() % 6; // stones on 2/8 .. 7/8 of the cells
        for (int k = 0; k < side; ++k) {
            const bool stone = next() % 8 < density;
            probe.line[k + LINE_OFFSET] = stone ? (next() % 2 ? 1 : -1) : 0;
        }
        probe.p = static_cast<int>(next() % side);
        if (probe.line[probe.p + LINE_OFFSET] == 0) probe.line[probe.p + LINE_OFFSET] = 1;
        probes.push_back(probe);
    }
    return probes;
}

void classifyMixed(benchmark::State& state) {
    const std::vector<Probe> probes = mixedLines();
    rules.renjuRule = state.range(0) != 0;
    size_t k = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ & 1023];
        benchmark::DoNotOptimize(classifyLine(rules, probe.p, probe.line));
    }
    rules.renjuRule = false;
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(classifyMixed)->Arg(0)->Arg(1);
