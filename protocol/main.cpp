// Process entry: the engine reads commands from standard input until END.
#include "protocol/commandLoop.h"

#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    runCommandLoop(std::cin);
    return 0;
}
