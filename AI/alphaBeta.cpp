#include "AI/alphaBeta.h"

#include "AI/busyPositions.h"
#include "AI/candidates.h"
#include "AI/patterns/boardLines.h"
#include "AI/patterns/evaluation.h"
#include "AI/searchContext.h"
#include "AI/transposition.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace {

// A node's candidates: each (key, move) packed as key * 65536 + move, so
// that among equal keys the larger move number is the larger entry, which is
// the order in which a later-scanned move goes in front of an earlier one in
// the node's list. The list is the `width` largest entries, largest first.
constexpr int MOVE_BITS = 16;

inline int64_t packCandidate(int key, int m) {
    return static_cast<int64_t>(key) * (int64_t{1} << MOVE_BITS) + m;
}
inline int candidateMove(int64_t slot) {
    return static_cast<int>(slot & 0xFFFF);
}

// Line cell at position x, the border for every position beyond the array.
inline int lineValue(const BorderedLine& line, int x) {
    const int index = x + LINE_OFFSET;
    return (index >= 0 && index < LINE_CAPACITY) ? line[index] : LINE_BORDER;
}

inline int packTwo(int first, int second) {
    return first | second << 8 | TWO_DEFENCE_CELLS;
}
inline int packThree(int first, int second, int third) {
    return third | first << 8 | second << 16 | THREE_DEFENCE_CELLS;
}

// The cells (Board indices) that stop the opponent's open three through the
// threat cell (iT, jT), from the first line (in direction order) that names
// any; returns how many, 0 when no line does.
int threeDefenceMoves(const Rules& rules, const Board& board, int iT, int jT, int opponent,
                      int (&out)[3]) {
    BorderedLine line;
    for (int d = 0; d < DIRECTIONS; ++d) {
        const int p = readBoardLine(rules, board, iT, jT, d, line);
        int q;
        if (line[p + 1 + LINE_OFFSET] == opponent)
            q = p + 1;
        else if (line[p - 1 + LINE_OFFSET] == opponent)
            q = p - 1;
        else
            continue;
        const int r = threeDefenceCells(rules, line, q);
        if (r <= 0) continue;
        int cells[3];
        int count;
        if (r >= THREE_DEFENCE_CELLS) {
            cells[0] = (r >> 8) & 0xFF;
            cells[1] = (r >> 16) & 0xFF;
            cells[2] = r & 0xFF;
            count = 3;
        } else {
            cells[0] = r & 0xFF;
            cells[1] = (r >> 8) & 0xFF;
            count = 2;
        }
        int found = 0;
        for (int k = 0; k < count; ++k) {
            int ci, cj;
            if (lineCell(rules, iT, jT, d, cells[k], ci, cj)) out[found++] = boardIndex(ci, cj);
        }
        return found;
    }
    return 0;
}

// Calls take(cell, m) for every window cell whose score in `scores` lies in
// [low, high], row by row of the Board; a row's cells are compared four at a
// time (SSE2) and the answers packed into one bit mask. The visiting order
// does not matter: the callers keep a set of entries or the smallest move
// number.
template <class Take>
void scanWindow(const Rules& rules, const int32_t* scores, int low, int high, Take take) {
    const int n = rules.searchWindow.side;
    const __m128i belowLow = _mm_set1_epi32(low - 1);
    const __m128i aboveHigh = _mm_set1_epi32(high);
    // A row's BOARD_STRIDE (20) cells are read whole; the bits past the
    // window's edge are dropped.
    static_assert(BOARD_STRIDE == 20);
    const uint32_t window = (uint32_t{1} << n) - 1;
    for (int i = 0; i < n; ++i) {
        const int32_t* row = scores + boardIndex(i, 0);
        const auto inRange = [&](int j) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
            return _mm_andnot_si128(_mm_cmpgt_epi32(s, aboveHigh), _mm_cmpgt_epi32(s, belowLow));
        };
        // All-ones or zero lanes stay so through the saturating packs.
        const __m128i first16 = _mm_packs_epi16(_mm_packs_epi32(inRange(0), inRange(4)),
                                                _mm_packs_epi32(inRange(8), inRange(12)));
        uint32_t lanes = uint32_t(_mm_movemask_epi8(first16));
        if (n > 16) lanes |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(inRange(16)))) << 16;
        for (lanes &= window; lanes != 0; lanes &= lanes - 1) {
            const int k = std::countr_zero(lanes);
            take(boardIndex(i, k), k * n + i);
        }
    }
}

