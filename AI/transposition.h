// Position keys and the transposition table. The keys and the table are
// process-wide, made anew by newSearchTables at the start of every move
// search; the driver and the alpha-beta search probe and store through them.
#pragma once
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

struct TTEntry {
    uint32_t keyLo;
    uint32_t keyHi;
    int32_t value;
    uint8_t kind;
    uint8_t depth;
    int16_t bestMove;
};
static_assert(sizeof(TTEntry) == 16);

// Plane 0: keys of +1 stones, plane 1: keys of -1 stones, by window move number.
extern uint64_t ZobristKeys[2][400];
extern uint64_t positionKey; // keyLo is the low 32 bits, keyHi the high 32 bits

struct ProbeResult {
    int32_t value; // TT_NO_VALUE when no usable value
    int16_t hint;  // best move of a matching entry, -1 for none
};

// New random keys and an empty table; called once at the start of every move search.
void newSearchTables();

ProbeResult probeEntry(int depth, int alpha, int beta);

// Writes the current position's entry unless the slot holds a deeper one.
void storeEntry(int depth, int value, uint8_t kind, int16_t move);

// The slot of the current positionKey, for the driver's direct use.
TTEntry& currentSlot();
