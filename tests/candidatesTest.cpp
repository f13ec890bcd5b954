/*
 * Checks the incremental candidate scoring, which rescans just the cells and directions that a
 * changed stone can affect. The tests put stones on a Board, call scoreCandidates through score()
 * and read the tables in ctx.candidates, comparing them with hand-counted numbers, with a call on
 * zeroed tables, or with PlainScoring, a slow second reading of the same rules. Both ctx and rules
 * are shared global state, so tables have to be zeroed whenever a new position or rule set should
 * start without history. The tables keep what earlier calls wrote, which is why the order of
 * placing, scoring and clearing decides what a test sees.
 */
#include "AI/candidates.h"

#include "AI/patterns/boardLines.h"
#include "AI/patterns/lineClassifier.h"
#include "AI/patterns/patternTable.h"
#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

// Written into table entries before a call to show which of them the call overwrites. As a score
// it cannot be mistaken for a real one: scores are multiples of 5, and this is 32429.
constexpr int32_t POISON = 0x7ead;

struct Stone {
    int i, j, colour;
};

// The Board is new for each test, but ctx and rules outlive it, so the fixture sets the rules and
// zeroes the tables before each test.
class CandidatesTest : public ::testing::Test {
  protected:
    Board board{};

    void SetUp() override {
        // Direction walks and line borders follow this window, so the side is put back to 15 after
        // tests that change it.
        rules.searchWindow = SearchWindow{0, 0, 15};
        rules.exactFive = false;
        rules.renjuRule = false;
        clearCandidateTables(ctx.candidates, rules);
    }
    void TearDown() override {
        // The rule flags go back to false here because rules outlives the fixture.
        rules.exactFive = false;
        rules.renjuRule = false;
    }
    void put(const std::vector<Stone>& stones) {
        for (const Stone& s : stones) set(s.i, s.j, s.colour);
    }
    // Goes through this function so that count stays equal to the number of stones. Placing adds 1
    // - 0, removing adds 0 - 1, and turning a stone to the other colour adds 1 - 1 = 0.
    void set(int i, int j, int colour) {
        int32_t& cell = board.cells[boardIndex(i, j)];
        board.count += (colour != 0) - (cell != 0);
        cell = colour;
    }
    // scoreCandidates, checking that the Board comes back unchanged.
    void score() {
        // The comparison takes in the whole struct, count included, so a trial stone left behind
        // would show. A failed ASSERT here leaves score() only; the calling test runs on.
        const Board before = board;
        scoreCandidates(ctx.candidates, rules, board);
        ASSERT_EQ(std::memcmp(&before, &board, sizeof(Board)), 0);
    }
    // Plane 0 holds the scores for +1 and plane 1 those for -1.
    static int32_t scoreOf(int colour, int i, int j) {
        return ctx.candidates.candidateScores[planeOf(colour)][boardIndex(i, j)];
    }
    static int32_t classOf(int colour, int i, int j) {
        return ctx.candidates.candidateClasses[planeOf(colour)][boardIndex(i, j)];
    }
    // Scores of a fresh call on zeroed tables, restoring the incremental tables after.
    void scoreFromScratch(int32_t (&scores)[2][BOARD_CELLS], int32_t (&classes)[2][BOARD_CELLS],
                          int32_t (&codes)[2][BOARD_CELLS][DIRECTIONS]);
};

// A snapshot of the scoring state. Save and restore must cover the same arrays, because the next
// incremental call builds on all of them together; restoring some and not others would mix two
// histories.
struct TableCopy {
    int32_t scores[2][BOARD_CELLS];
    int32_t classes[2][BOARD_CELLS];
    int32_t codes[2][BOARD_CELLS][DIRECTIONS];
    // The position the tables were last brought up to. A cell that differs from it counts as
    // changed at the next call.
    int32_t last[BOARD_CELLS];
    // The state kept beside the four tables, copied with them.
    int32_t emptyScores[2][BOARD_CELLS];
    // Indexed by plane, then set, then word, with one bit for each cell.
    uint64_t sets[2][2][CELL_SET_WORDS];
    uint64_t words[BOARD_CELLS][DIRECTIONS];
    void save() {
        std::memcpy(scores, ctx.candidates.candidateScores, sizeof(scores));
        std::memcpy(classes, ctx.candidates.candidateClasses, sizeof(classes));
        std::memcpy(codes, ctx.candidates.linePatternCodes, sizeof(codes));
        std::memcpy(last, ctx.candidates.lastScoredBoard, sizeof(last));
        std::memcpy(emptyScores, ctx.candidates.emptyCellScores, sizeof(emptyScores));
        std::memcpy(sets, ctx.candidates.classCells, sizeof(sets));
        std::memcpy(words, ctx.candidates.lineTermWords, sizeof(words));
    }
    void restore() const {
        std::memcpy(ctx.candidates.candidateScores, scores, sizeof(scores));
        std::memcpy(ctx.candidates.candidateClasses, classes, sizeof(classes));
        std::memcpy(ctx.candidates.linePatternCodes, codes, sizeof(codes));
        std::memcpy(ctx.candidates.lastScoredBoard, last, sizeof(last));
        std::memcpy(ctx.candidates.emptyCellScores, emptyScores, sizeof(emptyScores));
        std::memcpy(ctx.candidates.classCells, sets, sizeof(sets));
        std::memcpy(ctx.candidates.lineTermWords, words, sizeof(words));
    }
    // Compares the four main tables only; the state kept beside them is saved and restored but not
    // compared here.
    bool sameAsTables() const {
        return std::memcmp(scores, ctx.candidates.candidateScores, sizeof(scores)) == 0 &&
               std::memcmp(classes, ctx.candidates.candidateClasses, sizeof(classes)) == 0 &&
               std::memcmp(codes, ctx.candidates.linePatternCodes, sizeof(codes)) == 0 &&
               std::memcmp(last, ctx.candidates.lastScoredBoard, sizeof(last)) == 0;
    }
};

