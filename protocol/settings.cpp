#include "protocol/settings.h"

GameRecord gameRecord{};
int boardSize = 0;
int timeoutTurn = 30000000;
int matchTimeLeft = 30000000;
int staticWindow = 1;
bool exactFive = false;
bool renjuRule = false;

void resetSettings() {
    gameRecord.count = 0;
    boardSize = 0;
    timeoutTurn = 30000000;
    matchTimeLeft = 30000000;
    staticWindow = 1;
    exactFive = false;
    renjuRule = false;
}
