// Test support: the tests' own search context, the three rules by name, and a
// guard that gives a test back the Rules it found, whatever the test set.
#pragma once
#include "AI/board.h"
#include "AI/searchContext.h"

// One context for the whole test program, in static storage (a context is too
// large for the stack). `ctx` and `rules` name it and its Rules in the tests.
inline SearchContext testContext;
inline SearchContext& ctx = testContext;
inline Rules& rules = testContext.rules;

enum Rule { FREESTYLE, EXACT_FIVE, RENJU };

inline void setRule(Rules& r, Rule rule) {
    r.exactFive = rule == EXACT_FIVE;
    r.renjuRule = rule == RENJU;
}

struct SavedSettings {
    Rules saved = rules;
    ~SavedSettings() { rules = saved; }
};