// Works by setting the live tables aside, scoring the same Board from zero, copying the result out
// and putting the live tables back. Without the last step the caller's later calls would continue
// from fresh tables, and the history of removals it wants to test would be lost.
void CandidatesTest::scoreFromScratch(int32_t (&scores)[2][BOARD_CELLS],
                                      int32_t (&classes)[2][BOARD_CELLS],
                                      int32_t (&codes)[2][BOARD_CELLS][DIRECTIONS]) {
    // Static to keep a copy of this size off the stack. It is overwritten by each call.
    static TableCopy incremental;
    incremental.save();
    // With lastScoredBoard zeroed, every stone inside the window counts as newly placed.
    clearCandidateTables(ctx.candidates, rules);
    scoreCandidates(ctx.candidates, rules, board);
    std::memcpy(scores, ctx.candidates.candidateScores, sizeof(scores));
    std::memcpy(classes, ctx.candidates.candidateClasses, sizeof(classes));
    std::memcpy(codes, ctx.candidates.linePatternCodes, sizeof(codes));
    incremental.restore();
}

// The code a stone of `colour` on the empty cell (i, j) gets along direction d.
int32_t trueCode(const Board& board, int i, int j, int d, int colour) {
    BorderedLine line;
    // p is the cell's place along the line, and the border cells in front of the line shift it by
    // LINE_OFFSET in the array.
    const int p = readBoardLine(rules, board, i, j, d, line);
    // The trial stone goes into the copied line, so the Board can stay const.
    line[p + LINE_OFFSET] = colour;
    return classifyLine(rules, p, line);
}

// Whether a stone lies within five cells of (i, j) along direction d.
bool stoneWithinReach(const Board& board, int i, int j, int d) {
    // Direction 0 runs along the row, 1 along the column, 2 along the sum diagonal (i + j
    // constant) and 3 along the difference diagonal (i - j constant).
    static constexpr int steps[DIRECTIONS][2] = {{0, 1}, {1, 0}, {-1, 1}, {1, 1}};
    const int n = rules.searchWindow.side;
    for (int way : {1, -1}) {
        for (int s = 1; s <= 5; ++s) {
            const int ci = i + way * s * steps[d][0], cj = j + way * s * steps[d][1];
            // Leaves this way only; the opposite way is still walked. Unlike the marking walks,
            // this search does not stop at a second colour.
            if (ci < 0 || ci >= n || cj < 0 || cj >= n) break;
            if (board.cells[boardIndex(ci, cj)] != 0) return true;
        }
    }
    return false;
}

} // namespace

TEST_F(CandidatesTest, UnchangedBoardChangesNothing) {
    put({{7, 7, 1}, {7, 8, -1}, {8, 8, 1}});
    score();
    // (6, 6) is empty and lies on the diagonal through (7, 7) and (8, 8), so a call that rescored
    // around these stones would overwrite the value.
    ctx.candidates.candidateScores[0][boardIndex(6, 6)] = POISON;
    TableCopy before;
    before.save();
    score();
    EXPECT_TRUE(before.sameAsTables());
}

TEST_F(CandidatesTest, OneStoneRescoresItsFortyLineNeighbours) {
    // Poisons both planes over the whole table, so that a write to a cell outside the expected
    // forty is caught as well.
    for (auto& plane : ctx.candidates.candidateScores)
        for (int32_t& v : plane) v = POISON;
    put({{7, 7, 1}});
    score();
    int rescored = 0;
    for (int i = 0; i < 15; ++i) {
        for (int j = 0; j < 15; ++j) {
            const int di = i - 7, dj = j - 7;
            // The stone's own cell is left out: it is occupied, and occupied cells are not scored.
            const bool onLine = (di == 0 || dj == 0 || di == dj || di == -dj) && (i != 7 || j != 7);
            const bool near = onLine && std::abs(di) <= 5 && std::abs(dj) <= 5;
            rescored += scoreOf(1, i, j) != POISON;
            EXPECT_EQ(scoreOf(1, i, j) != POISON, near) << i << "," << j;
            EXPECT_EQ(scoreOf(-1, i, j) != POISON, near) << i << "," << j;
            if (near) {
                EXPECT_GT(scoreOf(1, i, j), 0) << i << "," << j;
            }
        }
    }
    // Four directions, two ways, five cells each: 4 * 2 * 5 = 40. None is cut off by the edge,
    // since 7 - 5 = 2 and 7 + 5 = 12 both lie in 0..14.
    EXPECT_EQ(rescored, 40);
    // Only the direction through the stone was classified: the column of
    // (7, 8) keeps code 0 although a stone there would be an open one.
    const int cell = boardIndex(7, 8);
    EXPECT_NE(ctx.candidates.linePatternCodes[0][cell][0], 0);
    for (int d = 1; d < DIRECTIONS; ++d) EXPECT_EQ(ctx.candidates.linePatternCodes[0][cell][d], 0);
    EXPECT_EQ(patternRank(trueCode(board, 7, 8, 1, 1)), OPEN_ONE);
}

