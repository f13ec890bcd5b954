/*
 * Tests the board evaluation against fixed scores and against slow reference versions that
 * recompute a position from nothing. The tests put stones of colour 1 and -1 on the fixture's
 * board and call evaluate, which keeps caches in ctx.evaluation from one call to the next. The
 * incremental tests therefore change the board between calls and require the score a fresh
 * computation gives. rules and ctx are shared by the tests, so a test that varies the rule or the
 * window side sets them itself, and the caches are cleared wherever a first evaluation is wanted.
 */
#include "AI/patterns/evaluation.h"
#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct Stone {
    int i, j, colour;
};

class Evaluation : public ::testing::Test {
  protected:
    void SetUp() override {
        rules.searchWindow.side = 15;
        setRule(rules, FREESTYLE);
        // An empty cell is 0 and so is the starting count, so zero bytes make an empty board.
        std::memset(&board, 0, sizeof board);
        clearEvaluationCaches(ctx.evaluation);
    }
    void TearDown() override { clearEvaluationCaches(ctx.evaluation); }
    // The cell must be empty: count goes up in either case and would no longer match the stones on
    // the board. removeStone likewise expects a stone.
    void place(int i, int j, int colour) {
        board.cells[boardIndex(i, j)] = colour;
        ++board.count;
    }
    void removeStone(int i, int j) {
        board.cells[boardIndex(i, j)] = 0;
        --board.count;
    }
    void placeAll(const std::vector<Stone>& stones) {
        for (const Stone& s : stones) place(s.i, s.j, s.colour);
    }

    SavedSettings saved;
    Board board;
};

// Both ends are included: row(7, 5, 7, 1) gives (7,5), (7,6) and (7,7).
std::vector<Stone> row(int i, int j0, int j1, int colour) {
    std::vector<Stone> stones;
    for (int j = j0; j <= j1; ++j) stones.push_back({i, j, colour});
    return stones;
}

std::vector<Stone> operator+(std::vector<Stone> a, const std::vector<Stone>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ScoreCase {
    const char* name;
    std::vector<Stone> stones;
    Rule rule;
    // The colour, 1 or -1, from whose point of view the score is given.
    int side;
    int score;
};

TEST_F(Evaluation, ScoresTheReferencePositions) {
    // The scores can be traced with evaluateByDefinition below. For the own open three, 18 for the
    // three plus 9 open ones (three stones on three other lines each) minus the constant 11 gives
    // 16. A lone own stone has no neighbours, which costs 2 * 5, and has four open ones: -10 + 4 -
    // 11 = -17. An opponent's open four enters no term of its own, so only its 12 open ones count:
    // -12 - 11 = -23.
    const ScoreCase cases[] = {
        {"empty window", {}, FREESTYLE, 1, -11},
        {"lone own stone", {{7, 7, 1}}, FREESTYLE, 1, -17},
        {"lone opponent stone", {{7, 7, -1}}, FREESTYLE, 1, -5},
        {"own stone in the corner", {{0, 0, 1}}, FREESTYLE, 1, -15},
        {"own open three", row(7, 5, 7, 1), FREESTYLE, 1, 16},
        {"opponent open three", row(7, 5, 7, -1), FREESTYLE, 1, -10020},
        {"own open four", row(7, 5, 8, 1), FREESTYLE, 1, 10001},
        {"opponent open four is not counted", row(7, 5, 8, -1), FREESTYLE, 1, -23},
        {"opponent four blocked by own stone", row(7, 5, 8, -1) + row(7, 4, 4, 1), FREESTYLE, 1,
         -10020},
        {"first player's six under Renju", row(7, 3, 8, 1), RENJU, 1, 7},
        {"first player's six in freestyle", row(7, 3, 8, 1), FREESTYLE, 1, 10007},
        {"second player's six under Renju", row(7, 3, 8, -1), RENJU, -1, 10007},
        {"second player's six under exact five", row(7, 3, 8, -1), EXACT_FIVE, -1, 7},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&board, 0, sizeof board);
        placeAll(c.stones);
        setRule(rules, c.rule);

        clearEvaluationCaches(ctx.evaluation);
        EXPECT_EQ(evaluate(ctx.evaluation, rules, board, c.side, 0), c.score);
        uint8_t marked[BOARD_CELLS];
        // Directly after an evaluation the caches describe this very board, so no cell may be
        // marked, and the evaluation that follows must repeat the score from the caches.
        markChangedLines(ctx.evaluation, rules, board, marked);
        for (int idx = 0; idx < BOARD_CELLS; ++idx) ASSERT_EQ(marked[idx], 0) << idx;
        EXPECT_EQ(evaluate(ctx.evaluation, rules, board, c.side, 0), c.score)
            << "second evaluation";

        clearEvaluationCaches(ctx.evaluation);
        // The same side with parity 1 makes the caches belong to the other colour. The score must
        // not depend on that choice.
        EXPECT_EQ(evaluate(ctx.evaluation, rules, board, c.side, 1), c.score)
            << "opposite cache colour";
    }
}

