// Reading what an engine writes, the one place that knows its line formats: a LineReader turns
// each line into one LineValue (OK, an answer, a realtime mark, a search report of some rank, a
// notice, an error), assembling the INFO blocks of the analysis GUIs' dialect across lines.
// The engine process reads each line once on its reader thread; the game driver and the live
// search take the value. The pieces below it (kinds, moves, key=value pairs, PVs) hold no state.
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
// goes on the value before it, so that "Best=7,8" keeps its cell. A line without '=' but with
// '|' is read in the analysis GUIs' form, each piece "Key value" (key lower-cased, "node" read
// as "nodes"), a piece of moves alone as "pv", and "(k) eval | depth | pv" by position with
// "rank" k: "MESSAGE Depth 21-43 | Eval 552 | J7 G8" -> {depth 21-43} {eval 552} {pv J7 G8}.
// Empty otherwise.
using LineInfo = std::vector<std::pair<std::string, std::string>>;
LineInfo lineInfo(std::string_view line);

// A search report: the statistics an engine gives about one move, or about one iteration
// (then with its best move and principal variation when it gives them).
struct Report {
    Colour side = Colour::black;
    int ply = 0;  // stones on the board after the move
    int rank = 0; // the line's rank in a search of several lines, 0 the best
    std::optional<long long> eval, nodes, speed, timeMs; // nodes and speed may be written 1573K
    std::optional<int> mate;       // an evaluation +M9 (a win in 9 moves) or -M2 (a loss in 2)
    std::optional<double> winRate; // from 0 to 1
    std::string depth;             // "22" or, with the selective depth, "22-27"
    std::optional<Move> best;      // Best=x,y; the first move of a best line of the dialect
    std::vector<Move> pv;          // PV=h8 i9 j10 (or x,y pairs)
};

// The report in `info` when it has any of nodes, depth or evaluation (or eval), else nothing.
std::optional<Report> reportFromInfo(const LineInfo& info);

// A figure as engines write it: "506ms" -> 506, "+35" -> 35, "1426K" -> 1426000, "2M" ->
// 2000000; nothing when it does not begin with a number.
std::optional<long long> parseFigure(std::string_view text);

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

// What one line says. `kind` is its first word's; the others are set by what it holds.
struct LineValue {
    LineKind kind = LineKind::notice;
    std::optional<Move> move;         // kind other: the answer's cell, when it is one
    std::optional<Realtime> realtime; // MESSAGE REALTIME ...
    std::optional<Report> report;     // a report line, or the INFO PV DONE ending a block
    LineInfo info;                    // the key/value pairs of a MESSAGE line
};

// Reads one engine's lines in order. An INFO block (INFO PV k, NUMPV, DEPTH, SELDEPTH, NODES,
// TOTALNODES, TOTALTIME, SPEED, EVAL, WINRATE, BESTLINE x,y ..., then INFO PV DONE) is kept
// across its lines and becomes the report of its last one; INFO lines stay notices, never an
// answer.
class LineReader {
  public:
    LineValue read(std::string_view line);

  private:
    void infoLine(std::string_view key, std::string_view value, LineValue& out);
    Report block_;
    std::optional<long long> blockNodes_, blockTotalNodes_;
    std::string blockDepth_, blockSelDepth_;
};

} // namespace manager