TEST_F(CandidatesTest, MarkingWalksStopAtTheSecondColour) {
    // Each case: stones already scored, then one cell changed; which empty
    // cells get direction 0 reclassified.
    struct Case {
        const char* what;
        std::vector<Stone> before;
        Stone change;
        std::vector<std::pair<int, int>> marked, unmarked;
    };
    // In the first case the walk right from (7, 7) marks (7, 8), takes -1 as its colour at (7, 9)
    // and stops at the +1 on (7, 10), so (7, 11) keeps its old code. The walk left meets no stone
    // and marks five cells, down to (7, 2). In the removal case the emptied cell is marked too,
    // and the walk right stops at (7, 11), the second colour after (7, 10).
    const std::vector<Case> cases = {
        {"other colour after the first stone stops the walk",
         {{7, 9, -1}, {7, 10, 1}},
         {7, 7, 1},
         {{7, 8}, {7, 6}, {7, 2}},
         {{7, 11}, {7, 12}, {7, 1}}},
        {"the changed stone does not set the colour",
         {{7, 8, -1}},
         {7, 7, 1},
         {{7, 9}, {7, 12}},
         {{7, 13}}},
        {"stones of the first colour let the walk pass",
         {{7, 8, -1}, {7, 9, -1}},
         {7, 7, 1},
         {{7, 10}, {7, 11}, {7, 12}},
         {{7, 13}}},
        {"a removed stone marks as a placed one",
         {{7, 7, 1}, {7, 10, 1}, {7, 11, -1}},
         {7, 7, 0},
         {{7, 8}, {7, 9}, {7, 7}},
         {{7, 12}}},
        {"the window's edge ends the walk", {}, {7, 1, 1}, {{7, 0}, {7, 6}}, {{7, 7}}},
    };
    for (const Case& c : cases) {
        board = Board{};
        clearCandidateTables(ctx.candidates, rules);
        put(c.before);
        score();
        // Poisoned after the first call and before the change, so that whatever is overwritten was
        // written by the second call. Only direction 0 of plane 0 is watched, as all the stones
        // lie on row 7.
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 15; ++j)
                ctx.candidates.linePatternCodes[0][boardIndex(i, j)][0] = POISON;
        set(c.change.i, c.change.j, c.change.colour);
        score();
        // The marked cells listed must be empty after the change, because an occupied cell is not
        // reclassified even when a walk passes over it.
        for (auto [i, j] : c.marked)
            EXPECT_NE(ctx.candidates.linePatternCodes[0][boardIndex(i, j)][0], POISON)
                << c.what << " " << i << "," << j;
        for (auto [i, j] : c.unmarked)
            EXPECT_EQ(ctx.candidates.linePatternCodes[0][boardIndex(i, j)][0], POISON)
                << c.what << " " << i << "," << j;
    }
}

TEST_F(CandidatesTest, RemovedStoneLeavesOpenOnesOnItsCell) {
    put({{7, 7, 1}});
    score();
    set(7, 7, 0);
    score();
    for (int colour : {1, -1}) {
        // The emptied cell is marked in all four directions and a stone there makes an open one in
        // each: attack 4 * 1, defence 0 because open ones carry no weight there, so 5 * 4 = 20.
        EXPECT_EQ(scoreOf(colour, 7, 7), 20);
        EXPECT_EQ(classOf(colour, 7, 7), CLASS_NONE);
    }
    // A neighbour rescored once keeps a positive score with no stone near it.
    EXPECT_GT(scoreOf(1, 7, 9), 0);
    // (2, 4) is 5 rows and 3 columns from (7, 7), on none of its lines, so no walk ever reached it
    // and it keeps the zero from clearing.
    EXPECT_EQ(scoreOf(1, 2, 4), 0);
}

