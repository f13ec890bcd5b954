// `vorlix-match check -engine cmd=COMMAND`: a protocol check of one engine for its author.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace match {

// The words after `check`; the exit status.
int runProtocolCheck(const std::vector<std::string>& args, std::ostream& out);

} // namespace match
