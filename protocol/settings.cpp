/*
 * Holds the game record and the settings as globals, with a record lookup and a reset.
 */
#include "protocol/settings.h"

GameRecord gameRecord{};
int boardSize = 0;
int timeoutTurn = INITIAL_TIMEOUT_TURN;
int matchTimeLeft = INITIAL_MATCH_TIME;
int staticWindow = INITIAL_STATIC_WINDOW;
bool exactFive = false;
bool renjuRule = false;
int showDetail = 0;
int searchThreads = INITIAL_SEARCH_THREADS;

bool recordHolds(int cell) {
    // Unused entries can be 0, which is also cell (0, 0), so the scan stops at count.
    for (int t = 0; t < gameRecord.count; ++t)
        if (gameRecord.moves[t] == cell) return true;
    return false;
}

void resetSettings() {
    gameRecord = GameRecord{};
    boardSize = 0;
    timeoutTurn = INITIAL_TIMEOUT_TURN;
    matchTimeLeft = INITIAL_MATCH_TIME;
    staticWindow = INITIAL_STATIC_WINDOW;
    exactFive = false;
    renjuRule = false;
    showDetail = 0;
}