TEST_F(CandidatesTest, RenjuRuleReplacesTheFirstPlayersForbiddenAttack) {
    // Each shape gives +1 on the cell the attack written beside it in freestyle
    // (hand-counted from its lines; a line without stones was never classified
    // and counts nothing); under Renju that attack becomes
    // RENJU_FORBIDDEN_ATTACK while the defence part and the -1 plane stay.
    struct Case {
        const char* what;
        std::vector<Stone> stones;
        int i, j, freeAttack;
        bool sameBlackCodes; // the -1 plane counts +1's codes as defence
    };
    // The overline case has to stay last: the check after the loop reads the tables it leaves
    // behind.
    const Case cases[] = {
        // Two open threes: 12 * 2 + 100.
        {"double open three", {{7, 5, 1}, {7, 6, 1}, {5, 7, 1}, {6, 7, 1}}, 7, 7, 124, true},
        // Two fours: 16 * 2 + 4000.
        {"double four",
         {{7, 4, 1}, {7, 5, 1}, {7, 6, 1}, {4, 7, 1}, {5, 7, 1}, {6, 7, 1}, {7, 3, -1}, {3, 7, -1}},
         7,
         7,
         4032,
         true},
        // A five in freestyle, an overline under Renju.
        {"overline",
         {{10, 1, 1}, {10, 2, 1}, {10, 3, 1}, {10, 5, 1}, {10, 6, 1}},
         10,
         4,
         1000000,
         false},
    };
    for (const Case& c : cases) {
        board = Board{};
        // The previous case left the rule switched on.
        rules.renjuRule = false;
        clearCandidateTables(ctx.candidates, rules);
        put(c.stones);
        score();
        const int32_t freeBlack = scoreOf(1, c.i, c.j), freeWhite = scoreOf(-1, c.i, c.j);
        rules.renjuRule = true;
        // Switching the rule changes no cell of the Board. Without zeroing, the next call would
        // find nothing to rescore and the freestyle scores would stay.
        clearCandidateTables(ctx.candidates, rules);
        score();
        // A score is 5 * (attack + defence), so the defence part cancels and five times the change
        // in attack remains. For the double open three, with a forbidden attack of -100000, the
        // score falls by 5 * (124 + 100000) = 500620.
        EXPECT_EQ(scoreOf(1, c.i, c.j), freeBlack - 5 * (c.freeAttack - RENJU_FORBIDDEN_ATTACK))
            << c.what;
        // Left out for the overline: the row's code for +1 turns from a five into an overline, and
        // -1 gets defence weight for blocking a five but none for an overline.
        if (c.sameBlackCodes) {
            EXPECT_EQ(scoreOf(-1, c.i, c.j), freeWhite) << c.what;
        }
    }
    // A stone on (10, 4) joins columns 1 to 3 with 5 and 6 into six in a row.
    EXPECT_EQ(patternRank(ctx.candidates.linePatternCodes[0][boardIndex(10, 4)][0]), OVERLINE);
}

TEST_F(CandidatesTest, RenjuRuleSparesFivesAndTheSecondPlayer) {
    rules.renjuRule = true;
    // A double open three with a five on the sum diagonal keeps its attack.
    put({{7, 5, 1}, {7, 6, 1}, {5, 7, 1}, {6, 7, 1}, {8, 6, 1}, {9, 5, 1}, {10, 4, 1}, {11, 3, 1}});
    score();
    // One five gives an attack of 1000000, times 5. The forbidden value applies only when no five
    // is made, so the double three does not take it away.
    EXPECT_GE(scoreOf(1, 7, 7), 5000000);
    EXPECT_EQ(classOf(1, 7, 7), CLASS_FIVE);
    // The same double three for -1 is not forbidden.
    board = Board{};
    clearCandidateTables(ctx.candidates, rules);
    put({{7, 5, -1}, {7, 6, -1}, {5, 7, -1}, {6, 7, -1}});
    score();
    // 5 * 124 = 620 is the attack part alone; the bound leaves room for what else the cell may
    // count.
    EXPECT_GE(scoreOf(-1, 7, 7), 5 * 124);
    // The second player's six is a five under Renju.
    board = Board{};
    clearCandidateTables(ctx.candidates, rules);
    put({{10, 1, -1}, {10, 2, -1}, {10, 3, -1}, {10, 5, -1}, {10, 6, -1}});
    score();
    // The same shape that is an overline for +1 in the test above reaches the score of a five
    // here.
    EXPECT_GE(scoreOf(-1, 10, 4), 5000000);
    EXPECT_EQ(classOf(-1, 10, 4), CLASS_FIVE);
}

TEST_F(CandidatesTest, ClassComesFromTheLastDirectionWithAFour) {
    // (7, 7): a four on the sum diagonal (one end blocked by -1 at (6, 8)) and
    // a five on the row or on the difference diagonal.
    const std::vector<Stone> four = {{8, 6, 1}, {9, 5, 1}, {10, 4, 1}, {6, 8, -1}};
    struct Case {
        const char* what;
        std::vector<Stone> five;
        int expected;
    };
    // Directions are read from 0 to 3 and each four or five overwrites the class. A five on
    // direction 0 is therefore replaced by the four on direction 2, while a five on direction 3
    // comes after it and stands. The class alone does not tell that a cell makes no five.
    const Case cases[] = {
        {"five on direction 0", {{7, 3, 1}, {7, 4, 1}, {7, 5, 1}, {7, 6, 1}}, CLASS_FOUR},
        {"five on direction 3", {{8, 8, 1}, {9, 9, 1}, {10, 10, 1}, {11, 11, 1}}, CLASS_FIVE},
        {"four alone", {}, CLASS_FOUR},
    };
    for (const Case& c : cases) {
        board = Board{};
        clearCandidateTables(ctx.candidates, rules);
        put(four);
        put(c.five);
        score();
        EXPECT_EQ(patternRank(ctx.candidates.linePatternCodes[0][boardIndex(7, 7)][2]), FOUR)
            << c.what;
        EXPECT_EQ(classOf(1, 7, 7), c.expected) << c.what;
    }
    // An open four on its own gives the open-four class; -1 sees nothing of it.
    board = Board{};
    clearCandidateTables(ctx.candidates, rules);
    // Without the -1 on (6, 8) both ends of the diagonal are free, so the same three stones now
    // lead to an open four.
    put({{8, 6, 1}, {9, 5, 1}, {10, 4, 1}});
    score();
    EXPECT_EQ(classOf(1, 7, 7), CLASS_OPEN_FOUR);
    // A plane's class comes from its own colour's codes; what the cell would block enters the
    // score only.
    EXPECT_EQ(classOf(-1, 7, 7), CLASS_NONE);
}

