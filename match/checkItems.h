// The items of the protocol check, in the order they run: each drives the engine through one
// part of what a Gomocup manager sends and judges the answers with the manager's judge.
// The check's runner calls them with its session; they keep no state between items.
#pragma once
#include "match/checkSession.h"

#include <functional>
#include <string>
#include <vector>

namespace match {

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
