/*
 * Turns match records, searches and engine lines into JSON. Small helpers build the values,
 * writing null for a figure that is absent so that its key stays in place. The whole game object
 * is assembled as text: gameStateText starts it and drops the closing brace, the append functions
 * each add members that begin with a comma, and appendGameTiming comes last because it writes the
 * brace back. The texts handed to the append functions go in unchecked, so each must already be
 * valid JSON.
 */
#include "board/gameJson.h"

#include "manager/record.h"

#include <algorithm>

namespace board {

namespace {

using nlohmann::json;

// Each inner pair becomes an array, so a move at 7, 8 is [7,8]; nlohmann makes an object only of
// pairs that start with a string. Starting from json::array() makes an empty list [] and not null.
json movesArray(const std::vector<Move>& moves) {
    json a = json::array();
    for (const Move& m : moves) a.push_back({m.x, m.y});
    return a;
}

// Tests presence and not value, so a reported 0 stays 0 and only a missing number becomes null.
json optionalNumber(const std::optional<long long>& n) {
    return n ? json(*n) : json(nullptr);
}

json reportObject(const Report& r) {
    return {{"side", colourName(r.side)},
            {"ply", r.ply},
            {"eval", optionalNumber(r.eval)},
            {"depth", r.depth.empty() ? json(nullptr) : json(r.depth)},
            {"nodes", optionalNumber(r.nodes)},
            {"speed", optionalNumber(r.speed)},
            {"timeMs", optionalNumber(r.timeMs)}};
}

json cellObject(const std::optional<Move>& m) {
    return m ? json{{"x", m->x}, {"y", m->y}} : json(nullptr);
}

json figuresObject(const Report& r) {
    return {{"depth", r.depth.empty() ? json(nullptr) : json(r.depth)},
            {"eval", optionalNumber(r.eval)},
            {"mate", r.mate ? json(*r.mate) : json(nullptr)},
            {"winRate", r.winRate ? json(*r.winRate) : json(nullptr)},
            {"nodes", optionalNumber(r.nodes)},
            {"speed", optionalNumber(r.speed)},
            {"timeMs", optionalNumber(r.timeMs)},
            {"pv", movesArray(r.pv)}};
}

// Starts from the same figures object that each iteration and ranked line uses, then merges the
// search's own members into it. update() overwrites equal keys, so a new member here must not take
// the name of a figure.
json liveObject(const std::optional<LiveSearch>& live) {
    if (!live) return nullptr;
    json object = figuresObject(live->figures);
    json iterations = json::array();
    for (const Report& r : live->iterations) iterations.push_back(figuresObject(r));
    // The lines of a search of several: each rank that has reported, best first (none for a
    // search of one line, whose figures say it all).
    json ranked = json::array();
    if (live->lines > 1 || live->ranked.size() > 1) {
        for (const Report& r : live->ranked) {
            // A rank without moves, eval or mate has nothing to show. Skipping it leaves a gap,
            // which is why each line carries its own rank: if rank 2 of 3 is blank, the array
            // holds ranks 1 and 3.
            if (r.pv.empty() && !r.eval && !r.mate) continue;
            json line = figuresObject(r);
            line["rank"] = r.rank;
            ranked.push_back(std::move(line));
        }
    }
    object.update({{"engine", live->engine},
                   {"ply", live->ply},
                   {"side", colourName(live->side)},
                   {"running", live->running},
                   {"best", cellObject(live->best)},
                   {"searching", cellObject(live->searching)},
                   {"lost", movesArray(live->lost)},
                   {"iterations", iterations},
                   {"lines", live->lines},
                   {"ranked", ranked},
                   {"note", live->note}});
    return object;
}

} // namespace

// Only `source` is left out when empty; `info` is an empty object when the line has none, because
// it starts as json::object().
json lineObject(const EngineLine& line) {
    json info = json::object();
    for (const auto& [key, value] : line.info) info[key] = value;
    json object = {
        {"side", colourName(line.side)}, {"ply", line.ply}, {"text", line.text}, {"info", info}};
    if (!line.source.empty()) object["source"] = line.source;
    return object;
}

// Reads nothing that depends on the current time, so its text stays good until the record changes.
// Once the game is over toMove is null, and the winner, reason and winLine come from the game
// itself.
std::string gameStateText(const MatchRecord& r) {
    const Game& g = r.game;
    const bool over = isOver(g);
    json forbidden = json::array();
    for (const auto& [m, why] : r.forbidden)
        forbidden.push_back({{"x", m.x}, {"y", m.y}, {"reason", why}});
    json reports = json::array();
    for (const Report& report : r.reports) reports.push_back(reportObject(report));
    const json object = {
        {"id", r.id},
        {"size", g.size},
        {"rule", ruleName(g.rule)},
        {"turnMs", r.setup.turnMs},
        {"matchMs", r.setup.matchMs},
        {"black", r.setup.players[0]},
        {"white", r.setup.players[1]},
        {"moves", movesArray(g.moves)},
        {"moveMs", r.moveMs},
        {"toMove", over ? json(nullptr) : json(colourName(toMove(g)))},
        {"status", over ? "over" : "playing"},
        {"winner", winnerValue(g.result)},
        {"reason", g.reason},
        {"winLine", movesArray(g.winLine)},
        {"thinking", r.thinking ? json(colourName(*r.thinking)) : json(nullptr)},
        {"forbidden", forbidden},
        {"canUndo", r.canUndo},
        {"reports", reports},
        {"record", {{"moveList", r.moveList}, {"sgf", r.sgf}}},
        {"threads", {{"black", r.setup.threads[0]}, {"white", r.setup.threads[1]}}},
        {"lastStudy", r.lastStudy ? json(studyName(*r.lastStudy)) : json(nullptr)},
        {"series", r.series.empty() ? json(nullptr) : json(r.series)},
    };
    std::string text = jsonText(object);
    text.pop_back(); // the closing brace: the other members follow
    return text;
}

// ,"live":{"black":B,"white":W},"hint":H,"analysis":A
void appendGameSearches(std::string& text, const std::array<std::string, SEARCHES>& searches) {
    // The position in the array decides the member: 0 black, 1 white, 2 hint, 3 analysis. A search
    // that does not exist must come as the text null, since an empty string would leave a key
    // without a value.
    text += ",\"live\":{\"black\":";
    text += searches[0];
    text += ",\"white\":";
    text += searches[1];
    text += "},\"hint\":";
    text += searches[2];
    text += ",\"analysis\":";
    text += searches[3];
}

void appendGameLines(std::string& text, const MatchRecord& r) {
    text += ",\"lines\":[";
    for (std::size_t k = 0; k < r.lines.size(); ++k) {
        if (k > 0) text += ',';
        // The line's text was made beforehand and is copied as it stands, which spares encoding
        // all the lines again for each answer.
        text += r.lines[k].json;
    }
    text += ']';
}

// ,"turnElapsedMs":E,"clocks":{"black":B,"white":W}} with the match clocks' time left (null
// without a match clock), the side to move's as of `now`.
void appendGameTiming(std::string& text, const MatchRecord& r, Clock::time_point now) {
    const Game& g = r.game;
    const bool over = isOver(g);
    // A finished game has no running turn, so its elapsed time is held at 0 however late it is
    // asked for.
    const long long elapsed =
        over ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - r.turnStart).count();
    text += ",\"turnElapsedMs\":";
    text += std::to_string(elapsed);
    text += ",\"clocks\":{";
    for (Colour c : {Colour::black, Colour::white}) {
        if (c == Colour::white) text += ',';
        text += '"';
        text += colourName(c);
        text += "\":";
        long long left = r.clocks[sideIndex(c)];
        // The stored clocks do not include the turn under way, so it is taken off here for the
        // side to move alone. With 60000 left on both and 2500 elapsed, that side shows 57500 and
        // the other 60000; after 61000 it shows 0, as max() stops it going negative.
        if (!over && toMove(g) == c) left -= elapsed;
        text += r.setup.matchMs > 0 ? std::to_string(std::max(0LL, left)) : "null";
    }
    text += "}}";
}

// Result::none leaves the switch and reaches the null below, as would a Result without a case of
// its own.
json winnerValue(Result r) {
    switch (r) {
    case Result::blackWins:
        return "black";
    case Result::whiteWins:
        return "white";
    case Result::draw:
        return "draw";
    case Result::none:
        break;
    }
    return nullptr;
}

json searchObject(const std::optional<LiveSearch>& live) {
    return liveObject(live);
}

json errorObject(const std::string& why) {
    // The double braces matter: with a single pair nlohmann would build the array ["error", why]
    // and not an object.
    return {{"error", why}};
}

std::string jsonText(const json& value) {
    // The -1 asks for text without line breaks or indentation, and false leaves valid non-ASCII
    // characters unescaped. The default error handler would throw on bytes that are not UTF-8, so
    // one odd engine line could fail a whole answer.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace board
