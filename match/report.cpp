/*
 * Turns finished games and pairing scores into text and leaves the printing to the callers. The
 * Elo, LOS and SPRT numbers come from a single pairFigures call, so the code here only lays them
 * out. Engine names are joined as std::string, because the fixed buffer of format would cut long
 * ones.
 */
#include "match/report.h"

#include "manager/pentanomial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace match {

using manager::PairFigures;
using manager::Result;

namespace {

// snprintf cuts a result at 255 characters without an error. The values go through C varargs, so
// they must match the pattern's types, and a std::string needs c_str().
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
    const manager::Wdl& r = p.board.games;
    std::string text = "Score of " + a + " vs " + b + ": " + std::to_string(r.wins) + " - " +
                       std::to_string(r.losses) + " - " + std::to_string(r.draws) +
                       format(" [%.3f] ", score(p)) + std::to_string(manager::games(r)) + "\n";
    if (pentanomial) {
        text += "Ptnml(0-2): [";
        for (int k = 0; k < manager::PAIR_OUTCOMES; ++k)
            text +=
                (k ? ", " : "") + std::to_string(p.board.pairs.count[static_cast<std::size_t>(k)]);
        text += "]\n";
    }
    const PairFigures f = pairFigures(p, pentanomial, sprt);
    // Half the interval's width: bounds of -10 and 30 give 20.00. One infinite bound makes it inf,
    // two of the same sign make it nan, and both are spelled out below.
    const double margin = (f.elo.eloHigh - f.elo.eloLow) / 2;
    text += "Elo difference: " + manager::eloText(f.elo.elo) + " +/- " +
            (std::isfinite(margin) ? format("%.2f", margin)
             : std::isnan(margin)  ? std::string("nan")
                                   : std::string("inf")) +
            format(", LOS: %.1f %%, DrawRatio: %.1f %%\n", 100 * f.los,
                   std::isnan(f.drawRatio) ? 0.0 : 100 * f.drawRatio);
    if (f.sprtOn) {
        const manager::SprtResult& s = f.sprt;
        // The share of the way to the bound on the llr's own side. With a lower bound of -2.94, an
        // llr of -1.47 shows as 50.0%, since the two minus signs cancel.
        const double progress = s.llr >= 0 ? s.llr / s.upper : s.llr / s.lower;
        text += format("SPRT: llr %.3g (%.1f%%), lbound %.3g, ubound %.3g", s.llr, 100 * progress,
                       s.lower, s.upper);
        if (s.decision == manager::SprtDecision::acceptH1) text += " - H1 was accepted";
        if (s.decision == manager::SprtDecision::acceptH0) text += " - H0 was accepted";
        text += "\n";
    }
    return text;
}

std::string reasonTable(const manager::Scoreboard& total) {
    std::vector<std::pair<std::string, std::int64_t>> rows(total.reasons.begin(),
                                                           total.reasons.end());
    // The stable sort leaves reasons with equal counts in the order of total.reasons.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    std::string text = "Game ends:\n";
    for (const auto& [reason, count] : rows)
        text += format("  %-24s %8lld\n", reason.c_str(), static_cast<long long>(count));
    return text;
}

} // namespace match
