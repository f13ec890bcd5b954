#include "protocol/commandLoop.h"
// STUB: replaced by the real command loop.
void runCommandLoop(std::istream&) {}
