// The search's view of the game: the Board (stones of the search window) and
// the Rules of one search (the window and the rule flags). Plain data: each
// search context holds one of each, and every search module is handed them.
#pragma once
#include <cstdint>

constexpr int BOARD_STRIDE = 20; // Board index of window cell (i, j) is BOARD_STRIDE * i + j
constexpr int BOARD_CELLS = BOARD_STRIDE * BOARD_STRIDE;

// cells: 0 empty, +1 first player, -1 second player; count: stones on the board.
struct Board {
    int32_t cells[BOARD_CELLS];
    int32_t count;
};

struct SearchWindow {
    int originX; // board x of the window's first column
    int originY; // board y of the window's first row
    int side;    // cells along each side, 5..20
};

// What a search is told about the game besides its stones: the window every
// search module works on (its side is the size of their board) and the rule flags.
struct Rules {
    SearchWindow searchWindow{0, 0, 15};
    bool exactFive = false; // only exactly five wins, for both colours
    bool renjuRule = false; // the first player is bound by the forbidden-move rules
};

inline int boardIndex(int i, int j) {
    return BOARD_STRIDE * i + j;
}

// Window move number m = j * side + i names a window cell in every search module.
inline int moveNumber(const Rules& rules, int i, int j) {
    return j * rules.searchWindow.side + i;
}
inline int moveToBoardIndex(const Rules& rules, int m) {
    return BOARD_STRIDE * (m % rules.searchWindow.side) + m / rules.searchWindow.side;
}

// +1 moves when the number of stones is even.
inline int colourToMove(const Board& board) {
    return (board.count & 1) ? -1 : 1;
}

// Tables kept per colour: plane 0 for +1, plane 1 for -1.
inline int planeOf(int colour) {
    return colour > 0 ? 0 : 1;
}
