#include "match/summary.h"

#include "manager/record.h"
#include "match/report.h"
#include "vorlixVersion.h"

#include <cstdio>
#include <set>

namespace match {

namespace {

// FNV-1a, 64 bits: the same everywhere, enough to tell runs apart.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ULL) {
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

GameEntry gameEntry(const manager::ScheduledGame& g, const manager::PlayedGame& played) {
    GameEntry e;
    e.slot = g;
    e.result = played.game.result;
    e.reason = played.endReason;
    e.reasonText = played.game.reason;
    e.moves = static_cast<int>(played.game.moves.size());
    e.moveList = manager::moveListText(played.game.moves);
    e.opening = manager::moveListText(std::vector<manager::Move>(
        played.game.moves.begin(),
        played.game.moves.begin() +
            std::min<std::size_t>(static_cast<std::size_t>(played.openingMoves),
                                  played.game.moves.size())));
    return e;
}

Json gameJson(const GameEntry& e, const std::vector<std::string>& names) {
    const manager::ScheduledGame& g = e.slot;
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
    try {
        GameEntry e;
        manager::ScheduledGame& g = e.slot;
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
        if (e.result == manager::Result::none || g.slot < 0) return std::nullopt;
        return e;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string runId(const MatchOptions& o, std::uint64_t seed, const std::string& bookBytes) {
    static const std::set<std::string> WITH_VALUE = {"-json", "-sgf", "-msg", "-shard",
                                                     "-concurrency"};
    std::uint64_t h = fnv1a("vorlix-match run");
    for (std::size_t k = 0; k < o.words.size(); ++k) {
        const std::string& w = o.words[k];
        if (WITH_VALUE.contains(w)) {
            ++k;
            continue;
        }
        if (w == "-force") continue;
        if (w == "-resume") {
            if (k + 1 < o.words.size() && !o.words[k + 1].starts_with("-")) ++k;
            continue;
        }
        h = fnv1a(w, h);
        h = fnv1a(std::string_view("\0", 1), h);
    }
    h = fnv1a(std::to_string(seed), h);
    h = fnv1a(bookBytes, h);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

Json standingsJson(const manager::Standings& s, const std::vector<std::string>& names,
                   bool pentanomial, const SprtOptions& sprt) {
    Json list = Json::array();
    for (const manager::PairStandings& p : s.pairs()) {
        const PairFigures f = pairFigures(p, pentanomial, sprt);
        const manager::Wdl& r = p.board.games;
        // Infinite and undefined figures (all wins, no games) are written as null.
        Json j{{"first", names[static_cast<std::size_t>(p.first)]},
               {"second", names[static_cast<std::size_t>(p.second)]},
               {"games", manager::games(r)},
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
        if (f.sprtOn)
            j["sprt"] = {
                {"elo0", sprt.p.elo0},   {"elo1", sprt.p.elo1},
                {"alpha", sprt.p.alpha}, {"beta", sprt.p.beta},
                {"llr", f.sprt.llr},     {"lower", f.sprt.lower},
                {"upper", f.sprt.upper}, {"decision", manager::sprtDecisionName(f.sprt.decision)}};
        list.push_back(std::move(j));
    }
    return list;
}

Json optionsJson(const MatchOptions& o) {
    Json engines = Json::array();
    for (const manager::EngineSpec& e : o.engines) {
        Json options = Json::object();
        for (const auto& [k, v] : e.options) options[k] = v;
        engines.push_back({{"name", e.name},
                           {"cmd", e.command},
                           {"dir", e.dir},
                           {"turnMs", e.turnMs},
                           {"matchMs", e.matchMs},
                           {"toleranceMs", e.toleranceMs},
                           {"threads", e.threads},
                           {"maxMemory", e.maxMemory},
                           {"depth", e.depth},
                           {"nodes", e.nodes},
                           {"options", options}});
    }
    Json j{{"words", o.words},
           {"engines", engines},
           {"rule", manager::protocolRuleValue(o.rule)},
           {"boardsize", o.boardSize},
           {"games", o.games},
           {"rounds", o.rounds},
           {"repeat", o.repeat},
           {"gauntlet", o.gauntlet},
           {"concurrency", o.concurrency},
           {"drawafter", o.drawAfter},
           {"transform", o.transform},
           {"shard", {o.shard.index, o.shard.count}}};
    if (!o.openingsFile.empty())
        j["openings"] = {{"file", o.openingsFile},
                         {"type", o.openingType == manager::OpeningType::pos      ? "pos"
                                  : o.openingType == manager::OpeningType::offset ? "offset"
                                                                                  : "any"},
                         {"order", o.randomOrder ? "random" : "sequential"}};
    if (o.sprt.on)
        j["sprt"] = {{"elo0", o.sprt.p.elo0},
                     {"elo1", o.sprt.p.elo1},
                     {"alpha", o.sprt.p.alpha},
                     {"beta", o.sprt.p.beta}};
    return j;
}

Json summaryJson(const MatchOptions& o, const RunInfo& run, const std::vector<GameEntry>& games,
                 const manager::Standings& standings, const std::string& stopped) {
    Json list = Json::array();
    for (const GameEntry& e : games) list.push_back(gameJson(e, run.names));
    return Json{{"program", "vorlix-match"},
                {"version", VORLIX_VERSION},
                {"run", run.id},
                {"seed", run.seed},
                {"scheduledGames", run.scheduledGames},
                {"engines", run.names},
                {"options", optionsJson(o)},
                {"games", list},
                {"standings", standingsJson(standings, run.names, o.repeat, o.sprt)},
                {"reasons", standings.total().reasons},
                {"stopped", stopped}};
}

} // namespace match
