/*
 * Checks the list of games planned for a match, its division into shards, and the standings
 * counted from the results. A schedule is built from a ScheduleOptions, and its games carry a
 * slot, a unit that ties a colour-swapped pair together, an opening and the two engines. The tests
 * compare these fields with small cases worked out by hand. The standings test feeds a schedule's
 * games back with made-up results, in a shuffled order.
 */
#include "manager/schedule.h"
#include "manager/standings.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using manager::ScheduledGame;
using manager::ScheduleOptions;

// Fields not set here, such as the seed, randomOrder and transform, keep their defaults; a test
// that needs them sets them afterwards.
ScheduleOptions options(int engines, bool gauntlet, int rounds, int games, bool repeat,
                        int openings) {
    ScheduleOptions o;
    o.engines = engines;
    o.gauntlet = gauntlet;
    o.rounds = rounds;
    o.games = games;
    o.repeat = repeat;
    o.openings = openings;
    return o;
}

TEST(Schedule, PairsEveryEngineInRoundRobinAndTheFirstInAGauntlet) {
    // The size is pairings times rounds times games: three engines make 3 pairings, so 3 * 2 * 2 =
    // 12. In the gauntlet of four, engine 0 meets the 3 others, so 3 * 1 * 3 = 9.
    const struct {
        ScheduleOptions o;
        std::size_t games;
        std::set<std::pair<int, int>> pairings;
    } cases[] = {
        {options(2, false, 1, 4, false, 0), 4, {{0, 1}}},
        {options(3, false, 2, 2, false, 0), 12, {{0, 1}, {0, 2}, {1, 2}}},
        {options(4, true, 1, 3, false, 0), 9, {{0, 1}, {0, 2}, {0, 3}}},
    };
    for (const auto& c : cases) {
        const auto s = manager::makeSchedule(c.o);
        ASSERT_EQ(s.size(), c.games);
        std::set<std::pair<int, int>> seen;
        for (std::size_t k = 0; k < s.size(); ++k) {
            // A slot is the game's index in the whole schedule. `first` and `second` name the
            // pairing in a fixed order, while the colours may go either way.
            EXPECT_EQ(s[k].slot, static_cast<int>(k));
            seen.insert({s[k].first, s[k].second});
            EXPECT_TRUE((s[k].black == s[k].first && s[k].white == s[k].second) ||
                        (s[k].black == s[k].second && s[k].white == s[k].first));
        }
        EXPECT_EQ(seen, c.pairings);
    }
}

TEST(Schedule, RepeatPlaysEachOpeningTwiceWithColoursSwapped) {
    const auto s = manager::makeSchedule(options(2, false, 1, 7, true, 3));
    ASSERT_EQ(s.size(), 7u);
    // Steps through whole pairs; with 7 games the condition stops before the last one, which is
    // checked on its own below.
    for (std::size_t k = 0; k + 1 < s.size(); k += 2) {
        EXPECT_EQ(s[k].unit, s[k + 1].unit);
        EXPECT_EQ(s[k].opening, s[k + 1].opening);
        EXPECT_EQ(s[k].black, s[k + 1].white);
        EXPECT_TRUE(s[k].paired && s[k + 1].paired);
    }
    EXPECT_FALSE(s[6].paired); // the odd game out has no partner
    // Openings in book order, cycled: 0 0 1 1 2 2 0.
    const int openings[] = {0, 0, 1, 1, 2, 2, 0};
    for (std::size_t k = 0; k < s.size(); ++k) EXPECT_EQ(s[k].opening, openings[k]);
}

