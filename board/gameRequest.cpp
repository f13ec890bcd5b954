/*
 * Turns the text of request bodies into checked request structs. Each parser reads the JSON
 * without exceptions, makes sure it is an object, then takes the fields one by one and stops at
 * the first bad one with its sentence in `error`. Optional fields go through helpers with three
 * outcomes: the fallback when the key is absent, the value when it is good, nothing when it is
 * bad. Engine names are resolved against the configured list, and the command, folder, memory and
 * info come from that entry, not from the body. Unknown keys at the top level are ignored.
 */
#include "board/gameRequest.h"

#include "manager/record.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

namespace board {

namespace {

using nlohmann::json;

// The fallback is returned without a range check, which lets a caller use a value outside the
// range to mean "not given", as ply does with -1. A key that is present but null is refused and
// does not fall back. Numbers written with a fraction, such as 7.0, are refused too.
std::optional<int> integerField(const json& body, const char* key, long long low, long long high,
                                int fallback, std::string& error) {
    if (!body.contains(key)) return fallback;
    const json& v = body[key];
    // The type test has to come first, because get<long long>() throws on a value such as a
    // string.
    if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high) {
        error = std::string(key) + " must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return std::nullopt;
    }
    return static_cast<int>(v.get<long long>());
}

// The word for a person is tested before the engines, so it wins over an engine of the same name.
// A value that is not a string falls through to the same sentence as an unknown name, which lists
// all the accepted ones.
std::optional<std::string> playerField(const json& body, const char* key,
                                       const std::string& fallback,
                                       const std::vector<EngineSpec>& engines, std::string& error) {
    if (!body.contains(key)) return fallback;
    const json& v = body[key];
    if (v.is_string()) {
        const std::string name = v.get<std::string>();
        if (name == PERSON) return name;
        for (const EngineSpec& e : engines)
            if (e.name == name) return name;
    }
    std::string known = "\"person\"";
    for (const EngineSpec& e : engines) known += ", \"" + e.name + "\"";
    error = std::string(key) + " must be one of " + known;
    return std::nullopt;
}

std::optional<std::vector<Move>> movesField(const json& v, std::string& error) {
    std::vector<Move> moves;
    // A board of 20 by 20 has 400 cells, so a longer list is refused before its entries are looked
    // at.
    if (!v.is_array() || v.size() > BOARD_MAX_SIZE * BOARD_MAX_SIZE) {
        error = "moves must be a list of [x, y] pairs";
        return std::nullopt;
    }
    for (const json& m : v) {
        // The limits of 1000 either way do not check that a cell is on the board, whose size is
        // not known here; they keep the numbers well inside an int, so that later sums such as x +
        // 1 cannot overflow.
        if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() ||
            !m[1].is_number_integer() || m[0].get<long long>() < -1000 ||
            m[0].get<long long>() > 1000 || m[1].get<long long>() < -1000 ||
            m[1].get<long long>() > 1000) {
            error = "moves must be a list of [x, y] pairs";
            return std::nullopt;
        }
        moves.push_back({m[0].get<int>(), m[1].get<int>()});
    }
    return moves;
}

// The pointer leads into the caller's list and is good only while that list stays unchanged. Null
// means no engine has the name, which parseGameRequest reads as a side played by a person.
const EngineSpec* engineNamed(const std::string& name, const std::vector<EngineSpec>& engines) {
    for (const EngineSpec& e : engines)
        if (e.name == name) return &e;
    return nullptr;
}

// The threads an engine gets unless the request says: its own from the engines file, else 1.
int defaultThreads(const EngineSpec* engine) {
    // The result lies between 1 and machineCores(), the same range a request may ask for: an
    // engine set to 8 threads gets 4 on a machine with 4 cores, and one set to 0 gets 1.
    return engine && engine->threads > 0 ? std::min(engine->threads, machineCores()) : 1;
}

json parsedBody(std::string_view text) {
    // A blank body counts as {} and so asks for all the defaults. Malformed text does not throw,
    // as the last argument turns exceptions off; it gives a discarded value, which fails the
    // callers' is_object() test.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos
               ? json::object()
               : json::parse(text, nullptr, false);
}

