#include "AI/rules/lineChecks.h"

#include "AI/board.h"

#include <algorithm>

namespace {

// Double fours on one line in exact mode are only looked for from windows
// starting at or before these positions, whatever the window size.
constexpr int EXACT_SECOND_FOUR_LIMIT[3] = {8, 7, 6};

// Value at line position x (positions -2..N+1 are inside the copy).
inline int32_t at(const BorderedLine& line, int x) {
    return line[x + LINE_OFFSET];
}

// The run of v through p: it lies inside the line, since border cells are
// never v, so every window of k cells through p inside the run is a window of
// the line.
int runThrough(int p, const BorderedLine& line, int v) {
    int left = p, right = p;
    while (at(line, left - 1) == v) --left;
    while (at(line, right + 1) == v) ++right;
    return right - left + 1;
}

} // namespace

bool exactModeFor(const Rules& rules, int colour) {
    return rules.exactFive || (rules.renjuRule && colour == 1);
}

// A five-window through p exists exactly when the run is at least five long;
// in exact mode its two neighbours must both be other than v, which only a
// run of exactly five allows.
int isFive(const Rules& rules, int p, const BorderedLine& line) {
    const int v = at(line, p);
    if (v == 0) return 0;
    const int run = runThrough(p, line, v);
    return exactModeFor(rules, v) ? run == 5 : run >= 5;
}

int isOverline(const Rules& rules, int p, const BorderedLine& line) {
    if (!rules.renjuRule || at(line, p) != 1) return 0;
    return runThrough(p, line, 1) >= 6;
}

int isOpenFour(const Rules& rules, int p, const BorderedLine& line) {
    const int v = at(line, p);
    if (v == 0) return 0;
    const int n = rules.searchWindow.side;
    const bool exact = exactModeFor(rules, v);
    for (int s = std::max(p - 3, 0); s <= std::min(p, n - 4); ++s) {
        bool full = true;
        for (int k = s; k < s + 4 && full; ++k) full = at(line, k) == v;
        if (!full || at(line, s - 1) != 0 || at(line, s + 4) != 0) continue;
        if (exact && (at(line, s - 2) == v || at(line, s + 5) == v)) continue;
        return 1;
    }
    return 0;
}

int countFours(const Rules& rules, int p, const BorderedLine& line) {
    const int v = at(line, p);
    if (v == 0) return 0;
    const int n = rules.searchWindow.side;
    const bool exact = exactModeFor(rules, v);
    // Four stones of v and one empty cell: no other mix of 0, +-1 and
    // LINE_BORDER sums to 4v. The window sum slides along with s.
    const int first = std::max(p - 4, 0);
    int sum = 0;
    for (int k = first; k < first + 4; ++k) sum += at(line, k);
    for (int s = first; s <= std::min(p, n - 5); ++s) {
        sum += at(line, s + 4) - (s > first ? at(line, s - 1) : 0);
        if (sum != 4 * v) continue;
        if (exact && (at(line, s - 1) == v || at(line, s + 5) == v)) continue;
        int gap = 0;
        while (at(line, s + gap) != 0) ++gap;
        if (gap == 0 || gap == 4) return 1;
        // X.XXX.X, XX.XX.XX, XXX.X.XXX: a second four after cell s+5 sharing
        // the stones right of the gap. Reads stop at the first failing cell.
        const int limit = exact ? EXACT_SECOND_FOUR_LIMIT[gap - 1] : n - 6 - gap;
        if (s > limit || p <= s + gap || at(line, s + 5) != 0) return 1;
        for (int k = s + 6; k < s + 5 + gap + 1; ++k)
            if (at(line, k) != v) return 1;
        if (exact && at(line, s + 6 + gap) == v) return 1;
        return 2;
    }
    return 0;
}

int findOpenThree(const Rules& rules, int p, const BorderedLine& line) {
    const int v = at(line, p);
    if (v == 0) return 0;
    const int n = rules.searchWindow.side;
    const bool exact = exactModeFor(rules, v);
    // Three stones of v and one empty cell, by the same sum argument.
    const int first = std::max(p - 3, 0);
    int sum = 0;
    for (int k = first; k < first + 3; ++k) sum += at(line, k);
    for (int s = first; s <= std::min(p, n - 4); ++s) {
        sum += at(line, s + 3) - (s > first ? at(line, s - 1) : 0);
        if (sum != 3 * v) continue;
        int gap = 0;
        while (at(line, s + gap) != 0) ++gap;
        if (gap == 0) continue; // met again from the window starting at its first stone
        if (gap < 3) {
            if (at(line, s - 1) != 0 || at(line, s + 4) != 0) continue;
            if (exact && (at(line, s - 2) == v || at(line, s + 5) == v)) continue;
            return ONE_CELL | (s + gap);
        }
        if (at(line, s - 1) != 0 || at(line, s - 2) == v || at(line, s + 4) == v) continue;
        const bool left = at(line, s - 2) == 0 && !(exact && at(line, s - 3) == v);
        const bool right = at(line, s + 4) == 0 && !(exact && at(line, s + 5) == v);
        if (left && right) return TWO_CELLS | (s - 1) << 8 | (s + 3);
        if (left) return ONE_CELL | (s - 1);
        if (right) return ONE_CELL | (s + 3);
    }
    return 0;
}
