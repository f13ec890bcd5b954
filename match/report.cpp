#include "match/report.h"

#include "match/statsBridge.h"

#include <algorithm>
#include <cstdio>

namespace match {

using manager::Result;

const char* resultText(Result r) {
    switch (r) {
    case Result::blackWins:
        return "1-0";
    case Result::whiteWins:
        return "0-1";
    case Result::draw:
        return "1/2-1/2";
    case Result::none:
        break;
    }
    return "*";
}

Result resultFromText(const std::string& text) {
    for (const Result r : {Result::blackWins, Result::whiteWins, Result::draw})
        if (text == resultText(r)) return r;
    return Result::none;
}

namespace {

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

std::string gameLine(const manager::ScheduledGame& g, const std::vector<std::string>& names,
                     Result result, const std::string& reasonText, int moves) {
    return "Finished game " + std::to_string(g.slot + 1) + " (" +
           names[static_cast<std::size_t>(g.black)] + " vs " +
           names[static_cast<std::size_t>(g.white)] + "): " + resultText(result) + " {" +
           reasonText + "}, " + std::to_string(moves) + " moves";
}

std::string standingsText(const manager::PairStandings& p, const std::vector<std::string>& names,
                          bool pentanomial, const SprtOptions& sprt) {
    const std::string& a = names[static_cast<std::size_t>(p.first)];
    const std::string& b = names[static_cast<std::size_t>(p.second)];
    std::string text = "Score of " + a + " vs " + b + ": " + std::to_string(p.wins) + " - " +
                       std::to_string(p.losses) + " - " + std::to_string(p.draws) +
                       format(" [%.3f] ", p.score()) + std::to_string(p.games()) + "\n";
    if (pentanomial) {
        text += "Ptnml(0-2): [";
        for (int k = 0; k < manager::PENTANOMIAL_CELLS; ++k)
            text += (k ? ", " : "") + std::to_string(p.pentanomial[static_cast<std::size_t>(k)]);
        text += "]\n";
    }
    const EloFigures elo = eloFigures(p, pentanomial);
    text += format("Elo difference: %.1f +/- %.1f, LOS: %.1f %%, DrawRatio: %.1f %%\n", elo.elo,
                   elo.margin, 100 * elo.los, 100 * elo.drawRatio);
    if (sprt.on) {
        const SprtFigures f = sprtFigures(p, sprt, pentanomial);
        const double progress = f.llr >= 0 ? f.llr / f.upper : f.llr / f.lower;
        text += format("SPRT: llr %.3g (%.1f%%), lbound %.3g, ubound %.3g", f.llr, 100 * progress,
                       f.lower, f.upper);
        if (f.decision == SprtDecision::h1) text += " - H1 was accepted";
        if (f.decision == SprtDecision::h0) text += " - H0 was accepted";
        text += "\n";
    }
    return text;
}

std::string reasonTable(const std::map<std::string, int>& reasons) {
    std::vector<std::pair<std::string, int>> rows(reasons.begin(), reasons.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    std::string text = "Game ends:\n";
    for (const auto& [reason, count] : rows) text += format("  %-24s %8d\n", reason.c_str(), count);
    return text;
}

} // namespace match
