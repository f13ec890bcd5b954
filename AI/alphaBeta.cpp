#include "AI/alphaBeta.h"

#include "AI/candidates.h"
#include "AI/patterns/boardLines.h"
#include "AI/patterns/evaluation.h"
#include "AI/transposition.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

int nodeCount = 0;
int plyCount = 0;
int selDepth = 0;
bool searchStopped = false;
int widthScaleNum = 1;
int widthScaleDen = 1;

namespace {

// The node's move list: ROOT_WIDTH slots, each (key, move) packed as
// key * 65536 + move, sorted from the largest down; an empty slot holds
// EMPTY_SLOT. Among equal keys the larger move number sorts first, which is
// the order in which a later-scanned move goes in front of an earlier one.
constexpr int64_t EMPTY_SLOT = INT64_MIN;
constexpr int MOVE_BITS = 16;

struct CandidateList {
    int64_t slot[ROOT_WIDTH];
};

inline int64_t packCandidate(int key, int m) {
    return static_cast<int64_t>(key) * (int64_t{1} << MOVE_BITS) + m;
}
inline int candidateMove(int64_t slot) {
    return static_cast<int>(slot & 0xFFFF);
}

// Fills the list with the `width` largest of `count` packed candidates,
// largest first. That is the list that inserting them one by one builds
// (each before the first slot with a key less than or equal to its own, the
// last slot falling off): no two candidates share a packed value.
void keepBest(int64_t* packed, int count, int width, CandidateList& list) {
    const int kept = std::min(count, width);
    if (count > kept) std::nth_element(packed, packed + kept - 1, packed + count, std::greater<>());
    std::sort(packed, packed + kept, std::greater<>());
    std::copy(packed, packed + kept, list.slot);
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

// Adds DEFENCE_BONUS to the cells that stop the opponent's open three through
// the threat cell (iT, jT); the first line (in direction order) that names
// cells is the only one used.
void addThreeDefence(const Board& board, int iT, int jT, int opponent, int* workingScore) {
    const int n = searchWindow.side;
    BorderedLine line;
    for (int d = 0; d < DIRECTIONS; ++d) {
        const int p = readBoardLine(board, iT, jT, d, line);
        int q;
        if (line[p + 1 + LINE_OFFSET] == opponent)
            q = p + 1;
        else if (line[p - 1 + LINE_OFFSET] == opponent)
            q = p - 1;
        else
            continue;
        const int r = threeDefenceCells(line, q);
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
        for (int k = 0; k < count; ++k) {
            int ci, cj;
            if (lineCell(iT, jT, d, cells[k], ci, cj)) workingScore[cj * n + ci] += DEFENCE_BONUS;
        }
        return;
    }
}

// The list entries of the empty cells with a candidate score above 0, in
// scan order, and the first of them (other than the hint) whose score ends
// the node as a five, -1 for none.
struct ScoredCells {
    int count = 0;
    int fiveCell = -1;
    int64_t entry[BOARD_CELLS];
};

// The packed list entry of cell m with working score w, or false when w
// ends the node as a five (a cell other than the hint at FIVE_SCORE or more).
inline bool candidateEntry(int m, int w, int hint, int64_t& entry) {
    if (m == hint)
        entry = packCandidate(HINT_KEY, m);
    else if (w >= FIVE_SCORE)
        return false;
    else
        entry = packCandidate(w - KEY_OFFSET, m);
    return true;
}

// Without a threat cell the working scores are the candidate scores.
int selectCandidates(ScoredCells& scored, int width, CandidateList& list) {
    if (scored.fiveCell >= 0) return scored.fiveCell;
    keepBest(scored.entry, scored.count, width, list);
    return -1;
}

// With a threat cell T (the opponent c makes an open four there): the defence
// bonus when nothing forces, then the four bonus or the penalty on every
// empty cell, so cells without a candidate score can become candidates.
// Kept out of line so that its scratch arrays are not part of every
// recursion level's frame.
[[gnu::noinline]] int selectAgainstThree(const Board& board, bool defend, int threat, int opponent,
                                         int hint, int width, CandidateList& list) {
    const int n = searchWindow.side;
    const int32_t* scores = candidateScores[planeOf(-opponent)];
    const int32_t* ownClasses = candidateClasses[planeOf(-opponent)];
    const int32_t* oppClasses = candidateClasses[planeOf(opponent)];
    int workingScore[BOARD_CELLS];
    uint8_t fourFlag[BOARD_CELLS];
    int64_t packed[BOARD_CELLS];
    int count = 0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0, m = j * n, bi = j; i < n; ++i, ++m, bi += BOARD_STRIDE) {
            const bool candidate = board.cells[bi] == 0 && scores[bi] > 0;
            workingScore[m] = board.cells[bi] == 0 ? scores[bi] : 0;
            // A four for the side to move, on a cell that neither forces nor
            // is a threat cell itself, as the move generation classes them.
            fourFlag[m] = candidate && ownClasses[bi] == CLASS_FOUR &&
                          oppClasses[bi] != CLASS_FIVE && oppClasses[bi] != CLASS_OPEN_FOUR;
        }
    }
    if (defend) addThreeDefence(board, threat % n, threat / n, opponent, workingScore);
    for (int j = 0; j < n; ++j) {
        for (int i = 0, m = j * n, bi = j; i < n; ++i, ++m, bi += BOARD_STRIDE) {
            if (board.cells[bi] != 0) continue;
            const int w = workingScore[m] + (fourFlag[m] ? FOUR_BONUS : -NON_DEFENCE_PENALTY);
            if (w <= 0) continue;
            if (!candidateEntry(m, w, hint, packed[count])) return m;
            ++count;
        }
    }
    keepBest(packed, count, width, list);
    return -1;
}

} // namespace

