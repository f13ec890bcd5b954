#include "AI/threats/threatSearch.h"

#include "AI/alphaBeta.h"
#include "AI/rules/forbidden.h"
#include "AI/threats/threatDetection.h"
#include "AI/threats/threatMemo.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"

LineBoard threatLines{};
bool noDepthCutoff = false;

namespace {

// A stone just placed at (i, j) is one Renju forbids to the first player.
inline bool forbiddenAt(int i, int j) {
    return renjuRule && lineStone(threatLines, i, j) == 1 &&
           forbiddenMove(threatLines, i, j) != ALLOWED;
}

// Remembers the node's result under the key it had on entry.
struct NodeKey {
    uint16_t chars[MEMO_KEY_CAPACITY];
    int length;
    int depth;

    int store(int result) const {
        memoStore(threatMemo, chars, length, (depth << MEMO_DEPTH_SHIFT) + result);
        return result;
    }
};

// With the attacker's four on window move m, the defender takes the completion
// cell q; true when that reply is forbidden to it or the attack still wins
// from there. The LineBoard and threatPath are restored.
bool replyLoses(const Board& board, int a, int d, int m, int q) {
    const int n = searchWindow.side;
    const int qi = q % n, qj = q / n;
    setLineStone(threatLines, qi, qj, -a);
    bool win = forbiddenAt(qi, qj); // the defender may not take the completion cell
    if (!win) {
        threatPathAppend(threatPath, moveCharacter(m));
        threatPathAppend(threatPath, moveCharacter(q));
        win = threatSearch(board, 0, a, d - 1) < n * n;
        threatPathRemovePair(threatPath);
    }
    setLineStone(threatLines, qi, qj, 0);
    return win;
}

int forcedBlock(const Board& board, int a, int d, int b, const NodeKey& key) {
    const int n = searchWindow.side;
    const int i = b % n, j = b / n;
    setLineStone(threatLines, i, j, a);
    if (openFourAt(i, j, threatLines) && !forbiddenAt(i, j)) {
        setLineStone(threatLines, i, j, 0);
        return key.store(b);
    }
    const int k = fourThreatAt(i, j, threatLines);
    if (k == 0 || forbiddenAt(i, j)) {
        setLineStone(threatLines, i, j, 0);
        return -1;
    }
    const bool win = replyLoses(board, a, d, b, k & THREAT_CELL_MASK);
    setLineStone(threatLines, i, j, 0);
    return win ? key.store(b) : -1;
}

int freeAttack(const Board& board, int a, int d, const NodeKey& key) {
    const int n = searchWindow.side;
    // Cells with an own stone at one of the neighbour offsets, marked from the stones.
    bool near[BOARD_CELLS] = {};
    for (int si = 0; si < n; ++si) {
        for (int sj = 0; sj < n; ++sj) {
            if (lineStone(threatLines, si, sj) != a) continue;
            for (const auto& offset : NEIGHBOUR_OFFSETS) {
                const int ci = si - offset[0], cj = sj - offset[1];
                if (ci >= 0 && ci < n && cj >= 0 && cj < n) near[boardIndex(ci, cj)] = true;
            }
        }
    }
    int16_t cells[BOARD_CELLS][2];
    int codes[BOARD_CELLS];
    int count = 0;

    // First pass: open fours. The threat code of each cell is kept for the
    // second pass, which sees the same LineBoard; an open four always has one.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (!near[boardIndex(i, j)] || lineStone(threatLines, i, j) != 0) continue;
            setLineStone(threatLines, i, j, a);
            const int k = fourThreatAt(i, j, threatLines);
            if (k != 0 && openFourAt(i, j, threatLines) && !forbiddenAt(i, j)) {
                setLineStone(threatLines, i, j, 0);
                return key.store(moveNumber(i, j));
            }
            setLineStone(threatLines, i, j, 0);
            if (k == 0) continue;
            cells[count][0] = static_cast<int16_t>(i);
            cells[count][1] = static_cast<int16_t>(j);
            codes[count++] = k;
        }
    }

    // Second pass: fours, in the same order, each answered at its reported
    // completion cell (also for a code of THREAT_WIN).
    for (int c = 0; c < count; ++c) {
        const int i = cells[c][0], j = cells[c][1];
        setLineStone(threatLines, i, j, a);
        if (forbiddenAt(i, j)) {
            setLineStone(threatLines, i, j, 0);
            continue;
        }
        const int m = moveNumber(i, j);
        const bool win = replyLoses(board, a, d, m, codes[c] & THREAT_CELL_MASK);
        setLineStone(threatLines, i, j, 0);
        if (win) return key.store(m);
    }
    return -1;
}

// One node: attacker a to move with remaining depth d >= 1.
int searchNode(const Board& board, int a, int d) {
    const int n = searchWindow.side;
    const int noWin = n * n, undecided = n * n + 1;
    NodeKey key;
    key.length = threatPath.length;
    key.depth = d;
    if (key.length <= MEMO_KEY_CAPACITY) {
        threatPathKey(threatPath.chars, key.length, key.chars);
        const int entry = memoFind(threatMemo, key.chars, key.length);
        if (entry != MEMO_ABSENT) {
            const int r = entry & MEMO_RESULT_MASK;
            if (r <= noWin) return r;
            if (r == undecided && (entry >> MEMO_DEPTH_SHIFT) == d) return undecided;
        }
    }

    const int own = findFourThreats(threatLines, a);
    if (own != 0) return key.store(own & THREAT_CELL_MASK);

    const int theirs = findFourThreats(threatLines, -a);
    int r = -1; // a winning first move once found
    if (theirs == 0)
        r = freeAttack(board, a, d, key);
    else if (theirs < THREAT_WIN)
        r = forcedBlock(board, a, d, theirs & THREAT_CELL_MASK, key);
    if (r >= 0) return r;

    // No win: proven only if no node of this iteration has been cut by depth.
    return key.store(noDepthCutoff ? noWin : undecided);
}

} // namespace

int threatSearch(const Board& board, int topLevel, int attacker, int depth) {
    if (searchState.load(std::memory_order_relaxed) != SEARCH_RUNNING) {
        searchStopped = true;
        return undecidedResult();
    }
    if (searchStopped) return undecidedResult();
    if (topLevel == 1) {
        if (depth == OWN_THREAT_DEPTH)
            depth = OWN_THREAT_ITERATIONS;
        else if (depth >= MAX_THREAT_ITERATIONS)
            depth = MAX_THREAT_ITERATIONS;
    }
    if (depth <= 0) { // a negative depth would never reach the bottom: treat it as 0
        noDepthCutoff = false;
        return undecidedResult();
    }
    if (topLevel == 1) {
        // Nested deepening: the iterations at depths 1, 2, ... run on the way
        // back up, each only if the shallower one was cut by depth.
        memoClear(threatMemo);
        const int r = threatSearch(board, 1, attacker, depth - 1);
        if (r < noWinResult()) return r;
        if (noDepthCutoff) return noWinResult();
        noDepthCutoff = true;
        threatPathEmpty(threatPath);
        buildLineBoard(threatLines, board);
    }
    return searchNode(board, attacker, depth);
}
