#include "match/protocolCheck.h"

namespace match {

int runProtocolCheck(const std::vector<std::string>&, std::ostream& out) {
    out << "check is not built yet\n";
    return 1;
}

} // namespace match
