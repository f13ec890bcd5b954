// One game under the judge: its size, rule, moves in play order and result, and
// the judge that refuses, plays and takes back moves. Every game a front end runs (the
// board's, the match runner's) is one Game; the forbidden-move test is the engine library's own.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace manager {

enum class Rule { freestyle, exact, renju };
std::optional<Rule> ruleFromName(std::string_view name); // "freestyle" | "exact" | "renju"
const char* ruleName(Rule rule);
int protocolRuleValue(Rule rule); // INFO rule: 0, 1, 4

enum class Colour { black, white };
const char* colourName(Colour c); // "black" | "white"
constexpr Colour opponent(Colour c) {
    return c == Colour::black ? Colour::white : Colour::black;
}

// x is the column, y the row, both counted from 0 as in the protocol.
struct Move {
    int x = 0, y = 0;
    bool operator==(const Move&) const = default;
};

constexpr int MIN_SIZE = 5, MAX_SIZE = 22; // the judge's boards
// Renju's forbidden-move test is the engine library's, whose boards go up to 20x20.
constexpr int MAX_RENJU_SIZE = 20;
constexpr int FIVE = 5; // stones in a winning line

enum class Result { none, blackWins, whiteWins, draw };

struct Game { // moves alternate, black first
    int size = 15;
    Rule rule = Rule::freestyle;
    std::vector<Move> moves;
    Result result = Result::none;
    std::string reason; // how it ended, a sentence: "black made five in a row", "the board is full"
    // The winning line's stones (5 or more), else empty: one line, in order from one end.
    std::vector<Move> winLine;
};

Colour toMove(const Game& g);
bool isOver(const Game& g);

// Why the side to move may not play m now, a sentence for the person; "" when it may:
//   "the game is over", "7,20 is off the board", "7,7 is taken",
//   "double three: forbidden for black" | "double four: forbidden for black" |
//   "overline: forbidden for black"
std::string refusal(const Game& g, Move m);

// "double three" | "double four" | "overline" when m is a forbidden black move under Renju
// with black to move (and m empty, on the board); "" otherwise. A move that makes exactly
// five is never forbidden.
std::string forbiddenReason(const Game& g, Move m);

// Every forbidden cell with its reason, in row order; empty unless Renju, black to move and
// not over.
std::vector<std::pair<Move, std::string>> forbiddenCells(const Game& g);

// Plays m (refusal(g, m) must be "") and judges it: a five by the rule wins, a full board draws.
// A refused move changes nothing.
void play(Game& g, Move m);

// Ends the game as a loss for `loser` with the reason given (time, crash, illegal answer, foul);
// nothing happens when the game is over already.
void forfeit(Game& g, Colour loser, std::string reason);

// An engine's forbidden black move under Renju (forbiddenReason(g, m) is not ""): the stone is
// played and black loses, "black loses by a foul: double three at 6,6". A person's forbidden
// move is refused instead.
void playFoul(Game& g, Move m);

// Takes the last move back and reopens the game; nothing happens on an empty game.
void takeBack(Game& g);

// Why a game of that size and rule cannot be judged, a sentence; "" when it can:
//   "the board size 4 is not between 5 and 22", "Renju is judged on boards up to 20x20, not 21x21"
std::string sizeRefusal(int size, Rule rule);

// A game with `moves` played in order from the empty board; "" in `error` or why not
// (e.g. "move 5, 7,7: 7,7 is taken", or sizeRefusal's). Moves after the game ended are refused
// too.
Game replay(int size, Rule rule, const std::vector<Move>& moves, std::string& error);

} // namespace manager