// Calls visit(cell, m) for the window cells in the union of two class sets.
template <class Visit>
void visitClassCells(const Rules& rules, const uint64_t* a, const uint64_t* b, Visit visit) {
    const int n = rules.searchWindow.side;
    for (int word = 0; word < CELL_SET_WORDS; ++word) {
        for (uint64_t bits = a[word] | b[word]; bits != 0; bits &= bits - 1) {
            const int cell = 64 * word + std::countr_zero(bits);
            const int i = cell / BOARD_STRIDE, j = cell % BOARD_STRIDE;
            if (i < n && j < n) visit(cell, moveNumber(rules, i, j));
        }
    }
}

constexpr int GATHER_SLACK = 24;                 // entries beyond the width before the guess rises
constexpr int MAX_GATHER_THRESHOLD = FIVE_SCORE; // every five-scoring cell is gathered

// The node's entries: gathered unordered, then taken largest first; the
// largest so far is kept as they come.
struct Candidates {
    int count = 0;     // entries gathered
    int fiveCell = -1; // the first cell in scan order that ends the node as a five
    int largest = 0;   // index of the largest entry, when count > 0
    int64_t largestEntry = INT64_MIN;
    int64_t entry[BOARD_CELLS];
    void add(int64_t e) {
        if (e > largestEntry) largestEntry = e, largest = count;
        entry[count++] = e;
    }
};

inline void gather(Candidates& c, int m, int w, int hint) {
    if (m == hint)
        c.add(packCandidate(HINT_KEY, m));
    else if (w >= FIVE_SCORE)
        c.fiveCell = c.fiveCell < 0 ? m : std::min(c.fiveCell, m);
    else
        c.add(packCandidate(w - KEY_OFFSET, m));
}

// With a threat cell T (the opponent c makes an open four there): the defence
// bonus when nothing forces, then the four bonus or the penalty on every
// empty cell, so cells without a candidate score can become candidates.
// Gathers every cell left above 0: the candidates scoring above the penalty
// or with a four class (the four cells among them), and the defence cells.
[[gnu::noinline]] void gatherAgainstThree(SearchContext& ctx, bool defend, int threat, int opponent,
                                          int hint, Candidates& c) {
    const Board& board = ctx.board;
    const Rules& rules = ctx.rules;
    const int n = rules.searchWindow.side;
    const int ownPlane = planeOf(-opponent), oppPlane = planeOf(opponent);
    const int32_t* scores = ctx.candidates.emptyCellScores[ownPlane];
    const int32_t* ownClasses = ctx.candidates.candidateClasses[ownPlane];
    const int32_t* oppClasses = ctx.candidates.candidateClasses[oppPlane];
    int defence[3];
    const int defenceCount =
        defend ? threeDefenceMoves(rules, board, threat % n, threat / n, opponent, defence) : 0;
    const auto bonus = [&](int cell) {
        int sum = 0;
        for (int k = 0; k < defenceCount; ++k) sum += defence[k] == cell ? DEFENCE_BONUS : 0;
        return sum;
    };
    // A four for the side to move, on a cell that neither forces nor is a
    // threat cell itself, as the move generation classes them.
    const auto take = [&](int cell, int m) {
        const bool four = ownClasses[cell] == CLASS_FOUR && oppClasses[cell] != CLASS_FIVE &&
                          oppClasses[cell] != CLASS_OPEN_FOUR;
        const int w = scores[cell] + bonus(cell) + (four ? FOUR_BONUS : -NON_DEFENCE_PENALTY);
        if (w > 0) gather(c, m, w, hint);
    };
    // The candidates scoring above the penalty, then those at or below it
    // with a four class.
    const auto visited = [&](int cell) {
        return scores[cell] > NON_DEFENCE_PENALTY ||
               (scores[cell] > 0 && ownClasses[cell] == CLASS_FOUR);
    };
    scanWindow(rules, scores, NON_DEFENCE_PENALTY + 1, INT32_MAX, take);
    const uint64_t* fourCells = ctx.candidates.classCells[ownPlane][FOUR_CLASS_CELLS];
    visitClassCells(rules, fourCells, fourCells, [&](int cell, int m) {
        if (scores[cell] > 0 && scores[cell] <= NON_DEFENCE_PENALTY) take(cell, m);
    });
    for (int k = 0; k < defenceCount; ++k) {
        const int cell = defence[k];
        if (board.cells[cell] != 0 || visited(cell)) continue;
        const int w =
            ctx.candidates.candidateScores[ownPlane][cell] + DEFENCE_BONUS - NON_DEFENCE_PENALTY;
        if (w > 0) gather(c, moveNumber(rules, cell / BOARD_STRIDE, cell % BOARD_STRIDE), w, hint);
    }
}

} // namespace

