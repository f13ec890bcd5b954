// A stand-in entry for the protocol check until vorlix-match's main calls it:
// vorlix-match-check-run -engine cmd=COMMAND [dir=DIR].
#include "match/protocolCheck.h"

#include <iostream>

int main(int argc, char** argv) {
    return match::runProtocolCheck(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
