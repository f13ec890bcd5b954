/*
 * Lists every game of a match in order and picks out one shard's part of it. The shuffle of the
 * book and the symmetries draw from one generator state in a fixed order, so adding, dropping or
 * moving a draw changes the schedule that a seed gives. Shards are cut from the finished list by
 * unit number, so runs with equal options agree on which games belong to which shard.
 */
#include "manager/schedule.h"

#include <charconv>
#include <numeric>

namespace manager {

std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

namespace {

// A uniform draw below `bound` (> 0), by rejection so that no value is favoured.
std::uint64_t below(std::uint64_t& state, std::uint64_t bound) {
    // The largest multiple of bound that fits; draws from there up are thrown away. With bound 10
    // the limit ends in 610, and the six values ending in 610 to 615 are redrawn.
    const std::uint64_t limit = ~0ULL - (~0ULL % bound);
    for (;;) {
        const std::uint64_t r = splitMix(state);
        if (r < limit) return r % bound;
    }
}

} // namespace

std::vector<ScheduledGame> makeSchedule(const ScheduleOptions& o) {
    std::vector<std::pair<int, int>> pairings;
    for (int a = 0; a < o.engines; ++a)
        for (int b = a + 1; b < o.engines; ++b)
            if (!o.gauntlet || a == 0) pairings.emplace_back(a, b);

    // The book in play order: as written, or shuffled once (Fisher-Yates) and then cycled,
    // so that no opening comes twice before every one has come once.
    std::uint64_t state = o.seed;
    std::vector<int> order(static_cast<std::size_t>(o.openings));
    std::iota(order.begin(), order.end(), 0);
    if (o.randomOrder)
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[below(state, i)]);

    std::vector<ScheduledGame> schedule;
    int unit = -1;
    int symmetry = 0;
    for (int round = 0; round < o.rounds; ++round)
        for (const auto& [a, b] : pairings)
            for (int g = 0; g < o.games; ++g) {
                const bool second = o.repeat && g % 2 == 1;
                // Only the first game of a unit takes a new number and symmetry, so with repeat
                // the colour-swapped game gets the same opening, turned the same way.
                if (!second) {
                    ++unit;
                    symmetry = o.transform ? static_cast<int>(splitMix(state) % 8) : 0;
                }
                ScheduledGame s;
                s.slot = static_cast<int>(schedule.size());
                s.round = round;
                s.first = a;
                s.second = b;
                const bool firstIsBlack = g % 2 == 0;
                s.black = firstIsBlack ? a : b;
                s.white = firstIsBlack ? b : a;
                s.opening =
                    order.empty() ? -1 : order[static_cast<std::size_t>(unit) % order.size()];
                s.symmetry = symmetry;
                s.unit = unit;
                // With repeat and 3 games, games 0 and 1 are a pair, while game 2 is a unit of its
                // own and not paired.
                s.paired = o.repeat && (second || g + 1 < o.games);
                schedule.push_back(s);
            }
    return schedule;
}

std::optional<Shard> parseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    Shard s;
    // The number must reach the end of its text, so "1/2x" and "1/2/3" are refused.
    const auto number = [](std::string_view t, int& out) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && end == t.data() + t.size();
    };
    if (!number(text.substr(0, slash), s.index) || !number(text.substr(slash + 1), s.count))
        return std::nullopt;
    if (s.count < 1 || s.index < 1 || s.index > s.count) return std::nullopt;
    return s;
}

bool inShard(const ScheduledGame& g, Shard shard) {
    // Shard 2/3 takes units 1, 4, 7 and so on.
    return g.unit % shard.count == shard.index - 1;
}

std::vector<ScheduledGame> shardOf(const std::vector<ScheduledGame>& schedule, Shard shard) {
    std::vector<ScheduledGame> part;
    for (const ScheduledGame& g : schedule)
        if (inShard(g, shard)) part.push_back(g);
    return part;
}

} // namespace manager
