// Position keys and the transposition table. The keys and the table are
// process-wide, shared by every search thread and made anew by newSearchTables
// at the start of every move search; positionKey is each search thread's own.
// The driver and the alpha-beta search probe and store through them.
#pragma once
#include "AI/board.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int TT_BITS = 24;
constexpr uint32_t TT_SLOTS = 1u << TT_BITS;
constexpr uint32_t TT_INDEX_MASK = TT_SLOTS - 1;
constexpr int32_t TT_NO_VALUE = INT32_MIN;

// TTEntry kinds
constexpr uint8_t KIND_UNUSED = 0;
constexpr uint8_t EXACT = 1;
constexpr uint8_t UPPER_BOUND = 2;
constexpr uint8_t LOWER_BOUND = 3;

// The depth byte holds depth + TT_DEPTH_BIAS as an unsigned value, saturated to
// 0..255, so depths TT_MIN_DEPTH..TT_MAX_DEPTH are held exactly and a deeper
// search always has the larger byte; probe and store compare the bytes. Forced
// lines carry the search far below depth 0, while the deepest entry written is
// the root's at nominal depth + 1 = 15: the bias leaves room for both, and only
// lines more than 224 plies below their nominal depth would share a byte.
constexpr int TT_DEPTH_BIAS = 224;
constexpr int TT_MIN_DEPTH = -TT_DEPTH_BIAS;
constexpr int TT_MAX_DEPTH = 255 - TT_DEPTH_BIAS;

inline uint8_t encodeDepth(int depth) {
    const int clamped = depth < TT_MIN_DEPTH   ? TT_MIN_DEPTH
                        : depth > TT_MAX_DEPTH ? TT_MAX_DEPTH
                                               : depth;
    return static_cast<uint8_t>(clamped + TT_DEPTH_BIAS);
}
inline int decodeDepth(uint8_t depth) {
    return int(depth) - TT_DEPTH_BIAS;
}

// One entry: both key words of the stored position, its value for the side to
// move, kind (0 unused), depth byte (encodeDepth) and best move (-1 none).
struct TTEntry {
    uint32_t keyLo;
    uint32_t keyHi;
    int32_t value;
    uint8_t kind;
    uint8_t depth;
    int16_t bestMove;
};
static_assert(sizeof(TTEntry) == 16);
static_assert(offsetof(TTEntry, keyHi) == 4 && offsetof(TTEntry, value) == 8 &&
              offsetof(TTEntry, kind) == 12 && offsetof(TTEntry, depth) == 13 &&
              offsetof(TTEntry, bestMove) == 14);

// One slot of the shared table, an entry as two words: data holds bytes 8-15 of
// the entry (value, kind, depth, best move) and check holds its key XOR data.
// Search threads read and write the words separately, so a read may see the
// halves of two different writes; such a torn slot decodes to a key that is
// not the stored position's, and it is never a hit for the position probed.
// An all-zero slot is the unused entry.
struct alignas(16) TTSlot {
    uint64_t check;
    uint64_t data;
};
static_assert(sizeof(TTSlot) == 16);

inline uint64_t entryData(const TTEntry& e) {
    return uint64_t(uint32_t(e.value)) | uint64_t(e.kind) << 32 | uint64_t(e.depth) << 40 |
           uint64_t(uint16_t(e.bestMove)) << 48;
}

