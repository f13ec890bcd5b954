/*
 * Pins down how protocol text is turned into numbers, words and lines. scanInt is tested first,
 * through scanIntOf or directly, then the command and stone formats that combine numbers with
 * words and commas, and last readLine, which cuts a stream into bounded lines. Failure is reported
 * by a false result, and the tables state for each text whether it must parse.
 */
#include "protocol/lineParsing.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Scans from the start of the text and turns a failed scan into nullopt, so a failure cannot be
// mistaken for a parsed 0.
std::optional<int> scanIntOf(const std::string& text) {
    size_t pos = 0;
    int value = 0;
    if (!scanInt(text, pos, value)) return std::nullopt;
    return value;
}

TEST(LineParsing, ScanIntFollowsTheDecimalFormatAndSaturates) {
    // Scanning stops at the first character that is not a digit, so 0x10 gives 0 and 12abc gives
    // 12. A sign needs a digit directly after it, and values beyond the int range clamp to INT_MAX
    // or INT_MIN.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"15", 15},
        {"  -7", -7},
        {"+3", 3},
        {"\t\r\v\f 5", 5},
        {"007", 7},
        {"12abc", 12},
        {"-0", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999999", INT_MIN},
        {"- 3", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"x1", std::nullopt},
        {"0x10", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(scanIntOf(text), expected) << text;
}

TEST(LineParsing, ScanIntLeavesThePositionOnFailure) {
    // The scan starts at the blanks, passes them and the minus sign, then finds no digit. Neither
    // the position nor the value may keep a trace of that partial progress.
    size_t pos = 2;
    int value = 42;
    EXPECT_FALSE(scanInt("ab  -", pos, value));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(value, 42);
}

TEST(LineParsing, TwoNumberFormatNeedsTheCommaRightAfterTheFirst) {
    struct Case {
        const char* line;
        bool parses;
        int a, b;
    };
    const Case cases[] = {
        {"TURN 7,8", true, 7, 8},       {"TURN 7,   8", true, 7, 8},
        {"  TURN\t-1,+2", true, -1, 2}, {"TURN 7,8,9 x", true, 7, 8},
        {"TURN 7 ,8", false, 0, 0},     {"TURN 7,", false, 0, 0},
        {"TURN 7", false, 0, 0},        {"TURN7,8", false, 0, 0},
        {"TURN", false, 0, 0},          {"", false, 0, 0},
        {"TURN ,8", false, 0, 0},       {"TURN 7;8", false, 0, 0},
    };
    for (const Case& c : cases) {
        int a = 0, b = 0;
        ASSERT_EQ(parseTwoNumbers(c.line, a, b), c.parses) << c.line;
        // The zeros in failing rows are placeholders: the outputs are compared only after a
        // successful parse.
        if (c.parses) {
            EXPECT_EQ(std::make_pair(a, b), std::make_pair(c.a, c.b)) << c.line;
        }
    }
}

TEST(LineParsing, OneNumberAndStoneLineFormats) {
    int a = 0;
    EXPECT_TRUE(parseOneNumber("START 15", a));
    EXPECT_EQ(a, 15);
    EXPECT_TRUE(parseOneNumber("START    -3 17", a));
    EXPECT_EQ(a, -3);
    EXPECT_FALSE(parseOneNumber("START", a));
    EXPECT_FALSE(parseOneNumber("START15", a));

    struct Case {
        const char* line;
        bool parses;
        int x, y, who;
    };
    // Stone lines have no leading word, and both commas must directly follow their numbers, though
    // blanks may come after a comma. Negative values parse, so a caller has to check ranges
    // itself.
    const Case cases[] = {
        {"7,8,1", true, 7, 8, 1}, {" 7, 8, 2", true, 7, 8, 2}, {"7,8,3 trailing", true, 7, 8, 3},
        {"7,8", false, 0, 0, 0},  {"7 ,8,1", false, 0, 0, 0},  {"7,8 ,1", false, 0, 0, 0},
        {"DONE", false, 0, 0, 0}, {"", false, 0, 0, 0},        {"-1,-2,-3", true, -1, -2, -3},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0, who = 0;
        ASSERT_EQ(parseStoneLine(c.line, x, y, who), c.parses) << c.line;
        if (c.parses) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(who, c.who);
        }
    }
}

TEST(LineParsing, WordsAreRunsOfNonBlanks) {
    EXPECT_EQ(firstWord("  start 15"), "start");
    EXPECT_EQ(firstWord("END \r"), "END");
    EXPECT_EQ(firstWord(" \t "), "");
    EXPECT_EQ(firstWord(""), "");
    EXPECT_TRUE(isBlankLine(" \t\r"));
    EXPECT_FALSE(isBlankLine(" x "));
}

TEST(LineParsing, ReadLineKeeps98CharactersAndDropsTheRestOfTheLine) {
    const std::string longLine = std::string(98, 'a') + std::string(60, 'b');
    // The carriage return comes back as a blank, hence "abc ". The 98 c's fill the limit exactly,
    // and their line feed must still be consumed, or an extra empty line would appear.
    std::istringstream input("abc\r\n\n" + longLine + "\nnext\r\n" + std::string(98, 'c') +
                             "\nlast without line feed");
    const std::vector<std::string> expected = {
        "abc ", "", std::string(98, 'a'), "next ", std::string(98, 'c'), "last without line feed"};
    // One InputLine serves every call, so a short line after a long one also shows that no old
    // characters remain.
    InputLine line;
    for (const std::string& want : expected) {
        ASSERT_TRUE(readLine(input, line));
        EXPECT_EQ(std::string(line.view()), want);
    }
    EXPECT_FALSE(readLine(input, line));
    EXPECT_FALSE(readLine(input, line));
}

TEST(LineParsing, ReadLineOnEmptyInputEndsAtOnce) {
    std::istringstream input("");
    InputLine line;
    EXPECT_FALSE(readLine(input, line));
}

} // namespace