TEST(Schedule, RandomOrderAndSymmetriesComeFromTheSeedAlone) {
    // With repeat, 40 games are 20 pairs over 10 openings. The first 20 games are therefore 10
    // pairs, just enough for each opening to come once.
    ScheduleOptions o = options(2, false, 1, 40, true, 10);
    o.randomOrder = true;
    o.transform = true;
    o.seed = 12345;
    const auto a = manager::makeSchedule(o), b = manager::makeSchedule(o);
    ASSERT_EQ(a.size(), b.size());
    std::set<int> symmetries, firstPass;
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].opening, b[k].opening);
        EXPECT_EQ(a[k].symmetry, b[k].symmetry);
        symmetries.insert(a[k].symmetry);
        if (k < 20) firstPass.insert(a[k].opening);
    }
    EXPECT_EQ(firstPass.size(), 10u) << "every opening once before any comes again";
    EXPECT_GT(symmetries.size(), 1u);
    // Two seeds may agree on some games, so one differing opening is enough.
    o.seed = 54321;
    const auto c = manager::makeSchedule(o);
    bool differs = false;
    for (std::size_t k = 0; k < a.size(); ++k) differs |= a[k].opening != c[k].opening;
    EXPECT_TRUE(differs);
}

TEST(Schedule, ShardsAreDisjointAndTogetherTheWholeScheduleWithPairsKept) {
    for (const bool repeat : {false, true})
        for (const int n : {1, 2, 3, 7}) {
            // Five games per pairing is an odd number, so with repeat the schedule also holds
            // games without a partner.
            const auto whole = manager::makeSchedule(options(3, false, 2, 5, repeat, 4));
            std::map<int, int> owner;
            std::map<int, std::set<int>> unitShards;
            for (int k = 1; k <= n; ++k)
                for (const ScheduledGame& g : manager::shardOf(whole, {k, n})) {
                    // emplace does not insert a slot that is already there, so a game given to two
                    // shards is caught here. The size check after the loop catches a game given to
                    // none.
                    EXPECT_TRUE(owner.emplace(g.slot, k).second) << "slot " << g.slot << " twice";
                    unitShards[g.unit].insert(k);
                }
            EXPECT_EQ(owner.size(), whole.size());
            for (const auto& [unit, shards] : unitShards)
                EXPECT_EQ(shards.size(), 1u) << "a game pair split between shards";
        }
}

TEST(Schedule, ParsesShards) {
    EXPECT_EQ(manager::parseShard("2/3")->index, 2);
    EXPECT_EQ(manager::parseShard("2/3")->count, 3);
    // The index counts from 1 and may not exceed the count, and text after the number, as in
    // "1/3x", is refused too.
    for (const char* bad : {"0/3", "4/3", "1/0", "1", "a/b", "1/3x", "-1/3", ""})
        EXPECT_FALSE(manager::parseShard(bad)) << bad;
}

TEST(Standings, CountsGamesAndPairsWhateverOrderTheyFinishIn) {
    const auto s = manager::makeSchedule(options(2, false, 1, 6, true, 3));
    // Engine 0 is black in games 0, 2, 4. Pairs: (win, win) = 2, (win, loss) = 1, (draw, loss).
    const manager::Result results[] = {manager::Result::blackWins, manager::Result::whiteWins,
                                       manager::Result::blackWins, manager::Result::blackWins,
                                       manager::Result::draw,      manager::Result::blackWins};
    manager::Standings st(s);
    // Pairs are completed out of step: game 1 arrives before its partner 0, and game 4 long before
    // 5. The pair count therefore cannot rely on partners being added one after the other.
    for (const int k : {1, 4, 2, 0, 3, 5}) st.add(s[k], results[k], "five");
    ASSERT_EQ(st.pairs().size(), 1u);
    const manager::Scoreboard& b = st.pairs()[0].board;
    // For engine 0 the order is wins, losses, draws: it wins games 0, 1 and 2, loses 3 and 5, and
    // draws 4.
    EXPECT_EQ(b.games, (manager::Wdl{3, 2, 1}));
    // The index is the pair's score in half points: two wins give 4, a win and a loss 2, a draw
    // and a loss 1.
    EXPECT_EQ(b.pairs.count, (std::array<std::int64_t, 5>{0, 1, 1, 0, 1}));
    EXPECT_EQ(b.reasons.at("five"), 6);
}

} // namespace
