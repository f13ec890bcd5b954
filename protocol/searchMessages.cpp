/*
 * Turns what a search reports into MESSAGE lines for the manager. The listener methods either send
 * a fixed text or have a line formatted into a local buffer, and all of them hand it to sendLine
 * before returning. Nothing is kept between calls, and snprintf bounds each formatted line, so one
 * that is too long is cut, not overrun.
 */
#include "protocol/searchMessages.h"

#include "protocol/reply.h"

#include <cstdint>
#include <cstdio>

namespace {

// Best leaves the switch for the final return, so a value outside the enumerators would also print
// as BEST.
const char* eventName(RootMoveEvent event) {
    switch (event) {
    case RootMoveEvent::Searching:
        return "POS";
    case RootMoveEvent::Done:
        return "DONE";
    case RootMoveEvent::Lost:
        return "LOST";
    case RootMoveEvent::Best:
        break;
    }
    return "BEST";
}

// Nodes per second, 0 when no millisecond has passed. The cast comes before the multiplication
// because 3000000 nodes times 1000 would overflow an int; over 1500 ms they give 2000000.
long long speedOf(int nodes, int64_t elapsedMs) {
    return elapsedMs > 0 ? static_cast<int64_t>(nodes) * 1000 / elapsedMs : 0;
}

} // namespace

void formatReportLine(char* out, size_t size, const SearchReport& report) {
    const long long elapsed = report.elapsedMs;
    const long long speed = speedOf(report.nodes, report.elapsedMs);
    if (report.depthZero)
        std::snprintf(out, size, "MESSAGE Nodes=%d, Time=%lldms, speed=%lld, depth=0, Evaluation=0",
                      report.nodes, elapsed, speed);
    else
        std::snprintf(
            out, size, "MESSAGE Nodes=%d, Time=%lldms, speed=%lld, depth=%d-%d, Evaluation=%d",
            report.nodes, elapsed, speed, report.depthFrom, report.depthTo, report.evaluation);
}

void formatRealtimeLine(char* out, size_t size, RootMoveEvent event, BoardCell cell) {
    std::snprintf(out, size, "MESSAGE REALTIME %s %d,%d", eventName(event), cell.x, cell.y);
}

void formatIterationLine(char* out, size_t size, const IterationReport& iteration) {
    const long long elapsed = iteration.elapsedMs;
    const long long speed = speedOf(iteration.nodes, iteration.elapsedMs);
    int used = std::snprintf(out, size,
                             "MESSAGE Depth=%d-%d, Evaluation=%d, Nodes=%d, Time=%lldms, "
                             "Speed=%lld, Best=%d,%d, PV=",
                             iteration.depthFrom, iteration.depthTo, iteration.evaluation,
                             iteration.nodes, elapsed, speed, iteration.best.x, iteration.best.y);
    // snprintf returns the length it wanted, so used can pass size; testing it first keeps size -
    // used from wrapping. With size 100 and used 98, " h8" makes used 101 and the loop ends on a
    // cut, terminated line.
    for (int k = 0; k < iteration.pvLength && used >= 0 && static_cast<size_t>(used) < size; ++k) {
        const BoardCell c = iteration.pv[k];
        // Moves here are a letter and a row from 1: x 7, y 7 prints h8, while Best shows 7,7.
        used += std::snprintf(out + used, size - used, k == 0 ? "%c%d" : " %c%d",
                              static_cast<char>('a' + c.x), c.y + 1);
    }
}

void SearchMessages::onExpectedTime(int budgetMs) {
    char line[64];
    std::snprintf(line, sizeof line, "MESSAGE Expected time=%dms", budgetMs);
    sendLine(line);
}

void SearchMessages::onForcedWin() {
    sendLine("MESSAGE Here it is!");
}

void SearchMessages::onNoCandidate() {
    sendLine("MESSAGE Er...");
}

void SearchMessages::onRootMove(RootMoveEvent event, BoardCell cell) {
    char line[64];
    formatRealtimeLine(line, sizeof line, event, cell);
    sendLine(line);
}

void SearchMessages::onRefresh() {
    sendLine("MESSAGE REALTIME REFRESH");
}

void SearchMessages::onIteration(const IterationReport& iteration) {
    char line[DETAIL_LINE_CAPACITY];
    formatIterationLine(line, sizeof line, iteration);
    sendLine(line);
}

void SearchMessages::onSearchEnd(const SearchReport& report) {
    // Any other kind of end sends no line from here.
    if (report.end != SearchEnd::Reported) return;
    char line[REPORT_LINE_CAPACITY];
    formatReportLine(line, sizeof line, report);
    sendLine(line);
}
