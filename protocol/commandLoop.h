// The command loop: reads protocol commands one line at a time, keeps the game
// record and the settings, and answers each command. Called by main and by
// in-process drivers; all its state lives in protocol/settings.
#pragma once
#include "vorlixVersion.h"

#include <istream>

class CommandInput;

// Both name the version's first two numbers only (4.0 for 4.0.x).
constexpr const char* READY_LINE = "MESSAGE Vorlix " VORLIX_VERSION_MAJOR_MINOR " is ready.";
constexpr const char* ABOUT_LINE =
    "name=\"Vorlix\", version=\"" VORLIX_VERSION_MAJOR_MINOR "\", author=\"The Vorlix "
    "developers\", country=\"Internet\", email=\"vorlix@example.org\"";

// INFO rule values: bit masks as managers send them; 2 and 4 both mean Renju.
constexpr int RULE_FREESTYLE = 0;
constexpr int RULE_EXACT_FIVE = 1;
constexpr int RULE_RENJU = 2;
constexpr int RULE_RENJU_MASK = 4;

constexpr int TIMEOUT_TURN_FOR_ZERO = 200;       // INFO timeout_turn 0
constexpr int TIMEOUT_MATCH_FOR_ZERO = 99999999; // INFO timeout_match 0
constexpr int SHOW_DETAIL_BITS = 3;              // INFO show_detail keeps these bits

// Prints the ready line, then runs until END or the end of the input. It
// never exits the process; it returns, and the caller decides what follows.
void runCommandLoop(CommandInput& input);
// The same on a stream read by the calling thread: nothing is read while a
// search runs, so STOP never reaches a search.
void runCommandLoop(std::istream& input);
