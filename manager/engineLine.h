// Reading what an engine writes: the kind of a line (a move, MESSAGE, ERROR, the other
// protocol words), the move of an "x,y" line, the key=value pairs of a MESSAGE line, the
// search report they make, and the realtime marks (MESSAGE REALTIME ...). The match and the
// live search state call these; they hold no state.
#pragma once
#include "manager/game.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace manager {

constexpr std::size_t MAX_PV_MOVES = MAX_SIZE * MAX_SIZE; // a longer PV is cut

enum class LineKind {
    ok,      // OK, the answer to START
    message, // MESSAGE ...
    error,   // ERROR ...
    notice,  // DEBUG, UNKNOWN, SUGGEST, INFO, a blank line: kept and shown, never an answer
    other    // anything else: the answer to a move request
};

LineKind lineKind(std::string_view line);

// The cell of a move line "x,y" (blanks allowed around the numbers), or nothing.
std::optional<Move> parseMoveLine(std::string_view line);

// The key=value pairs of a MESSAGE line, split at commas; keys lower-cased and trimmed,
// values trimmed: "MESSAGE Nodes=5, Time=6ms" -> {nodes 5} {time 6ms}. A piece without '='
// goes on the value before it, so that "Best=7,8" keeps its cell. Empty otherwise.
using LineInfo = std::vector<std::pair<std::string, std::string>>;
LineInfo lineInfo(std::string_view line);

// A search report: the statistics an engine gives about one move, or about one iteration
// (then with its best move and principal variation when it gives them).
struct Report {
    Colour side = Colour::black;
    int ply = 0; // stones on the board after the move
    std::optional<long long> eval, nodes, speed, timeMs;
    std::string depth;
    std::optional<Move> best; // Best=x,y
    std::vector<Move> pv;     // PV=h8 i9 j10 (or x,y pairs)
};

// The report in `info` when it has any of nodes, depth or evaluation (or eval), else nothing.
std::optional<Report> reportFromInfo(const LineInfo& info);

// The moves of a principal variation: "h8 i9 j10" (letter = x from 'a', number = y + 1) or
// "7,7 8,8"; reading stops at the first word that is neither.
std::vector<Move> parsePv(std::string_view text);

// MESSAGE REALTIME lines: the root move searched (POS) and done with (DONE), the best move
// now (BEST), a move found lost (LOST), the end of an iteration (REFRESH, without a cell).
enum class RealtimeKind { pos, done, best, lost, refresh };
struct Realtime {
    RealtimeKind kind = RealtimeKind::refresh;
    Move cell;
};
std::optional<Realtime> parseRealtime(std::string_view line);

} // namespace manager
