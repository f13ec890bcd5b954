// The tests' own search listener: it keeps one line for each thing a search
// tells it (without the clock's figures) and the figures of how it ended.
#pragma once
#include "AI/searchListener.h"

#include <cstdio>
#include <string>
#include <vector>

// The line a SearchRecorder keeps for a search's end with figures.
inline std::string reportText(int nodes, bool depthZero, int from, int to, int evaluation) {
    char text[160];
    if (depthZero)
        std::snprintf(text, sizeof text, "report nodes=%d depth=0", nodes);
    else
        std::snprintf(text, sizeof text, "report nodes=%d depth=%d-%d evaluation=%d", nodes, from,
                      to, evaluation);
    return text;
}

class SearchRecorder final : public SearchListener {
  public:
    std::vector<std::string> lines;
    int budget = 0;
    std::vector<IterationReport> iterations;
    SearchReport report{};

    void onExpectedTime(int budgetMs) override {
        budget = budgetMs;
        lines.push_back("expected time");
    }
    void onForcedWin() override { lines.push_back("forced win"); }
    void onNoCandidate() override { lines.push_back("no candidate"); }
    void onRootMove(RootMoveEvent event, BoardCell cell) override {
        const char* names[] = {"searching", "done", "lost", "best"};
        lines.push_back(std::string(names[static_cast<int>(event)]) + " " + std::to_string(cell.x) +
                        "," + std::to_string(cell.y));
    }
    void onRefresh() override { lines.push_back("refresh"); }
    void onIteration(const IterationReport& iteration) override {
        iterations.push_back(iteration);
        lines.push_back("iteration");
    }
    void onSearchEnd(const SearchReport& r) override {
        report = r;
        if (r.end == SearchEnd::Reported)
            lines.push_back(reportText(r.nodes, r.depthZero, r.depthFrom, r.depthTo, r.evaluation));
    }
};
