// Test support: the three rules by name, and a guard that gives a test back
// the rule flags and search window it found, whatever the test set.
#pragma once
#include "AI/board.h"
#include "protocol/settings.h"

enum Rule { FREESTYLE, EXACT_FIVE, RENJU };

inline void setRule(Rule rule) {
    exactFive = rule == EXACT_FIVE;
    renjuRule = rule == RENJU;
}

struct SavedSettings {
    SearchWindow window = searchWindow;
    bool exact = exactFive;
    bool renju = renjuRule;
    ~SavedSettings() {
        searchWindow = window;
        exactFive = exact;
        renjuRule = renju;
    }
};