// "threads": {"black": 4, "white": 1}, each side optional (`threads` holds the defaults).
std::optional<std::array<int, 2>> threadsField(const json& body, std::array<int, 2> threads,
                                               std::string& error) {
    if (!body.contains("threads")) return threads;
    const json& v = body["threads"];
    const std::string why = "threads must be {\"black\": N, \"white\": N} with N from 1 to " +
                            std::to_string(machineCores());
    if (!v.is_object()) {
        error = why;
        return std::nullopt;
    }
    // Stricter than the top level: a key other than the two colours is refused, so a misspelt side
    // cannot pass unnoticed. A side that is not named keeps its default: {"white": 4} over
    // defaults of 2 and 1 gives 2 and 4.
    for (const auto& [key, value] : v.items()) {
        if (key != "black" && key != "white") {
            error = why;
            return std::nullopt;
        }
        const auto n = integerField(v, key.c_str(), 1, machineCores(), 1, error);
        if (!n) {
            // Replaces the sentence integerField wrote, which would name only "black" or "white"
            // and not the threads field.
            error = why;
            return std::nullopt;
        }
        threads[key == "black" ? 0 : 1] = *n;
    }
    return threads;
}

} // namespace

int machineCores() {
    // hardware_concurrency() may return 0 when the count is unknown, and a maximum of 0 would make
    // each range from 1 to this empty.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::optional<GameRequest> parseGameRequest(std::string_view text,
                                            const std::vector<EngineSpec>& engines, int toleranceMs,
                                            std::string& error) {
    json body = parsedBody(text);
    if (!body.is_object()) {
        error = "the body must be a JSON object";
        return std::nullopt;
    }
    GameRequest request;
    MatchSetup& setup = request.setup;
    // Not const, unlike the other fields: a record that states its own board size replaces it
    // further down, as its rule replaces the body's.
    auto size = integerField(body, "size", MIN_SIZE, BOARD_MAX_SIZE, 15, error);
    if (!size) return std::nullopt;
    Rule rule = Rule::freestyle;
    if (body.contains("rule")) {
        const json& v = body["rule"];
        const auto named = v.is_string() ? ruleFromName(v.get<std::string>()) : std::nullopt;
        if (!named) {
            error = "rule must be \"freestyle\", \"exact\" or \"renju\"";
            return std::nullopt;
        }
        rule = *named;
    }
    const auto turnMs = integerField(body, "turnMs", 1, MAX_TURN_MS, DEFAULT_TURN_MS, error);
    if (!turnMs) return std::nullopt;
    const auto matchMs = integerField(body, "matchMs", 0, MAX_MATCH_MS, 0, error);
    if (!matchMs) return std::nullopt;
    // With no engine configured both sides default to a person, so an empty body still describes a
    // game.
    const std::string firstEngine = engines.empty() ? PERSON : engines.front().name;
    const auto black = playerField(body, "black", PERSON, engines, error);
    if (!black) return std::nullopt;
    const auto white = playerField(body, "white", firstEngine, engines, error);
    if (!white) return std::nullopt;
    const std::array<const EngineSpec*, 2> players = {engineNamed(*black, engines),
                                                      engineNamed(*white, engines)};
    const auto threads =
        threadsField(body, {defaultThreads(players[0]), defaultThreads(players[1])}, error);
    if (!threads) return std::nullopt;

    std::vector<Move> moves;
    bool recordWithoutSize = false;
    if (body.contains("moves") && body.contains("record")) {
        error = "give moves or record, not both";
        return std::nullopt;
    }
    if (body.contains("moves")) {
        auto given = movesField(body["moves"], error);
        if (!given) return std::nullopt;
        moves = std::move(*given);
    } else if (body.contains("record")) {
        if (!body["record"].is_string()) {
            error = "record must be the text of a move list or an SGF game";
            return std::nullopt;
        }
        std::string why;
        auto imported = parseRecord(body["record"].get<std::string>(), why, BOARD_MAX_SIZE);
        if (!imported) {
            error = "the record cannot be read: " + why;
            return std::nullopt;
        }
        // The body's size was range checked when it was read, but this one comes out of the
        // record's text and needs its own check.
        if (imported->size) {
            if (*imported->size < MIN_SIZE || *imported->size > BOARD_MAX_SIZE) {
                error = "the record's board size must be from 5 to 20";
                return std::nullopt;
            }
            size = imported->size;
        }
        recordWithoutSize = !imported->size;
        if (imported->rule) rule = *imported->rule;
        moves = std::move(imported->moves);
    }
    std::string why;
    request.game = replay(*size, rule, moves, why);
    // replay() reports failure through `why`, so the game it returned is used only when that is
    // empty.
    if (!why.empty()) {
        error = "the moves do not replay: " + why;
        // A move list gives no size; say which would hold its moves.
        int needed = 0;
        for (const Move& m : moves) needed = std::max({needed, m.x + 1, m.y + 1});
        // Suggests a size only when a larger board could help. A record with a move at x 17 on the
        // default 15 needs 18, so the sentence says to choose 18 or more. If the moves already fit
        // the failure has another cause, and above 20 no allowed board would hold them.
        if (recordWithoutSize && needed > *size && needed <= BOARD_MAX_SIZE)
            error +=
                " (the record gives no board size: choose " + std::to_string(needed) + " or more)";
        return std::nullopt;
    }
    setup.turnMs = *turnMs;
    setup.matchMs = *matchMs;
    setup.players = {*black, *white};
    for (int side = 0; side < 2; ++side) {
        const EngineSpec* e = players[static_cast<std::size_t>(side)];
        // A person's side has no engine entry, so its command, folder, memory and info stay as
        // MatchSetup initialises them.
        if (!e) continue;
        setup.commands[side] = e->command;
        setup.workingDirectories[side] = e->workingDirectory;
        setup.memory[side] = e->memory;
        setup.info[side] = e->info;
    }
    setup.threads = *threads;
    setup.toleranceMs = toleranceMs;
    return request;
}

