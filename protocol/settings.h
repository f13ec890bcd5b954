// The game record and the settings that the manager sends. The command loop
// owns and writes them; the move request reads them and hands the search copies.
#pragma once
#include "AI/searchRequest.h"

#include <cstdint>

constexpr int RECORD_CAPACITY = 400;
constexpr int CELL_STRIDE = 20; // packed cell = x + CELL_STRIDE * y, whatever the board size
constexpr int MIN_BOARD_SIZE = 5;
constexpr int MAX_BOARD_SIZE = 20;

// Start-up values of the settings.
constexpr int INITIAL_TIMEOUT_TURN = 30000000;
constexpr int INITIAL_MATCH_TIME = 30000000;
constexpr int INITIAL_STATIC_WINDOW = 1;
constexpr int INITIAL_SEARCH_THREADS = 1; // INFO thread_num is clamped to 1..MAX_SEARCH_THREADS

// Moves in play order; even indices are the first player's (+1), odd the second's (-1).
// Every stored cell lies on the current board and no cell is stored twice.
struct GameRecord {
    int32_t moves[RECORD_CAPACITY];
    int32_t count;
};

extern GameRecord gameRecord;
extern int boardSize;     // 0 until the first accepted START or RECTSTART
extern int timeoutTurn;   // milliseconds
extern int matchTimeLeft; // milliseconds; INFO timeout_match and time_left share it
extern int staticWindow;  // non-zero: the search window is the whole board
// The rule flags; the move request copies them into the search's Rules.
extern bool exactFive; // only exactly five wins, for both colours
extern bool renjuRule; // the first player is bound by the forbidden-move rules
extern int showDetail; // INFO show_detail: 0..3, the SHOW_ bits of AI/searchRequest.h
// Threads of each search from the next one on (INFO thread_num); kept across
// START and by resetSettings, like the table the threads share.
extern int searchThreads;

inline int packCell(int x, int y) {
    return x + CELL_STRIDE * y;
}
inline int cellX(int cell) {
    return cell % CELL_STRIDE;
}
inline int cellY(int cell) {
    return cell / CELL_STRIDE;
}

// True when the record holds the packed cell.
bool recordHolds(int cell);

// Restores the record and every setting to their start-up values, so that a
// game can be replayed in-process.
void resetSettings();
