/*
 * Checks how games are written to text and read back, both as a bare move list such as h8i9j10 and
 * as SGF. Reading yields the moves and, where an SGF text names them, the board size and the rule;
 * whether the moves make a finished game is settled later, when replay plays them on a board. The
 * tests on outside material therefore go from text through parseRecord to replay, then back to
 * text through moveListText or sgfText, and compare the two ends. Tables of rejected texts fix the
 * exact error messages, including the character positions they give.
 */
#include "manager/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace manager {
namespace {

using Moves = std::vector<Move>;

// Files written by programs outside the project, kept here as they were: three games as a
// command-line match manager appends them to one file, and opening lines as managers read them.
const std::string MATCH_GAMES =
    R"sgf((;FF[4]GM[4]GN[1]EV[EngineA x EngineB]DT[2026.12.22 09:27:42]RO[1.1]RU[4]SZ[15]PB[EngineA]PW[EngineB]RE[W+1]TE[White win by five connection]
;B[gj]C[opening move];W[de]C[opening move];B[ag]C[opening move];W[ce]C[opening move];B[fd]C[opening move];W[gg]C[opening move];B[ef]C[opening move];W[hf]C[opening move];B[ee]C[opening move]
;W[eg]C[902ms];B[fh]C[7ms];W[hd]C[379ms];B[dg]C[7ms];W[hg]C[234ms];B[hh]C[4ms];W[he]C[256ms];B[hc]C[5ms]
;W[fg]C[48ms];B[ig]C[2ms];W[gf]C[3ms];B[fe]C[2ms];W[gd]C[2ms];B[ch]C[2ms];W[bi]C[1ms];B[eh]C[2ms]
;W[ge]C[1ms];B[gh]C[2ms];W[gc]C[1ms])

(;FF[4]GM[4]GN[2]EV[EngineB x EngineA]DT[2026.12.22 09:27:50]RO[1.2]RU[4]SZ[15]PB[EngineB]PW[EngineA]RE[W+1]TE[White win by five connection]
;B[gj]C[opening move];W[de]C[opening move];B[ag]C[opening move];W[ce]C[opening move];B[fd]C[opening move];W[gg]C[opening move];B[ef]C[opening move];W[hf]C[opening move];B[ee]C[opening move]
;W[df]C[371ms];B[eg]C[901ms];W[ed]C[4ms];B[dg]C[419ms];W[ei]C[2ms];B[fh]C[578ms];W[ch]C[10ms];B[cf]C[901ms]
;W[fi]C[4ms];B[fe]C[900ms];W[ge]C[13ms];B[gi]C[669ms];W[gh]C[8ms];B[ej]C[628ms];W[hj]C[8ms];B[ad]C[900ms]
;W[gd]C[22ms];B[gf]C[4ms];W[he]C[9ms];B[hg]C[475ms];W[fc]C[4ms];B[eb]C[900ms];W[gb]C[5ms];B[ha]C[5ms]
;W[gc]C[4ms];B[ga]C[2ms];W[hc]C[4ms];B[ic]C[648ms];W[ie]C[71ms];B[ih]C[735ms];W[ji]C[5ms];B[eh]C[289ms]
;W[be]C[3ms];B[fg]C[298ms];W[ff]C[4ms];B[cj]C[54ms];W[di]C[2ms];B[dj]C[46ms];W[fj]C[3ms];B[bj]C[51ms]
;W[aj]C[3ms];B[je]C[16ms];W[hd]C[9ms];B[hb]C[1ms];W[fb]C[1ms];B[ea]C[2ms];W[jf]C[1ms])