// Relaxed atomic word accesses: plain loads and stores on x86-64.
inline TTEntry loadSlot(const TTSlot& slot) {
    const uint64_t check =
        std::atomic_ref<const uint64_t>(slot.check).load(std::memory_order_relaxed);
    const uint64_t data =
        std::atomic_ref<const uint64_t>(slot.data).load(std::memory_order_relaxed);
    const uint64_t key = check ^ data;
    return TTEntry{uint32_t(key),       uint32_t(key >> 32), int32_t(uint32_t(data)),
                   uint8_t(data >> 32), uint8_t(data >> 40), int16_t(uint16_t(data >> 48))};
}
inline void writeSlot(TTSlot& slot, const TTEntry& e) {
    const uint64_t data = entryData(e);
    const uint64_t key = uint64_t(e.keyLo) | uint64_t(e.keyHi) << 32;
    std::atomic_ref<uint64_t>(slot.check).store(key ^ data, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(slot.data).store(data, std::memory_order_relaxed);
}

// The slot of a position is keyLo & TT_INDEX_MASK. Its bytes are always those
// of a table zeroed at the start of the search, so it may be read directly
// (with loadSlot); write it only through storeEntry or currentSlot, since
// newSearchTables empties only the slots those two have handed out. Shared by
// every search thread.
extern TTSlot TranspositionTable[TT_SLOTS];
static_assert(sizeof(TranspositionTable) == (uint64_t(1) << 28));

// Slots whose emptying newSearchTables can list; past this many it clears the
// whole table instead, which then costs less than emptying slot by slot.
constexpr uint32_t TT_LISTED_SLOTS = 1u << 19;

// Plane 0: keys of +1 stones, plane 1: keys of -1 stones, by window move number.
extern uint64_t ZobristKeys[2][400];
// A position key (a search context's positionKey): keyLo is its low 32 bits, keyHi its high 32
// bits.

inline uint32_t keyLo(uint64_t key) {
    return static_cast<uint32_t>(key);
}
inline uint32_t keyHi(uint64_t key) {
    return static_cast<uint32_t>(key >> 32);
}

// The key of the stone about to be placed on window move number m.
inline uint64_t stoneKey(const Board& board, int m) {
    return ZobristKeys[board.count & 1][m];
}

// XOR of the keys of every stone of the window (the root's position key).
uint64_t boardKey(const Rules& rules, const Board& board);

struct ProbeResult {
    int32_t value; // TT_NO_VALUE when no usable value
    int16_t hint;  // best move of a matching entry, -1 for none
};

// Seeds the generator with searchSeed(), draws all 800 keys and empties the table.
// Called once at the start of every move search.
void newSearchTables();

// The table's answer for the position of key positionKey searched at `depth` with the
// window (alpha, beta): a usable stored value alone, or TT_NO_VALUE with the
// stored best move of a matching entry as the hint. Inline: every node of the
// search probes.
inline ProbeResult probeEntry(uint64_t positionKey, int depth, int alpha, int beta) {
    const TTEntry e = loadSlot(TranspositionTable[keyLo(positionKey) & TT_INDEX_MASK]);
    if (e.keyLo != keyLo(positionKey) || e.keyHi != keyHi(positionKey)) return {TT_NO_VALUE, -1};
    if (e.depth < encodeDepth(depth)) return {TT_NO_VALUE, e.bestMove};
    if (e.kind == EXACT) return {e.value, -1};
    if (e.kind == UPPER_BOUND && e.value <= alpha) return {e.value, -1};
    if (e.kind == LOWER_BOUND && e.value >= beta) return {e.value, -1};
    return {TT_NO_VALUE, e.bestMove};
}

// The best move stored for positionKey when both key words match,
// else -1. The driver's root probe.
int16_t probeRootHint(uint64_t positionKey);

// Writes the entry of the position of key positionKey unless the slot is in use with a deeper
// search (of any position). Also the driver's root store: storeEntry(d + 1, ...).
void storeEntry(uint64_t positionKey, int depth, int value, uint8_t kind, int16_t move);

// The slot of positionKey, for direct reads (loadSlot) and writes (writeSlot)
// until the next newSearchTables. A written depth must be encoded with
// encodeDepth.
TTSlot& currentSlot(uint64_t positionKey);

// Makes every page of the table resident, once per process, leaving its
// contents as they are: the command loop calls it when a game is set up, so
// that the first search does not spend its time budget on page faults.
void warmTranspositionTable();

// Empties every slot with one pass over the whole table; newSearchTables does
// this only when too many slots were used to empty them one by one.
void clearWholeTable();
