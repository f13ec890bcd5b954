/*
 * Carries out the protocol exchanges of an engine check: starting a game, writing out a position,
 * asking for moves, and wording each failure as a sentence. Commands go out through the
 * CheckSession and answers come back from next(), with lines meant only for display skipped. The
 * caller's Game acts as referee: an engine's move is played on it only once refusal() has nothing
 * against it. startGame and playTurns return an empty string on success, while requestMove reports
 * through the failure field of its MoveAnswer.
 */
#include "match/checkExchange.h"

#include "manager/engineLine.h"

#include <algorithm>
#include <cstdlib>

namespace match {

using manager::Game;
using manager::LineKind;
using manager::Move;
using std::chrono::milliseconds;

namespace {

// The lines the engine writes that a manager only shows: MESSAGE, DEBUG, SUGGEST, blank...
// UNKNOWN is kept, as the answer to a command the engine does not know.
bool onlyShown(const std::string& line) {
    const LineKind kind = manager::lineKind(line);
    // UNKNOWN lines can be classed as notices too, hence the extra test that lets them through as
    // answers.
    return kind == LineKind::message || (kind == LineKind::notice && !isUnknownNotice(line));
}

} // namespace

std::string cellText(Move m) {
    return std::to_string(m.x) + "," + std::to_string(m.y);
}

std::string inQuotes(const std::string& line) {
    return "\"" + line + "\"";
}

std::string exitSentence(const CheckSession& s, const std::string& when) {
    const std::string how = manager::exitDescription(s.exitStatus());
    // An engine that never started did not exit during any command, so `when` is left out.
    if (how.starts_with("could not be started")) return "the engine " + how;
    return "the engine " + how + " " + when;
}

bool isUnknownNotice(const std::string& line) {
    return line.starts_with("UNKNOWN");
}

std::optional<std::string> awaitReply(CheckSession& s, Clock::time_point deadline) {
    // The deadline is a fixed point in time, so a stream of shown lines does not prolong the wait.
    while (auto line = s.next(deadline))
        if (!onlyShown(line->text)) return line->text;
    return std::nullopt;
}

// Tells an engine that exited from one that stayed silent, and kills the silent one. The sentence
// quotes CHECK_START_WAIT, so it fits only waits of that length.
std::string noReply(CheckSession& s, const std::string& command) {
    if (s.exited()) return exitSentence(s, "instead of answering " + command);
    s.kill();
    return "no answer to " + command + " within " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(CHECK_START_WAIT).count()) +
           " s";
}

bool isOk(const std::string& line) {
    return manager::lineKind(line) == LineKind::ok;
}

std::string startGame(CheckSession& s, const Game& g, int turnMs, const std::string& end) {
    // Kept without the line ending, so the same text can be quoted in the failure sentences.
    const std::string start = "START " + std::to_string(g.size);
    s.send(start + end);
    const auto reply = awaitReply(s, Clock::now() + CHECK_START_WAIT);
    if (!reply) return noReply(s, start);
    if (!isOk(*reply)) return "answered " + start + " with " + inQuotes(*reply) + " (OK expected)";
    s.send("INFO timeout_turn " + std::to_string(turnMs) + end);
    s.send("INFO rule " + std::to_string(manager::protocolRuleValue(g.rule)) + end);
    return "";
}

std::vector<std::string> boardLines(const Game& g, const std::string& end) {
    // The side to move is the engine's, and its stones are marked 1, the other side's 2. With
    // three moves played white is to move, so the second move gets 1 and the first and third get
    // 2.
    const manager::Colour engine = manager::toMove(g);
    std::vector<std::string> lines = {"BOARD" + end};
    for (std::size_t k = 0; k < g.moves.size(); ++k) {
        const manager::Colour c = k % 2 == 0 ? manager::Colour::black : manager::Colour::white;
        lines.push_back(cellText(g.moves[k]) + "," + (c == engine ? "1" : "2") + end);
    }
    lines.push_back("DONE" + end);
    return lines;
}

