// The texts of a game record: the move list ("h8i9j10") and SGF, written from a
// Game and read back from either form. The front ends use it for the records they
// show and write and for imported games; it owns no state.
#pragma once
#include "manager/game.h"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manager {

// "h8i9j10": letter = x counted from 'a', number = y + 1.
std::string moveListText(const std::vector<Move>& moves);

// (;FF[4]GM[4]SZ[15]RU[n]PB[..]PW[..]RE[..];B[hh];W[ih]...) two letters, x then y, from 'a'.
// RU: 0 freestyle, 1 exact five, 4 Renju; RE: B+1, W+1, 0 for a draw, absent while playing.
std::string sgfText(const Game& g, std::string_view blackName, std::string_view whiteName);

struct ImportedRecord {
    std::optional<int> size;
    std::optional<Rule> rule;
    std::vector<Move> moves;
};

// A move list or an SGF game (the first game of the text) on a board of at most maxSize;
// nullopt and `error` when neither. Move lists accept upper-case letters and white space
// between moves; SGF comments and unknown properties are skipped.
std::optional<ImportedRecord> parseRecord(std::string_view text, std::string& error,
                                          int maxSize = MAX_SIZE);

} // namespace manager
