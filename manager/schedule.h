// The schedule of a match: every game's slot, round, pairing, colours, opening and symmetry,
// computed from the options and the seed alone, so that every shard of a run computes the
// same one; and the shards, disjoint parts of it. The match runner builds it once; it is
// plain data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manager {

struct ScheduleOptions {
    int engines = 2;
    bool gauntlet = false; // the first engine against each other one; else every pair
    int rounds = 1;
    int games = 1;       // per pairing and round
    bool repeat = false; // each opening twice, colours swapped
    int openings = 0;    // in the book; 0: every game starts from the empty board
    bool randomOrder = false;
    bool transform = false; // each opening under one of the 8 symmetries, drawn from the seed
    std::uint64_t seed = 0;
};

// One game of the schedule. A unit is what is never split between shards: the two games of
// one opening with -repeat (a game pair), else one game.
struct ScheduledGame {
    int slot = 0; // its place in the whole schedule, from 0
    int round = 0;
    int first = 0, second = 0; // the pairing's engines; the scores are counted for `first`
    int black = 0, white = 0;
    int opening = -1; // index in the book, -1 for none
    int symmetry = 0;
    int unit = 0;
    bool paired = false; // one of the two games of a game pair
};

std::vector<ScheduledGame> makeSchedule(const ScheduleOptions& options);

// The K-th (from 1) of N parts: the units whose number is K-1 modulo N.
struct Shard {
    int index = 1, count = 1;
};
// "K/N" with 1 <= K <= N; nothing when it is not.
std::optional<Shard> parseShard(std::string_view text);
bool inShard(const ScheduledGame& g, Shard shard);
std::vector<ScheduledGame> shardOf(const std::vector<ScheduledGame>& schedule, Shard shard);

// A small deterministic generator (splitmix64), the same on every platform and library.
std::uint64_t splitMix(std::uint64_t& state);

} // namespace manager