Move opponentMove(const Game& g) {
    const int centre = g.size / 2;
    std::optional<Move> best;
    int bestDistance = 0;
    for (int y = 0; y < g.size; ++y)
        for (int x = 0; x < g.size; ++x) {
            const Move m{x, y};
            // Distance counts in square rings around the centre: on a size 15 board the centre is
            // 7,7, and 9,8 lies at distance 2. On a tie the cell scanned first stays.
            const int distance = std::max(std::abs(x - centre), std::abs(y - centre));
            // The cheap distance test comes first, so the rule check and the copy of the game are
            // made only for cells that would improve on the best.
            if ((best && distance >= bestDistance) || !manager::refusal(g, m).empty()) continue;
            Game after = g;
            manager::play(after, m);
            // A move that ends the game is passed over, since the engine would then have nothing
            // to answer.
            if (manager::isOver(after)) continue;
            best = m;
            bestDistance = distance;
        }
    return best.value_or(Move{});
}

MoveAnswer requestMove(CheckSession& s, Game& g, const std::vector<std::string>& lines,
                       const std::string& asked, int limitMs, bool fenced,
                       const std::string& limitName) {
    for (const std::string& line : lines) s.send(line);
    // The clock starts after the last line is sent, so writing a long position is not charged to
    // the engine.
    const auto sent = Clock::now();
    const auto deadline = sent + milliseconds(limitMs + CHECK_TOLERANCE_MS);
    MoveAnswer a;
    while (auto line = s.next(deadline)) {
        if (onlyShown(line->text)) continue;
        const auto m = manager::parseMoveLine(line->text);
        // Recognised lines such as OK or ERROR are collected and the wait goes on. When fenced,
        // text that is not a move is collected too instead of failing the request.
        if (manager::lineKind(line->text) != LineKind::other || (fenced && !m)) {
            a.replies.push_back(line->text);
            continue;
        }
        // Measured to the line's own time stamp, not to the moment it is handled here.
        a.ms = std::chrono::duration_cast<milliseconds>(line->at - sent).count();
        if (!m) {
            a.failure = asked + ": answered " + inQuotes(line->text) + ", which is not a move";
            return a;
        }
        a.move = *m;
        const std::string why = manager::refusal(g, *m);
        if (!why.empty()) {
            // The refused move stays in a.move for the caller, but g is left unchanged.
            a.failure = asked + ": played " + cellText(*m) + ": " + why;
            return a;
        }
        manager::play(g, *m);
        return a;
    }
    if (s.exited()) {
        a.exited = true;
        a.failure = exitSentence(s, "on " + asked);
    } else {
        a.failure = asked + ": no move within " + std::to_string(limitMs + CHECK_TOLERANCE_MS) +
                    " ms (" + std::to_string(limitMs) + " ms " + limitName + " and " +
                    std::to_string(CHECK_TOLERANCE_MS) + " ms of tolerance)";
        s.kill();
    }
    // The first error line collected is added to the sentence, as it may explain why no move came.
    for (const std::string& reply : a.replies)
        if (manager::lineKind(reply) == LineKind::error) {
            a.failure += "; it wrote " + inQuotes(reply);
            break;
        }
    return a;
}

std::optional<std::string> firstError(const std::vector<std::string>& replies) {
    for (const std::string& reply : replies)
        if (manager::lineKind(reply) == LineKind::error) return reply;
    return std::nullopt;
}

std::string playTurns(CheckSession& s, Game& g, int turns, int turnMs, const std::string& end) {
    for (int k = 0; k < turns && !manager::isOver(g); ++k) {
        const Move t = opponentMove(g);
        // The opponent's move goes on the board before the request, so the reply is judged against
        // the new position. After a failure g still holds that move.
        manager::play(g, t);
        const std::string turn = "TURN " + cellText(t);
        const MoveAnswer a = requestMove(s, g, {turn + end}, turn, turnMs);
        if (!a.failure.empty()) return a.failure;
    }
    return "";
}

} // namespace match
