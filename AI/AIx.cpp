#include "AI/AIx.h"

#include "AI/fallback.h"
#include "protocol/moveRequest.h"
#include "protocol/reply.h"

#include <string>

// Interim driver: announces the budget and plays the one-move choice.
int chooseMove(Board& board) {
    sendLine("MESSAGE Expected time=" + std::to_string(computeTimeBudget()) + "ms");
    return fallbackMove(board);
}