// The scoring finds the cells with a class from the counters alone, so every
// four the classifier can give must count at least one.
TEST(CandidateCodes, EveryFourCodeCountsAFour) {
    for (const auto& table : scanCodes) {
        for (const int32_t code : table) {
            if (patternRank(code) == FOUR) {
                // A four with a count of 0 would set the class in a plain reading yet add nothing
                // to the counter, and the cell would be missed.
                ASSERT_GE(patternCount(code), 1) << code;
            }
        }
    }
}

TEST_F(CandidatesTest, ScoresOfFivesAndBlockedFives) {
    put({{7, 3, 1}, {7, 4, 1}, {7, 5, 1}, {7, 6, 1}});
    score();
    // +1 completes five; -1 blocks it.
    EXPECT_GE(scoreOf(1, 7, 7), 5000000);
    // Blocking a five gives a defence of 50000, and 5 * 50000 = 250000. The upper bound shows that
    // the five was not counted as -1's own.
    EXPECT_GE(scoreOf(-1, 7, 7), 250000);
    EXPECT_LT(scoreOf(-1, 7, 7), 5000000);
}

// After random stones placed and taken away, every direction of an empty
// cell either was never classified (code 0) or holds the code of the current
// position, and always does when a stone is within its reach; a cell whose
// codes equal those of a fresh call holds the fresh scores and classes.
TEST_F(CandidatesTest, IncrementalScoresMatchAFreshCall) {
    struct Case {
        unsigned seed;
        int side;
        bool exact, renju, removals;
    };
    // Windows range from side 6 to side 20. Without removals the position only grows, which allows
    // the stricter check on sameCodes below.
    const Case cases[] = {
        {1, 15, false, false, true}, {2, 15, false, true, true}, {3, 15, true, false, true},
        {4, 9, false, false, true},  {5, 20, false, true, true}, {6, 15, false, false, false},
        {7, 15, false, true, false}, {8, 6, true, false, false}, {9, 12, false, false, true},
    };
    static int32_t freshScores[2][BOARD_CELLS], freshClasses[2][BOARD_CELLS];
    static int32_t freshCodes[2][BOARD_CELLS][DIRECTIONS];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Set before the tables are cleared and the stones drawn, since the walks, the lines and
        // the random cells all depend on the side.
        rules.searchWindow.side = c.side;
        rules.exactFive = c.exact;
        rules.renjuRule = c.renju;
        board = Board{};
        clearCandidateTables(ctx.candidates, rules);
        std::mt19937 rng(c.seed);
        const int n = c.side;
        // Counts the cells whose scores were really compared, so that a run in which every cell
        // was skipped fails instead of passing.
        int compared = 0;
        for (int step = 0; step < 120; ++step) {
            // One to three changes between calls, as between two search nodes.
            const int changes = 1 + int(rng() % 3);
            for (int k = 0; k < changes; ++k) {
                const int i = int(rng() % n), j = int(rng() % n);
                const int32_t v = board.cells[boardIndex(i, j)];
                if (v != 0 && c.removals && rng() % 2)
                    set(i, j, 0);
                else if (v == 0 && board.count < n * n / 2)
                    set(i, j, (rng() % 2) ? 1 : -1);
            }
            score();
            // Scoring runs at each step, but the costly comparison only at steps 9, 19 and so on
            // up to 119, twelve times a case.
            if (step % 10 != 9) continue;

            scoreFromScratch(freshScores, freshClasses, freshCodes);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    const int cell = boardIndex(i, j);
                    // Occupied cells keep whatever they held before the stone came, so there is
                    // nothing current to compare.
                    if (board.cells[cell] != 0) continue;
                    bool sameCodes = true;
                    for (int plane = 0; plane < 2; ++plane) {
                        for (int d = 0; d < DIRECTIONS; ++d) {
                            const int32_t code = ctx.candidates.linePatternCodes[plane][cell][d];
                            const int32_t expected = trueCode(board, i, j, d, plane == 0 ? 1 : -1);
                            if (stoneWithinReach(board, i, j, d)) {
                                ASSERT_EQ(code, expected) << i << "," << j << " d" << d;
                            } else {
                                // A code may outlive the stone that caused it. Taking the stone
                                // away marks the direction again, so what stays is the code of the
                                // line as it now is, not of the line with the stone.
                                ASSERT_TRUE(code == 0 || code == expected) << i << "," << j;
                            }
                            // From zeroed tables each stone counts as a change, and the walk from
                            // the nearest one meets no other stone before this cell. A direction
                            // is therefore classified exactly when a stone is within reach.
                            ASSERT_EQ(freshCodes[plane][cell][d],
                                      stoneWithinReach(board, i, j, d) ? expected : 0);
                            sameCodes = sameCodes && code == freshCodes[plane][cell][d];
                        }
                    }
                    if (!c.removals) {
                        // Stones are neither removed nor recoloured in these cases, so a direction
                        // once classified still has its stone within reach, and both histories end
                        // in the same codes.
                        ASSERT_TRUE(sameCodes) << i << "," << j;
                    }
                    // Both planes must agree before scores are compared, as each score mixes one
                    // colour's attack with the other's defence. After a removal the live tables
                    // may hold leftover open ones that a fresh call does not count.
                    if (!sameCodes) continue;
                    ++compared;
                    for (int plane = 0; plane < 2; ++plane) {
                        ASSERT_EQ(ctx.candidates.candidateScores[plane][cell],
                                  freshScores[plane][cell])
                            << i << "," << j;
                        ASSERT_EQ(ctx.candidates.candidateClasses[plane][cell],
                                  freshClasses[plane][cell])
                            << i << "," << j;
                    }
                }
            }
        }
        EXPECT_GT(compared, 0);
    }
}

