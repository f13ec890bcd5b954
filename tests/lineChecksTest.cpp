#include "AI/rules/lineChecks.h"
#include "AI/board.h"
#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum Rule { FREESTYLE, EXACT_FIVE, RENJU };

// A line written as text, one character per position: x a +1 stone, o a -1
// stone, . empty, # a diagonal position outside the window. N is its length.
struct LineCase {
    Rule rule;
    const char* text;
    int p;
    int expected;
};

class LineChecks : public ::testing::Test {
  protected:
    void TearDown() override {
        exactFive = false;
        renjuRule = false;
        searchWindow.side = 15;
    }

    BorderedLine use(const LineCase& c) {
        exactFive = c.rule == EXACT_FIVE;
        renjuRule = c.rule == RENJU;
        const std::string text = c.text;
        searchWindow.side = static_cast<int>(text.size());
        BorderedLine line;
        line.fill(LINE_BORDER);
        for (size_t k = 0; k < text.size(); ++k) {
            const char ch = text[k];
            line[k + LINE_OFFSET] = ch == 'x' ? 1 : ch == 'o' ? -1 : ch == '.' ? 0 : LINE_BORDER;
        }
        return line;
    }

    template <typename Check> void expectAll(const std::vector<LineCase>& cases, Check check) {
        for (const LineCase& c : cases) {
            const BorderedLine line = use(c);
            EXPECT_EQ(check(c.p, line), c.expected)
                << "rule " << c.rule << " line " << c.text << " p " << c.p;
        }
    }
};

TEST_F(LineChecks, ExactModeFollowsRuleAndColour) {
    const struct {
        Rule rule;
        bool black, white;
    } cases[] = {{FREESTYLE, false, false}, {EXACT_FIVE, true, true}, {RENJU, true, false}};
    for (const auto& c : cases) {
        exactFive = c.rule == EXACT_FIVE;
        renjuRule = c.rule == RENJU;
        EXPECT_EQ(exactModeFor(1), c.black) << c.rule;
        EXPECT_EQ(exactModeFor(-1), c.white) << c.rule;
    }
}

TEST_F(LineChecks, IsFiveCountsSixOnlyInFreeMode) {
    expectAll(
        {
            {FREESTYLE, "xxxxx..........", 0, 1}, // against the line's start
            {RENJU, "xxxxx..........", 4, 1},
            {RENJU, "..........xxxxx", 14, 1}, // against its end
            {RENJU, "...xxxxxx......", 3, 0},  // six: not five for +1 under Renju
            {RENJU, "...xxxxxx......", 8, 0},
            {RENJU, "...oooooo......", 3, 1}, // -1 wins with six under Renju
            {RENJU, "...oooooo......", 8, 1},
            {EXACT_FIVE, "...xxxxxx......", 5, 0},
            {EXACT_FIVE, "...oooooo......", 5, 0},
            {FREESTYLE, "...xxxxxx......", 5, 1},
            {EXACT_FIVE, "..oxxxxxo......", 3, 1}, // bounded by opponent stones
            {RENJU, "xxxx.xxxxx.....", 7, 1},      // the gap keeps the five exact
            {RENJU, "xxxx.xxxxx.....", 2, 0},
            {RENJU, "##xxxxx########", 4, 1}, // a short diagonal
            {FREESTYLE, "##xxxx.########", 4, 0},
            {FREESTYLE, "...xxxxx.......", 8, 0}, // empty cell
        },
        isFive);
}

TEST_F(LineChecks, IsOverlineOnlyForTheFirstPlayerUnderRenju) {
    expectAll(
        {
            {RENJU, "...xxxxxx......", 3, 1},
            {RENJU, "...xxxxxx......", 6, 1},
            {RENJU, "...xxxxxx......", 8, 1},
            {RENJU, "xxxxxxx........", 0, 1},
            {RENJU, "........xxxxxxx", 14, 1},
            {RENJU, "...xxxxx.......", 5, 0},
            {RENJU, "...xxx.xxx.....", 5, 0},
            {RENJU, "...oooooo......", 5, 0},
            {EXACT_FIVE, "...xxxxxx......", 5, 0},
            {FREESTYLE, "...xxxxxx......", 5, 0},
        },
        isOverline);
}

