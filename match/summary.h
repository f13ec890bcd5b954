// The runner's part of its JSON (the formats themselves are the manager core's seriesSummary):
// the identity of a run, its options as the summary shows them, and the summary of a run.
// The runner and `vorlix-match merge` call it.
#pragma once
#include "manager/seriesSummary.h"
#include "match/options.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace match {

using manager::GameEntry;
using manager::gameEntry;
using manager::gameFromJson;
using manager::gameJson;
using manager::Json;
using manager::RunInfo;
using manager::standingsJson;

// The hash of the command line without the words that do not change the games (outputs,
// resume, shard, concurrency), with the seed and the openings book's bytes.
std::string runId(const MatchOptions& o, std::uint64_t seed, const std::string& bookBytes);

Json optionsJson(const MatchOptions& o);

// The summary; `stopped` says why the run ended early ("" when every game was played,
// "sprt", "signal", "engine").
Json summaryJson(const MatchOptions& o, const RunInfo& run, const std::vector<GameEntry>& games,
                 const manager::Standings& standings, const std::string& stopped);

} // namespace match