int threeDefenceCells(const Rules& rules, const BorderedLine& line, int q) {
    const int n = rules.searchWindow.side;
    const int v = lineValue(line, q);
    if (v != 1 && v != -1) return 0;
    const bool exact = rules.exactFive || (rules.renjuRule && v == 1);
    auto cell = [&](int x) { return lineValue(line, x); };
    const int last = std::min(q, n - 4);
    for (int s = std::max(q - 3, 0); s <= last; ++s) {
        int stones = 0, empties = 0, g = -1;
        for (int x = s; x < s + 4; ++x) {
            const int value = cell(x);
            if (value == v)
                ++stones;
            else if (value == 0)
                ++empties, g = x;
        }
        if (stones != 3 || empties != 1 || g == s) continue;
        if (g == s + 1 || g == s + 2) {
            if (cell(s - 1) == 0 && cell(s + 4) == 0 &&
                (!exact || (cell(s - 2) != v && cell(s + 5) != v)))
                return packThree(s - 1, g, s + 4);
            continue;
        }
        // A solid three at s..s+2, the gap at s + 3.
        if (cell(s - 1) != 0 || cell(s - 2) == v || cell(s + 4) == v) continue;
        const bool leftOpen = cell(s - 2) == 0;
        const bool rightOpen = cell(s + 4) == 0;
        if (!exact) {
            if (leftOpen && rightOpen) return packTwo(s + 3, s - 1);
            if (leftOpen) return packThree(s - 2, s - 1, s + 3);
            if (rightOpen) return packThree(s - 1, s + 3, s + 4);
            continue;
        }
        const bool leftFree = leftOpen && cell(s - 3) != v;
        const bool rightFree = rightOpen && cell(s + 5) != v;
        if (leftFree && rightFree) return packTwo(s + 3, s - 1);
        if (leftFree) return packThree(s - 2, s - 1, s + 3);
        if (rightFree) return packThree(s - 1, s + 3, s + 4);
    }
    return 0;
}

