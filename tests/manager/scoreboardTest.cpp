/*
 * Checks that a Scoreboard keeps game results, pair results and end reasons as separate tallies,
 * and that += adds two boards count by count. addGame feeds the results and reasons, addPair only
 * the five pair buckets, so whoever records a finished pair makes both kinds of call.
 */
#include "manager/scoreboard.h"

#include <gtest/gtest.h>

namespace manager {
namespace {

TEST(Scoreboard, CountsGamesPairsAndReasons) {
    Scoreboard board;
    addGame(board, Outcome::win, "five");
    addGame(board, Outcome::loss, "time");
    // The bucket is the pair's score in half points: win and loss give 2, draw and win 3, two
    // losses 0, two wins 4, draw and loss 1.
    addPair(board, Outcome::win, Outcome::loss);
    addGame(board, Outcome::draw, "board full");
    addGame(board, Outcome::win, "five");
    addPair(board, Outcome::draw, Outcome::win);
    addPair(board, Outcome::loss, Outcome::loss);
    addPair(board, Outcome::win, Outcome::win);
    addPair(board, Outcome::draw, Outcome::loss);
    EXPECT_EQ(board.games, (Wdl{2, 1, 1}));
    EXPECT_EQ(board.pairs, (Pentanomial{{1, 1, 1, 1, 1}}));
    const std::map<std::string, std::int64_t, std::less<>> reasons = {
        {"board full", 1}, {"five", 2}, {"time", 1}};
    EXPECT_EQ(board.reasons, reasons);
}

TEST(Scoreboard, MergeAddsEveryCount) {
    Scoreboard a, b;
    addGame(a, Outcome::win, "five");
    addGame(a, Outcome::win, "crash");
    addPair(a, Outcome::win, Outcome::win);
    addGame(b, Outcome::loss, "five");
    addGame(b, Outcome::draw, "draw after 225 moves");
    addPair(b, Outcome::loss, Outcome::draw);

    // Merging into a copy keeps a unchanged for the reversed merge below.
    Scoreboard merged = a;
    merged += b;
    EXPECT_EQ(merged.games, (Wdl{2, 1, 1}));
    EXPECT_EQ(merged.pairs, (Pentanomial{{0, 1, 0, 0, 1}}));
    const std::map<std::string, std::int64_t, std::less<>> reasons = {
        {"crash", 1}, {"draw after 225 moves", 1}, {"five", 2}};
    EXPECT_EQ(merged.reasons, reasons);

    // The order of the shards does not matter, and an empty one changes nothing.
    Scoreboard other = b;
    other += a;
    other += Scoreboard{};
    EXPECT_EQ(other, merged);
}

} // namespace
} // namespace manager
