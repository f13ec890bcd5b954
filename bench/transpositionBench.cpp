#include "AI/transposition.h"

#include "AI/random.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::vector<uint64_t> randomKeys(size_t count) {
    std::vector<uint64_t> keys(count);
    uint64_t state = 12345;
    for (uint64_t& key : keys) key = splitMix(state);
    return keys;
}

// Keys spread over the whole table: every access misses the caches, as in a
// real search.
constexpr size_t SPREAD_KEYS = 1 << 22;

void BM_ProbeEntrySpread(benchmark::State& state) {
    setFixedSeed(1);
    newSearchTables();
    const std::vector<uint64_t> keys = randomKeys(SPREAD_KEYS);
    for (size_t k = 0; k < keys.size(); k += 2) {
        positionKey = keys[k];
        storeEntry(3, 10, EXACT, 5);
    }
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        benchmark::DoNotOptimize(probeEntry(2, -100, 100));
        k = (k + 1) & (SPREAD_KEYS - 1);
    }
}
BENCHMARK(BM_ProbeEntrySpread);

void BM_StoreEntrySpread(benchmark::State& state) {
    setFixedSeed(1);
    newSearchTables();
    const std::vector<uint64_t> keys = randomKeys(SPREAD_KEYS);
    size_t k = 0;
    int depth = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        storeEntry(depth, 10, EXACT, 5);
        k = (k + 1) & (SPREAD_KEYS - 1);
        if (k == 0) depth = (depth + 1) % 14;
    }
    benchmark::DoNotOptimize(TranspositionTable[keyLo(keys[0]) & TT_INDEX_MASK]);
}
BENCHMARK(BM_StoreEntrySpread);

// The same few slots again and again: the cost of the code without the memory.
void BM_ProbeEntryCached(benchmark::State& state) {
    setFixedSeed(1);
    newSearchTables();
    const std::vector<uint64_t> keys = randomKeys(64);
    for (uint64_t key : keys) {
        positionKey = key;
        storeEntry(3, 10, LOWER_BOUND, 5);
    }
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        benchmark::DoNotOptimize(probeEntry(2, -100, 100));
        k = (k + 1) & 63;
    }
}
BENCHMARK(BM_ProbeEntryCached);

void BM_StoreEntryCached(benchmark::State& state) {
    setFixedSeed(1);
    newSearchTables();
    const std::vector<uint64_t> keys = randomKeys(64);
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        storeEntry(3, 10, EXACT, 5);
        k = (k + 1) & 63;
    }
    benchmark::DoNotOptimize(TranspositionTable[keyLo(keys[0]) & TT_INDEX_MASK]);
}
BENCHMARK(BM_StoreEntryCached);

// newSearchTables as a plain pass over the 256 MiB: keys, then a full clear.
void BM_NewSearchTablesPlainClear(benchmark::State& state) {
    setFixedSeed(1);
    for (auto _ : state) {
        newSearchTables();
        clearWholeTable();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NewSearchTablesPlainClear)->Unit(benchmark::kMillisecond);

// newSearchTables as built: keys, then only the slots the previous search used.
void BM_NewSearchTablesAfterUsedSlots(benchmark::State& state) {
    setFixedSeed(1);
    const size_t used = size_t(state.range(0));
    const std::vector<uint64_t> keys = randomKeys(used);
    for (auto _ : state) {
        state.PauseTiming();
        for (uint64_t key : keys) {
            positionKey = key;
            storeEntry(1, 1, EXACT, 1);
        }
        state.ResumeTiming();
        newSearchTables();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NewSearchTablesAfterUsedSlots)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1 << 20)
    ->Arg((1 << 20) + 1)
    ->Unit(benchmark::kMicrosecond);

// The rejected alternative: a generation byte per slot in a second array, so
// that emptying is one increment, but every probe reads two cache lines.
uint8_t slotGeneration[TT_SLOTS];
uint8_t currentGeneration = 1;

ProbeResult probeWithGeneration(int depth, int alpha, int beta) {
    const uint32_t index = keyLo(positionKey) & TT_INDEX_MASK;
    TTEntry e = TranspositionTable[index];
    if (slotGeneration[index] != currentGeneration) e = TTEntry{};
    if (e.keyLo != keyLo(positionKey) || e.keyHi != keyHi(positionKey)) return {TT_NO_VALUE, -1};
    if (e.depth < encodeDepth(depth)) return {TT_NO_VALUE, e.bestMove};
    if (e.kind == EXACT) return {e.value, -1};
    if (e.kind == UPPER_BOUND && e.value <= alpha) return {e.value, -1};
    if (e.kind == LOWER_BOUND && e.value >= beta) return {e.value, -1};
    return {TT_NO_VALUE, e.bestMove};
}

void BM_ProbeEntrySpreadGenerationArray(benchmark::State& state) {
    setFixedSeed(1);
    newSearchTables();
    std::memset(slotGeneration, 0, sizeof(slotGeneration));
    const std::vector<uint64_t> keys = randomKeys(SPREAD_KEYS);
    for (size_t k = 0; k < keys.size(); k += 2) {
        positionKey = keys[k];
        storeEntry(3, 10, EXACT, 5);
        slotGeneration[keyLo(positionKey) & TT_INDEX_MASK] = currentGeneration;
    }
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        benchmark::DoNotOptimize(probeWithGeneration(2, -100, 100));
        k = (k + 1) & (SPREAD_KEYS - 1);
    }
    newSearchTables();
}
BENCHMARK(BM_ProbeEntrySpreadGenerationArray);

} // namespace