namespace {

// The scoring read plainly, one step after another, with trial stones on the
// Board and lines built cell by cell: the incremental tables must agree with
// it after every call, bit for bit.
struct PlainScoring {
    int32_t scores[2][BOARD_CELLS];
    int32_t classes[2][BOARD_CELLS];
    int32_t codes[2][BOARD_CELLS][DIRECTIONS];
    int32_t last[BOARD_CELLS];

    // Works as a plain reset because the struct holds nothing but integer arrays; it must go with
    // each clearing of the real tables.
    void clear() { std::memset(this, 0, sizeof(*this)); }

    // Fills the line by its position k and returns the k at which (i, j) itself lies. Direction 3
    // runs from high columns to low: with side 15 and cell (7, 5), k = 14 - 5 = 9 gives column 14
    // - 9 = 5 and row 7 - 5 + 14 - 9 = 7.
    static int buildLine(const Board& board, int i, int j, int d, BorderedLine& line) {
        const int n = rules.searchWindow.side;
        line.fill(LINE_BORDER);
        for (int k = 0; k < n; ++k) {
            int ci, cj;
            if (d == 0) {
                ci = i, cj = k;
            } else if (d == 1) {
                ci = k, cj = j;
            } else if (d == 2) {
                ci = i + j - k, cj = k;
            } else {
                ci = i - j + n - 1 - k, cj = n - 1 - k;
            }
            // The parts of a diagonal that fall outside the window keep LINE_BORDER, so they end
            // the line just as the window's edge does on a row.
            if (ci >= 0 && ci < n && cj >= 0 && cj < n)
                line[k + LINE_OFFSET] = board.cells[boardIndex(ci, cj)];
        }
        return d == 0 ? j : d == 1 ? i : d == 2 ? j : n - 1 - j;
    }

    struct Counts {
        int openOnes = 0, twos = 0, openTwos = 0, threes = 0, openThrees = 0, fours = 0,
            openFours = 0, fives = 0, overlines = 0, cls = CLASS_NONE;
    };

    static Counts count(const int32_t (&lineCodes)[DIRECTIONS]) {
        Counts n;
        for (int d = 0; d < DIRECTIONS; ++d) {
            // The pattern's rank sits in bits 16 to 19 of a code, the number of fours in bits 0 to
            // 3.
            const int rank = (lineCodes[d] >> 16) & 0xF, number = lineCodes[d] & 0xF;
            if (rank == OPEN_ONE) n.openOnes += 1;
            if (rank == TWO) n.twos += 1;
            if (rank == OPEN_TWO) n.openTwos += 1;
            if (rank == THREE) n.threes += 1;
            if (rank == OPEN_THREE) n.openThrees += 1;
            if (rank == FOUR) n.fours += number, n.cls = CLASS_FOUR;
            // An open four is counted as a four as well, so it takes part in the double-four and
            // four-with-open-three terms. A FOUR code adds its own number instead, which can be
            // more than one for a single line.
            if (rank == OPEN_FOUR) n.openFours += 1, n.fours += 1, n.cls = CLASS_OPEN_FOUR;
            if (rank == FIVE) n.fives += 1, n.cls = CLASS_FIVE;
            if (rank == OVERLINE) n.overlines += 1;
        }
        return n;
    }

    static int64_t attack(const Counts& n, int colour) {
        // The ban holds for +1 alone and yields to a five. It replaces the whole attack, not just
        // the forbidden part.
        if (rules.renjuRule && colour == 1 && n.fives == 0 &&
            (n.openThrees >= 2 || n.fours >= 2 || n.overlines > 0))
            return -100000;
        // One four with one open three gives 16 + 12 + 3000 = 3028; an open four alone gives 16 +
        // 2 * 3000 = 6016, because it also counts as a four.
        const int64_t base = n.openOnes + n.twos + 5 * n.openTwos + 10 * n.threes +
                             12 * n.openThrees + 100 * (n.openThrees >= 2 ? 1 : 0) + 16 * n.fours;
        return base + 3000 * (((n.fours > 0 && n.openThrees > 0) ? 1 : 0) + 2 * n.openFours) +
               4000 * (n.fours >= 2 ? 1 : 0) + 1000000 * int64_t(n.fives);
    }

    static int64_t defence(const Counts& n) {
        // What it is worth to take the cell from the other colour, with lower weights than the
        // attack: an open four gives 11 + 2 * 1500 = 3011. Open ones, twos and overlines add
        // nothing.
        return n.openTwos + n.threes + 6 * n.openThrees + 15 * (n.openThrees >= 2 ? 1 : 0) +
               11 * n.fours +
               1500 * (((n.fours > 0 && n.openThrees > 0) ? 1 : 0) + 2 * n.openFours) +
               2000 * (n.fours >= 2 ? 1 : 0) + 50000 * int64_t(n.fives);
    }

