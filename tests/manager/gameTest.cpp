/*
 * Checks the judge of five-in-a-row games: who moves, what is refused and why, when a game ends
 * and how it is reopened. Positions are not set up directly but replayed move by move, so the
 * stones of a pattern pass the same checks as real play. The colour of a stone follows from its
 * place in the move list. The helpers therefore turn one side's pattern into an alternating list,
 * giving the other side scattered stones that must not make a line or a foul of their own.
 */
#include "manager/game.h"

#include "AI/board.h"
#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace manager {
namespace {

using Moves = std::vector<Move>;
using Cells = std::vector<std::pair<Move, std::string>>;

// Black's and white's stones in play order, black first: black has as many stones as white
// or one more.
Moves interleave(const Moves& black, const Moves& white) {
    // The list carries no colours, so the alternation has to be exact. If one side ran longer than
    // allowed, its last stones would follow each other directly and the second of them would be
    // replayed as the other colour.
    Moves moves;
    for (size_t k = 0; k < black.size() || k < white.size(); ++k) {
        if (k < black.size()) moves.push_back(black[k]);
        if (k < white.size()) moves.push_back(white[k]);
    }
    return moves;
}

// Isolated stones for the side that only has to move: cells of a grid of step 2 (no two of
// them side by side, no three within four cells of a line), far from every cell in `near`.
Moves fillers(int size, const Moves& near, size_t count) {
    // The scan starts at 0,0 and goes row by row, so the same arguments give the same stones on
    // each run. The first cells far enough from the pattern are taken.
    Moves cells;
    for (int y = 0; y < size && cells.size() < count; y += 2)
        for (int x = 0; x < size && cells.size() < count; x += 2) {
            // Distance is the larger of the two coordinate differences and has to be at least 4.
            // Around 7,7 this leaves the square from 4,4 to 10,10 empty.
            const bool far = std::all_of(near.begin(), near.end(), [&](Move m) {
                return std::max(std::abs(m.x - x), std::abs(m.y - y)) > 3;
            });
            if (far) cells.push_back({x, y});
        }
    // A fatal assertion needs a function that returns void, so this records the failure and still
    // returns the short list; later failures in the same test may then just follow from it.
    EXPECT_EQ(cells.size(), count) << "not enough room for the other side's stones";
    return cells;
}

Game replayed(int size, Rule rule, const Moves& moves) {
    std::string error;
    // replay stops at the first move it refuses. The check on error makes a wrongly built pattern
    // fail here instead of quietly testing a shorter game.
    Game g = replay(size, rule, moves, error);
    EXPECT_EQ(error, "");
    return g;
}

// `colour` has the stones `own` and is to move; the other side's stones are fillers far
// from `own` and from `watch`.
Game position(int size, Rule rule, Colour colour, const Moves& own, const Moves& watch = {}) {
    // The cells in watch are those the test is about to play or ask about, so they are kept clear
    // of fillers as well.
    Moves near = own;
    near.insert(near.end(), watch.begin(), watch.end());
    // Black is to move when both sides have equally many stones, white when black has one more.
    // Four white stones therefore need five black fillers, and four black stones need four white
    // ones.
    if (colour == Colour::black)
        return replayed(size, rule, interleave(own, fillers(size, near, own.size())));
    return replayed(size, rule, interleave(fillers(size, near, own.size() + 1), own));
}

// Both ends are included: row(3, 6, 7) is the four cells from 3,7 to 6,7.
Moves row(int fromX, int toX, int y) {
    Moves cells;
    for (int x = fromX; x <= toX; ++x) cells.push_back({x, y});
    return cells;
}

// The first list is taken by value, so the caller's own stays as it was. Order matters to the
// callers, because it becomes the order of play.
Moves join(Moves a, const Moves& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A board drawn as text, row y = 0 first: X black, O white.
std::pair<Moves, Moves> drawn(const std::vector<std::string>& rows) {
    // Whatever is not an X becomes a white stone, blanks and dots included, so this suits full
    // boards alone. The stones are listed row by row, and that order is later the order of play.
    Moves black, white;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            (rows[y][x] == 'X' ? black : white).push_back({int(x), int(y)});
    return {black, white};
}

TEST(Game, NamesAndValuesOfRulesAndColours) {
    // Names survive the way to text and back. They are matched with their case, which is why
    // "Renju" is no rule name below.
    for (Rule rule : {Rule::freestyle, Rule::exact, Rule::renju})
        EXPECT_EQ(ruleFromName(ruleName(rule)), rule);
    EXPECT_EQ(ruleFromName("Renju"), std::nullopt);
    EXPECT_EQ(ruleFromName(""), std::nullopt);
    // The values 0, 1 and 4 do not run in sequence, so they cannot be had by counting the rules.
    EXPECT_EQ(protocolRuleValue(Rule::freestyle), 0);
    EXPECT_EQ(protocolRuleValue(Rule::exact), 1);
    EXPECT_EQ(protocolRuleValue(Rule::renju), 4);
    EXPECT_STREQ(colourName(Colour::black), "black");
    EXPECT_STREQ(colourName(opponent(Colour::black)), "white");
    // A Game made without replay is already playable, with black to move.
    Game g;
    EXPECT_EQ(toMove(g), Colour::black);
    play(g, {7, 7});
    EXPECT_EQ(toMove(g), Colour::white);
    EXPECT_FALSE(isOver(g));
}

// A position one move before its end: own holds the stones of colour already on the board, and
// last is the cell that side plays next, so it must not be in own as well.
struct LineCase {
    const char* what;
    int size;
    Rule rule;
    Colour colour;
    Moves own;
    Move last;
    Moves winLine; // empty: no win
};

// c.colour plays c.last and wins with c.winLine, or the game goes on when it is empty.
void expectLine(const LineCase& c) {
    SCOPED_TRACE(c.what);
    Game g = position(c.size, c.rule, c.colour, c.own, {c.last});
    // A fatal failure leaves just this function, so the remaining cases of the table still run.
    ASSERT_EQ(refusal(g, c.last), "");
    play(g, c.last);
    // The stones may be listed from either end.
    Moves line = g.winLine;
    if (!line.empty() && !(line.front() == c.winLine.front()))
        std::reverse(line.begin(), line.end());
    EXPECT_EQ(line, c.winLine);
    if (c.winLine.empty()) {
        EXPECT_EQ(g.result, Result::none);
        EXPECT_EQ(g.reason, "");
    } else {
        EXPECT_EQ(g.result, c.colour == Colour::black ? Result::blackWins : Result::whiteWins);
        EXPECT_EQ(g.reason, std::string(colourName(c.colour)) + " made five in a row");
        EXPECT_EQ(refusal(g, {14, 14}), "the game is over");
    }
}

TEST(Game, FiveInARowWinsByTheRule) {
    // The sixes are made by filling the gap at 5,7 between 2 to 4 and 6 to 7, since a five
    // standing earlier would have ended the game before the last move.
    const Moves rowFive = row(3, 7, 7);
    const Moves rowSix = row(2, 7, 7);
    // Freestyle accepts a six and lists all its cells; exact lets the game go on, for either
    // colour. Exact judges each line by itself: with the six from 4,7 to 9,7 and the column from
    // 7,3 to 7,7 both passing through 7,7, the column still wins. A stone at 9,7 with 8,7 empty
    // does not lengthen the five from 3 to 7. The edge and corner cases need the count to stop at
    // the border without missing the last cell.
    const LineCase cases[] = {
        {"black five, freestyle",
         15,
         Rule::freestyle,
         Colour::black,
         row(3, 6, 7),
         {7, 7},
         rowFive},
        {"white five, freestyle",
         15,
         Rule::freestyle,
         Colour::white,
         row(4, 7, 7),
         {3, 7},
         rowFive},
        {"black six, freestyle",
         15,
         Rule::freestyle,
         Colour::black,
         join(row(2, 4, 7), row(6, 7, 7)),
         {5, 7},
         rowSix},
        {"four is not five", 15, Rule::freestyle, Colour::black, row(3, 5, 7), {6, 7}, {}},
        {"black six, exact",
         15,
         Rule::exact,
         Colour::black,
         join(row(2, 4, 7), row(6, 7, 7)),
         {5, 7},
         {}},
        {"white six, exact",
         15,
         Rule::exact,
         Colour::white,
         join(row(2, 4, 7), row(6, 7, 7)),
         {5, 7},
         {}},
        {"white five, exact", 15, Rule::exact, Colour::white, row(3, 6, 7), {7, 7}, rowFive},
        {"exact five beside a stone one cell off",
         15,
         Rule::exact,
         Colour::black,
         join(row(3, 6, 7), {{9, 7}}),
         {7, 7},
         rowFive},
        {"exact five against the edge",
         15,
         Rule::exact,
         Colour::black,
         row(1, 4, 0),
         {0, 0},
         row(0, 4, 0)},
        {"exact: a six on one line, a five on another",
         15,
         Rule::exact,
         Colour::black,
         join(join(row(4, 6, 7), row(8, 9, 7)), {{7, 3}, {7, 4}, {7, 5}, {7, 6}}),
         {7, 7},
         {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}}},
        {"black five, Renju", 15, Rule::renju, Colour::black, row(3, 6, 7), {7, 7}, rowFive},
        {"white six, Renju",
         15,
         Rule::renju,
         Colour::white,
         join(row(2, 4, 7), row(6, 7, 7)),
         {5, 7},
         rowSix},
        {"top edge to the corner",
         15,
         Rule::freestyle,
         Colour::white,
         row(10, 13, 0),
         {14, 0},
         row(10, 14, 0)},
        {"bottom edge of 20x20",
         20,
         Rule::freestyle,
         Colour::black,
         row(16, 19, 19),
         {15, 19},
         row(15, 19, 19)},
        {"four against the edge", 15, Rule::freestyle, Colour::black, row(0, 2, 0), {3, 0}, {}},
        {"left edge column",
         15,
         Rule::freestyle,
         Colour::black,
         {{0, 10}, {0, 11}, {0, 13}, {0, 14}},
         {0, 12},
         {{0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 14}}},
        {"diagonal from the corner",
         15,
         Rule::renju,
         Colour::black,
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
         {0, 0},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"anti-diagonal to the corner",
         20,
         Rule::exact,
         Colour::white,
         {{1, 18}, {2, 17}, {3, 16}, {4, 15}},
         {0, 19},
         {{0, 19}, {1, 18}, {2, 17}, {3, 16}, {4, 15}}},
        {"anti-diagonal in the middle",
         15,
         Rule::freestyle,
         Colour::black,
         {{9, 5}, {8, 6}, {6, 8}, {5, 9}},
         {7, 7},
         {{9, 5}, {8, 6}, {7, 7}, {6, 8}, {5, 9}}},
    };
    for (const LineCase& c : cases) expectLine(c);
}

// Boards above the engine's 20x20: the judge's own five and overline checks reach their far
// edges, under freestyle and exact five.
TEST(Game, FivesAndOverlinesOnBoardsOf21And22) {
    // The last index is one below the size, so 21 is the far edge of a 22x22 board. Renju has no
    // case here, because replay turns it down above 20x20. The gap case leaves 18,21 empty between
    // the five from 13 to 17 and the stone at 19, so it still counts as exactly five.
    const LineCase cases[] = {
        {"five along the last row of 22x22",
         22,
         Rule::freestyle,
         Colour::black,
         row(17, 20, 21),
         {21, 21},
         row(17, 21, 21)},
        {"six to the far edge of 22x22, freestyle",
         22,
         Rule::freestyle,
         Colour::white,
         join(row(16, 18, 21), row(20, 21, 21)),
         {19, 21},
         row(16, 21, 21)},
        {"six to the far edge of 21x21, exact",
         21,
         Rule::exact,
         Colour::black,
         join(row(15, 17, 20), row(19, 20, 20)),
         {18, 20},
         {}},
        {"exact five down the far column of 21x21",
         21,
         Rule::exact,
         Colour::white,
         {{20, 16}, {20, 17}, {20, 18}, {20, 19}},
         {20, 20},
         {{20, 16}, {20, 17}, {20, 18}, {20, 19}, {20, 20}}},
        {"exact five beside a stone one cell off, 22x22",
         22,
         Rule::exact,
         Colour::black,
         join(row(13, 16, 21), {{19, 21}}),
         {17, 21},
         row(13, 17, 21)},
        {"anti-diagonal to the corner of 22x22",
         22,
         Rule::exact,
         Colour::white,
         {{17, 4}, {18, 3}, {19, 2}, {20, 1}},
         {21, 0},
         {{17, 4}, {18, 3}, {19, 2}, {20, 1}, {21, 0}}},
        {"four is not five on 21x21",
         21,
         Rule::freestyle,
         Colour::black,
         row(17, 19, 3),
         {20, 3},
         {}},
    };
    for (const LineCase& c : cases) expectLine(c);
}

TEST(Game, BothDiagonalsOfTheSmallestBoard) {
    // Black takes the diagonal while white fills the bottom row, then the other diagonal.
    Game g = replayed(5, Rule::freestyle,
                      {{0, 0}, {0, 4}, {1, 1}, {1, 4}, {2, 2}, {2, 4}, {3, 3}, {3, 4}});
    // Eight moves have been played, so this ninth is black's. White's bottom row has four stones
    // and needs the same corner, which makes 4,4 the fifth cell for both sides; the win has to go
    // to the one who plays it.
    play(g, {4, 4});
    EXPECT_EQ(g.result, Result::blackWins);
    // The order of the cells is fixed here, from 0,0 upwards, whereas expectLine accepts either
    // direction.
    EXPECT_EQ(g.winLine, Moves({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));

    g = replayed(5, Rule::freestyle,
                 {{0, 0}, {4, 0}, {1, 0}, {3, 1}, {0, 1}, {2, 2}, {1, 1}, {1, 3}, {3, 3}});
    // This is move 10 and so white's. It joins 4,0, 3,1, 2,2 and 1,3 on the other diagonal.
    play(g, {0, 4});
    EXPECT_EQ(g.result, Result::whiteWins);
    EXPECT_EQ(g.winLine.size(), 5u);
}

TEST(Game, AFullBoardIsADrawUnlessItsLastStoneMakesFive) {
    // The drawing has 13 black and 12 white stones, which is what 25 alternating moves need. It
    // must hold no five for either side, or replay would stop with the game over before the board
    // is full.
    const auto [black, white] = drawn({"XOOXO", "OOXXO", "XOXXX", "XXOOX", "XXOOO"});
    Game g = replayed(5, Rule::freestyle, interleave(black, white));
    EXPECT_EQ(g.moves.size(), 25u);
    EXPECT_EQ(g.result, Result::draw);
    EXPECT_EQ(g.reason, "the board is full");
    EXPECT_TRUE(g.winLine.empty());

    // Row 0 is black's only five; its stones come last, so the 25th move makes it.
    auto [black2, white2] = drawn({"XXXXX", "OOOOX", "OXOXO", "XOOXO", "XXOOX"});
    // Moves black's five stones of row 0 from the front of the list to its end. Unrotated they
    // would complete the five at move 9, and the other 16 moves would be refused.
    std::rotate(black2.begin(), black2.begin() + 5, black2.end());
    g = replayed(5, Rule::freestyle, interleave(black2, white2));
    EXPECT_EQ(g.moves.size(), 25u);
    // The last stone both fills the board and makes five, and the five has to be looked at before
    // the full board.
    EXPECT_EQ(g.result, Result::blackWins);
}

// Cases are also picked by index in later tests (0, 6, 7 and 8), so a new one belongs at the end
// of the table. A three counts if it can still become an open four: the column 7,5 to 7,7 needs
// 7,4 or 7,8. With stones at 4 to 6 in rows 4 and 8, either cell would make a four in the row and
// another in the column, a double four. That three is then not real, and just one is left. With
// row 4 alone, 7,8 stays legal and the double three stands.
struct FoulCase {
    const char* what;
    Moves black, white;
    // Empty when the move is legal, but not null, because the test reads its first character to
    // tell the two apart.
    const char* reason; // of black on 7,7
};

// Positions around 7,7 on 15x15 under Renju, black to move.
const FoulCase FOUL_CASES[] = {
    {"two open threes", {{7, 5}, {7, 6}, {5, 7}, {6, 7}}, {}, "double three"},
    {"a three whose key cells are double fours is not real",
     {{7, 5}, {7, 6}, {5, 7}, {6, 7}, {4, 4}, {5, 4}, {6, 4}, {4, 8}, {5, 8}, {6, 8}},
     {},
     ""},
    {"one key cell still legal",
     {{7, 5}, {7, 6}, {5, 7}, {6, 7}, {4, 4}, {5, 4}, {6, 4}},
     {},
     "double three"},
    {"a closed three", {{7, 5}, {7, 6}, {5, 7}, {6, 7}}, {{7, 4}, {7, 9}}, ""},
    {"a four and a three", {{7, 4}, {7, 5}, {7, 6}, {5, 7}, {6, 7}}, {}, ""},
    {"two fours", {{7, 4}, {7, 5}, {7, 6}, {4, 7}, {5, 7}, {6, 7}}, {}, "double four"},
    {"two fours on one line", {{7, 3}, {7, 5}, {7, 6}, {7, 9}}, {}, "double four"},
    {"six in a row", {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 8}}, {}, "overline"},
    {"exactly five beside a four",
     {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {4, 7}, {5, 7}, {6, 7}},
     {},
     ""},
};

Game foulPosition(const FoulCase& c, Rule rule) {
    // 7,7 is still empty, but it counts as near so that no filler takes it or stands close enough
    // to disturb the shapes around it.
    const Moves near = join(join(c.black, c.white), {{7, 7}});
    Moves white = c.white;
    // White is filled up to black's number so that black is to move. A case needs at least as many
    // black stones as white: the difference is unsigned and would wrap to a huge count otherwise.
    const Moves more = fillers(15, near, c.black.size() - c.white.size());
    white.insert(white.end(), more.begin(), more.end());
    return replayed(15, rule, interleave(c.black, white));
}

TEST(Game, RenjuFoulsOfBlackAreRefusedWithTheReason) {
    for (const FoulCase& c : FOUL_CASES) {
        SCOPED_TRACE(c.what);
        const Game g = foulPosition(c, Rule::renju);
        EXPECT_EQ(forbiddenReason(g, {7, 7}), c.reason);
        // forbiddenReason gives the bare name of the foul, while refusal makes a sentence of it,
        // and both are empty for a legal move.
        EXPECT_EQ(refusal(g, {7, 7}),
                  *c.reason ? std::string(c.reason) + ": forbidden for black" : "");
        // The same stones under the other two rules have no foul, so the answer has to depend on
        // the rule and not on the shape alone.
        for (Rule rule : {Rule::freestyle, Rule::exact}) {
            const Game other = foulPosition(c, rule);
            EXPECT_EQ(forbiddenReason(other, {7, 7}), "");
            EXPECT_TRUE(forbiddenCells(other).empty());
        }
    }
}

TEST(Game, FiveBeatsAFoul) {
    // Case 8 makes exactly five in the column, 7,3 to 7,7, together with a four in the row. The
    // stone is placed and wins.
    Game g = foulPosition(FOUL_CASES[8], Rule::renju);
    play(g, {7, 7});
    EXPECT_EQ(g.result, Result::blackWins);
    EXPECT_EQ(g.winLine, Moves({{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}}));
}

TEST(Game, WhiteHasNoFouls) {
    // White's double three and double four, with black's stones far away.
    for (const Moves& shape :
         {Moves{{7, 5}, {7, 6}, {5, 7}, {6, 7}}, Moves{{7, 3}, {7, 5}, {7, 6}, {7, 9}}}) {
        // The shapes are fouls when black makes them, as cases 0 and 6 show; here just the colour
        // differs. The fillers are black and avoid 7,7, so the cell is free to be asked about.
        const Game g = position(15, Rule::renju, Colour::white, shape, {{7, 7}});
        EXPECT_EQ(refusal(g, {7, 7}), "");
        EXPECT_EQ(forbiddenReason(g, {7, 7}), "");
        EXPECT_TRUE(forbiddenCells(g).empty());
    }
}

TEST(Game, ForbiddenCellsListEveryFoulOfThePosition) {
    // A double three around 7,7, two fours on row 14 through 7,14, six in a row on row 0
    // through 5,0 (while 0,0 makes exactly five); white's stones are spread in rows 10 and 12.
    const Moves black = {{7, 5},  {7, 6}, {5, 7}, {6, 7}, {3, 14}, {5, 14}, {6, 14},
                         {9, 14}, {1, 0}, {2, 0}, {3, 0}, {4, 0},  {6, 0}};
    const Moves white = {{0, 10},  {2, 10},  {4, 10},  {0, 12},  {2, 12},  {4, 12}, {10, 10},
                         {12, 10}, {14, 10}, {10, 12}, {12, 12}, {14, 12}, {12, 4}};
    // Both sides have 13 stones, so black is to move, without which the list of forbidden cells
    // would be empty.
    Game g = replayed(15, Rule::renju, interleave(black, white));
    // The order of the cells is part of the comparison. 5,0 joins 1 to 4 with 6 into a six. On row
    // 14 the stones 3, 5, 6 and 9 with 7 make two fours, 3-5-6-7 and 5-6-7-9, which lack different
    // cells.
    const Cells expected = {
        {{5, 0}, "overline"}, {{7, 7}, "double three"}, {{7, 14}, "double four"}};
    EXPECT_EQ(forbiddenCells(g), expected);

    play(g, {0, 0}); // exactly five
    EXPECT_EQ(g.result, Result::blackWins);
    EXPECT_TRUE(forbiddenCells(g).empty());
    // Taking back the winning stone reopens the game with black to move, so 11,1 can be played as
    // an ordinary black move.
    takeBack(g);
    play(g, {11, 1});
    EXPECT_TRUE(forbiddenCells(g).empty()); // white to move
}

TEST(Game, AnEnginesFoulLosesTheGame) {
    Game g = foulPosition(FOUL_CASES[7], Rule::renju);
    const size_t before = g.moves.size();
    // play leaves the game as it is when the move is forbidden. playFoul is the separate way to
    // record such a stone: it adds the move and gives the game to the other side.
    play(g, {7, 7}); // refused: nothing changes
    EXPECT_EQ(g.moves.size(), before);
    playFoul(g, {7, 7});
    EXPECT_EQ(g.moves.size(), before + 1);
    EXPECT_EQ(g.result, Result::whiteWins);
    EXPECT_EQ(g.reason, "black loses by a foul: overline at 7,7");
    takeBack(g);
    EXPECT_FALSE(isOver(g));
    // The cell is forbidden again after the take-back, so nothing of the recorded foul remains in
    // the position.
    EXPECT_EQ(forbiddenCells(g), Cells({{{7, 7}, "overline"}}));
    playFoul(g, {0, 0}); // not a foul: nothing happens
    EXPECT_EQ(g.moves.size(), before);
}

TEST(Game, RefusalsSaySentences) {
    Game g = replayed(15, Rule::freestyle, {{7, 7}});
    EXPECT_EQ(refusal(g, {7, 7}), "7,7 is taken");
    EXPECT_EQ(refusal(g, {7, 15}), "7,15 is off the board");
    EXPECT_EQ(refusal(g, {-1, 3}), "-1,3 is off the board");
    EXPECT_EQ(refusal(g, {14, 14}), "");
    // 14,14 was playable one line earlier, so the new sentence comes from the ended game and not
    // from the cell.
    forfeit(g, Colour::white, "white ran out of time");
    EXPECT_EQ(refusal(g, {14, 14}), "the game is over");
}

TEST(Game, TakeBackReopensAnEndedGame) {
    Game g = position(15, Rule::freestyle, Colour::black, row(3, 6, 7), {{7, 7}});
    const size_t before = g.moves.size();
    play(g, {7, 7});
    ASSERT_EQ(g.result, Result::blackWins);
    takeBack(g);
    EXPECT_EQ(g.moves.size(), before);
    EXPECT_EQ(g.result, Result::none);
    EXPECT_EQ(g.reason, "");
    EXPECT_TRUE(g.winLine.empty());
    EXPECT_EQ(toMove(g), Colour::black);
    // The four stones from 3 to 6 are still there, and 2,7 completes them from the left. A result
    // left over from the first win would have blocked this move.
    play(g, {2, 7}); // the other end
    EXPECT_EQ(g.result, Result::blackWins);

    Game empty;
    // With no move to remove, taking back does nothing.
    takeBack(empty);
    EXPECT_TRUE(empty.moves.empty());
}

TEST(Game, ForfeitEndsTheGameOnce) {
    Game g = replayed(15, Rule::renju, {{7, 7}});
    // The colour passed is the loser's, so white's forfeit is a win for black.
    forfeit(g, Colour::white, "white's engine crashed");
    EXPECT_EQ(g.result, Result::blackWins);
    EXPECT_EQ(g.reason, "white's engine crashed");
    // The second forfeit arrives after the end and must not replace the first result or its
    // reason, as when a late timeout follows a crash.
    forfeit(g, Colour::black, "black ran out of time");
    EXPECT_EQ(g.result, Result::blackWins);
    EXPECT_EQ(g.reason, "white's engine crashed");
    // A forfeit adds no move of its own, so the take-back that cancels it also removes the last
    // real stone, here the single one at 7,7.
    takeBack(g);
    EXPECT_FALSE(isOver(g));
    EXPECT_TRUE(g.moves.empty());
}

TEST(Game, ReplayTellsTheFirstMoveThatCannotBePlayed) {
    // Black's five stones and white's four make nine moves, and the ninth wins. Anything appended
    // is therefore move 10 in a finished game.
    const Moves win = interleave(row(3, 7, 7), row(3, 6, 9));
    const struct {
        int size;
        Rule rule;
        Moves moves;
        const char* error;
        // The moves before the refused one stay in the returned game, so played is one less than
        // the number in the message, which counts from 1.
        size_t played;
    } cases[] = {
        {15, Rule::freestyle, win, "", 9},
        {4, Rule::freestyle, {}, "the board size 4 is not between 5 and 22", 0},
        {23, Rule::freestyle, {}, "the board size 23 is not between 5 and 22", 0},
        {21, Rule::renju, {}, "Renju is judged on boards up to 20x20, not 21x21", 0},
        {22, Rule::freestyle, {{21, 21}, {22, 0}}, "move 2, 22,0: 22,0 is off the board", 1},
        {21, Rule::exact, {{20, 20}, {0, 21}}, "move 2, 0,21: 0,21 is off the board", 1},
        {15, Rule::freestyle, {{7, 7}, {8, 8}, {7, 7}}, "move 3, 7,7: 7,7 is taken", 2},
        {15, Rule::exact, {{15, 0}}, "move 1, 15,0: 15,0 is off the board", 0},
        {20, Rule::freestyle, {{7, 7}, {19, -1}}, "move 2, 19,-1: 19,-1 is off the board", 1},
        {15, Rule::freestyle, join(win, {{0, 0}}), "move 10, 0,0: the game is over", 9},
        {15, Rule::renju,
         interleave({{7, 5}, {7, 6}, {5, 7}, {6, 7}, {7, 7}}, {{0, 0}, {0, 3}, {0, 6}, {0, 9}}),
         "move 9, 7,7: double three: forbidden for black", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The old text has to be overwritten, also on success, where the result must be an empty
        // string.
        std::string error = "stale";
        const Game g = replay(c.size, c.rule, c.moves, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(g.moves.size(), c.played);
        // Size and rule are kept even when replay refuses them, as with sizes 4 and 23, so they do
        // not prove a playable board; error has to be checked.
        EXPECT_EQ(g.size, c.size);
        EXPECT_EQ(g.rule, c.rule);
    }
}

// The judge gives the engine's rule checks a Rules of its own: the protocol's
// rule flags neither change its answer nor are changed by it.
TEST(Game, TheEnginesSettingsAreNeitherReadNorChanged) {
    // These flags are shared by the whole program, so they are saved here and put back at the end.
    // The checks in between are non-fatal ones; a fatal one would return early and leave the
    // changed flags to later tests.
    const bool renju = renjuRule, exact = exactFive;
    // Both flags are set against the game, which is Renju. If the judge read them, it would find
    // no double three.
    renjuRule = false;
    exactFive = true;
    const Game g = foulPosition(FOUL_CASES[0], Rule::renju);
    EXPECT_EQ(forbiddenCells(g), Cells({{{7, 7}, "double three"}}));
    EXPECT_EQ(forbiddenReason(g, {7, 7}), "double three");
    EXPECT_FALSE(renjuRule);
    EXPECT_TRUE(exactFive);
    renjuRule = renju;
    exactFive = exact;
}

TEST(Game, GamesOfDifferentSizesAreJudgedAtOnce) {
    // Each check carries its game's board size in its own Rules: games of other
    // sizes judged on other threads must not see each other's.
    const Game small = foulPosition(FOUL_CASES[6], Rule::renju);
    Moves black, white;
    // Shifts the two fours on one line by 5 in both directions, so the cell in question moves from
    // 7,7 to 12,12 on the larger board.
    for (const Move& m : FOUL_CASES[6].black) black.push_back({m.x + 5, m.y + 5});
    for (const Move& m : fillers(20, join(black, {{12, 12}}), black.size())) white.push_back(m);
    const Game large = replayed(20, Rule::renju, interleave(black, white));
    // The expected lists are computed before any thread starts, so they cannot be affected by the
    // mix-up the threads look for.
    const Cells smallCells = forbiddenCells(small), largeCells = forbiddenCells(large);
    // With empty lists the threads would compare nothing with nothing and pass without proof.
    ASSERT_FALSE(smallCells.empty());
    ASSERT_FALSE(largeCells.empty());
    std::vector<std::thread> threads;
    // One counter per thread, made before the threads start, so no two threads write the same
    // element and the vector does not move. With bool elements neighbours could share a byte, and
    // that would no longer hold.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Even threads judge the 15x15 game and odd ones the 20x20 game, so both sizes run
            // side by side. A wrong answer adds 1, and a counter can reach 50.
            for (int k = 0; k < 50; ++k)
                wrong[t] += t % 2 == 0 ? forbiddenCells(small) != smallCells
                                       : forbiddenCells(large) != largeCells;
        });
    // The counters may be read after this point alone. Destroying a thread that has not been
    // joined would also end the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
} // namespace manager
