// The search's view of the game: the Board of one move request (stones of the
// search window) and the window itself. The move request fills both; every
// search module reads `searchWindow.side` as the size of the board it works on.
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

extern thread_local constinit SearchWindow searchWindow;

inline int boardIndex(int i, int j) {
    return BOARD_STRIDE * i + j;
}

// Window move number m = j * side + i names a window cell in every search module.
inline int moveNumber(int i, int j) {
    return j * searchWindow.side + i;
}
inline int moveToBoardIndex(int m) {
    return BOARD_STRIDE * (m % searchWindow.side) + m / searchWindow.side;
}

// +1 moves when the number of stones is even.
inline int colourToMove(const Board& board) {
    return (board.count & 1) ? -1 : 1;
}

// Tables kept per colour: plane 0 for +1, plane 1 for -1.
inline int planeOf(int colour) {
    return colour > 0 ? 0 : 1;
}
