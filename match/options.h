// The command line of vorlix-match, in the words engine authors already type:
// -engine cmd=... name=... [key=value]..., -each, -games, -repeat, -openings file=..., -sprt ...
// main() parses it once into MatchOptions; a bad line gives a sentence and exit status 2.
#pragma once
#include "manager/openings.h"
#include "manager/pairFigures.h"
#include "manager/schedule.h"
#include "manager/series.h"
#include "manager/sprt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace match {

constexpr int MIN_BOARD = 5, MAX_BOARD = 22;
constexpr int DEFAULT_BOARD = 15;
constexpr long long DEFAULT_TURN_MS = 5000;
constexpr long long DEFAULT_TOLERANCE_MS = 1000;
constexpr int MAX_ENGINES = 64;

using manager::SprtOptions;

struct MatchOptions {
    std::vector<std::string> words; // as given, without the program's name
    std::vector<manager::SeriesEngine> engines;
    std::string enginesFile; // -engines FILE: the entries that conf=NAME names
    manager::Rule rule = manager::Rule::freestyle;
    int boardSize = DEFAULT_BOARD;
    int games = 1, rounds = 1;
    bool repeat = false, gauntlet = false;
    int concurrency = 1;
    bool force = false;
    int drawAfter = 0;
    std::string openingsFile;
    manager::OpeningType openingType = manager::OpeningType::any;
    bool randomOrder = false;
    std::optional<std::uint64_t> seed; // srand=N
    bool transform = false;
    std::string sgfFile, msgFile, jsonFile;
    SprtOptions sprt;
    bool resume = false;
    std::string resumePath; // -resume DIR or FILE; "" for the state of this command line
    manager::Shard shard;
};

// The options of `words` (without the program's name), checked; nothing and a sentence in
// `error` when the line is bad. `cores` bounds -concurrency unless -force.
std::optional<MatchOptions> parseOptions(const std::vector<std::string>& words, int cores,
                                         std::string& error);

} // namespace match
