// The deterministic search of the whole-engine benchmark and the fixed list
// of searches whose summed node count is the engine's signature. Shared by
// vorlix-bench and the signature test; no clock and no watchdog are involved.
#pragma once
#include "AI/AIx.h"
#include "AI/board.h"
#include "AI/random.h"
#include "AI/searchContext.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// The deterministic searches of the signature: several positions, each rule,
// depths up to 4.
struct SignatureSearch {
    int rule;
    int size;
    int seed;
    int depth;
    const char* moves;
};
inline const SignatureSearch SIGNATURE[] = {
    {0, 15, 1, 4, "7,7 8,8 8,6 6,8 9,7"},
    {0, 15, 2, 4,
     "6,6 7,5 8,6 7,6 6,7 5,7 7,7 8,7 9,7 6,8 7,8 8,8 5,9 9,8 8,9 7,9 10,9 9,10 6,10 4,10"},
    {1, 15, 3, 4, "7,7 8,8 8,6 6,8 9,7 7,9"},
    {1, 15, 4, 2, "8,5 6,5 7,6 8,6 7,7 6,7 8,7 9,7 5,8 7,8 8,8 7,9 9,9 10,10"},
    {2, 15, 5, 4, "8,5 6,5 7,6 8,6 7,7 6,7 8,7 9,7 5,8 7,8 8,8 7,9 9,9 10,10"},
    {2, 15, 6, 2, "7,7 8,8 8,6 6,8"},
    {0, 20, 7, 2, "9,9 11,8 11,9 10,9 10,10 9,10 11,10 12,10 9,11 10,11 12,11 8,12 11,12 12,12"},
    {0, 15, 8, 4, "6,7 3,3 7,7 12,2 8,5 2,12 8,6 12,12 11,11 4,9"},
    {0, 9, 9, 4, "4,4 5,5 3,5 5,3"},
};

inline void setRule(int rule) {
    exactFive = rule == 1;
    renjuRule = rule == 2;
}

// Parses "x,y x,y ..." into packed cells; false on a malformed or repeated
// move, or when no empty cell is left (the engine is not asked for a move then).
inline bool parseMoves(const char* text, int size, std::vector<int>& cells) {
    cells.clear();
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        int x, y, used = 0;
        if (std::sscanf(p, "%d,%d%n", &x, &y, &used) != 2 || x < 0 || y < 0 || x >= size ||
            y >= size)
            return false;
        const int cell = x + CELL_STRIDE * y;
        for (int c : cells)
            if (c == cell) return false;
        cells.push_back(cell);
        p += used;
    }
    const int count = static_cast<int>(cells.size());
    return count > 0 && count < size * size && count <= RECORD_CAPACITY;
}

// The game record for a position on a fresh engine state, whole-board window.
inline void loadRecord(int rule, int size, const std::vector<int>& cells) {
    resetSettings();
    boardSize = size;
    setRule(rule);
    gameRecord.count = 0;
    for (int c : cells) gameRecord.moves[gameRecord.count++] = c;
}

// The benchmark's own search context, made once.
inline SearchContext benchContext;

// One search as the move request runs it, but without clock or watchdog:
// searchState stays SEARCH_RUNNING and softTimeUp stays off throughout.
inline int deterministicSearch(int rule, int size, int seed, int depth,
                               const std::vector<int>& cells) {
    loadRecord(rule, size, cells);
    SearchContext& ctx = benchContext;
    ctx.rules = Rules{SearchWindow{0, 0, size}, exactFive, renjuRule};
    Board& board = ctx.board;
    std::memset(&board, 0, sizeof board);
    clearSearchTables(ctx);
    for (int t = 0; t < gameRecord.count; ++t) {
        const int x = gameRecord.moves[t] % CELL_STRIDE, y = gameRecord.moves[t] / CELL_STRIDE;
        board.cells[boardIndex(x, y)] = (t % 2 == 0) ? 1 : -1;
    }
    board.count = gameRecord.count;
    searchState.store(SEARCH_RUNNING);
    softTimeUp.store(false);
    setFixedSeed(static_cast<uint32_t>(seed));
    lastNominalDepth = depth;
    const int m = chooseMove(ctx);
    lastNominalDepth = MAX_DEPTH;
    clearFixedSeed();
    return m;
}

// Summed nodeCount of the SIGNATURE searches; -1 if a move list is malformed.
inline int64_t signatureNodes() {
    int64_t total = 0;
    for (const SignatureSearch& s : SIGNATURE) {
        std::vector<int> cells;
        if (!parseMoves(s.moves, s.size, cells)) return -1;
        deterministicSearch(s.rule, s.size, s.seed, s.depth, cells);
        total += lastSearchReport.nodes;
    }
    return total;
}
