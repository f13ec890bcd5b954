// The openings book: the lines a match starts its games from, read from a text file (one
// opening a line, letter-number "h8i9j10" or offsets from the centre "0,0 1,1 -1,2") or from
// SGF games, each checked against the board; and the 8 symmetries of the square. The match
// runner reads a book once before any game; it holds no state.
#pragma once
#include "manager/game.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manager {

// How the lines of a text book are read. `pos`: letter-number cells, the letter the column
// from 'a', the number the row from 1 ("h8" is 7,7). `offset`: integers taken in pairs "dx,dy"
// (commas or blanks between them) from the centre cell size/2,size/2, so "0,0 1,-1" is h8 i7
// on 15x15 and k11 l10 on 20x20. `any`: each line as its form says (a letter: pos, else offset).
// A file that starts with '(' is SGF whatever the type: each of its games is one opening.
enum class OpeningType { any, offset, pos };
std::optional<OpeningType> openingTypeFromName(std::string_view name); // "offset" | "pos"

struct Opening {
    std::vector<Move> moves; // black first
    std::string where;       // "book.txt:3", for the person
};

// The openings of `text` for a size x size board under `rule`. Blank lines and lines that
// start with '#' are skipped. Nothing and `error` ("book.txt:3: move 2, 7,7: 7,7 is taken")
// at the first line that does not parse, leaves the board, repeats a cell, holds a forbidden
// move or ends the game; also when the book holds no opening.
std::optional<std::vector<Opening>> parseOpenings(std::string_view text,
                                                  const std::string& fileName, OpeningType type,
                                                  int size, Rule rule, std::string& error);
// The same for the file at `path` ("cannot read book.txt" when it cannot be read).
std::optional<std::vector<Opening>> loadOpenings(const std::string& path, OpeningType type,
                                                 int size, Rule rule, std::string& error);

// The symmetries of the square: bit 2 swaps x and y, then bit 0 mirrors x, bit 1 mirrors y;
// 0 is the identity.
constexpr int SYMMETRIES = 8;
Move transformed(Move m, int symmetry, int size);
std::vector<Move> transformed(const std::vector<Move>& moves, int symmetry, int size);

} // namespace manager
