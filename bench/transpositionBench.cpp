// Table probe and store, and the three ways of emptying the table between move
// searches: the plain pass over 256 MiB, the list of used slots (built), and a
// generation byte per slot (measured and rejected).
#include "AI/transposition.h"

#include "AI/random.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {
uint64_t positionKey = 0; // the key the benchmarks probe and store
} // namespace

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

// The plain table: the same rules, emptied by a pass over every byte.
// Out of line like the engine's functions, so that all three compare alike.
[[gnu::noinline]] ProbeResult plainProbe(uint64_t positionKey, int depth, int alpha, int beta) {
    const TTEntry e = loadSlot(TranspositionTable[keyLo(positionKey) & TT_INDEX_MASK]);
    if (e.keyLo != keyLo(positionKey) || e.keyHi != keyHi(positionKey)) return {TT_NO_VALUE, -1};
    if (e.depth < encodeDepth(depth)) return {TT_NO_VALUE, e.bestMove};
    if (e.kind == EXACT) return {e.value, -1};
    if (e.kind == UPPER_BOUND && e.value <= alpha) return {e.value, -1};
    if (e.kind == LOWER_BOUND && e.value >= beta) return {e.value, -1};
    return {TT_NO_VALUE, e.bestMove};
}

[[gnu::noinline]] void plainStore(uint64_t positionKey, int depth, int value, uint8_t kind,
                                  int16_t move) {
    TTSlot& s = TranspositionTable[keyLo(positionKey) & TT_INDEX_MASK];
    const TTEntry e = loadSlot(s);
    const uint8_t encoded = encodeDepth(depth);
    if (e.kind != KIND_UNUSED && e.depth > encoded) return;
    writeSlot(s, TTEntry{keyLo(positionKey), keyHi(positionKey), value, kind, encoded, move});
}

// The rejected alternative: a generation byte per slot in a second 16 MiB
// array; emptying is one increment, but every access touches two cache lines.
// (Out of line, and its probe calls plainProbe for the rules.)
uint8_t slotGeneration[TT_SLOTS];
uint8_t currentGeneration = 1;

[[gnu::noinline]] ProbeResult generationProbe(uint64_t positionKey, int depth, int alpha,
                                              int beta) {
    const uint32_t index = keyLo(positionKey) & TT_INDEX_MASK;
    if (slotGeneration[index] != currentGeneration)
        return {TT_NO_VALUE, int16_t(positionKey == 0 ? 0 : -1)};
    return plainProbe(positionKey, depth, alpha, beta);
}

[[gnu::noinline]] void generationStore(uint64_t positionKey, int depth, int value, uint8_t kind,
                                       int16_t move) {
    const uint32_t index = keyLo(positionKey) & TT_INDEX_MASK;
    TTSlot& s = TranspositionTable[index];
    const TTEntry e = loadSlot(s);
    const uint8_t encoded = encodeDepth(depth);
    if (slotGeneration[index] == currentGeneration && e.kind != KIND_UNUSED && e.depth > encoded)
        return;
    slotGeneration[index] = currentGeneration;
    writeSlot(s, TTEntry{keyLo(positionKey), keyHi(positionKey), value, kind, encoded, move});
}

void startFresh() {
    setFixedSeed(1);
    newSearchTables();
    clearWholeTable();
    std::memset(slotGeneration, 0, sizeof(slotGeneration));
}

// Independent probes of half-filled slots: the memory system overlaps them.
template <ProbeResult (*probe)(uint64_t, int, int, int),
          void (*store)(uint64_t, int, int, uint8_t, int16_t)>
void probeSpread(benchmark::State& state) {
    startFresh();
    const std::vector<uint64_t> keys = randomKeys(SPREAD_KEYS);
    for (size_t k = 0; k < keys.size(); k += 2) {
        positionKey = keys[k];
        store(positionKey, 3, 10, EXACT, 5);
    }
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        benchmark::DoNotOptimize(probe(positionKey, 2, -100, 100));
        k = (k + 1) & (SPREAD_KEYS - 1);
    }
    newSearchTables();
}
void BM_ProbeEntrySpread(benchmark::State& state) {
    probeSpread<probeEntry, storeEntry>(state);
}
void BM_ProbeSpreadPlainTable(benchmark::State& state) {
    probeSpread<plainProbe, plainStore>(state);
}
void BM_ProbeSpreadGenerationBytes(benchmark::State& state) {
    probeSpread<generationProbe, generationStore>(state);
}
BENCHMARK(BM_ProbeEntrySpread);
BENCHMARK(BM_ProbeSpreadPlainTable);
BENCHMARK(BM_ProbeSpreadGenerationBytes);

// One node's table work: a probe on entry and a store on the way out, the next
// key depending on the answer (value & 1 is always 0 here, but the compiler
// cannot know).
template <ProbeResult (*probe)(uint64_t, int, int, int),
          void (*store)(uint64_t, int, int, uint8_t, int16_t)>
void nodeChain(benchmark::State& state) {
    startFresh();
    const std::vector<uint64_t> keys = randomKeys(SPREAD_KEYS);
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        const ProbeResult r = probe(positionKey, 2, -100, 100);
        store(positionKey, 2, 10, UPPER_BOUND, 5);
        k = (k + 1 + size_t(r.value & 1)) & (SPREAD_KEYS - 1);
    }
    newSearchTables();
}
void BM_NodeChain(benchmark::State& state) {
    nodeChain<probeEntry, storeEntry>(state);
}
void BM_NodeChainPlainTable(benchmark::State& state) {
    nodeChain<plainProbe, plainStore>(state);
}
void BM_NodeChainGenerationBytes(benchmark::State& state) {
    nodeChain<generationProbe, generationStore>(state);
}
BENCHMARK(BM_NodeChain);
BENCHMARK(BM_NodeChainPlainTable);
BENCHMARK(BM_NodeChainGenerationBytes);

// The same few slots again and again: the cost of the code without the memory.
void BM_ProbeEntryCached(benchmark::State& state) {
    setFixedSeed(1);
    newSearchTables();
    const std::vector<uint64_t> keys = randomKeys(64);
    for (uint64_t key : keys) {
        positionKey = key;
        storeEntry(positionKey, 3, 10, LOWER_BOUND, 5);
    }
    size_t k = 0;
    for (auto _ : state) {
        positionKey = keys[k];
        benchmark::DoNotOptimize(probeEntry(positionKey, 2, -100, 100));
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
        storeEntry(positionKey, 3, 10, EXACT, 5);
        k = (k + 1) & 63;
    }
    benchmark::DoNotOptimize(TranspositionTable[keyLo(keys[0]) & TT_INDEX_MASK]);
}
BENCHMARK(BM_StoreEntryCached);

// newSearchTables with the plain emptying: the keys, then every byte.
void BM_NewSearchTablesPlainClear(benchmark::State& state) {
    setFixedSeed(1);
    for (auto _ : state) {
        newSearchTables();
        clearWholeTable();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NewSearchTablesPlainClear)->Unit(benchmark::kMillisecond);

// newSearchTables as built, after a search that used the given number of
// slots: the keys, then those slots only (past TT_LISTED_SLOTS, the whole table).
void BM_NewSearchTablesAfterUsedSlots(benchmark::State& state) {
    setFixedSeed(1);
    const std::vector<uint64_t> keys = randomKeys(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (uint64_t key : keys) {
            positionKey = key;
            storeEntry(positionKey, 1, 1, EXACT, 1);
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
    ->Arg(500000)
    ->Arg(600000)
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
