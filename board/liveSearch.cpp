/*
 * Folds one parsed engine line into the caller's LiveSearch and returns the kind of change made. A
 * line with a realtime mark is handled as that mark alone, even if it also holds a report. A
 * report is trimmed to the board, then stored under its rank; rank 0 goes on to the figures, best
 * move and iterations. Nothing here locks, so calls on one LiveSearch must not overlap.
 */
#include "board/liveSearch.h"

#include <algorithm>

namespace board {

namespace {

bool onBoard(const LiveSearch& live, Move m) {
    return m.x >= 0 && m.y >= 0 && m.x < live.size && m.y < live.size;
}

LiveChange applyRealtime(LiveSearch& live, const Realtime& r) {
    // A refresh is exempt because its cell is never read.
    if (r.kind != RealtimeKind::refresh && !onBoard(live, r.cell)) return LiveChange::none;
    switch (r.kind) {
    case RealtimeKind::pos:
        if (live.searching == r.cell) return LiveChange::none;
        live.searching = r.cell;
        return LiveChange::marks;
    case RealtimeKind::done:
        // A mark for another cell, or with none being searched, leaves the current one standing.
        if (live.searching != r.cell) return LiveChange::none;
        live.searching.reset();
        return LiveChange::marks;
    case RealtimeKind::best:
        if (live.best == r.cell) return LiveChange::none;
        live.best = r.cell;
        return LiveChange::marks;
    case RealtimeKind::lost:
        if (live.lost.size() >= MAX_LOST_CELLS ||
            std::find(live.lost.begin(), live.lost.end(), r.cell) != live.lost.end())
            return LiveChange::none;
        live.lost.push_back(r.cell);
        return LiveChange::marks;
    case RealtimeKind::refresh:
        if (!live.searching) return LiveChange::none;
        live.searching.reset();
        return LiveChange::marks;
    }
    return LiveChange::none;
}

template <class T> void takeGiven(std::optional<T>& into, const std::optional<T>& given) {
    if (given) into = given;
}

// A line may leave keys out: the figures it does not give stay as they were.
void takeReport(Report& into, const Report& r) {
    takeGiven(into.nodes, r.nodes);
    takeGiven(into.speed, r.speed);
    takeGiven(into.timeMs, r.timeMs);
    takeGiven(into.winRate, r.winRate);
    // An evaluation is a number or a forced result: the one given replaces the other.
    if (r.eval || r.mate) {
        // Both are assigned even when empty: after an evaluation, a report with only a mate clears
        // eval.
        into.eval = r.eval;
        into.mate = r.mate;
    }
    takeGiven(into.best, r.best);
    if (!r.depth.empty()) into.depth = r.depth;
    if (!r.pv.empty()) into.pv = r.pv;
}

} // namespace

LiveChange applyLine(LiveSearch& live, const LineValue& value) {
    if (value.realtime) return applyRealtime(live, *value.realtime);
    if (!value.report || value.report->rank >= MAX_RANKED_LINES) return LiveChange::none;
    // A copy, since the caller's value is const and off-board cells are cut next.
    std::optional<Report> report = value.report;
    if (report->best && !onBoard(live, *report->best)) report->best.reset();
    const auto off = std::find_if(report->pv.begin(), report->pv.end(),
                                  [&](Move m) { return !onBoard(live, m); });
    report->pv.erase(off, report->pv.end());
    const auto rank = static_cast<std::size_t>(report->rank);
    // Rank 2 arriving first makes three entries, with 0 and 1 left as default reports. The rank
    // check above bounds this growth.
    if (live.ranked.size() <= rank) live.ranked.resize(rank + 1);
    Report& line = live.ranked[rank];
    // A report without a depth counts as more of the current one.
    if (report->depth.empty() || report->depth == line.depth)
        takeReport(line, *report);
    else
        line = *report;
    line.rank = report->rank; // also of a rank first filled as a gap below it
    if (rank > 0) return LiveChange::iteration;
    takeReport(live.figures, *report);
    if (report->best) live.best = report->best;
    // The lines of one depth (an INFO block and its MESSAGE line) make one iteration.
    if (!live.iterations.empty() && !report->depth.empty() &&
        live.iterations.back().depth == report->depth) {
        takeReport(live.iterations.back(), *report);
        return LiveChange::iteration;
    }
    live.iterations.push_back(*report);
    // One pop is enough, as a call adds at most one iteration.
    if (live.iterations.size() > MAX_ITERATIONS_SHOWN) live.iterations.pop_front();
    return LiveChange::iteration;
}

} // namespace board