int alphaBeta(SearchContext& ctx, int move, int width, int depth, int alpha, int beta,
              int trackSelDepth, int plyParity, double nodeBudget) {
    Board& board = ctx.board;
    const Rules& rules = ctx.rules;
    const int n = rules.searchWindow.side;
    const int cell = moveToBoardIndex(rules, move);
    width = std::clamp(width, 1, ROOT_WIDTH); // the list has ROOT_WIDTH slots

    // A leaf whose value is a threat runs this same node again as an
    // expanded node of depth EXTENSION_DEPTH; that is the only way round.
    for (;;) {
        if (!searchRunning(*ctx.control)) {
            ctx.search.searchStopped = true;
            return 0;
        }
        if (ctx.search.searchStopped) return 0;
        ++ctx.search.nodeCount;

        const int c = colourToMove(board);
        board.cells[cell] = c;
        ++board.count;

        const ProbeResult probe = probeEntry(ctx.positionKey, depth, alpha, beta);
        if (probe.value != TT_NO_VALUE) {
            board.cells[cell] = 0;
            --board.count;
            return probe.value;
        }
        const int hint = probe.hint;

        if (depth <= 0 && nodeBudget < 1.0) {
            int v = -evaluate(ctx.evaluation, rules, board, c, plyParity);
            if (v >= WIN_VALUE)
                v = MATE_SCORE - ctx.search.plyCount;
            else if (v <= -WIN_VALUE)
                v = ctx.search.plyCount - MATE_SCORE;
            board.cells[cell] = 0;
            --board.count;
            if ((v >= THREAT_VALUE && v < WIN_VALUE) || (v > -WIN_VALUE && v <= -THREAT_VALUE)) {
                depth = EXTENSION_DEPTH;
                nodeBudget = EXTENSION_BUDGET;
                trackSelDepth = 0;
                continue;
            }
            if (trackSelDepth) storeEntry(ctx.positionKey, 0, v, EXACT, -1);
            return v;
        }

        scoreCandidates(ctx.candidates, rules, board);

        // Move generation over the empty cells with a working score above 0
        // for the side to move s = -c (its candidate scores): whether a cell
        // forces (c completes a five there, or s makes an open four or a
        // five) and the threat cell, the last one in scan order where c
        // makes an open four. The same pass gathers the entries from the
        // threshold up, for the case that there is no threat cell.
        const int ownPlane = planeOf(-c), oppPlane = planeOf(c);
        const int32_t* scores = ctx.candidates.emptyCellScores[ownPlane];
        const int32_t* ownClasses = ctx.candidates.candidateClasses[ownPlane];
        const int32_t* oppClasses = ctx.candidates.candidateClasses[oppPlane];
        bool forcing = false;
        int threatCell = -1;
        visitClassCells(rules, ctx.candidates.classCells[ownPlane][OPEN_FOUR_OR_FIVE_CELLS],
                        ctx.candidates.classCells[oppPlane][OPEN_FOUR_OR_FIVE_CELLS],
                        [&](int bi, int m) {
                            if (scores[bi] <= 0) return;
                            if (oppClasses[bi] == CLASS_FIVE || ownClasses[bi] >= CLASS_OPEN_FOUR)
                                forcing = true;
                            else if (oppClasses[bi] == CLASS_OPEN_FOUR)
                                threatCell = std::max(threatCell, m);
                        });
        Candidates candidates;
        if (threatCell >= 0) {
            gatherAgainstThree(ctx, !forcing, threatCell, c, hint, candidates);
        } else {
            // From the guess down, halving the bound while fewer than the width
            // are gathered. The hint's entry is added when a candidate left out.
            int low = ctx.search.gatherThreshold;
            scanWindow(rules, scores, low, INT32_MAX,
                       [&](int bi, int m) { gather(candidates, m, scores[bi], hint); });
            const int hintScore =
                hint >= 0 && hint < n * n ? scores[moveToBoardIndex(rules, hint)] : 0;
            const bool lowered = candidates.count + (hintScore > 0 && hintScore < low) < width;
            while (candidates.fiveCell < 0 && low > 1 &&
                   candidates.count + (hintScore > 0 && hintScore < low) < width) {
                const int high = low - 1;
                low = std::max(1, low / 2);
                scanWindow(rules, scores, low, high,
                           [&](int bi, int m) { gather(candidates, m, scores[bi], hint); });
            }
            if (hintScore > 0 && hintScore < low) candidates.add(packCandidate(HINT_KEY, hint));
            if (lowered)
                ctx.search.gatherThreshold = low;
            else if (candidates.count > width + GATHER_SLACK)
                ctx.search.gatherThreshold = std::min(low + low / 4 + 1, MAX_GATHER_THRESHOLD);
        }
        if (candidates.fiveCell >= 0) {
            // The node ends at once as a win for the side to move.
            board.cells[cell] = 0;
            --board.count;
            const int win = MATE_SCORE - ctx.search.plyCount;
            if (trackSelDepth && !softLimitReached(*ctx.control) &&
                ctx.search.plyCount <= TT_WIN_PLY)
                storeEntry(ctx.positionKey, depth, win, EXACT,
                           static_cast<int16_t>(candidates.fiveCell));
            return win;
        }

        // The list is the `width` largest entries, searched largest first:
        // most nodes search one move only, so the largest is the one kept
        // while gathering and the rest are put in a heap when a second move
        // is needed.
        int moves = std::min(candidates.count, width);
        if (forcing) moves = std::min(moves, 1);
        int64_t* heapEnd = candidates.entry + candidates.count;
        if (moves > 0) std::iter_swap(candidates.entry + candidates.largest, heapEnd - 1);

        int bestValue = NO_MOVE_VALUE;
        int bestMove = -1;
        uint8_t kind = UPPER_BOUND;
        bool raised = false;
        const int childWidth =
            std::min(ctx.search.widthScaleNum * width / ctx.search.widthScaleDen + 1, width);
        const double childBudget = moves > 0 ? nodeBudget / moves : 0.0;
        const bool sharing = ctx.search.sharing && depth >= SHARING_DEPTH;
        // Searches child m; true when it decides the node (a win or a cutoff).
        // Beside other threads, the child's position is marked busy meanwhile.
        const auto searchChild = [&](int m) __attribute__((always_inline)) {
            const uint64_t key = ZobristKeys[board.count & 1][m];
            ctx.positionKey ^= key;
            ++ctx.search.plyCount;
            if (trackSelDepth && ctx.search.plyCount > ctx.search.selDepth)
                ctx.search.selDepth = ctx.search.plyCount;
            const uint64_t childKey = ctx.positionKey;
            if (sharing) markBusy(childKey);
            int v;
            if (raised) {
                v = -alphaBeta(ctx, m, childWidth, depth - 1, -alpha - 1, -alpha, trackSelDepth,
                               1 - plyParity, childBudget);
                if (alpha < v && v < beta)
                    v = -alphaBeta(ctx, m, childWidth, depth - 1, -beta, -alpha, trackSelDepth,
                                   1 - plyParity, childBudget);
            } else {
                v = -alphaBeta(ctx, m, childWidth, depth - 1, -beta, -alpha, trackSelDepth,
                               1 - plyParity, childBudget);
            }
            if (sharing) clearBusy(childKey);
            --ctx.search.plyCount;
            ctx.positionKey ^= key;
            bestValue = std::max(bestValue, v);
            if (v > alpha) {
                alpha = v;
                bestMove = m;
                kind = EXACT;
                raised = true;
            }
            if (v >= WIN_VALUE) return true;
            // Strictly greater: a value equal to beta does not cut off.
            if (alpha > beta) {
                kind = LOWER_BOUND;
                return true;
            }
            return false;
        };
        // Beside other threads, a move after the first whose position another
        // thread is searching is put off until the rest are searched.
        int putOff[ROOT_WIDTH];
        int putOffCount = 0;
        bool decided = false;
        for (int k = 0; k < moves; ++k) {
            if (k == 1) std::make_heap(candidates.entry, heapEnd);
            if (k >= 1) std::pop_heap(candidates.entry, heapEnd);
            --heapEnd;
            const int m = candidateMove(*heapEnd);
            if (sharing && k > 0 &&
                positionBusy(ctx.positionKey ^ ZobristKeys[board.count & 1][m])) {
                putOff[putOffCount++] = m;
                continue;
            }
            if (searchChild(m)) {
                decided = true;
                break;
            }
        }
        for (int j = 0; !decided && j < putOffCount; ++j) decided = searchChild(putOff[j]);

        board.cells[cell] = 0;
        --board.count;
        // A stop (the budget, or another thread that recorded this root move
        // first) leaves the values above it unfinished: its children returned
        // 0 unsearched. The table must not keep them, since other threads go
        // on reading it.
        if (ctx.search.searchStopped) return 0;
        if (trackSelDepth)
            storeEntry(ctx.positionKey, depth, bestValue, kind, static_cast<int16_t>(bestMove));
        return bestValue;
    }
}
