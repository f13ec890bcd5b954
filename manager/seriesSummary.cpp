/*
 * Turns played games into saved entries, entries into JSON and back, and a whole run into its
 * summary. gameEntry flattens a PlayedGame together with its schedule slot, gameJson writes that
 * entry, and gameFromJson reads the same keys, so a key changed in one must change in the other.
 * summaryJson joins the game list and the standings list with the run's identity. Nothing is kept
 * between calls; everything comes from the arguments.
 */
#include "manager/seriesSummary.h"

#include "manager/record.h"
#include "vorlixVersion.h"

namespace manager {

GameEntry gameEntry(const ScheduledGame& g, const PlayedGame& played) {
    GameEntry e;
    e.slot = g;
    e.result = played.game.result;
    e.reason = played.endReason;
    e.reasonText = played.game.reason;
    e.moves = static_cast<int>(played.game.moves.size());
    e.moveList = moveListText(played.game.moves);
    // The opening is the first openingMoves moves of the game. The minimum keeps the end iterator
    // inside the list: with openingMoves 5 and 3 moves present, 3 are taken.
    e.opening = moveListText(
        std::vector<Move>(played.game.moves.begin(),
                          played.game.moves.begin() +
                              std::min<std::size_t>(static_cast<std::size_t>(played.openingMoves),
                                                    played.game.moves.size())));
    return e;
}

Json gameJson(const GameEntry& e, const std::vector<std::string>& names) {
    const ScheduledGame& g = e.slot;
    // Engines are written twice: by name for the reader, and by index under "pairing" and
    // "colours". gameFromJson takes the indices and ignores the names. The names list must cover
    // both indices, as operator[] does not check them. Rounds are saved counting from 1, so round
    // 0 is written as 1 and read back as 0.
    return Json{{"slot", g.slot},
                {"round", g.round + 1},
                {"black", names[static_cast<std::size_t>(g.black)]},
                {"white", names[static_cast<std::size_t>(g.white)]},
                {"pairing", {g.first, g.second}},
                {"colours", {g.black, g.white}},
                {"unit", g.unit},
                {"paired", g.paired},
                {"openingIndex", g.opening},
                {"symmetry", g.symmetry},
                {"opening", e.opening},
                {"result", resultText(e.result)},
                {"reason", e.reason},
                {"reasonText", e.reasonText},
                {"moves", e.moves},
                {"moveList", e.moveList}};
}

std::optional<GameEntry> gameFromJson(const Json& j) {
    // at() throws on a missing key or index and get() on a wrong type. Both exceptions derive from
    // Json::exception, so the one catch below covers every field.
    try {
        GameEntry e;
        ScheduledGame& g = e.slot;
        g.slot = j.at("slot").get<int>();
        g.round = j.at("round").get<int>() - 1;
        g.first = j.at("pairing").at(0).get<int>();
        g.second = j.at("pairing").at(1).get<int>();
        g.black = j.at("colours").at(0).get<int>();
        g.white = j.at("colours").at(1).get<int>();
        g.unit = j.at("unit").get<int>();
        g.paired = j.at("paired").get<bool>();
        g.opening = j.at("openingIndex").get<int>();
        g.symmetry = j.at("symmetry").get<int>();
        e.opening = j.at("opening").get<std::string>();
        e.result = resultFromText(j.at("result").get<std::string>());
        e.reason = j.at("reason").get<std::string>();
        e.reasonText = j.at("reasonText").get<std::string>();
        e.moves = j.at("moves").get<int>();
        e.moveList = j.at("moveList").get<std::string>();
        // An entry can parse fully and still be refused: a finished game must have a result, and
        // its slot cannot be negative.
        if (e.result == Result::none || g.slot < 0) return std::nullopt;
        return e;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

Json standingsJson(const Standings& s, const std::vector<std::string>& names, bool pentanomial,
                   const SprtOptions& sprt) {
    Json list = Json::array();
    for (const PairStandings& p : s.pairs()) {
        // The pentanomial flag is handed to the figures and also picks the "eloFrom" label, so a
        // reader can tell what the Elo rests on. The pair counts themselves are written either
        // way.
        const PairFigures f = pairFigures(p, pentanomial, sprt);
        const Wdl& r = p.board.games;
        // Infinite and undefined figures (all wins, no games) are written as null.
        Json j{{"first", names[static_cast<std::size_t>(p.first)]},
               {"second", names[static_cast<std::size_t>(p.second)]},
               {"games", games(r)},
               {"wins", r.wins},
               {"losses", r.losses},
               {"draws", r.draws},
               {"score", score(p)},
               {"pentanomial", p.board.pairs.count},
               {"eloFrom", pentanomial ? "pentanomial" : "trinomial"},
               {"elo", f.elo.elo},
               {"eloLow", f.elo.eloLow},
               {"eloHigh", f.elo.eloHigh},
               {"los", f.los},
               {"drawRatio", f.drawRatio},
               {"reasons", p.board.reasons}};
        // The "sprt" object exists only when the test is on, so readers must allow for its
        // absence. It repeats the parameters beside the ratio and bounds, which lets the decision
        // be checked from the file alone.
        if (f.sprtOn)
            j["sprt"] = {{"elo0", sprt.p.elo0},   {"elo1", sprt.p.elo1},
                         {"alpha", sprt.p.alpha}, {"beta", sprt.p.beta},
                         {"llr", f.sprt.llr},     {"lower", f.sprt.lower},
                         {"upper", f.sprt.upper}, {"decision", sprtDecisionName(f.sprt.decision)}};
        list.push_back(std::move(j));
    }
    return list;
}

Json summaryJson(const std::string& program, const RunInfo& run, const Json& options,
                 const std::vector<GameEntry>& games, const Standings& standings, bool pentanomial,
                 const SprtOptions& sprt, const std::string& stopped) {
    Json list = Json::array();
    // Games keep the order of the vector passed in; they are not sorted by slot here.
    for (const GameEntry& e : games) list.push_back(gameJson(e, run.names));
    return Json{{"program", program},
                {"version", VORLIX_VERSION},
                {"run", run.id},
                {"seed", run.seed},
                {"scheduledGames", run.scheduledGames},
                {"engines", run.names},
                {"options", options},
                {"games", list},
                {"standings", standingsJson(standings, run.names, pentanomial, sprt)},
                {"reasons", standings.total().reasons},
                {"stopped", stopped}};
}

} // namespace manager