    // Works in two passes. The first compares the window with last and marks cell directions; the
    // second reclassifies the marked directions of empty cells and updates last. Marks have to be
    // complete before any cell is scored, since changes on different sides of a cell can each mark
    // one of its directions. The Board is altered for trial stones and put back.
    void run(Board& board) {
        const int n = rules.searchWindow.side;
        static constexpr int steps[DIRECTIONS][2][2] = {
            {{0, 1}, {0, -1}}, {{1, 0}, {-1, 0}}, {{-1, 1}, {1, -1}}, {{1, 1}, {-1, -1}}};
        bool marks[BOARD_CELLS][DIRECTIONS] = {};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (board.cells[boardIndex(i, j)] == last[boardIndex(i, j)]) continue;
                for (int d = 0; d < DIRECTIONS; ++d) marks[boardIndex(i, j)][d] = true;
                for (int d = 0; d < DIRECTIONS; ++d) {
                    for (int way = 0; way < 2; ++way) {
                        // The colour is taken from the first stone the walk meets. The changed
                        // stone itself does not set it, so a walk from a +1 passes over a run of
                        // -1 stones.
                        int remembered = 0;
                        for (int s = 1; s <= 5; ++s) {
                            const int ci = i + s * steps[d][way][0], cj = j + s * steps[d][way][1];
                            if (ci < 0 || ci >= n || cj < 0 || cj >= n) break;
                            const int v = board.cells[boardIndex(ci, cj)];
                            if (v != 0 && remembered == 0) remembered = v;
                            // Tested before the mark is set, so the stone of the second colour and
                            // everything behind it stay unmarked.
                            if (v != 0 && v != remembered) break;
                            marks[boardIndex(ci, cj)][d] = true;
                        }
                    }
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int cell = boardIndex(i, j);
                // Done before the skip below, so that stones and unmarked cells are recorded too;
                // otherwise a placed stone would count as changed at every later call.
                last[cell] = board.cells[cell];
                const bool any =
                    marks[cell][0] || marks[cell][1] || marks[cell][2] || marks[cell][3];
                // An occupied cell keeps its old scores, classes and codes until it is empty and
                // marked again.
                if (board.cells[cell] != 0 || !any) continue;
                for (int d = 0; d < DIRECTIONS; ++d) {
                    if (!marks[cell][d]) continue;
                    board.cells[cell] = 1;
                    board.count += 1;
                    BorderedLine line;
                    const int p = buildLine(board, i, j, d, line);
                    codes[0][cell][d] = classifyLine(rules, p, line);
                    board.cells[cell] = -1;
                    // The line was built with +1 on the cell, so changing this one entry is enough
                    // for the second colour and no rebuild is needed.
                    line[p + LINE_OFFSET] = -1;
                    codes[1][cell][d] = classifyLine(rules, p, line);
                    // Taken back before the next direction is read, leaving Board and count as
                    // they were.
                    board.cells[cell] = 0;
                    board.count -= 1;
                }
                // Counts all four directions, including codes kept from earlier calls for
                // directions not marked this time.
                const Counts black = count(codes[0][cell]), white = count(codes[1][cell]);
                // Each colour's score is its own attack plus the value of denying the other colour
                // the same cell.
                scores[0][cell] = int32_t(5 * (attack(black, 1) + defence(white)));
                scores[1][cell] = int32_t(5 * (attack(white, -1) + defence(black)));
                classes[0][cell] = black.cls;
                classes[1][cell] = white.cls;
            }
        }
    }

    // Whole arrays are compared, so a stray write outside the window is a mismatch too.
    bool sameAsTables() const {
        return std::memcmp(scores, ctx.candidates.candidateScores, sizeof(scores)) == 0 &&
               std::memcmp(classes, ctx.candidates.candidateClasses, sizeof(classes)) == 0 &&
               std::memcmp(codes, ctx.candidates.linePatternCodes, sizeof(codes)) == 0 &&
               std::memcmp(last, ctx.candidates.lastScoredBoard, sizeof(last)) == 0;
    }

    // The scores of the empty cells and the class sets, read from this
    // plain reading of the tables.
    bool sameCellSets(const Board& board) const {
        for (int plane = 0; plane < 2; ++plane) {
            for (int cell = 0; cell < BOARD_CELLS; ++cell) {
                // The scores table keeps an old value under a stone, while emptyCellScores must
                // read 0 there.
                const int32_t empty = board.cells[cell] == 0 ? scores[plane][cell] : 0;
                if (ctx.candidates.emptyCellScores[plane][cell] != empty) return false;
                const auto inSet = [&](int set) {
                    // One bit a cell in 64-bit words: cell 70 is bit 6 of word 1.
                    return (ctx.candidates.classCells[plane][set][cell / 64] >> (cell % 64)) & 1;
                };
                // Occupancy is not looked at here: a cell under a stone keeps its old class, and
                // its bit must stay with it.
                const int cls = classes[plane][cell];
                if (inSet(FOUR_CLASS_CELLS) != (cls == CLASS_FOUR)) return false;
                if (inSet(OPEN_FOUR_OR_FIVE_CELLS) != (cls == CLASS_OPEN_FOUR || cls == CLASS_FIVE))
                    return false;
            }
        }
        return true;
    }
};

} // namespace

