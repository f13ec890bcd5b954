#include "AI/rules/lineChecks.h"
#include "AI/board.h"
#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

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
    SavedSettings saved;

    BorderedLine use(const LineCase& c) {
        setRule(rules, c.rule);
        const std::string text = c.text;
        rules.searchWindow.side = static_cast<int>(text.size());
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
            EXPECT_EQ(check(rules, c.p, line), c.expected)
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
        setRule(rules, c.rule);
        EXPECT_EQ(exactModeFor(rules, 1), c.black) << c.rule;
        EXPECT_EQ(exactModeFor(rules, -1), c.white) << c.rule;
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

// The checks written window by window, as plainly as possible. The engine's
// forms (runs for fives, sliding sums) must agree with them everywhere.
struct PlainChecks {
    const BorderedLine& line;
    int n;
    bool exact;
    int v;
    int c(int x) const { return line[x + LINE_OFFSET]; }
    // Whether window s..s+len-1 holds `own` cells of v and the rest empty; gap is an empty one.
    bool holds(int s, int len, int own, int& gap) const {
        int count = 0, empty = 0;
        for (int k = s; k < s + len; ++k) {
            if (c(k) == v) ++count;
            if (c(k) == 0) ++empty, gap = k - s;
        }
        return count == own && empty == len - own;
    }
    int five(int p) const {
        for (int s = std::max(p - 4, 0); s <= std::min(p, n - 5); ++s) {
            int gap;
            if (holds(s, 5, 5, gap) && !(exact && (c(s - 1) == v || c(s + 5) == v))) return 1;
        }
        return 0;
    }
    int overline(int p) const {
        if (!rules.renjuRule || v != 1) return 0;
        int gap;
        for (int s = std::max(p - 5, 0); s <= std::min(p, n - 6); ++s)
            if (holds(s, 6, 6, gap)) return 1;
        return 0;
    }
    int openFour(int p) const {
        int gap;
        for (int s = std::max(p - 3, 0); s <= std::min(p, n - 4); ++s)
            if (holds(s, 4, 4, gap) && c(s - 1) == 0 && c(s + 4) == 0 &&
                !(exact && (c(s - 2) == v || c(s + 5) == v)))
                return 1;
        return 0;
    }
    int fours(int p) const {
        for (int s = std::max(p - 4, 0); s <= std::min(p, n - 5); ++s) {
            int g;
            if (!holds(s, 5, 4, g) || (exact && (c(s - 1) == v || c(s + 5) == v))) continue;
            if (g == 0 || g == 4) return 1;
            const int limit = exact ? 9 - g : n - 6 - g; // 8, 7, 6 or N-7, N-8, N-9
            if (s > limit || p <= s + g || c(s + 5) != 0) return 1;
            for (int k = s + 6; k <= s + 5 + g; ++k)
                if (c(k) != v) return 1;
            return exact && c(s + 6 + g) == v ? 1 : 2;
        }
        return 0;
    }
    int openThree(int p) const {
        for (int s = std::max(p - 3, 0); s <= std::min(p, n - 4); ++s) {
            int g;
            if (!holds(s, 4, 3, g) || g == 0) continue;
            if (g < 3) {
                if (c(s - 1) == 0 && c(s + 4) == 0 && !(exact && (c(s - 2) == v || c(s + 5) == v)))
                    return ONE_CELL | (s + g);
                continue;
            }
            if (c(s - 1) != 0 || c(s - 2) == v || c(s + 4) == v) continue;
            const bool left = c(s - 2) == 0 && !(exact && c(s - 3) == v);
            const bool right = c(s + 4) == 0 && !(exact && c(s + 5) == v);
            if (left && right) return TWO_CELLS | (s - 1) << 8 | (s + 3);
            if (left || right) return ONE_CELL | (left ? s - 1 : s + 3);
        }
        return 0;
    }
};

TEST_F(LineChecks, AgreeWithTheWindowByWindowFormOnRandomLines) {
    std::mt19937 random(41);
    for (int trial = 0; trial < 20000; ++trial) {
        const Rule rule = Rule(random() % 3);
        setRule(rules, rule);
        const int n = 5 + int(random() % 16);
        rules.searchWindow.side = n;
        BorderedLine line;
        // Stones past the border cells: a check that reads beyond them shows.
        for (int32_t& value : line) value = int(random() % 3) - 1;
        line[0] = line[1] = line[n + 2] = line[n + 3] = LINE_BORDER;
        const int density = 3 + int(random() % 5);
        for (int k = 0; k < n; ++k) {
            const int draw = int(random() % 10);
            line[k + LINE_OFFSET] = draw < density ? 1 : draw < density + 2 ? -1 : 0;
        }
        if (random() % 3 == 0) { // a diagonal: border cells at both ends of the window
            const int left = int(random() % (n / 2)), right = int(random() % (n / 2));
            for (int k = 0; k < left; ++k) line[k + LINE_OFFSET] = LINE_BORDER;
            for (int k = 0; k < right; ++k) line[n - 1 - k + LINE_OFFSET] = LINE_BORDER;
        }
        for (int p = 0; p < n; ++p) {
            const int v = line[p + LINE_OFFSET];
            if (v == LINE_BORDER) continue;
            const PlainChecks plain{line, n, exactModeFor(rules, v), v};
            const int got[5] = {isFive(rules, p, line), isOverline(rules, p, line),
                                isOpenFour(rules, p, line), countFours(rules, p, line),
                                findOpenThree(rules, p, line)};
            const int want[5] = {v ? plain.five(p) : 0, v ? plain.overline(p) : 0,
                                 v ? plain.openFour(p) : 0, v ? plain.fours(p) : 0,
                                 v ? plain.openThree(p) : 0};
            for (int check = 0; check < 5; ++check)
                ASSERT_EQ(got[check], want[check]) << "check " << check << " trial " << trial
                                                   << " rule " << rule << " n " << n << " p " << p;
        }
    }
}

} // namespace
