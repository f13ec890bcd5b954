// The search driver: chooses the engine's move for the Board of one move
// request, by the threat searches and iterative-deepening alpha-beta. Called
// by the move request; owns the deepening limit and the last search's report.
#pragma once
#include "AI/board.h"

#include <cstddef>
#include <cstdint>

constexpr int MAX_DEPTH = 14; // last nominal depth of the deepening: 0, 2, ..., 14
// Threat search for the opponent, also the root filter (OWN_THREAT_DEPTH for
// the side to move is the threat search's own).
constexpr int OPPONENT_THREAT_DEPTH = 7;
constexpr int ROOT_HINT_OFFSET = 1000000000; // subtracted from a root score at depths above 0

// The last nominal depth chooseMove deepens to; MAX_DEPTH unless a benchmark
// replaces it for a deterministic search.
extern int lastNominalDepth;

// How the last chooseMove ended.
enum class SearchEnd { Fallback, ThreatWin, NoCandidate, Reported };

// The figures of the last chooseMove's report line (all 0 when it printed none).
struct SearchReport {
    SearchEnd end;
    int move;          // window move number returned
    int nodes;         // nodeCount at the end
    int64_t elapsedMs; // as printed in the report line
    int depthFrom;     // first depth figure of the report line
    int depthTo;       // second depth figure
    int evaluation;    // evaluation of the report line
};
extern SearchReport lastSearchReport;

constexpr int REPORT_LINE_CAPACITY = 160;

// The statistics line that ends a search ("MESSAGE Nodes=..."); the speed is 0
// when no time has elapsed.
void formatReportLine(char* out, size_t size, int nodes, int64_t elapsedMs, bool singleAtDepthZero,
                      int depthFrom, int depthTo, int evaluation);

struct SearchContext;
struct SearchDetail;

// Returns a window move number for ctx.board under ctx.rules; leaves the Board
// unchanged. The context's tables must have been cleared for this Board. With
// searchThreads above 1 the helpers search beside the calling thread.
int chooseMove(SearchContext& ctx);

// How one root iteration ended.
enum class IterationEnd { Completed, Stopped, NoCandidate, SingleCandidate };

// The driver's deepening at the root.
struct RootSearch {
    int colour;
    int cellCount;
    bool oppThreat;       // the root list keeps only moves after which the opponent has no win
    int evaluation;       // of the best move so far
    int bestMove;         // window move number
    int deepestDone;      // for the report line: 0 until an iteration completes
    int reportedSelDepth; // selDepth as of the last completed iteration
};

// One iteration of the deepening at nominal depth d on ctx: the root probe,
// the root list and the search of its moves, with `helpers` helper threads.
// Updates root (bestMove always; the figures of a completed iteration).
// detail, when not null, gets the thinking lines of the moves ctx searches.
IterationEnd rootIteration(SearchContext& ctx, RootSearch& root, int d, SearchDetail* detail,
                           int helpers);

// Whether a root evaluation ends the deepening.
bool decisiveValue(int evaluation);
