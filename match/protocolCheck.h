// `vorlix-match check`: a protocol check of one engine for its author. It reads the words
// after `check`, runs the engine through the items of checkItems.h and prints one line per
// item (PASS, WARN, or FAIL with the exchange that failed). Called by vorlix-match's main.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace match {

constexpr std::size_t FAILED_EXCHANGE_LINES = 12; // the last lines shown under a FAIL

// `args`: the words after `check`, e.g. {"-engine", "cmd=./pbrain-x", "dir=engines"}.
// Returns 0 when no item failed, 1 when one did or the engine could not be started, 2 for
// a bad command line (with a sentence on `out` saying what is wrong).
int runProtocolCheck(const std::vector<std::string>& args, std::ostream& out);

} // namespace match
