#include "manager/game.h"

#include "AI/board.h"
#include "AI/rules/forbidden.h"
#include "AI/rules/lineBoard.h"
#include "AI/threats/threatDetection.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace manager {

namespace {

constexpr int8_t EMPTY = 0, BLACK = 1, WHITE = -1; // the engine's colours: black is +1

// Steps along the four lines, in the order the winning line is looked for.
constexpr std::pair<int, int> LINE_STEPS[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

// The stones of a game by cell, indexed [x][y].
using Stones = std::array<std::array<int8_t, MAX_SIZE>, MAX_SIZE>;

bool onBoard(int size, int x, int y) {
    return x >= 0 && x < size && y >= 0 && y < size;
}

std::string cellText(Move m) {
    return std::to_string(m.x) + "," + std::to_string(m.y);
}

int8_t colourValue(Colour c) {
    return c == Colour::black ? BLACK : WHITE;
}

// Moves off the board or on a taken cell (a Game filled in by hand) are left out.
Stones stonesOf(const Game& g) {
    Stones stones{};
    const int size = std::min(g.size, MAX_SIZE);
    for (size_t k = 0; k < g.moves.size(); ++k) {
        const Move m = g.moves[k];
        if (onBoard(size, m.x, m.y) && stones[m.x][m.y] == EMPTY)
            stones[m.x][m.y] = k % 2 == 0 ? BLACK : WHITE;
    }
    return stones;
}

bool sizeValid(const Game& g) {
    return sizeRefusal(g.size, g.rule).empty();
}

// The judge's own rules context for the engine's rule checks: Renju, the whole
// board as the window, and the game's position as a LineBoard (window cell
// (i, j) is the board's (x, y)). Made for each check; nothing is shared. Renju
// games only, which sizeRefusal keeps within the engine's board.
static_assert(MAX_RENJU_SIZE <= BOARD_STRIDE);
struct JudgeRules {
    Rules rules;
    LineBoard lines;
};

JudgeRules judgeRules(const Game& g, const Stones& stones) {
    JudgeRules judge;
    judge.rules = Rules{SearchWindow{0, 0, g.size}, false, true};
    Board position{};
    for (int x = 0; x < g.size; ++x)
        for (int y = 0; y < g.size; ++y) position.cells[boardIndex(x, y)] = stones[x][y];
    buildLineBoard(judge.rules, judge.lines, position);
    return judge;
}

const char* forbiddenName(ForbiddenKind kind) {
    switch (kind) {
    case FORBIDDEN_DOUBLE_THREE:
        return "double three";
    case FORBIDDEN_DOUBLE_FOUR:
        return "double four";
    case FORBIDDEN_OVERLINE:
        return "overline";
    default:
        return "";
    }
}

bool blackBoundByRenju(const Game& g) {
    return g.rule == Rule::renju && toMove(g) == Colour::black && sizeValid(g);
}

// Whether a run of `length` stones of colour c wins under the rule.
bool winningRun(Rule rule, Colour c, int length) {
    if (rule == Rule::exact || (rule == Rule::renju && c == Colour::black)) return length == FIVE;
    return length >= FIVE;
}

// Stones of value v in a row beyond m along the step (dx, dy).
int runBeyond(const Stones& stones, int size, Move m, int dx, int dy, int8_t v) {
    int n = 1;
    while (onBoard(size, m.x + dx * n, m.y + dy * n) && stones[m.x + dx * n][m.y + dy * n] == v)
        ++n;
    return n - 1;
}

// The winning line through the stone just played on m, from one end to the other; empty
// when there is none.
std::vector<Move> winningLine(const Game& g, const Stones& stones, Move m, Colour c) {
    const int8_t v = colourValue(c);
    for (const auto& [dx, dy] : LINE_STEPS) {
        const int back = runBeyond(stones, g.size, m, -dx, -dy, v);
        const int ahead = runBeyond(stones, g.size, m, dx, dy, v);
        if (!winningRun(g.rule, c, back + 1 + ahead)) continue;
        std::vector<Move> line;
        for (int k = -back; k <= ahead; ++k) line.push_back({m.x + dx * k, m.y + dy * k});
        return line;
    }
    return {};
}

void end(Game& g, Result result, std::string reason) {
    g.result = result;
    g.reason = std::move(reason);
}

Result winFor(Colour c) {
    return c == Colour::black ? Result::blackWins : Result::whiteWins;
}

} // namespace

std::optional<Rule> ruleFromName(std::string_view name) {
    for (Rule rule : {Rule::freestyle, Rule::exact, Rule::renju})
        if (name == ruleName(rule)) return rule;
    return std::nullopt;
}

const char* ruleName(Rule rule) {
    switch (rule) {
    case Rule::exact:
        return "exact";
    case Rule::renju:
        return "renju";
    default:
        return "freestyle";
    }
}

int protocolRuleValue(Rule rule) {
    switch (rule) {
    case Rule::exact:
        return 1;
    case Rule::renju:
        return 4;
    default:
        return 0;
    }
}

const char* colourName(Colour c) {
    return c == Colour::black ? "black" : "white";
}

Colour toMove(const Game& g) {
    return g.moves.size() % 2 == 0 ? Colour::black : Colour::white;
}

bool isOver(const Game& g) {
    return g.result != Result::none;
}

std::string refusal(const Game& g, Move m) {
    if (isOver(g)) return "the game is over";
    if (!sizeValid(g) || !onBoard(g.size, m.x, m.y)) return cellText(m) + " is off the board";
    if (stonesOf(g)[m.x][m.y] != EMPTY) return cellText(m) + " is taken";
    const std::string foul = forbiddenReason(g, m);
    if (!foul.empty()) return foul + ": forbidden for black";
    return "";
}

std::string forbiddenReason(const Game& g, Move m) {
    if (!blackBoundByRenju(g) || !onBoard(g.size, m.x, m.y)) return "";
    const Stones stones = stonesOf(g);
    if (stones[m.x][m.y] != EMPTY) return "";
    JudgeRules judge = judgeRules(g, stones);
    return forbiddenName(forbiddenMove(judge.rules, judge.lines, m.x, m.y));
}

std::vector<std::pair<Move, std::string>> forbiddenCells(const Game& g) {
    std::vector<std::pair<Move, std::string>> cells;
    if (isOver(g) || !blackBoundByRenju(g)) return cells;
    const Stones stones = stonesOf(g);
    JudgeRules judge = judgeRules(g, stones);
    for (int y = 0; y < g.size; ++y)
        for (int x = 0; x < g.size; ++x) {
            if (stones[x][y] != EMPTY) continue;
            const ForbiddenKind kind = forbiddenMove(judge.rules, judge.lines, x, y);
            if (kind != ALLOWED) cells.push_back({Move{x, y}, forbiddenName(kind)});
        }
    return cells;
}

void play(Game& g, Move m) {
    if (!refusal(g, m).empty()) return;
    const Colour c = toMove(g);
    g.moves.push_back(m);
    const Stones stones = stonesOf(g);
    g.winLine = winningLine(g, stones, m, c);
    if (!g.winLine.empty())
        end(g, winFor(c), std::string(colourName(c)) + " made five in a row");
    else if (g.moves.size() >= size_t(g.size * g.size))
        end(g, Result::draw, "the board is full");
}

void forfeit(Game& g, Colour loser, std::string reason) {
    if (isOver(g)) return;
    g.winLine.clear();
    end(g, winFor(opponent(loser)), std::move(reason));
}

void playFoul(Game& g, Move m) {
    if (isOver(g)) return;
    const std::string foul = forbiddenReason(g, m);
    if (foul.empty()) return;
    g.moves.push_back(m);
    g.winLine.clear();
    end(g, Result::whiteWins, "black loses by a foul: " + foul + " at " + cellText(m));
}

void takeBack(Game& g) {
    if (g.moves.empty()) return;
    g.moves.pop_back();
    g.result = Result::none;
    g.reason.clear();
    g.winLine.clear();
}

std::string sizeRefusal(int size, Rule rule) {
    if (size < MIN_SIZE || size > MAX_SIZE)
        return "the board size " + std::to_string(size) + " is not between " +
               std::to_string(MIN_SIZE) + " and " + std::to_string(MAX_SIZE);
    if (rule == Rule::renju && size > MAX_RENJU_SIZE)
        return "Renju is judged on boards up to " + std::to_string(MAX_RENJU_SIZE) + "x" +
               std::to_string(MAX_RENJU_SIZE) + ", not " + std::to_string(size) + "x" +
               std::to_string(size);
    return "";
}

Game replay(int size, Rule rule, const std::vector<Move>& moves, std::string& error) {
    error.clear();
    Game g;
    g.size = size;
    g.rule = rule;
    error = sizeRefusal(size, rule);
    if (!error.empty()) return g;
    for (size_t k = 0; k < moves.size(); ++k) {
        const std::string why = refusal(g, moves[k]);
        if (!why.empty()) {
            error = "move " + std::to_string(k + 1) + ", " + cellText(moves[k]) + ": " + why;
            return g;
        }
        play(g, moves[k]);
    }
    return g;
}

} // namespace manager
