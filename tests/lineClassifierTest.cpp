#include "AI/patterns/lineClassifier.h"

#include "protocol/settings.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class TableRule { FREESTYLE, EXACT, RENJU };

// Sets the rule flags for one test and restores freestyle afterwards.
struct RuleScope {
    explicit RuleScope(TableRule rule) {
        rules.exactFive = rule == TableRule::EXACT;
        rules.renjuRule = rule == TableRule::RENJU;
    }
    ~RuleScope() { rules.exactFive = rules.renjuRule = false; }
};

// 'X' +1, 'O' -1, '.' empty, '#' a border cell inside the line (a diagonal's end).
BorderedLine lineOf(const std::string& cells) {
    BorderedLine line;
    line.fill(LINE_BORDER);
    for (size_t k = 0; k < cells.size(); ++k) {
        const char ch = cells[k];
        line[k + LINE_OFFSET] = ch == 'X' ? 1 : ch == 'O' ? -1 : ch == '.' ? 0 : LINE_BORDER;
    }
    return line;
}

// The same line with the colours exchanged.
std::string swapped(std::string cells) {
    for (char& ch : cells) ch = ch == 'X' ? 'O' : ch == 'O' ? 'X' : ch;
    return cells;
}

struct Case {
    const char* line;
    int p;
    int freeCode, exactCode;
};

// Classifies a +1 stone and, with colours swapped, a -1 stone under freestyle
// (free table for both) and exact five (exact table for both).
void expectBothTables(const Case& c) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.p));
    for (const std::string& text : {std::string(c.line), swapped(c.line)}) {
        const BorderedLine line = lineOf(text);
        {
            RuleScope scope(TableRule::FREESTYLE);
            EXPECT_EQ(classifyLine(rules, c.p, line), c.freeCode) << text << " freestyle";
        }
        {
            RuleScope scope(TableRule::EXACT);
            EXPECT_EQ(classifyLine(rules, c.p, line), c.exactCode) << text << " exact";
        }
    }
}

} // namespace

TEST(LineClassifier, NamedShapes) {
    const Case cases[] = {
        // Blocked right next to the stone on both sides.
        {"OXO", 1, 0, 0},
        {"X", 0, 0, 0},
        {"#X#....", 1, 0, 0},
        // Five in a row from every stone; six is an overline only for exact.
        {"..XXXXX..", 2, 0xA0001, 0xA0001},
        {"..XXXXX..", 4, 0xA0001, 0xA0001},
        {"..XXXXX..", 6, 0xA0001, 0xA0001},
        {".XXXXXX.", 1, 0xA0001, 0xC0001},
        {".XXXXXX.", 4, 0xA0001, 0xC0001},
        // Two fours on one line from the middle stones, one from the outer ones.
        {"..X.XXX.X..", 2, 0x70001, 0x70001},
        {"..X.XXX.X..", 4, 0x70002, 0x70002},
        {"..X.XXX.X..", 5, 0x70002, 0x70002},
        {"..X.XXX.X..", 6, 0x70002, 0x70002},
        {"..X.XXX.X..", 8, 0x70001, 0x70001},
        // An open four, and the same four when its right end makes six.
        {"..XXXX..", 2, 0x80001, 0x80001},
        {"..XXXX..", 5, 0x80001, 0x80001},
        {"..XXXX.X..", 2, 0x80001, 0x70001},
        {"..XXXX.X..", 5, 0x80001, 0x70001},
        // The lone stone: in the exact table no five can pass through it when
        // the line ends right after the last dot, but one can further right.
        {"..XXXX.X..", 7, 0x70001, 0},
        {"..XXXX.X...", 7, 0x70001, 0},
        {"..XXXX.X....", 7, 0x70001, 0x20001},
        // A three whose far four end only makes six stays open in the exact table.
        {"O..XXX.XX", 3, 0x70001, 0x60001},
        {"O..XXX.XX", 5, 0x70001, 0x60001},
        {"#..XXX.XX", 4, 0x70001, 0x60001},
        // ...while X.XX before .XXX stays a plain three.
        {"O.X.XX.XXX", 2, 0x60001, 0x50001},
        {"O.X.XX.XXX", 5, 0x70001, 0x50001},
    };
    for (const Case& c : cases) expectBothTables(c);
}

TEST(LineClassifier, CellsBeyondFiveNeverMatter) {
    // A lone stone with five empty cells each side, whatever the sixth holds.
    for (const char* text : {".....X.....", "X.....X.....X", "O.....X.....O", "#.....X.....#"}) {
        const std::string cells(text);
        const int p = static_cast<int>(cells.size() / 2);
        for (TableRule rule : {TableRule::FREESTYLE, TableRule::EXACT, TableRule::RENJU}) {
            RuleScope scope(rule);
            EXPECT_EQ(classifyLine(rules, p, lineOf(cells)), 0x20001) << text;
            EXPECT_EQ(classifyLine(rules, p, lineOf(swapped(cells))), 0x20001) << text;
        }
    }
}

TEST(LineClassifier, NoStoneAtThePositionGivesZero) {
    const BorderedLine line = lineOf("XXXX.#XXXX");
    for (TableRule rule : {TableRule::FREESTYLE, TableRule::EXACT, TableRule::RENJU}) {
        RuleScope scope(rule);
        EXPECT_EQ(classifyLine(rules, 4, line), 0);
        EXPECT_EQ(classifyLine(rules, 5, line), 0);
    }
}

TEST(LineClassifier, RenjuOverlineCountsOnlyForTheSecondPlayer) {
    struct RuleCase {
        TableRule rule;
        int first, second;
    };
    const RuleCase cases[] = {
        {TableRule::FREESTYLE, 0xA0001, 0xA0001},
        {TableRule::EXACT, 0xC0001, 0xC0001},
        {TableRule::RENJU, 0xC0001, 0xA0001},
    };
    for (const RuleCase& c : cases) {
        RuleScope scope(c.rule);
        EXPECT_EQ(classifyLine(rules, 3, lineOf(".XXXXXX.")), c.first);
        EXPECT_EQ(classifyLine(rules, 3, lineOf(".OOOOOO.")), c.second);
        // Exactly five wins under every rule.
        EXPECT_EQ(classifyLine(rules, 3, lineOf(".XXXXX.")), 0xA0001);
        EXPECT_EQ(classifyLine(rules, 3, lineOf(".OOOOO.")), 0xA0001);
    }
}
