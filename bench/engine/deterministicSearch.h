// The deterministic search of the whole-engine benchmark and the fixed list
// of searches whose summed node count is the engine's signature. Shared by
// vorlix-bench and the signature test; they build their own search request
// and listener, and no clock and no watchdog are involved.
#pragma once
#include "AI/AIx.h"
#include "AI/board.h"
#include "AI/random.h"
#include "AI/searchContext.h"
#include "AI/searchControl.h"
#include "AI/searchListener.h"
#include "AI/searchRequest.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Moves are packed as x + MOVE_STRIDE * y, as the protocol packs them.
constexpr int MOVE_STRIDE = 20;
constexpr int MIN_BOARD_SIDE = 5;
constexpr int MAX_BOARD_SIDE = 20;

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
        const int cell = x + MOVE_STRIDE * y;
        for (int c : cells)
            if (c == cell) return false;
        cells.push_back(cell);
        p += used;
    }
    const int count = static_cast<int>(cells.size());
    return count > 0 && count < size * size;
}

// A search of the position on the whole board under a rule given as INFO
// rule gives it (0 freestyle, 1 exact five, 2 Renju), without a time limit.
inline SearchRequest positionRequest(int rule, int size, const std::vector<int>& cells,
                                     int depth = MAX_DEPTH, int threads = 1) {
    SearchRequest request;
    request.rules = Rules{SearchWindow{0, 0, size}, rule == 1, rule == 2};
    request.board = Board{};
    for (size_t t = 0; t < cells.size(); ++t) {
        const int x = cells[t] % MOVE_STRIDE, y = cells[t] / MOVE_STRIDE;
        request.board.cells[boardIndex(x, y)] = t % 2 == 0 ? 1 : -1;
    }
    request.board.count = static_cast<int32_t>(cells.size());
    request.timeBudget = 0;
    request.softBudget = 0;
    request.threads = threads;
    request.maxDepth = depth;
    return request;
}

// The benchmark's listener: keeps how the search ended and shows nothing.
class ReportKeeper final : public SearchListener {
  public:
    SearchReport report{};
    void onSearchEnd(const SearchReport& r) override { report = r; }
};

// The benchmark's own search context, made once.
inline SearchContext benchContext;

// One search as the move request runs it, but under a control that never
// stops it: no clock, no watchdog, no soft limit.
inline SearchReport deterministicSearch(int rule, int size, int seed, int depth,
                                        const std::vector<int>& cells, int threads = 1) {
    const SearchRequest request = positionRequest(rule, size, cells, depth, threads);
    ReportKeeper listener;
    setFixedSeed(static_cast<uint32_t>(seed));
    chooseMove(benchContext, request, NEVER_STOPPED, listener);
    clearFixedSeed();
    return listener.report;
}

// Summed nodeCount of the SIGNATURE searches; -1 if a move list is malformed.
inline int64_t signatureNodes() {
    int64_t total = 0;
    for (const SignatureSearch& s : SIGNATURE) {
        std::vector<int> cells;
        if (!parseMoves(s.moves, s.size, cells)) return -1;
        total += deterministicSearch(s.rule, s.size, s.seed, s.depth, cells).nodes;
    }
    return total;
}