struct TotalsCase {
    const char* name;
    std::vector<Stone> stones;
    // Expected values for the stones of colour 1, after the per-stone hits have been reduced to
    // whole shapes.
    int fours, openThrees;
    bool doubleFour, doubleOpenThree, fourThree;
};

TEST_F(Evaluation, NormalisesCountsAndSetsTheFlags) {
    const auto blockedFour = row(2, 0, 3, 1); // the window's edge closes it on the left
    const auto threeA = row(7, 5, 7, 1);
    const auto threeB = row(11, 5, 7, 1);
    // The last row has stones at 3, 5, 6, 7 and 9 of one line. Filling 4 makes five from 3 to 7
    // and filling 8 makes five from 5 to 9, so a single line counts as two fours.
    const TotalsCase cases[] = {
        {"four and open three", blockedFour + threeA, 1, 1, false, false, true},
        // The four-three flag is a bitwise test of the two counts.
        {"four and two open threes", blockedFour + threeA + threeB, 1, 2, false, true, false},
        {"two fours", blockedFour + row(12, 0, 3, 1), 2, 0, true, false, false},
        {"two fours on one line", row(7, 3, 3, 1) + row(7, 5, 7, 1) + row(7, 9, 9, 1), 2, 0, true,
         false, false},
    };
    for (const TotalsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&board, 0, sizeof board);
        placeAll(c.stones);
        clearEvaluationCaches(ctx.evaluation);
        LineEval eval;
        eval.board = &board;
        updatePatternTotals(ctx.evaluation, rules, eval, 1);
        const SideTotals& t = eval.totals[0];
        EXPECT_EQ(t.counts.n[FOURS], c.fours);
        EXPECT_EQ(t.counts.n[OPEN_THREES], c.openThrees);
        EXPECT_EQ(t.doubleFour, c.doubleFour);
        EXPECT_EQ(t.doubleOpenThree, c.doubleOpenThree);
        EXPECT_EQ(t.fourThree, c.fourThree);
        // The board holds only stones of colour 1, so the other side's totals must all be zero.
        for (int k = 0; k < PATTERN_COUNTERS; ++k) EXPECT_EQ(eval.totals[1].counts.n[k], 0);
    }
}

// The neighbour score by its definition, cell by cell.
int neighbourScoreByDefinition(const Board& board, int side) {
    const int n = rules.searchWindow.side;
    int score = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int v = board.cells[boardIndex(i, j)];
            if (v == 0) continue;
            // k counts the stone itself, its occupied neighbours of either colour, and the cells
            // of the block that lie outside the window, so it runs from 1 to 9.
            int k = 0;
            for (int r = i - 1; r <= i + 1; ++r)
                for (int c = j - 1; c <= j + 1; ++c)
                    k += r < 0 || r >= n || c < 0 || c >= n || board.cells[boardIndex(r, c)] != 0;
            // A stone alone costs 5, and crowding costs 2 at k = 6 up to 5 at k = 9; from 2 to 5
            // there is no charge. A stone alone in a corner has five outside cells, so k = 6 and
            // it costs 2.
            const int own = k == 1 ? -5 : k >= 6 ? 4 - k : 0;
            // The other colour's penalties count in favour of side.
            score += v == side ? own : -own;
        }
    return score;
}

