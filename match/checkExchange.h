// The exchanges of the protocol check: a command and its reply, the START and INFO lines of a
// game, a position as BOARD lines, and a move request whose answer the manager's judge rules
// on. The check's items call these with their session and game; they keep no state.
#pragma once
#include "manager/game.h"
#include "match/checkSession.h"

#include <optional>
#include <string>
#include <vector>

namespace match {

constexpr int CHECK_TURN_MS = 300;       // INFO timeout_turn of the items that set no budget
constexpr int CHECK_TOLERANCE_MS = 1000; // beyond the time limits before a move counts as late
constexpr auto CHECK_START_WAIT = std::chrono::seconds(10); // for the answer to START

std::string cellText(manager::Move m); // "7,7"
std::string inQuotes(const std::string& line);

// "the engine crashed (signal 6, Aborted) on TURN 7,7", `when` being "on TURN 7,7".
std::string exitSentence(const CheckSession& s, const std::string& when);

bool isOk(const std::string& line);
bool isUnknownNotice(const std::string& line); // UNKNOWN ..., the answer to an unknown command

// The engine's answer to a command (START, RESTART, TAKEBACK...): its first line that is not
// only shown (MESSAGE, DEBUG, a blank line...), or nothing by `deadline`.
std::optional<std::string> awaitReply(CheckSession& s, Clock::time_point deadline);

// Why no answer to `command` came; an engine that still runs is ended, as its state is unknown.
std::string noReply(CheckSession& s, const std::string& command);

// START and the INFO lines of g (timeout_turn, rule), each ended by `end`; "" when the engine
// answered OK, else why not.
std::string startGame(CheckSession& s, const manager::Game& g, int turnMs,
                      const std::string& end = "");

// BOARD, one line per stone of g (third field 1: the side to move, the engine; 2: the other
// side), DONE; each ended by `end`.
std::vector<std::string> boardLines(const manager::Game& g, const std::string& end = "");

// The opponent's next stone: the empty cell nearest the centre that it may play and that does
// not end the game, so that the engine always has a move to make.
manager::Move opponentMove(const manager::Game& g);

struct MoveAnswer {
    std::string failure; // "" for a legal move in time, else the sentence of the FAIL
    manager::Move move;
    bool exited = false;              // the engine exited (or crashed) instead of answering
    long long ms = 0;                 // from the request to the answer
    std::vector<std::string> replies; // the lines meanwhile that are not only shown
};

// Sends `lines`, the last of which asks for a move (`asked` names it in sentences), and waits
// for the answer at most `limitMs` (`limitName`: what that time is) and the tolerance; an
// engine that does not answer by then is ended. The answer is judged on g and played there.
// As a manager does, the first line that is no MESSAGE, OK, ERROR or notice is the answer;
// `fenced` skips lines that are no moves as well, as replies to the commands sent before the
// request.
MoveAnswer requestMove(CheckSession& s, manager::Game& g, const std::vector<std::string>& lines,
                       const std::string& asked, int limitMs, bool fenced = false,
                       const std::string& limitName = "for the move");

std::optional<std::string> firstError(const std::vector<std::string>& replies); // ERROR ...

// The opponent plays and the engine answers, `turns` times or until the game is over; "" or
// the sentence of the first failure.
std::string playTurns(CheckSession& s, manager::Game& g, int turns, int turnMs,
                      const std::string& end = "");

} // namespace match