(;FF[4]GM[4]GN[1]EV[EngineA x EngineB]DT[2026.12.22 09:32:50]RO[1.1]RU[0]SZ[20]PB[EngineA]PW[EngineB]RE[W+1]TE[White win by five connection]
;B[ll]C[opening move];W[km]C[opening move];B[gi]C[opening move];W[jj]C[opening move];B[im]C[opening move];W[mp]C[opening move];B[ig]C[opening move]
;W[jl]C[494ms];B[ji]C[6ms];W[ln]C[900ms];B[ik]C[3ms];W[kp]C[233ms];B[np]C[3ms];W[kn]C[8ms];B[ko]C[2ms]
;W[jn]C[2ms];B[in]C[2ms];W[jm]C[1ms];B[jk]C[1ms];W[lo]C[2ms];B[nq]C[1ms];W[il]C[1ms])
)sgf";
// The raw string starts on the opening line and ends with a newline, so it splits into four
// openings with no blank one in front.
const std::string OPENINGS_FREESTYLE_15 = R"txt(d10d8h8f6d6i8c10
m3i2k4l1h6l5j2i8n1
e11c9b9c12c8g11a5e8
l12i7l5m10
)txt";
// Rows such as f16 and i17 do not exist on a 15x15 board, so these lines have to be replayed at
// size 20.
const std::string OPENINGS_FREESTYLE_20 = R"txt(f14f16f15d13c14e13d12b12b15e15
k9o5m5p8p7n7
d14e16g13i17d16e12f15d15a17
m9m11l9k13i15n9k15o15i10m8
)txt";
const std::string OPENINGS_RENJU_15 = R"txt(g5j7g6i6h5i5j5
g1j7f3d1d2g4
l2o2m4k4o3n2o5n6k7
k3j3m2i8l5i3o2n6n7m7
)txt";

// A failed parse is reported through EXPECT_EQ, which does not stop the test. The caller then gets
// an empty record instead of dereferencing an empty optional, and its own comparisons fail as
// well.
ImportedRecord parsed(std::string_view text) {
    std::string error;
    const std::optional<ImportedRecord> record = parseRecord(text, error);
    EXPECT_EQ(error, "") << text;
    return record.value_or(ImportedRecord{});
}

// A game of `size` that visits every cell once, in a scrambled order, whatever it would judge.
Game everyCell(int size, Rule rule) {
    // The fields are filled in directly instead of through replay, which might end the game or
    // refuse a move long before the board is full.
    Game g;
    g.size = size;
    g.rule = rule;
    const int cells = size * size;
    // A stride sharing no factor with the cell count reaches each cell exactly once before
    // repeating. On 7x7 there are 49 cells: 7 shares the factor 7, so the loop settles on 8.
    int stride = 7;
    while (std::gcd(stride, cells) != 1) ++stride;
    // The operators apply left to right, giving a cell index first and then its column or row. On
    // 5x5 with stride 7, k = 4 gives 28 % 25 = 3, which is {3, 0}; k = 1 gives 7, which is {2, 1}.
    for (int k = 0; k < cells; ++k)
        g.moves.push_back({k * stride % cells % size, k * stride % cells / size});
    return g;
}

// The letter is x counted from 'a' and the number is y counted from 1, so h8 is {7, 7}. The letter
// i is not skipped: j is column 9.
TEST(Record, MoveListIsLetterThenNumber) {
    EXPECT_EQ(moveListText({{7, 7}, {8, 8}, {9, 9}}), "h8i9j10");
    EXPECT_EQ(moveListText({{0, 0}, {19, 19}}), "a1t20");
    EXPECT_EQ(moveListText({}), "");
    EXPECT_EQ(parsed("h8i9j10").moves, Moves({{7, 7}, {8, 8}, {9, 9}}));
    // Upper case and white space between moves are accepted on reading, though writing produces
    // neither.
    EXPECT_EQ(parsed(" H8 i9\n\tJ10 \r\n").moves, Moves({{7, 7}, {8, 8}, {9, 9}}));
    const ImportedRecord record = parsed("a1t20");
    EXPECT_EQ(record.moves, Moves({{0, 0}, {19, 19}}));
    // A move list has no place for size or rule, so both stay unset and the caller must supply
    // them before replaying.
    EXPECT_EQ(record.size, std::nullopt);
    EXPECT_EQ(record.rule, std::nullopt);
}