TEST_F(Evaluation, NeighbourScoreCountsTheBlockAroundEachStone) {
    struct Case {
        const char* name;
        std::vector<Stone> stones;
        int score;
    };
    const Case cases[] = {
        {"lone stones", {{7, 7, 1}, {3, 3, -1}}, 0},
        {"edge stone has neighbours", {{0, 7, 1}}, 0},
        {"corner", {{14, 14, 1}}, -2},
        {"pair", {{7, 7, 1}, {7, 8, 1}}, 0},
        // Centre stone (opponent) k = 9, edge stones k = 6 cancel out, corner stones k = 4.
        {"crowded centre", row(6, 6, 8, 1) + row(7, 6, 8, -1) + row(8, 6, 8, 1), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&board, 0, sizeof board);
        placeAll(c.stones);
        EXPECT_EQ(neighbourScore(rules, board, 1), c.score);
        // Changing side flips the sign of every stone's term, so the sum is negated exactly.
        EXPECT_EQ(neighbourScore(rules, board, -1), -c.score);
    }
    // Random boards of every shape of window edge.
    std::mt19937 rng(5);
    // The fixed seed makes the boards repeatable. About a third of the cells get a stone, so lone
    // and crowded stones both occur.
    for (int n : {5, 6, 15, 19, 20}) {
        rules.searchWindow.side = n;
        for (int round = 0; round < 50; ++round) {
            std::memset(&board, 0, sizeof board);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (rng() % 3 == 0) place(i, j, (rng() & 1) ? 1 : -1);
            ASSERT_EQ(neighbourScore(rules, board, 1), neighbourScoreByDefinition(board, 1)) << n;
        }
    }
}

TEST_F(Evaluation, MarkingStartsWithNoColourAndStopsBeforeTheOtherColour) {
    // Row 7 around the changed cell (7, 6):  . . O X X . [6] O . O X O
    placeAll({{7, 2, -1}, {7, 3, 1}, {7, 4, 1}, {7, 7, -1}, {7, 9, -1}, {7, 10, 1}, {7, 11, -1}});
    // This evaluation makes the position without the stone the remembered one, so the stone placed
    // next is the only difference to be marked.
    evaluate(ctx.evaluation, rules, board, 1, 0);
    place(7, 6, 1);
    uint8_t marked[BOARD_CELLS];
    markChangedLines(ctx.evaluation, rules, board, marked);
    for (int j = 0; j < 15; ++j) {
        // Each walk takes its colour from the first stone it meets. To the left that is X at 4, so
        // the walk passes 3 and stops before O at 2. To the right it is O at 7, so it passes 8 and
        // 9 and stops before X at 10.
        const bool expected = j >= 3 && j <= 9;
        EXPECT_EQ(marked[boardIndex(7, j)] != 0, expected) << "j = " << j;
    }
    // The walks go to the window's edge along empty lines.
    for (int i = 0; i < 15; ++i) EXPECT_NE(marked[boardIndex(i, 6)], 0) << "i = " << i;
    // For the changed cell (7,6) the sum i + j = 13 ends at (0,13), and the difference i - j = 1
    // ends at (14,13).
    EXPECT_NE(marked[boardIndex(0, 13)], 0);  // sum diagonal
    EXPECT_NE(marked[boardIndex(14, 13)], 0); // difference diagonal
    // (6,4) shares no row, column or diagonal with (7,6), so it must stay unmarked.
    EXPECT_EQ(marked[boardIndex(6, 4)], 0);

    // Taking the stone away again marks the same cells.
    evaluate(ctx.evaluation, rules, board, 1, 0);
    // The evaluation just before has taken in the stone, so its removal is again the only change.
    // The walks take their colours from the neighbouring stones and not from the changed cell,
    // which is why the marks come out the same.
    removeStone(7, 6);
    markChangedLines(ctx.evaluation, rules, board, marked);
    for (int j = 0; j < 15; ++j)
        EXPECT_EQ(marked[boardIndex(7, j)] != 0, j >= 3 && j <= 9) << "j = " << j;
}

