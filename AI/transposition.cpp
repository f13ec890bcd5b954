#include "AI/transposition.h"
// STUB: replaced by the real keys and table.
uint64_t ZobristKeys[2][400];
uint64_t positionKey = 0;
static TTEntry stubSlot;
void newSearchTables() {}
ProbeResult probeEntry(int, int, int) { return {TT_NO_VALUE, -1}; }
void storeEntry(int, int, uint8_t, int16_t) {}
TTEntry& currentSlot() { return stubSlot; }
