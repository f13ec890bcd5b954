#include "AI/transposition.h"

#include "AI/random.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

TTSlot TranspositionTable[TT_SLOTS];
uint64_t ZobristKeys[2][400];

namespace {

// Every slot that may have become non-zero since the table was last emptied is
// listed here, so that emptying the table touches only those slots. Past the
// capacity the list stops growing and the next emptying clears the whole table,
// which then is the cheaper of the two. Search threads list slots at once; a
// slot that two of them found unused may be listed twice.
uint32_t usedSlots[TT_LISTED_SLOTS];
std::atomic<uint32_t> usedCount{0};

inline void rememberSlot(uint32_t index) {
    const uint32_t k = usedCount.fetch_add(1, std::memory_order_relaxed);
    if (k < TT_LISTED_SLOTS) usedSlots[k] = index;
}

// Runs while no search thread is searching.
void emptyTable() {
    const uint32_t used = usedCount.load();
    if (used > TT_LISTED_SLOTS) {
        clearWholeTable();
    } else {
        for (uint32_t k = 0; k < used; ++k) TranspositionTable[usedSlots[k]] = TTSlot{};
    }
    usedCount.store(0);
}

// Asks the system to back the table with huge pages where it offers them on
// request: probes land at random over 256 MiB, and with small pages nearly
// every one misses the TLB. The contents stay as they are (all zero here,
// since this runs before main).
bool adviseHugePages() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t HUGE_PAGE = uintptr_t{1} << 21;
    const auto first = reinterpret_cast<uintptr_t>(TranspositionTable);
    const auto last = reinterpret_cast<uintptr_t>(TranspositionTable + TT_SLOTS);
    const uintptr_t begin = (first + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t end = last & ~(HUGE_PAGE - 1);
    if (end > begin)
        return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0;
#endif
    return false;
}
const bool hugePagesAdvised = adviseHugePages();

inline uint64_t drawKey() {
    const uint64_t r1 = uint64_t(drawRandom());
    const uint64_t r2 = uint64_t(drawRandom());
    const uint64_t r3 = uint64_t(drawRandom());
    const uint64_t r4 = uint64_t(drawRandom());
    const uint64_t r5 = uint64_t(drawRandom());
    return (r1 << 60) ^ (r2 << 45) ^ (r3 << 30) ^ (r4 << 15) ^ r5;
}

} // namespace

uint64_t boardKey(const Rules& rules, const Board& board) {
    const int n = rules.searchWindow.side;
    uint64_t key = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int32_t v = board.cells[boardIndex(i, j)];
            if (v != 0) key ^= ZobristKeys[planeOf(v)][moveNumber(rules, i, j)];
        }
    }
    return key;
}

void warmTranspositionTable() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    constexpr size_t PAGE_BYTES = 4096;
    // Volatile, so that the compiler keeps each read and write-back: the write
    // is what makes the system back the page with memory.
    volatile unsigned char* bytes = reinterpret_cast<unsigned char*>(TranspositionTable);
    for (size_t k = 0; k < sizeof(TranspositionTable); k += PAGE_BYTES) bytes[k] = bytes[k];
}

void clearWholeTable() {
    std::memset(TranspositionTable, 0, sizeof(TranspositionTable));
}

void newSearchTables() {
    seedRandom(searchSeed());
    for (auto& plane : ZobristKeys)
        for (uint64_t& key : plane) key = drawKey();
    emptyTable();
}

int16_t probeRootHint(uint64_t positionKey) {
    const TTEntry e = loadSlot(TranspositionTable[keyLo(positionKey) & TT_INDEX_MASK]);
    if (e.keyLo != keyLo(positionKey) || e.keyHi != keyHi(positionKey)) return -1;
    return e.bestMove;
}

void storeEntry(uint64_t positionKey, int depth, int value, uint8_t kind, int16_t move) {
    const uint32_t index = keyLo(positionKey) & TT_INDEX_MASK;
    TTSlot& slot = TranspositionTable[index];
    const TTEntry e = loadSlot(slot);
    const uint8_t encoded = encodeDepth(depth);
    // An entry in use survives only a strictly shallower search; its keys are
    // not compared, so a deeper entry of another position survives too.
    if (e.kind != KIND_UNUSED && e.depth > encoded) return;
    if (e.kind == KIND_UNUSED) rememberSlot(index);
    writeSlot(slot, TTEntry{keyLo(positionKey), keyHi(positionKey), value, kind, encoded, move});
}

TTSlot& currentSlot(uint64_t positionKey) {
    const uint32_t index = keyLo(positionKey) & TT_INDEX_MASK;
    TTSlot& slot = TranspositionTable[index];
    if (loadSlot(slot).kind == KIND_UNUSED) rememberSlot(index);
    return slot;
}
