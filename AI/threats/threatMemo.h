// The visited-position set of the threat-sequence search: threatPath (the
// moves of the current line of play), threatPathKey (its order-free form) and
// ThreatMemo (position key -> packed result). The threat search keeps one
// path and one memo in each search context's ThreatState.
#pragma once
#include "AI/board.h"

#include <cstdint>
#include <vector>

// Move character of window cell (i, j): (j + 1) * N + i, the window move
// number plus N, so never 0.
inline uint16_t moveCharacter(const Rules& rules, int move) {
    return static_cast<uint16_t>(move + rules.searchWindow.side);
}

// Attacker moves at even indices, the defender's replies at the odd ones.
// Every pair fills two empty cells, so the window bounds the length.
constexpr int THREAT_PATH_CAPACITY = BOARD_CELLS;

struct ThreatPath {
    uint16_t chars[THREAT_PATH_CAPACITY];
    int length;
};

inline void threatPathAppend(ThreatPath& path, uint16_t ch) {
    path.chars[path.length++] = ch;
}
inline void threatPathRemovePair(ThreatPath& path) {
    path.length -= 2;
}
inline void threatPathEmpty(ThreatPath& path) {
    path.length = 0;
}

// Writes the position key of path[0..length) to key[0..length): the attacker
// moves sorted ascending at the even indices, the replies sorted at the odd ones.
void threatPathKey(const uint16_t* path, int length, uint16_t* key);

// P = P * 5 + ch over the key, then length * P, all modulo 2^32.
uint32_t threatMemoHash(const uint16_t* key, int length);

// Memo entry: (remaining depth << 16) + result, where the result is a winning
// cell, NO_WIN or UNDECIDED and the depth is at least 1, so an entry is never 0.
constexpr int MEMO_DEPTH_SHIFT = 16;
constexpr int MEMO_RESULT_MASK = 0xFFFF;
constexpr int MEMO_ABSENT = -1;
// Keys are kept inline in the slots. The searches of the driver use keys of
// at most 8 characters; longer keys are never stored and never found.
constexpr int MEMO_KEY_CAPACITY = 16;
constexpr int MEMO_INITIAL_SLOTS = 1 << 14;

struct ThreatMemoSlot {
    uint32_t generation; // the slot is live only when it equals the memo's generation
    uint32_t hash;
    int32_t entry;
    uint16_t length;
    uint16_t chars[MEMO_KEY_CAPACITY];
};
static_assert(sizeof(ThreatMemoSlot) == 48);

// Open addressing with linear probing. Clearing bumps the generation, so the
// storage is kept across searches; it only grows (load at most one half).
struct ThreatMemo {
    std::vector<ThreatMemoSlot> slots;
    uint32_t generation = 1;
    uint32_t live = 0;
};

int memoFind(const ThreatMemo& memo, const uint16_t* key, int length);
void memoStore(ThreatMemo& memo, const uint16_t* key, int length, int entry);
void memoClear(ThreatMemo& memo);