TEST_F(Evaluation, OpponentStoneBesideANewStoneIsReclassified) {
    // An opponent three whose open end gets closed by the new stone.
    placeAll(row(7, 5, 7, -1));
    EXPECT_EQ(evaluate(ctx.evaluation, rules, board, 1, 0), -10020);
    place(7, 8, 1);
    // The new stone is colour 1, but the three it closes belongs to -1. An update limited to the
    // placed stone's own colour would leave the old penalty of 10000 in the score.
    const int incremental = evaluate(ctx.evaluation, rules, board, 1, 0);
    // With the caches empty the next call has to classify all lines anew, which gives the value to
    // compare with.
    clearEvaluationCaches(ctx.evaluation);
    EXPECT_EQ(incremental, evaluate(ctx.evaluation, rules, board, 1, 0));
}

// The score by its definition: each stone's four lines copied and classified
// one by one, the counts summed over the window, the terms added up.
int evaluateByDefinition(const Board& board, int side) {
    const int n = rules.searchWindow.side;
    int32_t sums[2][PATTERN_COUNTERS] = {}; // side's stones, then the other colour's
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int v = board.cells[boardIndex(i, j)];
            if (v == 0) continue;
            // Row 0 belongs to side and row 1 to the other colour, whichever of 1 and -1 side is.
            int32_t* s = sums[v == side ? 0 : 1];
            for (int d = 0; d < DIRECTIONS; ++d) {
                BorderedLine line;
                const int code =
                    classifyLine(rules, readBoardLine(rules, board, i, j, d, line), line);
                switch (patternRank(code)) {
                case FIVE:
                    ++s[FIVES];
                    break;
                case OPEN_FOUR:
                    ++s[OPEN_FOURS];
                    break;
                case FOUR:
                    // A line can hold two fours at once, as in X.XXX.X, so the count comes from
                    // the code instead of being a plain 1.
                    s[FOURS] += patternCount(code);
                    break;
                case OPEN_THREE:
                    ++s[OPEN_THREES];
                    break;
                case THREE:
                    ++s[THREES];
                    break;
                case OPEN_TWO:
                    ++s[OPEN_TWOS];
                    break;
                case TWO:
                    ++s[TWOS];
                    break;
                case OPEN_ONE:
                    ++s[OPEN_ONES];
                    break;
                default:
                    break;
                }
            }
        }
    // A shape is met once from each of its stones, so the sums are divided by the stones per
    // shape. Integer division drops a remainder: six in a row is met six times but still counts as
    // one five.
    for (auto& s : sums)
        for (int c = 0; c < PATTERN_COUNTERS; ++c) s[c] /= PATTERN_STONES[c];
    const int32_t* a = sums[0];
    const int32_t* b = sums[1];
    int score = 2 * neighbourScoreByDefinition(board, side);
    score += 10000 * a[FIVES] - 10000 * b[FIVES];
    score += 27 * a[FOURS] + 18 * a[OPEN_THREES] + 11 * a[THREES] + 6 * a[OPEN_TWOS] + a[TWOS] +
             a[OPEN_ONES];
    score -= 11 * b[THREES] + 6 * b[OPEN_TWOS] + b[TWOS] + b[OPEN_ONES];
    // These bonuses apply only while the other colour has no five and no four. Two or more fours
    // are worth one open four. The last term is a bitwise test: one four with one open three gives
    // 1 & 1 and adds 3000, while one four with two open threes gives 1 & 2 = 0 and adds nothing.
    if (b[FIVES] == 0 && b[FOURS] == 0)
        score +=
            10000 * (a[OPEN_FOURS] + (a[FOURS] >= 2)) + 3000 * ((a[OPEN_THREES] & a[FOURS]) != 0);
    // The other colour's fours cost 10000 each unless side already has a five.
    if (a[FIVES] == 0) score -= 10000 * b[FOURS];
    // Without a five or a four of its own, side pays 10000 for each open three of the other
    // colour. With one, the charge is flat: 18 for a single open three and 500 for two or more.
    if (a[FIVES] == 0 && a[FOURS] == 0)
        score -= 10000 * b[OPEN_THREES];
    else
        score -= b[OPEN_THREES] >= 2 ? 500 : b[OPEN_THREES] == 1 ? 18 : 0;
    // The constant is taken off for whichever side is asked, so the scores of the two sides are
    // not exact negatives; an empty window gives -11 for both.
    return score - 11;
}

