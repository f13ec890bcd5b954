/*
 * Turns a SeriesRecord into JSON text in three shapes: the whole series for the page, the running
 * games alone for frequent updates, and the match runner's summary. Both page shapes take the
 * running games from the same helper, so a reader can treat them alike. Engine indices are
 * replaced by names on the way, which needs the indices in the record to fit r.names. Nothing here
 * locks or changes the record, so the caller has to keep it still during the call.
 */
#include "board/seriesJson.h"

#include "board/gameJson.h"

namespace board {

namespace {

using nlohmann::json;

// A move becomes an array of two numbers, so the moves (7, 7) and (8, 6) give [[7,7],[8,6]]; no
// moves give [] rather than null.
json movesJson(const std::vector<Move>& moves) {
    json list = json::array();
    for (const Move& m : moves) list.push_back({m.x, m.y});
    return list;
}

// The map is keyed by slot, so the games come in slot order, whatever order they started in.
json runningJson(const SeriesRecord& r) {
    json list = json::array();
    for (const auto& [slot, g] : r.running)
        list.push_back({{"slot", slot},
                        {"game", g.gameId},
                        {"black", r.names[static_cast<std::size_t>(g.black)]},
                        {"white", r.names[static_cast<std::size_t>(g.white)]},
                        {"moves", movesJson(g.moves)}});
    return list;
}

json sprtJson(const SprtOptions& s) {
    // null tells the page that no SPRT is on; optionsJson leaves its key out instead.
    if (!s.on) return nullptr;
    return {{"elo0", s.p.elo0}, {"elo1", s.p.elo1}, {"alpha", s.p.alpha}, {"beta", s.p.beta}};
}

// The settings as the summary's options show them, in the runner's words where it has them.
Json optionsJson(const SeriesSettings& s) {
    Json engines = Json::array();
    for (std::size_t k = 0; k < s.engines.size(); ++k)
        engines.push_back({{"name", s.engines[k].name},
                           {"cmd", s.engines[k].command},
                           {"dir", s.engines[k].workingDirectory},
                           {"turnMs", s.turnMs},
                           {"matchMs", s.matchMs},
                           {"toleranceMs", s.toleranceMs},
                           {"threads", s.threads[k]}});
    // Rounds, gauntlet, drawafter and transform are constants, as SeriesSettings has no field for
    // them.
    Json j{{"engines", engines},  {"rule", protocolRuleValue(s.rule)},
           {"boardsize", s.size}, {"games", s.games},
           {"rounds", 1},         {"repeat", s.repeat},
           {"gauntlet", false},   {"concurrency", s.concurrency},
           {"drawafter", 0},      {"transform", false}};
    // The type matches the OpeningType::any with which the request parser reads the book; without
    // a book the key is absent.
    if (!s.openingsName.empty())
        j["openings"] = {{"file", s.openingsName}, {"type", "any"}, {"order", "sequential"}};
    if (s.sprt.on)
        j["sprt"] = {{"elo0", s.sprt.p.elo0},
                     {"elo1", s.sprt.p.elo1},
                     {"alpha", s.sprt.p.alpha},
                     {"beta", s.sprt.p.beta}};
    return j;
}

} // namespace

std::string seriesObjectText(const SeriesRecord& r) {
    const SeriesSettings& s = r.settings;
    json finished = json::array();
    for (const SeriesGameView& g : r.finished) {
        const GameEntry& e = g.entry;
        finished.push_back({{"slot", g.slot},
                            {"game", g.gameId},
                            {"black", r.names[static_cast<std::size_t>(g.black)]},
                            {"white", r.names[static_cast<std::size_t>(g.white)]},
                            {"result", resultText(e.result)},
                            {"winner", winnerValue(e.result)},
                            {"reason", e.reason},
                            {"reasonText", e.reasonText},
                            {"moves", e.moves}});
    }
    // The standings as the runner's summary writes them (infinite figures are null).
    const json standings(standingsJson(r.standings, r.names, s.repeat, s.sprt));
    // Without a book, openings is null and openingCount is 0, so the page need not tell an empty
    // name from a missing one.
    const json object{
        {"id", r.id},
        {"engines", r.names},
        {"games", s.games},
        {"repeat", s.repeat},
        {"size", s.size},
        {"rule", ruleName(s.rule)},
        {"turnMs", s.turnMs},
        {"matchMs", s.matchMs},
        {"threads", s.threads},
        {"concurrency", s.concurrency},
        {"openings", s.openingsName.empty() ? json(nullptr) : json(s.openingsName)},
        {"openingCount", s.book.size()},
        {"sprt", sprtJson(s.sprt)},
        {"scheduled", r.scheduled},
        {"status", r.status},
        {"stopped", r.stopped},
        {"note", r.note},
        {"standings", standings},
        {"running", runningJson(r)},
        {"finished", finished},
    };
    return jsonText(object);
}

std::string seriesBoardsText(const SeriesRecord& r) {
    return jsonText(json{{"running", runningJson(r)}});
}

std::string seriesSummaryText(const SeriesRecord& r, const std::vector<GameEntry>& games) {
    const RunInfo run{"board-series-" + r.id, 0, r.scheduled, r.names};
    // Indented by two spaces and ended with a newline, as the text is downloaded as a file.
    return summaryJson("vorlix-board", run, optionsJson(r.settings), games, r.standings,
                       r.settings.repeat, r.settings.sprt, r.stopped)
               .dump(2) +
           "\n";
}

} // namespace board