TEST_F(LineChecks, IsOpenFourNeedsBothEndsToMakeFive) {
    expectAll(
        {
            {FREESTYLE, "xxxx...........", 0, 0}, // the line's start is no open end
            {FREESTYLE, "xxxx...........", 3, 0},
            {FREESTYLE, ".xxxx..........", 1, 1},
            {FREESTYLE, "...........xxxx", 11, 0},
            {FREESTYLE, "..........xxxx.", 12, 1},
            {FREESTYLE, "..oxxxx........", 4, 0},
            {RENJU, "...xxxx.x......", 3, 0}, // the right end would make six
            {RENJU, "...xxxx.x......", 6, 0},
            {FREESTYLE, "...xxxx.x......", 4, 1},
            {RENJU, "x.xxxx.........", 3, 0},
            {RENJU, "...oooo.o......", 4, 1}, // -1 under Renju is free
            {EXACT_FIVE, "...oooo.o......", 4, 0},
            {RENJU, "...xx.xx.......", 3, 0},
            {RENJU, "#.xxxx.########", 2, 1},
            {RENJU, "#.xxxx#########", 2, 0},
        },
        isOpenFour);
}

TEST_F(LineChecks, CountFoursFindsOneOrTwoFoursThroughTheStone) {
    expectAll(
        {
            {FREESTYLE, "...x.xxx.x.....", 3, 1}, // X.XXX.X at s = 3
            {FREESTYLE, "...x.xxx.x.....", 5, 2},
            {FREESTYLE, "...x.xxx.x.....", 6, 2},
            {FREESTYLE, "...x.xxx.x.....", 7, 2},
            {FREESTYLE, "...x.xxx.x.....", 9, 1},
            {RENJU, "...x.xxx.x.....", 6, 2},
            {RENJU, "...x.xxx.x.....", 3, 1},
            {RENJU, "..xx.xx.xx.....", 2, 1}, // XX.XX.XX
            {RENJU, "..xx.xx.xx.....", 3, 1},
            {RENJU, "..xx.xx.xx.....", 5, 2},
            {RENJU, "..xx.xx.xx.....", 6, 2},
            {RENJU, "..xx.xx.xx.....", 8, 1},
            {FREESTYLE, "..xxx.x.xxx....", 6, 2}, // XXX.X.XXX
            {FREESTYLE, "..xxx.x.xxx....", 2, 1},
            {FREESTYLE, "..xxx.x.xxx....", 4, 1},
            {FREESTYLE, "..xxx.x.xxx....", 8, 1},
            {FREESTYLE, "..xxx.x.xxx....", 10, 1},
            {RENJU, "..xxx.x.xxx....", 6, 2},
            // Exact mode: the second four must make exactly five.
            {RENJU, "...x.xxx.xx....", 6, 1},
            {FREESTYLE, "...x.xxx.xx....", 6, 2},
            {RENJU, "..xx.xx.xxx....", 5, 1},
            {RENJU, "..xxx.x.xxxx...", 6, 1},
            // Exact mode passes over windows whose gap would make six.
            {RENJU, "xx.xxx.........", 3, 0},
            {FREESTYLE, "xx.xxx.........", 3, 1},
            {RENJU, "x.xxxx.........", 3, 1}, // from the window xxxx. at 2
            {RENJU, "...xxxx.x......", 4, 1}, // the left end still makes five
            {RENJU, "...oo.ooo......", 6, 1},
            {RENJU, ".xxxx..........", 2, 1}, // an open four is one four
            {RENJU, "..oxxx.x.......", 4, 1},
            {RENJU, "...xxx.........", 4, 0},
            {RENJU, "##x.xxx.x######", 4, 2}, // on a diagonal
            {RENJU, "xxx.x.xxx", 4, 2},       // the exact test reads up to the border
            {RENJU, "xxx.x.xx", 4, 1},        // and stops there
            {FREESTYLE, "xxx.x.xxx", 4, 2},
            {FREESTYLE, "....x.xxx.x", 6, 2}, // free bound N - 7 at N = 11
            {RENJU, "....x.xxx.x", 6, 2},     // exact bound 8 is not reached
            {FREESTYLE, "......", 2, 0},
        },
        countFours);
}

