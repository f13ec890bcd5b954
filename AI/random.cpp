/*
 * Each draw advances one process-wide state, so equal seeds replay equal sequences.
 */
#include "AI/random.h"

#include <ctime>

namespace {
uint32_t next = 1;
bool seedFixed = false;
uint32_t fixedSeed = 0;
} // namespace

void seedRandom(uint32_t seed) {
    next = seed;
}

int drawRandom() {
    next = next * 1103515245u + 12345u;
    // The low 16 bits, which repeat soonest, are dropped; the next 15 remain.
    return static_cast<int>((next / 65536u) % 32768u);
}

uint32_t searchSeed() {
    return seedFixed ? fixedSeed : static_cast<uint32_t>(std::time(nullptr));
}

void setFixedSeed(uint32_t seed) {
    seedFixed = true;
    fixedSeed = seed;
}

void clearFixedSeed() {
    seedFixed = false;
}
