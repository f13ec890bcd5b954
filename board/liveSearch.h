// What one thinking engine shows of its search (a game's side, a hint or an analysis), read
// from its lines: its best move now, the root move it searches, the moves found lost, the
// figures and principal variation of its last iteration, and its last iterations. The match
// keeps one per search and feeds it each line; the game object shows it.
#pragma once
#include "manager/engineLine.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// The board is a front end on the manager core: its games, engines and records.
using namespace manager;

constexpr std::size_t MAX_ITERATIONS_SHOWN = 50; // the newest iteration lines kept
constexpr std::size_t MAX_LOST_CELLS = MAX_SIZE * MAX_SIZE;

struct LiveSearch {
    std::string engine;
    int size = MAX_SIZE;           // of the board: cells beyond it are not shown
    int ply = 0;                   // stones in the position searched
    Colour side = Colour::black;   // the colour to move there, the engine's
    bool running = true;           // the engine is thinking
    std::optional<Move> best;      // REALTIME BEST, an iteration's Best=, then its answer
    std::optional<Move> searching; // the last REALTIME POS not yet DONE
    std::vector<Move> lost;        // REALTIME LOST cells
    Report figures;                // each figure as the last line of the best line that gave it
    std::deque<Report> iterations; // the best line's last MAX_ITERATIONS_SHOWN depths' reports
    int lines = 1;                 // the best moves asked for (YXNBEST), 1 for a plain search
    std::vector<Report> ranked;    // each rank's newest line (an iteration's lines merged)
    std::string note;              // why it ended, when that is worth a sentence
};

enum class LiveChange {
    none,
    marks,    // a realtime mark moved
    iteration // a report line: figures, best move and PV
};

constexpr int MAX_RANKED_LINES = 10; // ranks kept of a search of several lines

// Takes what one line the engine wrote says (its realtime mark or report) into `live`. Cells
// off the board are left out (a PV is cut before the first one). A report of a rank beyond the
// best line goes only into `ranked`; there the lines of one depth (an INFO block and its
// MESSAGE (k) line) add up, and a line of another depth takes the rank's place.
LiveChange applyLine(LiveSearch& live, const LineValue& value);

} // namespace board
