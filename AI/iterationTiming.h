// When the driver starts the next iteration of its deepening: with one thread
// while a quarter of the budget has not passed; with more, also whenever the
// next iteration's first root move can be expected to get its value before the
// budget is spent, judged from the times of this search's completed
// iterations. Called by the driver after each completed iteration; the
// IterationTimes of one search are the driver's.
#pragma once
#include <cstdint>

constexpr int MAX_TIMED_ITERATIONS = 8; // the depths 0, 2, ..., 14
// An iteration shorter than this (the clock counts whole milliseconds) gives
// no growth ratio to the next.
constexpr int64_t MIN_TIMED_MS = 5;
// How many times the last iteration's cost the next one costs: this search's
// measured ratios (their geometric mean) held within MIN..MAX, DEFAULT while
// none is measured.
constexpr double DEFAULT_GROWTH = 8.0;
constexpr double MIN_GROWTH = 4.0;
constexpr double MAX_GROWTH = 12.0;
// The next iteration's first root move is expected to have its value after
// growth * FIRST_VALUE_SHARE times the last iteration's time. Taken for an
// early value, one that comes about one time in five, not the typical one: an
// iteration that the budget cuts before that value only spends time the move
// would leave unused, one not started loses the deeper answer.
constexpr double FIRST_VALUE_SHARE = 0.25;

// The times of one search's completed iterations, in order.
struct IterationTimes {
    int count = 0;
    int64_t ms[MAX_TIMED_ITERATIONS] = {};
};

// Appends a completed iteration's time; beyond MAX_TIMED_ITERATIONS the last
// entry is replaced.
void addIterationTime(IterationTimes& times, int64_t ms);

// The expected ratio of the next iteration's time to the last one's.
double expectedGrowth(const IterationTimes& times);

// Milliseconds the next iteration is expected to take until its first root
// move has a value; 0 before any iteration is timed.
int64_t expectedFirstValueMs(const IterationTimes& times);

// Whether the driver starts the next iteration, `elapsedMs` after the
// search's start, of a budget of `budgetMs`, searching with `threads` threads;
// `softTimeUp` is the watchdog's quarter-budget flag. One thread: exactly
// while that flag is clear.
bool startNextIteration(const IterationTimes& times, int64_t elapsedMs, int budgetMs, int threads,
                        bool softTimeUp);