// Calls as a search makes them: stones placed and taken back along one line of
// play, jumps to another branch, and now and then a stone changed anywhere;
// with the first player's stones crowded so that fours, fives, overlines and
// Renju's forbidden shapes occur.
TEST_F(CandidatesTest, TablesMatchAPlainReadingAfterEveryCall) {
    struct Case {
        unsigned seed;
        int side;
        bool exact, renju;
    };
    const Case cases[] = {
        {21, 15, false, false}, {22, 15, true, false},  {23, 15, false, true},
        {24, 5, false, false},  {25, 6, false, true},   {26, 20, false, true},
        {27, 20, true, false},  {28, 11, false, false}, {29, 19, false, true},
    };
    static PlainScoring plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        rules.searchWindow.side = c.side;
        rules.exactFive = c.exact;
        rules.renjuRule = c.renju;
        const int n = c.side;
        board = Board{};
        clearCandidateTables(ctx.candidates, rules);
        // Both sides start from zero together. Each carries history from call to call, so they can
        // agree only if they see the same sequence of positions.
        plain.clear();
        std::mt19937 rng(c.seed);
        std::vector<int> line; // Board indices placed along the current line of play
        // Finds an empty cell, three times in four within two rows and columns of a stone on the
        // current line, otherwise anywhere. It returns false after 50 failed tries, and i and j
        // must not be used then.
        auto nearCell = [&](int& i, int& j) {
            for (int tries = 0; tries < 50; ++tries) {
                if (line.empty() || rng() % 4 == 0) {
                    i = int(rng() % n), j = int(rng() % n);
                } else {
                    const int from = line[rng() % line.size()];
                    i = from / BOARD_STRIDE + int(rng() % 5) - 2;
                    j = from % BOARD_STRIDE + int(rng() % 5) - 2;
                }
                // The window test comes first, because an offset from a stone at the edge can give
                // a negative row or column.
                if (i >= 0 && i < n && j >= 0 && j < n && board.cells[boardIndex(i, j)] == 0)
                    return true;
            }
            return false;
        };
        for (int call = 0; call < 400; ++call) {
            // Of ten values, six move one step, three jump to another branch and one recolours a
            // stone.
            const int kind = int(rng() % 10);
            if (kind < 6) {
                // One step deeper or back, as between a node and its child.
                if (!line.empty() && (rng() % 3 == 0 || board.count > n * n * 2 / 3)) {
                    set(line.back() / BOARD_STRIDE, line.back() % BOARD_STRIDE, 0);
                    // The Board cell is emptied first, as its index is read from the back of the
                    // list.
                    line.pop_back();
                } else if (int i, j; nearCell(i, j)) {
                    set(i, j, (board.count % 2 == 0 || rng() % 3 == 0) ? 1 : -1);
                    line.push_back(boardIndex(i, j));
                }
            } else if (kind < 9) {
                // Another branch: back a few stones, then down a few others.
                for (int k = int(rng() % 4); k > 0 && !line.empty(); --k) {
                    set(line.back() / BOARD_STRIDE, line.back() % BOARD_STRIDE, 0);
                    line.pop_back();
                }
                // The cap of two thirds keeps empty cells to score and to place on: with side 5 it
                // is 25 * 2 / 3 = 16 stones.
                for (int k = int(rng() % 4); k > 0 && board.count < n * n * 2 / 3; --k) {
                    if (int i, j; nearCell(i, j)) {
                        set(i, j, rng() % 2 ? 1 : -1);
                        line.push_back(boardIndex(i, j));
                    }
                }
            } else if (!line.empty()) {
                // A stone turned to the other colour.
                const int at = line[rng() % line.size()];
                set(at / BOARD_STRIDE, at % BOARD_STRIDE, -board.cells[at]);
            }
            // Run at every call, even though it is slow: skipping one would leave its last board
            // behind and mark other cells the next time.
            plain.run(board);
            score();
            ASSERT_TRUE(plain.sameAsTables()) << "call " << call;
            // Checked second because it reads the plain tables as the truth for the real ones,
            // which the line above has just confirmed.
            ASSERT_TRUE(plain.sameCellSets(board)) << "call " << call;
        }
    }
}

// The window may change size between calls without the tables being zeroed
// (a test or a caller that reuses them): the calls still agree with the plain
// reading, which looks only at the new window's cells.
TEST_F(CandidatesTest, WindowResizedWithoutZeroingMatchesThePlainReading) {
    static PlainScoring plain;
    plain.clear();
    // (10, 10) falls outside the window of side 9, inside again at 20 and outside at 6, so a stone
    // leaves and re-enters the window without being touched.
    put({{3, 3, 1}, {3, 4, -1}, {4, 4, 1}, {10, 10, -1}, {2, 5, 1}});
    plain.run(board);
    score();
    ASSERT_TRUE(plain.sameAsTables());
    for (const int side : {9, 20, 6}) {
        // Resizing by itself marks nothing. Codes worked out with the old border stay in both
        // readings until a change marks their direction again, and the toggled stone on (1, 1)
        // makes sure that each round has a change.
        rules.searchWindow.side = side;
        set(1, 1, board.cells[boardIndex(1, 1)] == 0 ? -1 : 0);
        set(4, 3, 1);
        plain.run(board);
        score();
        ASSERT_TRUE(plain.sameAsTables()) << side;
    }
}
