/*
 * Builds the text of one played game and returns it as strings for the caller to write. The
 * schedule entry gives the players as indices into the names, and its round and slot count from 0
 * but are printed from 1; the played game supplies moves, times and messages. Names and the ending
 * reason are escaped on their way into the SGF, while the message block prints names as they are.
 */
#include "manager/gameFiles.h"

#include <ctime>

namespace manager {

namespace {

constexpr int MOVES_PER_SGF_LINE = 8;

// An SGF property value: ']' and '\' escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A bare ']' would end the value early, so a]b is written a\]b.
        if (c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Column, then row, each from 'a' at 0: 7,8 gives "hi". The judge's largest board, 22, ends at
// 'v', so one letter is enough.
std::string cell(Move m) {
    return {static_cast<char>('a' + m.x), static_cast<char>('a' + m.y)};
}

int sgfRule(Rule r) {
    return protocolRuleValue(r);
}

} // namespace

std::string sgfDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &local);
    return text;
}

std::string sgfGame(const ScheduledGame& g, const std::vector<std::string>& names,
                    const PlayedGame& played, const std::string& dateTime) {
    const std::string& black = names[static_cast<std::size_t>(g.black)];
    const std::string& white = names[static_cast<std::size_t>(g.white)];
    const Game& game = played.game;
    // A draw and a game without a result both give 0.
    const char* result = game.result == Result::blackWins   ? "B+1"
                         : game.result == Result::whiteWins ? "W+1"
                                                            : "0";
    std::string text = "(;FF[4]GM[4]GN[" + std::to_string(g.slot + 1) + "]EV[" + escaped(black) +
                       " x " + escaped(white) + "]DT[" + dateTime + "]RO[" +
                       std::to_string(g.round + 1) + "." + std::to_string(g.slot + 1) + "]RU[" +
                       std::to_string(sgfRule(game.rule)) + "]SZ[" + std::to_string(game.size) +
                       "]PB[" + escaped(black) + "]PW[" + escaped(white) + "]RE[" + result +
                       "]TE[" + escaped(game.reason) + "]";
    for (std::size_t k = 0; k < game.moves.size(); ++k) {
        // With 3 opening moves, lines start at k = 0, 3, 11 and 19. Testing for the opening first
        // keeps the unsigned subtraction from wrapping.
        const bool opening = static_cast<int>(k) < played.openingMoves;
        // The opening on a line of its own, then a few moves a line.
        if (k == 0 ||
            (!opening &&
             (k - static_cast<std::size_t>(played.openingMoves)) % MOVES_PER_SGF_LINE == 0))
            text += "\n";
        // Times share the moves' index, opening included; a missing one prints as 0ms.
        const long long ms = k < played.moveMs.size() ? played.moveMs[k] : 0;
        text += std::string(";") + (k % 2 == 0 ? "B[" : "W[") + cell(game.moves[k]) + "]C[" +
                (opening ? std::string("opening move") : std::to_string(ms) + "ms") + "]";
    }
    return text + ")\n\n";
}

std::string messageBlock(const ScheduledGame& g, const std::vector<std::string>& names,
                         const PlayedGame& played) {
    const auto name = [&](Colour c) -> const std::string& {
        return names[static_cast<std::size_t>(c == Colour::black ? g.black : g.white)];
    };
    std::string text = "Game " + std::to_string(g.slot + 1) + ": " + name(Colour::black) +
                       " (black) vs " + name(Colour::white) + " (white)\n";
    for (const EngineMessage& m : played.messages) text += name(m.side) + ": " + m.text + "\n";
    return text + "\n";
}

} // namespace manager