// Random sequences of stones placed and taken away, evaluated every few
// steps with a fixed cache colour; each score must equal the definition's,
// and every line's cached counts those of a first evaluation of the same
// position.
TEST_F(Evaluation, IncrementalUpdatesMatchAFirstEvaluation) {
    const Rule allRules[] = {FREESTYLE, EXACT_FIVE, RENJU};
    const int sides[] = {15, 9, 20};
    for (Rule rule : allRules) {
        for (int n : sides) {
            for (unsigned seed = 1; seed <= 4; ++seed) {
                SCOPED_TRACE(::testing::Message()
                             << "rule " << rule << ", side " << n << ", seed " << seed);
                setRule(rules, rule);
                rules.searchWindow.side = n;
                std::memset(&board, 0, sizeof board);
                clearEvaluationCaches(ctx.evaluation);
                // Rule, window side and seed all enter the generator's seed, so a failing
                // combination named in the trace can be repeated by itself.
                std::mt19937 rng(seed * 7919u + unsigned(rule) * 31u + unsigned(n));
                const int cacheColour = (seed & 1) ? 1 : -1;
                std::vector<int> stones; // board indices of the stones
                // Most stones go into a small block so that long shapes form.
                const int blockSize = std::min(n, 7);
                const int blockStart = (n - blockSize) / 2;
                for (int step = 0; step < 400; ++step) {
                    // An empty board forces a placement and 70 stones force a removal; in between,
                    // six steps in ten place a stone. The limit of 70 stays below the 81 cells of
                    // the smallest window, so the search for an empty cell can always succeed.
                    const bool add = stones.empty() || (stones.size() < 70 && rng() % 10 < 6);
                    if (add) {
                        int i, j;
                        do {
                            // A quarter of the draws cover the whole window. That keeps the loop
                            // from hanging when the block's 49 cells are full.
                            if (rng() % 4 != 0) {
                                i = blockStart + int(rng() % blockSize);
                                j = blockStart + int(rng() % blockSize);
                            } else {
                                i = int(rng() % n);
                                j = int(rng() % n);
                            }
                        } while (board.cells[boardIndex(i, j)] != 0);
                        place(i, j, (rng() & 1) ? 1 : -1);
                        stones.push_back(boardIndex(i, j));
                    } else {
                        const size_t k = rng() % stones.size();
                        board.cells[stones[k]] = 0;
                        --board.count;
                        // The last entry fills the gap, which is fine because the order of the
                        // list does not matter.
                        stones[k] = stones.back();
                        stones.pop_back();
                    }
                    if (rng() % 3 != 0) continue; // let a few changes pile up

                    const int side = (rng() & 1) ? 1 : -1;
                    // Parity is 0 when side is the cache colour, so the caches keep one colour
                    // throughout the sequence while side itself varies.
                    const int plyParity = side == cacheColour ? 0 : 1;
                    const int incremental = evaluate(ctx.evaluation, rules, board, side, plyParity);
                    ASSERT_EQ(incremental, evaluateByDefinition(board, side)) << "step " << step;

                    static EvaluationCache kept;
                    // The cache built up by the sequence is set aside, a first evaluation fills an
                    // empty one, and the line counts and neighbour scores of the two are compared.
                    // This finds errors that happen to cancel out in the score.
                    kept = ctx.evaluation.evaluationCache;
                    clearEvaluationCaches(ctx.evaluation);
                    ASSERT_EQ(incremental, evaluate(ctx.evaluation, rules, board, side, plyParity))
                        << "step " << step;
                    ASSERT_EQ(std::memcmp(kept.lineSums, ctx.evaluation.evaluationCache.lineSums,
                                          sizeof kept.lineSums),
                              0)
                        << "step " << step;
                    ASSERT_EQ(kept.neighbour[0], ctx.evaluation.evaluationCache.neighbour[0])
                        << "step " << step;
                    ASSERT_EQ(kept.neighbour[1], ctx.evaluation.evaluationCache.neighbour[1])
                        << "step " << step;
                    // The sequence goes on from its own cache. Continuing from the fresh one would
                    // hide errors that need many updates to build up.
                    ctx.evaluation.evaluationCache = kept;
                }
            }
        }
    }
}