TEST_F(LineChecks, CountFoursExactBoundsAreFixedWhateverTheWindowSize) {
    // On a 20-cell line the free bounds are s <= 13, 12, 11; exact mode stops at 8, 7, 6.
    expectAll(
        {
            {RENJU, "............x.xxx.x.", 14, 1},
            {FREESTYLE, "............x.xxx.x.", 14, 2},
            {EXACT_FIVE, "............o.ooo.o.", 14, 1},
            {RENJU, "............o.ooo.o.", 14, 2}, // -1 is free under Renju
            {RENJU, "........x.xxx.x.....", 11, 2}, // s = 8
            {RENJU, ".........x.xxx.x....", 12, 1}, // s = 9
            {RENJU, ".......xx.xx.xx.....", 11, 2}, // s = 7
            {RENJU, "........xx.xx.xx....", 12, 1}, // s = 8
            {FREESTYLE, "........xx.xx.xx....", 12, 2},
            {RENJU, "......xxx.x.xxx.....", 10, 2}, // s = 6
            {RENJU, ".......xxx.x.xxx....", 11, 1}, // s = 7
            {FREESTYLE, ".......xxx.x.xxx....", 11, 2},
            {FREESTYLE, "...........xxx.x.xxx", 15, 2}, // s = 11 = N - 9
        },
        countFours);
}

TEST_F(LineChecks, FindOpenThreeNamesTheCellsOfTheStraightFour) {
    const int both48 = TWO_CELLS | 4 << 8 | 8;
    expectAll(
        {
            {RENJU, ".....xxx.......", 5, both48}, // ..XXX.. from each stone
            {RENJU, ".....xxx.......", 6, both48},
            {RENJU, ".....xxx.......", 7, both48},
            {RENJU, "o.xxx..........", 2, ONE_CELL | 5}, // O.XXX..
            {RENJU, "o.xxx..........", 4, ONE_CELL | 5},
            {RENJU, ".x.xx..........", 1, ONE_CELL | 2}, // .X.XX.
            {RENJU, ".x.xx..........", 4, ONE_CELL | 2},
            {RENJU, ".xx.x..........", 2, ONE_CELL | 3},
            {RENJU, "x.xxx..........", 0, 0}, // X.XXX. is a four
            {RENJU, "x.xxx..........", 2, 0},
            {RENJU, "x.xxx..........", 4, 0},
            {RENJU, "..xxx.x........", 3, 0},
            {RENJU, "xxx............", 1, 0},            // no room on the left
            {RENJU, ".xxx...........", 2, ONE_CELL | 4}, // the left cell lacks an open end
            {RENJU, "..xxx..x.......", 3, ONE_CELL | 1}, // exact: right extension makes six
            {FREESTYLE, "..xxx..x.......", 3, TWO_CELLS | 1 << 8 | 5},
            {RENJU, "x..xxx.........", 4, ONE_CELL | 6},
            {FREESTYLE, "x..xxx.........", 4, TWO_CELLS | 2 << 8 | 6},
            {RENJU, ".x.xx.x........", 3, 0}, // each straight four would make six
            {FREESTYLE, ".x.xx.x........", 3, ONE_CELL | 2},
            {RENJU, "..ooo..o.......", 3, TWO_CELLS | 1 << 8 | 5},
            {EXACT_FIVE, "..ooo..o.......", 3, ONE_CELL | 1},
            {RENJU, "..o.xxx.o......", 5, 0}, // both extensions blocked
            {RENJU, "..xo.xx........", 5, 0},
            {RENJU, "#..xxx..#######", 4, TWO_CELLS | 2 << 8 | 6},
            {RENJU, "##.xxx.########", 4, 0}, // no straight four fits
            {RENJU, "#..x.xx.#######", 3, ONE_CELL | 4},
            {RENJU, "...............", 3, 0},
        },
        findOpenThree);
}

} // namespace