int threeDefenceCells(const BorderedLine& line, int q) {
    const int n = searchWindow.side;
    const int v = lineValue(line, q);
    if (v != 1 && v != -1) return 0;
    const bool exact = exactFive || (renjuRule && v == 1);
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

int alphaBeta(Board& board, int move, int width, int depth, int alpha, int beta, int trackSelDepth,
              int plyParity, double nodeBudget) {
    const int n = searchWindow.side;
    const int cell = moveToBoardIndex(move);
    width = std::clamp(width, 1, ROOT_WIDTH); // the list has ROOT_WIDTH slots

    // A leaf whose value is a threat runs this same node again as an
    // expanded node of depth EXTENSION_DEPTH; that is the only way round.
    for (;;) {
        if (searchState.load(std::memory_order_relaxed) != SEARCH_RUNNING) {
            searchStopped = true;
            return 0;
        }
        if (searchStopped) return 0;
        ++nodeCount;

        const int c = colourToMove(board);
        board.cells[cell] = c;
        ++board.count;

        const ProbeResult probe = probeEntry(depth, alpha, beta);
        if (probe.value != TT_NO_VALUE) {
            board.cells[cell] = 0;
            --board.count;
            return probe.value;
        }
        const int hint = probe.hint;

        if (depth <= 0 && nodeBudget < 1.0) {
            int v = -evaluate(board, c, plyParity);
            if (v >= WIN_VALUE)
                v = MATE_SCORE - plyCount;
            else if (v <= -WIN_VALUE)
                v = plyCount - MATE_SCORE;
            board.cells[cell] = 0;
            --board.count;
            if ((v >= THREAT_VALUE && v < WIN_VALUE) || (v > -WIN_VALUE && v <= -THREAT_VALUE)) {
                depth = EXTENSION_DEPTH;
                nodeBudget = EXTENSION_BUDGET;
                trackSelDepth = 0;
                continue;
            }
            if (trackSelDepth) storeEntry(0, v, EXACT, -1);
            return v;
        }

        scoreCandidates(board);

        // Move generation: the list entries of the cells with a working
        // score above 0 for the side to move s = -c, in scan order; the
        // forcing count and the threat cell (+1, 0 for none). The four-flags
        // matter only against a threat cell and are taken there.
        const int ownPlane = planeOf(-c);
        const int oppPlane = planeOf(c);
        ScoredCells scored;
        int forcing = 0;
        int threatCell = 0;
        // Scanned row by row of the window, that is by increasing move number.
        for (int j = 0; j < n; ++j) {
            for (int i = 0, m = j * n, bi = j; i < n; ++i, ++m, bi += BOARD_STRIDE) {
                if (board.cells[bi] != 0) continue;
                const int w = candidateScores[ownPlane][bi];
                if (w <= 0) continue;
                const int own = candidateClasses[ownPlane][bi];
                const int opp = candidateClasses[oppPlane][bi];
                if (opp == CLASS_FIVE || own >= CLASS_OPEN_FOUR)
                    ++forcing;
                else if (opp == CLASS_OPEN_FOUR)
                    threatCell = m + 1;
                if (candidateEntry(m, w, hint, scored.entry[scored.count]))
                    ++scored.count;
                else if (scored.fiveCell < 0)
                    scored.fiveCell = m;
            }
        }

        // Candidate selection; -1 or the first cell where s completes a five.
        CandidateList list;
        for (int k = 0; k < width; ++k) list.slot[k] = EMPTY_SLOT;
        const int fiveCell =
            threatCell == 0
                ? selectCandidates(scored, width, list)
                : selectAgainstThree(board, forcing == 0, threatCell - 1, c, hint, width, list);
        if (fiveCell >= 0) {
            // The node ends at once as a win for the side to move.
            board.cells[cell] = 0;
            --board.count;
            const int win = MATE_SCORE - plyCount;
            if (trackSelDepth && !softTimeUp.load(std::memory_order_relaxed) &&
                plyCount <= TT_WIN_PLY)
                storeEntry(depth, win, EXACT, static_cast<int16_t>(fiveCell));
            return win;
        }

        int moves = 0;
        while (moves < width && list.slot[moves] != EMPTY_SLOT) ++moves;
        if (forcing > 0) moves = std::min(moves, 1);

        int bestValue = NO_MOVE_VALUE;
        int bestMove = -1;
        uint8_t kind = UPPER_BOUND;
        bool raised = false;
        const int childWidth = std::min(widthScaleNum * width / widthScaleDen + 1, width);
        const double childBudget = moves > 0 ? nodeBudget / moves : 0.0;
        for (int k = 0; k < moves; ++k) {
            const int m = candidateMove(list.slot[k]);
            const uint64_t key = ZobristKeys[board.count & 1][m];
            positionKey ^= key;
            ++plyCount;
            if (trackSelDepth && plyCount > selDepth) selDepth = plyCount;
            int v;
            if (raised) {
                v = -alphaBeta(board, m, childWidth, depth - 1, -alpha - 1, -alpha, trackSelDepth,
                               1 - plyParity, childBudget);
                if (alpha < v && v < beta)
                    v = -alphaBeta(board, m, childWidth, depth - 1, -beta, -alpha, trackSelDepth,
                                   1 - plyParity, childBudget);
            } else {
                v = -alphaBeta(board, m, childWidth, depth - 1, -beta, -alpha, trackSelDepth,
                               1 - plyParity, childBudget);
            }
            --plyCount;
            positionKey ^= key;
            bestValue = std::max(bestValue, v);
            if (v > alpha) {
                alpha = v;
                bestMove = m;
                kind = EXACT;
                raised = true;
            }
            if (v >= WIN_VALUE) break;
            // Strictly greater: a value equal to beta does not cut off.
            if (alpha > beta) {
                kind = LOWER_BOUND;
                break;
            }
        }

        board.cells[cell] = 0;
        --board.count;
        if (trackSelDepth) storeEntry(depth, bestValue, kind, static_cast<int16_t>(bestMove));
        return bestValue;
    }
}