// Stones placed and taken away as a search does, depth first, with an
// evaluation at every node, so that changes are taken back and lines come
// back to contents met before; then a line of play longer than the changes
// the evaluation keeps, evaluated stone by stone and taken back the same way.
// Every score must equal the definition's.
TEST_F(Evaluation, TakingStonesBackMatchesTheDefinition) {
    const Rule allRules[] = {FREESTYLE, EXACT_FIVE, RENJU};
    for (Rule rule : allRules) {
        for (int n : {15, 7, 20}) {
            SCOPED_TRACE(::testing::Message() << "rule " << rule << ", side " << n);
            setRule(rules, rule);
            rules.searchWindow.side = n;
            std::memset(&board, 0, sizeof board);
            clearEvaluationCaches(ctx.evaluation);
            std::mt19937 rng(unsigned(rule) * 101u + unsigned(n));
            const auto emptyCellNearTheCentre = [&] {
                // The block is at most 8 wide: a window of 15 uses 3 to 10, and one of 7 is used
                // whole.
                const int size = std::min(n, 8), start = (n - size) / 2;
                int i, j;
                do {
                    i = start + int(rng() % size);
                    j = start + int(rng() % size);
                } while (board.cells[boardIndex(i, j)] != 0);
                return boardIndex(i, j);
            };
            for (int k = 0; k < 8; ++k) {
                board.cells[emptyCellNearTheCentre()] = (k & 1) ? -1 : 1;
                ++board.count;
            }
            // The cache colour is the root's: +1 moves at even plies.
            int checked = 0;
            // The lambda receives itself as self so that it can recurse. ASSERT_EQ leaves only the
            // current call, which is why a fatal failure is looked for again after the walk.
            const auto visit = [&](auto& self, int depth, int colour) -> void {
                for (int child = 0; child < 3; ++child) {
                    const int idx = emptyCellNearTheCentre();
                    board.cells[idx] = colour;
                    ++board.count;
                    ASSERT_EQ(evaluate(ctx.evaluation, rules, board, colour, colour == 1 ? 0 : 1),
                              evaluateByDefinition(board, colour))
                        << "check " << checked;
                    ++checked;
                    if (depth > 1) self(self, depth - 1, -colour);
                    board.cells[idx] = 0;
                    --board.count;
                }
            };
            // Three children at each of four depths give 3 + 9 + 27 + 81 = 120 evaluations, with
            // the stones taken back in reverse order on the way up.
            visit(visit, 4, 1);
            if (HasFatalFailure()) return;

            std::vector<int> line;
            // The length goes past UNDO_CAPACITY where the window allows. In a window of 7 it is
            // capped at 24, which with the 8 starting stones leaves 17 of the 49 cells empty.
            const int length = std::min(int(UNDO_CAPACITY) + 6, n * n / 2);
            for (int k = 0; k < length; ++k) {
                const int colour = (k & 1) ? -1 : 1;
                // The first 20 stones crowd the centre to form shapes. Later ones come from the
                // whole window, since the block might otherwise fill up and the search for an
                // empty cell would not end.
                const int idx = k < 20 ? emptyCellNearTheCentre() : [&] {
                    int at;
                    do at = boardIndex(int(rng() % n), int(rng() % n));
                    while (board.cells[at] != 0);
                    return at;
                }();
                board.cells[idx] = colour;
                ++board.count;
                line.push_back(idx);
                ASSERT_EQ(evaluate(ctx.evaluation, rules, board, colour, colour == 1 ? 0 : 1),
                          evaluateByDefinition(board, colour))
                    << "placing " << k;
            }
            for (int k = length - 1; k >= 0; --k) {
                board.cells[line[k]] = 0;
                --board.count;
                // With stone k gone, stone k - 1 is the last, so the colours are swapped compared
                // with the placing loop. At k = 0 this gives -1, the colour of the last of the
                // eight starting stones.
                const int colour = (k & 1) ? 1 : -1; // the colour of the stone now last
                ASSERT_EQ(evaluate(ctx.evaluation, rules, board, colour, colour == 1 ? 0 : 1),
                          evaluateByDefinition(board, colour))
                    << "taking back " << k;
            }
        }
    }
}

} // namespace