std::optional<StudyRequest> parseStudyRequest(std::string_view text, StudyKind kind,
                                              const std::vector<EngineSpec>& engines,
                                              const std::string& defaultEngine, int defaultMs,
                                              std::string& error) {
    const json body = parsedBody(text);
    if (!body.is_object()) {
        error = "the body must be a JSON object";
        return std::nullopt;
    }
    StudyRequest request;
    const EngineSpec* engine = nullptr;
    if (body.contains("engine")) {
        const json& v = body["engine"];
        // A value that is not a string leaves the pointer null and so gets the same answer as an
        // unknown name.
        if (v.is_string()) engine = engineNamed(v.get<std::string>(), engines);
        if (!engine) {
            std::string known;
            for (const EngineSpec& e : engines)
                known += (known.empty() ? "\"" : ", \"") + e.name + "\"";
            error = "engine must be one of " + known;
            return std::nullopt;
        }
    } else {
        // The default is looked up by name as well, so one that is not in the list is refused
        // here. Past this block `engine` is not null, and the lines below rely on that.
        engine = engineNamed(defaultEngine, engines);
        if (!engine) {
            error = "the board has no engine";
            return std::nullopt;
        }
    }
    request.engine = engine->name;
    request.command = engine->command;
    request.workingDirectory = engine->workingDirectory;
    request.memory = engine->memory;
    request.info = engine->info;
    // A hint is always of the position now: its ply is not read.
    const auto ply = kind == StudyKind::analysis
                         ? integerField(body, "ply", 0, BOARD_MAX_SIZE * BOARD_MAX_SIZE, -1, error)
                         : std::optional<int>(-1);
    if (!ply) return std::nullopt;
    // Zero is accepted here, while a game's turnMs must be at least 1.
    const auto ms = integerField(body, "ms", 0, MAX_TURN_MS, defaultMs, error);
    if (!ms) return std::nullopt;
    const auto threads =
        integerField(body, "threads", 1, machineCores(), defaultThreads(engine), error);
    if (!threads) return std::nullopt;
    // As with ply, a hint does not read this field: a bad "lines" in its body is ignored and one
    // line is searched.
    const auto lines = kind == StudyKind::analysis
                           ? integerField(body, "lines", 1, MAX_RANKED_LINES, 1, error)
                           : std::optional<int>(1);
    if (!lines) return std::nullopt;
    // Comes after the engine is settled, because the answer depends on its analysis mark. One line
    // is allowed for an engine without the mark.
    if (*lines > 1 && !engine->analysis) {
        error = "lines above 1 need an engine that speaks YXNBEST, and " + request.engine +
                " is not declared so (--engine-analysis " + request.engine +
                ", or \"analysis\": true in the engines file)";
        return std::nullopt;
    }
    request.ply = *ply;
    request.ms = *ms;
    request.threads = *threads;
    request.lines = *lines;
    return request;
}

// Both coordinates are required, so there is no fallback and an empty body is refused. The tests
// run in a needed order: the body must be an object before its keys are looked up, and on a const
// value [] may only be used for a key that exists. Whether the cell is free or on the board is not
// checked here.
std::optional<Move> parseMoveRequest(std::string_view text, std::string& error) {
    const json body = json::parse(text, nullptr, false);
    if (!body.is_object() || !body.contains("x") || !body.contains("y") ||
        !body["x"].is_number_integer() || !body["y"].is_number_integer() ||
        body["x"].get<long long>() < -1000 || body["x"].get<long long>() > 1000 ||
        body["y"].get<long long>() < -1000 || body["y"].get<long long>() > 1000) {
        error = "the body must be {\"x\": column, \"y\": row} with whole numbers";
        return std::nullopt;
    }
    return Move{body["x"].get<int>(), body["y"].get<int>()};
}

} // namespace board
