// The engine's own pseudo-random generator: the classic portable 15-bit
// generator, identical on every platform. The position keys and the fallback
// chooser reseed it with the time in whole seconds.
#pragma once
#include <cstdint>

constexpr int RANDOM_MAX = 32767;

void seedRandom(uint32_t seed);
int drawRandom(); // 0..RANDOM_MAX

// The seed of a new search: the current time in whole seconds, unless a fixed
// seed has been set (deterministic benchmarks and tests).
uint32_t searchSeed();
void setFixedSeed(uint32_t seed);
void clearFixedSeed();
