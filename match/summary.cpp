/*
 * Gives a run its identity and describes it as JSON. runId hashes the command-line words that
 * shape the games, together with the seed and the book, so that a resumed command can be compared
 * with the saved one. optionsJson lists the parsed options, and summaryJson hands that list to the
 * manager core along with the games and standings.
 */
#include "match/summary.h"

#include "manager/record.h"

#include <cstdio>
#include <set>

namespace match {

namespace {

// FNV-1a, 64 bits: the same everywhere, enough to tell runs apart.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ULL) {
    // Passing the previous result as `h` continues one hash over several pieces. The unsigned type
    // keeps bytes above 127 from being sign-extended before the xor.
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

std::string runId(const MatchOptions& o, std::uint64_t seed, const std::string& bookBytes) {
    // These options and their values are left out of the id, so that a run may be resumed with
    // other output names or another concurrency, and all shards share one id.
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
            // The value of -resume is optional: the next word is skipped only when it does not
            // start with a dash, so in "-resume -repeat" the second word is still hashed.
            if (k + 1 < o.words.size() && !o.words[k + 1].starts_with("-")) ++k;
            continue;
        }
        h = fnv1a(w, h);
        // The zero byte ends each word, so that "ab" "c" and "a" "bc" hash differently. The length
        // is given because the literal alone would be read as empty.
        h = fnv1a(std::string_view("\0", 1), h);
    }
    h = fnv1a(std::to_string(seed), h);
    h = fnv1a(bookBytes, h);
    // Room for 16 hex digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

Json optionsJson(const MatchOptions& o) {
    Json engines = Json::array();
    for (const manager::SeriesEngine& e : o.engines) {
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
    // The openings and sprt keys exist only when those options are in use, so a reader must allow
    // for their absence.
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
    return manager::summaryJson("vorlix-match", run, optionsJson(o), games, standings, o.repeat,
                                o.sprt, stopped);
}

} // namespace match
