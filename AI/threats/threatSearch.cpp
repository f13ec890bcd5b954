#include "AI/threats/threatSearch.h"

#include "AI/alphaBeta.h"
#include "AI/rules/forbidden.h"
#include "AI/searchContext.h"
#include "AI/threats/threatDetection.h"
#include "AI/threats/threatMemo.h"

namespace {

// A stone just placed at (i, j) is one Renju forbids to the first player.
inline bool forbiddenAt(SearchContext& ctx, int i, int j) {
    return ctx.rules.renjuRule && lineStone(ctx.threats.threatLines, i, j) == 1 &&
           forbiddenMove(ctx.rules, ctx.threats.threatLines, i, j) != ALLOWED;
}

// Remembers the node's result under the key it had on entry.
struct NodeKey {
    uint16_t chars[MEMO_KEY_CAPACITY];
    int length;
    int depth;

    int store(ThreatMemo& memo, int result) const {
        memoStore(memo, chars, length, (depth << MEMO_DEPTH_SHIFT) + result);
        return result;
    }
};

// With the attacker's four on window move m, the defender takes the completion
// cell q; true when that reply is forbidden to it or the attack still wins
// from there. The LineBoard and the path are restored.
bool replyLoses(SearchContext& ctx, const Board& board, int a, int d, int m, int q) {
    const int n = ctx.rules.searchWindow.side;
    const int qi = q % n, qj = q / n;
    setLineStone(ctx.rules, ctx.threats.threatLines, qi, qj, -a);
    bool win = forbiddenAt(ctx, qi, qj); // the defender may not take the completion cell
    if (!win) {
        threatPathAppend(ctx.threats.threatPath, moveCharacter(ctx.rules, m));
        threatPathAppend(ctx.threats.threatPath, moveCharacter(ctx.rules, q));
        win = threatSearch(ctx, board, 0, a, d - 1) < n * n;
        threatPathRemovePair(ctx.threats.threatPath);
    }
    setLineStone(ctx.rules, ctx.threats.threatLines, qi, qj, 0);
    return win;
}

int forcedBlock(SearchContext& ctx, const Board& board, int a, int d, int b, const NodeKey& key) {
    const int n = ctx.rules.searchWindow.side;
    const int i = b % n, j = b / n;
    setLineStone(ctx.rules, ctx.threats.threatLines, i, j, a);
    if (openFourAt(ctx.rules, i, j, ctx.threats.threatLines) && !forbiddenAt(ctx, i, j)) {
        setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
        return key.store(ctx.threats.threatMemo, b);
    }
    const int k = fourThreatAt(ctx.rules, i, j, ctx.threats.threatLines);
    if (k == 0 || forbiddenAt(ctx, i, j)) {
        setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
        return -1;
    }
    const bool win = replyLoses(ctx, board, a, d, b, k & THREAT_CELL_MASK);
    setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
    return win ? key.store(ctx.threats.threatMemo, b) : -1;
}

int freeAttack(SearchContext& ctx, const Board& board, int a, int d, const NodeKey& key) {
    const int n = ctx.rules.searchWindow.side;
    // Cells with an own stone at one of the neighbour offsets, marked from the stones.
    bool near[BOARD_CELLS] = {};
    for (int si = 0; si < n; ++si) {
        for (int sj = 0; sj < n; ++sj) {
            if (lineStone(ctx.threats.threatLines, si, sj) != a) continue;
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
            if (!near[boardIndex(i, j)] || lineStone(ctx.threats.threatLines, i, j) != 0) continue;
            setLineStone(ctx.rules, ctx.threats.threatLines, i, j, a);
            const int k = fourThreatAt(ctx.rules, i, j, ctx.threats.threatLines);
            if (k != 0 && openFourAt(ctx.rules, i, j, ctx.threats.threatLines) &&
                !forbiddenAt(ctx, i, j)) {
                setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
                return key.store(ctx.threats.threatMemo, moveNumber(ctx.rules, i, j));
            }
            setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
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
        setLineStone(ctx.rules, ctx.threats.threatLines, i, j, a);
        if (forbiddenAt(ctx, i, j)) {
            setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
            continue;
        }
        const int m = moveNumber(ctx.rules, i, j);
        const bool win = replyLoses(ctx, board, a, d, m, codes[c] & THREAT_CELL_MASK);
        setLineStone(ctx.rules, ctx.threats.threatLines, i, j, 0);
        if (win) return key.store(ctx.threats.threatMemo, m);
    }
    return -1;
}

// One node: attacker a to move with remaining depth d >= 1.
int searchNode(SearchContext& ctx, const Board& board, int a, int d) {
    const int n = ctx.rules.searchWindow.side;
    const int noWin = n * n, undecided = n * n + 1;
    NodeKey key;
    key.length = ctx.threats.threatPath.length;
    key.depth = d;
    if (key.length <= MEMO_KEY_CAPACITY) {
        threatPathKey(ctx.threats.threatPath.chars, key.length, key.chars);
        const int entry = memoFind(ctx.threats.threatMemo, key.chars, key.length);
        if (entry != MEMO_ABSENT) {
            const int r = entry & MEMO_RESULT_MASK;
            if (r <= noWin) return r;
            if (r == undecided && (entry >> MEMO_DEPTH_SHIFT) == d) return undecided;
        }
    }

    const int own = findFourThreats(ctx.rules, ctx.threats.threatLines, a);
    if (own != 0) return key.store(ctx.threats.threatMemo, own & THREAT_CELL_MASK);

    const int theirs = findFourThreats(ctx.rules, ctx.threats.threatLines, -a);
    int r = -1; // a winning first move once found
    if (theirs == 0)
        r = freeAttack(ctx, board, a, d, key);
    else if (theirs < THREAT_WIN)
        r = forcedBlock(ctx, board, a, d, theirs & THREAT_CELL_MASK, key);
    if (r >= 0) return r;

    // No win: proven only if no node of this iteration has been cut by depth.
    return key.store(ctx.threats.threatMemo, ctx.threats.noDepthCutoff ? noWin : undecided);
}

} // namespace

int threatSearch(SearchContext& ctx, const Board& board, int topLevel, int attacker, int depth) {
    if (!searchRunning(*ctx.control)) {
        ctx.search.searchStopped = true;
        return undecidedResult(ctx.rules);
    }
    if (ctx.search.searchStopped) return undecidedResult(ctx.rules);
    if (topLevel == 1) {
        if (depth == OWN_THREAT_DEPTH)
            depth = OWN_THREAT_ITERATIONS;
        else if (depth >= MAX_THREAT_ITERATIONS)
            depth = MAX_THREAT_ITERATIONS;
    }
    if (depth <= 0) { // a negative depth would never reach the bottom: treat it as 0
        ctx.threats.noDepthCutoff = false;
        return undecidedResult(ctx.rules);
    }
    if (topLevel == 1) {
        // Nested deepening: the iterations at depths 1, 2, ... run on the way
        // back up, each only if the shallower one was cut by depth.
        memoClear(ctx.threats.threatMemo);
        const int r = threatSearch(ctx, board, 1, attacker, depth - 1);
        if (r < noWinResult(ctx.rules)) return r;
        if (ctx.threats.noDepthCutoff) return noWinResult(ctx.rules);
        ctx.threats.noDepthCutoff = true;
        threatPathEmpty(ctx.threats.threatPath);
        buildLineBoard(ctx.rules, ctx.threats.threatLines, board);
    }
    return searchNode(ctx, board, attacker, depth);
}
