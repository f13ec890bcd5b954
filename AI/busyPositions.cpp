/*
 * Holds the one table all search threads share; static storage zeroes it, and 0 marks a freed
 * slot.
 */
#include "AI/busyPositions.h"

std::atomic<uint64_t> BusyPositions[1 << BUSY_SLOT_BITS];
