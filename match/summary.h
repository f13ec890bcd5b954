// The runner's JSON: one finished game (the line of the resume journal and an entry of the
// summary), and the summary of a run (its options, every game, the standings with Elo and
// SPRT) that tools read instead of the text. The runner and `vorlix-match merge` call it.
#pragma once
#include "manager/schedule.h"
#include "manager/series.h"
#include "manager/standings.h"
#include "match/options.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace match {

using Json = nlohmann::ordered_json;

// A finished game as saved: its place in the schedule and how it ended.
struct GameEntry {
    manager::ScheduledGame slot;
    manager::Result result = manager::Result::none;
    std::string reason;     // the short name: "five", "time", ...
    std::string reasonText; // the sentence
    int moves = 0;
    std::string moveList; // every move, "h8i9j10"
    std::string opening;  // the opening's moves as placed (after the symmetry)
};

GameEntry gameEntry(const manager::ScheduledGame& g, const manager::PlayedGame& played);
Json gameJson(const GameEntry& e, const std::vector<std::string>& names);
// Nothing when a field is missing or wrong.
std::optional<GameEntry> gameFromJson(const Json& j);

// What identifies a run: two summaries merge only when they are equal.
struct RunInfo {
    std::string id; // a hash of the options that make the schedule and the seed
    std::uint64_t seed = 0;
    int scheduledGames = 0; // in the whole run, every shard together
    std::vector<std::string> names;
};

// The hash of the command line without the words that do not change the games (outputs,
// resume, shard, concurrency), with the seed and the openings book's bytes.
std::string runId(const MatchOptions& o, std::uint64_t seed, const std::string& bookBytes);

// The standings of every pairing with their figures.
Json standingsJson(const manager::Standings& s, const std::vector<std::string>& names,
                   bool pentanomial, const SprtOptions& sprt);

Json optionsJson(const MatchOptions& o);

// The summary; `stopped` says why the run ended early ("" when every game was played,
// "sprt", "signal", "engine").
Json summaryJson(const MatchOptions& o, const RunInfo& run, const std::vector<GameEntry>& games,
                 const manager::Standings& standings, const std::string& stopped);

} // namespace match
