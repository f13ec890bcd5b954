// `vorlix-match merge A.json B.json ... [-json OUT]`: the summaries of the shards of one run
// combined into the standings, Elo and SPRT that one run of those games gives. It refuses
// summaries of different runs and games that two summaries both hold.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace match {

// The words after `merge`; the exit status (0, or 2 with a sentence on `err`).
int runMerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace match