TEST(Record, SgfNamesRuleAndResult) {
    std::string error;
    Game g = replay(15, Rule::renju, {{7, 7}, {8, 7}}, error);
    // Inside a value, ']' and '\' each get a backslash, otherwise the name A]b would close PB
    // early. There is no RE because the game is unfinished. The second move {8, 7} becomes ih, x
    // first, with y not flipped.
    EXPECT_EQ(sgfText(g, "A]b", "C\\d"), "(;FF[4]GM[4]SZ[15]RU[4]PB[A\\]b]PW[C\\\\d];B[hh];W[ih])");
    const ImportedRecord back = parsed(sgfText(g, "A]b", "C\\d"));
    EXPECT_EQ(back.moves, g.moves);

    const struct {
        Result result;
        const char* property;
    } results[] = {
        {Result::blackWins, "RE[B+1]"}, {Result::whiteWins, "RE[W+1]"}, {Result::draw, "RE[0]"}};
    // Setting the result by hand is enough, as sgfText writes what the game holds without judging
    // the moves again.
    for (const auto& r : results) {
        g.result = r.result;
        // The searched text runs from PW to the first move, so it fixes the place of RE as well as
        // its value.
        EXPECT_NE(sgfText(g, "", "").find(std::string("PW[]") + r.property + ";B[hh]"),
                  std::string::npos);
    }
    g = replay(9, Rule::exact, {}, error);
    EXPECT_EQ(sgfText(g, "person", "vorlix"), "(;FF[4]GM[4]SZ[9]RU[1]PB[person]PW[vorlix])");
}

TEST(Record, BothFormsRoundTripOnEverySize) {
    for (int size = MIN_SIZE; size <= MAX_SIZE; ++size)
        for (Rule rule : {Rule::freestyle, Rule::exact, Rule::renju}) {
            SCOPED_TRACE(std::to_string(size) + " " + ruleName(rule));
            const Game g = everyCell(size, rule);
            // Just the moves are compared here; size and rule are checked on the SGF form below.
            EXPECT_EQ(parsed(moveListText(g.moves)).moves, g.moves);
            const ImportedRecord sgf = parsed(sgfText(g, "black", "white"));
            EXPECT_EQ(sgf.size, size);
            EXPECT_EQ(sgf.rule, rule);
            EXPECT_EQ(sgf.moves, g.moves);
        }
}

TEST(Record, SgfReadsTheMainLineOfTheFirstGame) {
    // The text packs in what must be passed over: an unknown property, an escaped bracket, a name
    // with lower-case letters, and a comment holding parentheses and something like a move. At the
    // fork the first variation is followed, giving ee, ff, gg; the second variation and the second
    // game add nothing.
    const ImportedRecord record = parsed(" (;GM[4]FF[4]SZ[9]RU[1]XX[who \\] knows]CoPyright[x]\n"
                                         "C[a comment (with parens) ;B[aa\\]]\n"
                                         ";B[ee] C[4ms]\n"
                                         "(;W[ff];B[gg]) (;W[aa];B[bb]))\n"
                                         "(;SZ[15];B[hh])");
    EXPECT_EQ(record.size, 9);
    EXPECT_EQ(record.rule, Rule::exact);
    EXPECT_EQ(record.moves, Moves({{4, 4}, {5, 5}, {6, 6}}));

    const ImportedRecord empty = parsed("(;)");
    EXPECT_TRUE(empty.moves.empty());
    EXPECT_EQ(empty.size, std::nullopt);
    // A UTF-8 byte order mark before the game is skipped, and a move may share its node with SZ.
    EXPECT_EQ(parsed("\xEF\xBB\xBF(;SZ[15]B[hh])").moves, Moves({{7, 7}}));
}

