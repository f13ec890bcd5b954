// The search's MESSAGE lines: the listener the move request hands the search,
// which writes what the search tells it as the manager reads it, through the
// reply stream, each line flushed at once. Called by the search on the thread
// that runs the move request; it keeps no state.
#pragma once
#include "AI/searchListener.h"

#include <cstddef>

constexpr int REPORT_LINE_CAPACITY = 160;
constexpr int DETAIL_LINE_CAPACITY = 320;

// The statistics line that ends a search ("MESSAGE Nodes=..."); the speed is 0
// when no time has elapsed.
void formatReportLine(char* out, size_t size, const SearchReport& report);

// "MESSAGE REALTIME <POS|DONE|LOST|BEST> x,y".
void formatRealtimeLine(char* out, size_t size, RootMoveEvent event, BoardCell cell);

// "MESSAGE Depth=8-14, Evaluation=35, Nodes=123456, Time=210ms, Speed=587000,
// Best=7,8, PV=h8 i9 j10": the iteration's figures, the best move and the
// variation as letter (x from a) and number (y + 1).
void formatIterationLine(char* out, size_t size, const IterationReport& iteration);

class SearchMessages final : public SearchListener {
  public:
    void onExpectedTime(int budgetMs) override;
    void onForcedWin() override;
    void onNoCandidate() override;
    void onRootMove(RootMoveEvent event, BoardCell cell) override;
    void onRefresh() override;
    void onIteration(const IterationReport& iteration) override;
    // The statistics line, for a search that ends with the deepening's answer.
    void onSearchEnd(const SearchReport& report) override;
};
