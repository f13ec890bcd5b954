// Reading what an engine writes: the kind of a line (a move, MESSAGE, ERROR, the other
// protocol words), the move of an "x,y" line, the key=value pairs of a MESSAGE line and the
// search report they make. The match calls these; they hold no state.
#pragma once
#include "board/game.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace board {

enum class LineKind {
    ok,      // OK, the answer to START
    message, // MESSAGE ...
    error,   // ERROR ...
    notice,  // DEBUG, UNKNOWN, SUGGEST: kept and shown, never an answer
    other    // anything else: the answer to a move request
};

LineKind lineKind(std::string_view line);

// The cell of a move line "x,y" (blanks allowed around the numbers), or nothing.
std::optional<Move> parseMoveLine(std::string_view line);

// The key=value pairs of a MESSAGE line, split at commas; keys lower-cased and trimmed,
// values trimmed: "MESSAGE Nodes=5, Time=6ms" -> {nodes 5} {time 6ms}. Empty otherwise.
using LineInfo = std::vector<std::pair<std::string, std::string>>;
LineInfo lineInfo(std::string_view line);

// A search report: the statistics an engine gives about one move.
struct Report {
    Colour side = Colour::black;
    int ply = 0; // stones on the board after the move
    std::optional<long long> eval, nodes, speed, timeMs;
    std::string depth;
};

// The report in `info` when it has any of nodes, depth or evaluation (or eval), else nothing.
std::optional<Report> reportFromInfo(const LineInfo& info);

} // namespace board