// Read as the board reads them, on boards up to 20x20.
TEST(Record, RejectedTextsSayWhy) {
    constexpr int BOARD_LIMIT = 20;
    // Characters are counted from 1. The twenty-digit row is too large for 64 bits, and must come
    // out as off the board instead of wrapping round to a valid row.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "the record is empty"},
        {" \n\t", "the record is empty"},
        {"h8i9q", "expected a number after 'q' at character 5"},
        {"h8,i9", "unexpected ',' at character 3"},
        {"h8 i 9", "expected a number after 'i' at character 4"},
        {"h8\x01", "unexpected byte 0x01 at character 3"},
        {"h8 i9 z5", "move 3 is off a 20x20 board"},
        {"h0", "move 1 is off a 20x20 board"},
        {"h21", "move 1 is off a 20x20 board"},
        {"h99999999999999999999", "move 1 is off a 20x20 board"},
        {"(;GM[4]SZ[15];B[hh];W[ih]", "the SGF game opened at character 1 is not closed with ')'"},
        {"  (;", "the SGF game opened at character 3 is not closed with ')'"},
        {"(;SZ[15];B[hh];W[qq])", "move 2 is off a 15x15 board"},
        {"(;B[hh];W[ti];B[ua])", "move 3 is off a 20x20 board"},
        {"(;SZ[15];B[hh];B[ih])", "move 2, B[ih] at character 17, is black's but white is to move"},
        {"(;W[hh])", "move 1, W[hh] at character 4, is white's but black is to move"},
        {"(;GM[1]SZ[19])", "GM[1] is not a Gomoku record (GM[4])"},
        {"(;SZ[30])", "SZ[30] is not a board size from 5 to 20"},
        {"(;SZ[19:19])", "SZ[19:19] is not a board size from 5 to 20"},
        {"(;RU[2])",
         "RU[2] is not a rule of this board (RU[0] freestyle, RU[1] exact five, RU[4] Renju)"},
        {"(;B[h])", "move 1, B[h] at character 4, is not a cell (two letters from 'a', x then y)"},
        {"(;B[HH])",
         "move 1, B[HH] at character 4, is not a cell (two letters from 'a', x then y)"},
        {"(;C[open", "the SGF value opened at character 4 has no ']'"},
        {"(;SZ[15]x)", "unexpected ')' at character 10"},
        {"(;AB[hh])", "AB at character 3: stones set up without moves are not supported"},
        {"(B[hh])", "unexpected 'B' at character 2"},
        {"(;B[hh]) trailing text is another game's business", ""},
    };
    for (const auto& c : cases) {
        // Starting from a non-empty text shows that a successful parse clears the error, as the
        // last case expects.
        std::string error = "stale";
        const std::optional<ImportedRecord> record = parseRecord(c.text, error, BOARD_LIMIT);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(record.has_value(), *c.error == '\0') << c.text;
    }
    std::string deep = "(;";
    // None of these 5001 games is closed, so the depth limit has to be reported before the missing
    // ')' is.
    for (int k = 0; k < 5000; ++k) deep += "(;";
    std::string error;
    EXPECT_FALSE(parseRecord(deep, error));
    // Searching backwards from position 0 can match just at the start, so this tests the prefix
    // and leaves the position free.
    EXPECT_EQ(error.rfind("the SGF variations nest too deep at character ", 0), 0u) << error;
}

