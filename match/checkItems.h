// The items of the protocol check, in the order they run: each drives the engine through one
// part of what a Gomocup manager sends and judges the answers with the manager's judge.
// The check's runner calls them with its session; they keep no state between items.
#pragma once
#include "match/checkSession.h"

#include <functional>
#include <string>
#include <vector>

namespace match {

constexpr int CHECK_TURN_MS = 300;       // INFO timeout_turn of the items that set no budget
constexpr int CHECK_TOLERANCE_MS = 1000; // beyond the time limits before a move counts as late
constexpr auto CHECK_START_WAIT = std::chrono::seconds(10); // for the answer to START
constexpr int CHECK_MATCH_LEFT_MS = 1000; // INFO time_left of the match clock item

enum class Verdict { pass, warn, fail };

struct ItemResult {
    Verdict verdict = Verdict::pass;
    std::string sentence; // why, for WARN and FAIL
    bool stop = false;    // no later item can run (the engine refuses the board of all of them)
};

struct CheckItem {
    std::string name;
    std::function<ItemResult(CheckSession&)> run;
};

const std::vector<CheckItem>& checkItems();

} // namespace match
