/*
 * Turns the JSON body of a series request into checked settings, or into one sentence that says
 * what is wrong. The text is parsed without exceptions, then read field by field; the first bad
 * value throws a Refusal, which ends the reading and becomes the error text. Order matters: the
 * engines come first because the limit on games depends on their number, and the board size and
 * rule come before the openings, which are checked against both.
 */
#include "board/seriesRequest.h"

#include "board/gameRequest.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace board {

namespace {

using nlohmann::json;

// Thrown with the sentence for the person; caught once in parseSeriesRequest.
struct Refusal {
    // Shown to the client as it stands, so it has to be a full explanation.
    std::string why;
};

// A missing key gives the fallback, which is not checked against the range. A key that is present
// must hold an integer: null, "5" and 2.0 are all refused.
long long wholeNumber(const json& body, const char* key, long long low, long long high,
                      long long fallback) {
    if (!body.contains(key)) return fallback;
    const json& v = body[key];
    if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
        throw Refusal{std::string(key) + " must be a whole number from " + std::to_string(low) +
                      " to " + std::to_string(high)};
    return v.get<long long>();
}

// Takes integers as well as fractions. The message puts "sprt." before the key, so this serves the
// keys of that object alone.
double decimal(const json& body, const char* key, double fallback) {
    if (!body.contains(key)) return fallback;
    const json& v = body[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw Refusal{std::string("sprt.") + key + " must be a number"};
    return v.get<double>();
}

std::vector<EngineSpec> chosenEngines(const json& body, const std::vector<EngineSpec>& engines) {
    std::string known;
    for (const EngineSpec& e : engines) known += (known.empty() ? "\"" : ", \"") + e.name + "\"";
    // The const operator[] must not be used on a missing key, so a missing list becomes null and
    // fails the array check below.
    const json& v = body.contains("engines") ? body["engines"] : json();
    if (!v.is_array() || v.size() < 2 || v.size() > MAX_SERIES_ENGINES)
        throw Refusal{"engines must be a list of 2 to " + std::to_string(MAX_SERIES_ENGINES) +
                      " engine names, of " + known};
    std::vector<EngineSpec> chosen;
    for (const json& name : v) {
        // An entry that is not a string matches no engine and is refused by the same sentence,
        // with its JSON text quoted.
        const auto it = std::find_if(engines.begin(), engines.end(), [&](const EngineSpec& e) {
            return name.is_string() && e.name == name.get<std::string>();
        });
        if (it == engines.end())
            throw Refusal{"there is no engine " + name.dump() + " (the engines are " + known + ")"};
        // Results are shown by engine name, so the same engine twice would make two players that
        // cannot be told apart.
        for (const EngineSpec& c : chosen)
            if (c.name == it->name) throw Refusal{"the engine \"" + c.name + "\" is named twice"};
        chosen.push_back(*it);
    }
    return chosen;
}

SeriesSettings read(const json& body, const std::vector<EngineSpec>& engines) {
    // Text that is not JSON arrives as a discarded value, which is no object either, so syntax
    // errors end here too.
    if (!body.is_object()) throw Refusal{"the body must be a JSON object"};
    SeriesSettings s;
    s.engines = chosenEngines(body, engines);
    const int n = static_cast<int>(s.engines.size());
    // Each pair meets once per pairing: 4 engines make 4 * 3 / 2 = 6 pairings.
    const int pairings = n * (n - 1) / 2;
    s.games = static_cast<int>(wholeNumber(body, "games", 1, MAX_SERIES_GAMES, 2));
    // The limit counts all pairings together: with 3 engines, 333 games each make 999 and pass,
    // while 334 make 1002 and are refused.
    if (s.games * pairings > MAX_SERIES_GAMES)
        throw Refusal{"a series holds at most " + std::to_string(MAX_SERIES_GAMES) + " games; " +
                      std::to_string(pairings) + " pairings of " + std::to_string(s.games) +
                      " games are more"};
    if (body.contains("repeat")) {
        if (!body["repeat"].is_boolean()) throw Refusal{"repeat must be true or false"};
        s.repeat = body["repeat"].get<bool>();
    }
    s.size = static_cast<int>(wholeNumber(body, "size", MIN_SIZE, MAX_SIZE, 15));
    if (body.contains("rule")) {
        const json& v = body["rule"];
        const auto rule = v.is_string() ? ruleFromName(v.get<std::string>()) : std::nullopt;
        if (!rule) throw Refusal{"rule must be \"freestyle\", \"exact\" or \"renju\""};
        s.rule = *rule;
    }
    s.turnMs = static_cast<int>(wholeNumber(body, "turnMs", 1, MAX_TURN_MS, DEFAULT_TURN_MS));
    s.matchMs = static_cast<int>(wholeNumber(body, "matchMs", 0, MAX_MATCH_MS, 0));
    // One "threads" value in the body holds for all engines. Without it each engine gets its own
    // number, cut to the machine's cores, or 1 if it has none.
    for (const EngineSpec& e : s.engines) {
        const int own = e.threads > 0 ? std::min(e.threads, machineCores()) : 1;
        s.threads.push_back(static_cast<int>(wholeNumber(body, "threads", 1, machineCores(), own)));
    }
    s.concurrency = static_cast<int>(wholeNumber(body, "concurrency", 1, machineCores(), 1));

    if (body.contains("openings") && !body["openings"].is_null()) {
        const json& v = body["openings"];
        if (!v.is_object() || !v.contains("text") || !v["text"].is_string() ||
            (v.contains("name") && !v["name"].is_string()))
            throw Refusal{"openings must be {\"name\": FILE, \"text\": the file's text}"};
        s.openingsName = v.value("name", std::string("openings"));
        // An empty name means "no book" to the JSON writers, so a book without a name needs this
        // one.
        if (s.openingsName.empty()) s.openingsName = "openings";
        s.openingsText = v["text"].get<std::string>();
        std::string why;
        const auto book =
            parseOpenings(s.openingsText, s.openingsName, OpeningType::any, s.size, s.rule, why);
        if (!book) throw Refusal{why};
        s.book = *book;
    }

    if (body.contains("sprt") && !body["sprt"].is_null()) {
        const json& v = body["sprt"];
        if (!v.is_object())
            throw Refusal{"sprt must be {\"elo0\": E0, \"elo1\": E1, \"alpha\": A, \"beta\": B}"};
        if (n != 2) throw Refusal{"an SPRT needs a series of two engines"};
        // Unknown keys are refused here, as a misspelt bound would otherwise leave its default in
        // force unnoticed.
        for (const auto& [key, value] : v.items())
            if (key != "elo0" && key != "elo1" && key != "alpha" && key != "beta")
                throw Refusal{"sprt has no key \"" + key + "\" (elo0, elo1, alpha, beta)"};
        s.sprt.on = true;
        s.sprt.p.elo0 = decimal(v, "elo0", s.sprt.p.elo0);
        s.sprt.p.elo1 = decimal(v, "elo1", s.sprt.p.elo1);
        s.sprt.p.alpha = decimal(v, "alpha", s.sprt.p.alpha);
        s.sprt.p.beta = decimal(v, "beta", s.sprt.p.beta);
        // Checked once all four are in, defaults included, so that the bounds can be judged
        // together.
        if (const std::string why = sprtParametersError(s.sprt.p); !why.empty())
            throw Refusal{"sprt: " + why};
    }
    return s;
}

} // namespace

std::optional<SeriesSettings> parseSeriesRequest(std::string_view text,
                                                 const std::vector<EngineSpec>& engines,
                                                 int toleranceMs, std::string& error) {
    // The false turns exceptions off: malformed text gives a discarded value, which read() then
    // refuses.
    const json body = json::parse(text, nullptr, false);
    try {
        SeriesSettings s = read(body, engines);
        // Comes from the board's own options; a body cannot set it.
        s.toleranceMs = toleranceMs;
        return s;
    } catch (const Refusal& r) {
        error = r.why;
        return std::nullopt;
    }
}

} // namespace board