// Without a limit of its own a record may hold the judge's largest boards, 22x22.
TEST(Record, TheJudgesLargestBoardsAreRead) {
    // With no SZ the limit itself is the board: vv is {21, 21} and fits 22x22, while va on a
    // stated size of 21 is column 21 and falls off.
    const struct {
        std::string text;
        const char* error;
        Moves moves;
    } cases[] = {
        {"h8 v22 a21", "", {{7, 7}, {21, 21}, {0, 20}}},
        {"h8 w1", "move 2 is off a 22x22 board", {}},
        {"h23", "move 1 is off a 22x22 board", {}},
        {"(;SZ[21];B[ua];W[au])", "", {{20, 0}, {0, 20}}},
        {"(;SZ[21];B[va])", "move 1 is off a 21x21 board", {}},
        {"(;B[vv])", "", {{21, 21}}},
        {"(;SZ[23])", "SZ[23] is not a board size from 5 to 22", {}},
    };
    for (const auto& c : cases) {
        std::string error = "stale";
        const std::optional<ImportedRecord> record = parseRecord(c.text, error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(record ? record->moves : Moves{}, c.moves) << c.text;
        EXPECT_EQ(record.has_value(), *c.error == '\0') << c.text;
    }
}

TEST(Record, MatchManagerGamesReplayToTheirResult) {
    // Every game of the file starts a line; each is the first game of the text from there.
    std::vector<size_t> starts;
    // The first game has no newline before it and is found at 0; later matches point at the
    // newline, hence the k + 1.
    for (size_t k = MATCH_GAMES.find("(;"); k != std::string::npos;
         k = MATCH_GAMES.find("\n(;", k + 1))
        starts.push_back(k == 0 ? 0 : k + 1);
    // Fatal on a mismatch, because the count bounds the index into expected below.
    ASSERT_EQ(starts.size(), 3u);
    const struct {
        int size;
        Rule rule;
    } expected[] = {{15, Rule::renju}, {15, Rule::renju}, {20, Rule::freestyle}};
    // The value of a property of the game the text starts with.
    const auto property = [](std::string_view game, std::string_view name) {
        const size_t at = game.find(std::string(name) + "[");
        if (at == std::string_view::npos) return std::string_view();
        const size_t from = at + name.size() + 1;
        return game.substr(from, game.find(']', from) - from);
    };
    EXPECT_EQ(parsed(MATCH_GAMES).moves, parsed(MATCH_GAMES.substr(starts[0])).moves);
    for (size_t n = 0; n < starts.size(); ++n) {
        SCOPED_TRACE("game " + std::to_string(n + 1));
        const std::string_view text = std::string_view(MATCH_GAMES).substr(starts[n]);
        const ImportedRecord record = parsed(text);
        // These two must be fatal too: size and rule are dereferenced for replay, and an unset
        // optional compares unequal to the expected value.
        ASSERT_EQ(record.size, expected[n].size);
        ASSERT_EQ(record.rule, expected[n].rule);
        // Each game ran to a five ("White win by five connection"): its last move makes it.
        ASSERT_NE(property(text, "TE").find("five"), std::string_view::npos);
        const std::string_view result = property(text, "RE");
        std::string error;
        const Game g = replay(*record.size, *record.rule, record.moves, error);
        EXPECT_EQ(error, "");
        // Equal counts show that replay did not stop before the last recorded move.
        EXPECT_EQ(g.moves.size(), record.moves.size());
        EXPECT_EQ(g.result, result == "B+1"   ? Result::blackWins
                            : result == "W+1" ? Result::whiteWins
                                              : Result::draw);
        EXPECT_GE(g.winLine.size(), 5u);
        // In the third game the last move il completes il, jm, kn, lo, mp, a diagonal from {8, 11}
        // to {12, 15}.
        EXPECT_NE(std::find(g.winLine.begin(), g.winLine.end(), record.moves.back()),
                  g.winLine.end());
        // And our own SGF of it reads back the same.
        EXPECT_EQ(parsed(sgfText(g, "EngineA", "EngineB")).moves, record.moves);
    }
}

TEST(Record, OpeningLinesReplayUnfinished) {
    const struct {
        const std::string& lines;
        int size;
        Rule rule;
    } files[] = {{OPENINGS_FREESTYLE_15, 15, Rule::freestyle},
                 {OPENINGS_FREESTYLE_20, 20, Rule::freestyle},
                 {OPENINGS_RENJU_15, 15, Rule::renju}};
    for (const auto& file : files) {
        size_t count = 0;
        for (size_t start = 0, end; start < file.lines.size(); start = end + 1) {
            end = file.lines.find('\n', start);
            // A last line without a newline ends at the end of the text; start then passes the
            // size and the loop stops.
            if (end == std::string::npos) end = file.lines.size();
            const std::string line = file.lines.substr(start, end - start);
            if (line.empty()) continue;
            SCOPED_TRACE(line);
            ++count;
            std::string error;
            const Game g = replay(file.size, file.rule, parsed(line).moves, error);
            EXPECT_EQ(error, "");
            EXPECT_FALSE(isOver(g));
            // The comparison is exact, which works because these lines are already in the written
            // form: lower case, no spaces.
            EXPECT_EQ(moveListText(g.moves), line);
        }
        // Without this count, a split that found no lines would pass with nothing checked.
        EXPECT_EQ(count, 4u);
    }
}

} // namespace
} // namespace manager
