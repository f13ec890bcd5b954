// The command loop: reads protocol commands one line at a time, keeps the game
// record and the settings, and answers each command.
#pragma once
#include <istream>

// Prints the ready line, then runs until END or the end of the input.
void runCommandLoop(std::istream& input);
