/*
 * Checks the prepared positions used for testing engines by replaying them through the game rules.
 * Each move list goes through replayed, which demands a legal and unfinished game; the tests then
 * try cells on copies of that game, so the position itself stays as it was for the next cell.
 */
#include "match/checkPositions.h"

#include <gtest/gtest.h>

namespace {

using manager::Game;
using manager::Move;
using manager::Rule;

// Uses EXPECT because googletest's ASSERT macros need a function returning void; after a failure
// the game is still returned and the test goes on.
Game replayed(Rule rule, const std::vector<Move>& moves) {
    std::string error;
    Game g = manager::replay(match::CHECK_SIZE, rule, moves, error);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(manager::isOver(g));
    return g;
}

TEST(CheckPositions, QuietPositionsReplayWithTheSideToMoveAsNamed) {
    EXPECT_EQ(manager::toMove(replayed(Rule::freestyle, match::middleGameBlackToMove())),
              manager::Colour::black);
    EXPECT_EQ(manager::toMove(replayed(Rule::freestyle, match::middleGameWhiteToMove())),
              manager::Colour::white);
}

TEST(CheckPositions, TheFourOnTheEdgeHasOneFiveAndWhitePlayedLast) {
    Game g = replayed(Rule::freestyle, match::fourOnTheEdge());
    for (int x = 0; x < match::CHECK_SIZE; ++x)
        for (int y = 0; y < match::CHECK_SIZE; ++y) {
            // Cells that may not be played are skipped, as playing them would prove nothing. Of
            // the rest, 0,0 must win for black and no other cell may.
            if (!manager::refusal(g, {x, y}).empty()) continue;
            Game after = g;
            manager::play(after, {x, y});
            EXPECT_EQ(after.result == manager::Result::blackWins, x == 0 && y == 0)
                << x << "," << y;
        }
}

// The answers that pass are the ones that do what the task says: a five where one is asked,
// and no answer is forbidden; the Renju positions forbid exactly black's natural 7,7.
TEST(CheckPositions, TacticalAnswersAndForbiddenCells) {
    for (const match::TacticalPosition& p : match::tacticalPositions()) {
        SCOPED_TRACE(p.name);
        const Game g = replayed(p.rule, p.moves);
        for (const Move m : p.answers) {
            EXPECT_EQ(manager::refusal(g, m), "");
            if (p.name.starts_with("make five")) {
                Game after = g;
                manager::play(after, m);
                EXPECT_TRUE(manager::isOver(after));
            }
        }
        const auto forbidden = manager::forbiddenCells(g);
        if (p.rule == Rule::renju) {
            ASSERT_EQ(forbidden.size(), 1u);
            EXPECT_EQ(forbidden[0].first, (Move{7, 7}));
            // A Renju position's name has to end with the rule's own reason for forbidding the
            // cell, so renaming one can break this test.
            EXPECT_TRUE(p.name.ends_with(forbidden[0].second));
        } else {
            EXPECT_TRUE(forbidden.empty());
        }
    }
}

} // namespace
