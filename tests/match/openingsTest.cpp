/*
 * Checks how opening books are parsed and how a move is mapped by the board's symmetries. Two
 * tables drive the parser: one pairs book texts with the moves they must give, the other pairs bad
 * texts with the exact error sentence. Further tests load sample books from disk and walk through
 * the symmetries of a 15x15 board. Moves are zero-based x,y pairs throughout, whatever notation
 * the book uses.
 */
#include "manager/openings.h"

#include <gtest/gtest.h>

namespace {

using manager::Move;
using manager::OpeningType;
using manager::Rule;

// `expected` holds one list of moves per opening, in the order the openings stand in the text.
struct BookCase {
    const char* text;
    OpeningType type;
    int size;
    std::vector<std::vector<Move>> expected;
};

TEST(Openings, ReadsEachFormOfLine) {
    // In the letter form, a is 0 and the number is one more than its coordinate, so h8 is 7,7 and
    // j10 is 9,9. In SGF both coordinates are letters, so hh is also 7,7. On the 5x5 board the
    // centre is 2,2, which makes the offset -2,-2 the corner 0,0.
    const BookCase cases[] = {
        {"h8i9j10\n", OpeningType::pos, 15, {{{7, 7}, {8, 8}, {9, 9}}}},
        {"H8 I9\r\n\n# a comment\nb2\n", OpeningType::any, 15, {{{7, 7}, {8, 8}}, {{1, 1}}}},
        // Offsets from the centre: 7,7 on 15x15, 10,10 on 20x20; commas or blanks.
        {"0,0 1,1 -1,2\n", OpeningType::offset, 15, {{{7, 7}, {8, 8}, {6, 9}}}},
        {"0, 0, 1, -1\n", OpeningType::any, 20, {{{10, 10}, {11, 9}}}},
        {"0,0\n-2,-2", OpeningType::offset, 5, {{{2, 2}}, {{0, 0}}}},
        // An SGF file: every game is an opening.
        {"(;GM[4]SZ[15];B[hh];W[ii])\n(;GM[4]SZ[15]C[a ) in \\] a value];B[aa])",
         OpeningType::any,
         15,
         {{{7, 7}, {8, 8}}, {{0, 0}}}},
    };
    for (const BookCase& c : cases) {
        std::string error;
        const auto book =
            manager::parseOpenings(c.text, "book.txt", c.type, c.size, Rule::freestyle, error);
        // These two checks must stop the test on failure, because the loop below dereferences the
        // book and indexes it by the expected count.
        ASSERT_TRUE(book) << c.text << ": " << error;
        ASSERT_EQ(book->size(), c.expected.size()) << c.text;
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ((*book)[k].moves, c.expected[k]) << c.text << " opening " << k;
    }
}

TEST(Openings, NamesTheFileAndLineOfABadOpening) {
    const struct {
        const char* text;
        OpeningType type;
        int size;
        Rule rule;
        const char* error;
    } cases[] = {
        {"h8\nh8h8\n", OpeningType::pos, 15, Rule::freestyle,
         "book.txt:2: move 2, 7,7: 7,7 is taken"},
        {"h8\n\np15\n", OpeningType::pos, 15, Rule::freestyle,
         "book.txt:3: move 1 is off the 15x15 board"},
        {"0,0 8,0\n", OpeningType::offset, 15, Rule::freestyle,
         "book.txt:1: move 2 is off the 15x15 board"},
        {"0,0 1\n", OpeningType::offset, 15, Rule::freestyle,
         "book.txt:1: an odd count of numbers: offsets go in pairs x,y"},
        {"0,0 x,1\n", OpeningType::offset, 15, Rule::freestyle,
         "book.txt:1: unexpected 'x' at character 5"},
        {"h8 0,0\n", OpeningType::pos, 15, Rule::freestyle,
         "book.txt:1: unexpected '0' at character 4"},
        {"", OpeningType::any, 15, Rule::freestyle, "book.txt: the file holds no opening"},
        {"# only a comment\n", OpeningType::any, 15, Rule::freestyle,
         "book.txt: the file holds no opening"},
        {"a1a2b1b2c1c2d1d2e1\n", OpeningType::pos, 15, Rule::freestyle,
         "book.txt:1: the opening ends the game (black made five in a row)"},
        // Renju: black's double three among the opening's stones.
        {"f8a1g8a3h6a5h7a7h8\n", OpeningType::pos, 15, Rule::renju,
         "book.txt:1: move 9, 7,7: double three: forbidden for black"},
        {"(;GM[4];B[hh]\n", OpeningType::any, 15, Rule::freestyle,
         "book.txt: line 1: the game is not closed"},
        {"\n(;GM[4];B[hh];W[hh])", OpeningType::any, 15, Rule::freestyle,
         "book.txt:2: move 2, 7,7: 7,7 is taken"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(manager::parseOpenings(c.text, "book.txt", c.type, c.size, c.rule, error))
            << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(Openings, ReadsTheSampleBooksAndRefusesAMissingFile) {
    // Each book is read with the board size and rule it is meant for, because the parser judges
    // the openings by both.
    for (const auto& [file, size, rule] :
         {std::tuple{"openings-freestyle_15_pos.txt", 15, Rule::freestyle},
          std::tuple{"openings-freestyle_20_pos.txt", 20, Rule::freestyle},
          std::tuple{"openings-renju_15_pos.txt", 15, Rule::renju}}) {
        std::string error;
        const auto book = manager::loadOpenings(std::string(SAMPLES_DIR) + "/" + file,
                                                OpeningType::pos, size, rule, error);
        ASSERT_TRUE(book) << error;
        EXPECT_GT(book->size(), 0u);
    }
    std::string error;
    EXPECT_FALSE(manager::loadOpenings("/nonexistent/book.txt", OpeningType::any, 15,
                                       Rule::freestyle, error));
    EXPECT_EQ(error, "cannot read the openings file /nonexistent/book.txt");
}

TEST(Openings, TheEightSymmetriesAreDistinctAndStayOnTheBoard) {
    // A move on an axis or diagonal is mapped to itself by some symmetry, so its images would
    // repeat and the distinctness check below would fail.
    const Move m{1, 3}; // off every axis and diagonal
    std::vector<Move> images;
    for (int s = 0; s < manager::SYMMETRIES; ++s) {
        const Move t = manager::transformed(m, s, 15);
        EXPECT_TRUE(t.x >= 0 && t.x < 15 && t.y >= 0 && t.y < 15);
        EXPECT_EQ(std::count(images.begin(), images.end(), t), 0) << "symmetry " << s;
        images.push_back(t);
    }
    // Pins the numbering as well as the set: 0 leaves the move alone, 4 swaps x and y, and 3 is
    // the half turn, 14-1 and 14-3 giving 13,11.
    EXPECT_EQ(manager::transformed(m, 0, 15), m);
    EXPECT_EQ(manager::transformed(m, 4, 15), (Move{3, 1}));
    EXPECT_EQ(manager::transformed(m, 3, 15), (Move{13, 11}));
    // The centre of an odd board is fixed by all of them.
    for (int s = 0; s < manager::SYMMETRIES; ++s)
        EXPECT_EQ(manager::transformed(Move{7, 7}, s, 15), (Move{7, 7}));
}

} // namespace
