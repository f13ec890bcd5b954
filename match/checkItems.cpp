/*
 * Plays short scripted exchanges with the engine and turns each outcome into pass, WARN or FAIL.
 * An item typically builds a Game, opens it with startGame, asks for moves through requestMove or
 * playTurns, and passes when the failure text comes back empty. That Game is the reference on
 * which answers are judged, so it must stay in step with what is sent: requestMove plays the
 * engine's answer on it, while an opponent's stone sent by hand is played on it before its TURN
 * goes out. The table built at the end puts START 15 first and END last.
 */
#include "match/checkItems.h"

#include "manager/engineLine.h"
#include "match/checkExchange.h"
#include "match/checkPositions.h"

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>

namespace match {

namespace {

using manager::Game;
using manager::LineKind;
using manager::Move;
using manager::Rule;

constexpr int BIG_BOARD = 20;              // Gomocup's freestyle board
constexpr int TOO_SMALL_BOARD = 4;         // no five fits: every engine should refuse it
constexpr int MAX_MEMORY_BYTES = 83886080; // INFO max_memory of the INFO item: 80 MiB
constexpr int GENEROUS_MATCH_MS = 1000000; // a match clock that never binds
constexpr int CLOCK_TURN_MS = 5000;        // the turn limit under the match clock, far above it
constexpr int CLOCK_MATCH_MS = 10000;      // INFO timeout_match under the match clock
constexpr int CLOCK_LEFT_MS = 1000;        // INFO time_left at the first move there
constexpr const char* UNKNOWN_COMMAND = "XYZZY 7,7";
constexpr Move EDGE_FIVE = {0, 0}; // the one five of fourOnTheEdge()

ItemResult pass() {
    return {};
}
ItemResult warn(std::string sentence) {
    return {Verdict::warn, std::move(sentence)};
}
ItemResult fail(std::string sentence) {
    return {Verdict::fail, std::move(sentence)};
}

Game newGame(int size, Rule rule = Rule::freestyle) {
    Game g;
    g.size = size;
    g.rule = rule;
    return g;
}

// The positions are constants that replay without error (the tests check them).
Game positionGame(Rule rule, const std::vector<Move>& moves) {
    std::string error;
    return manager::replay(CHECK_SIZE, rule, moves, error);
}

ItemResult startFifteenItem(CheckSession& s) {
    s.send("START 15");
    const auto reply = awaitReply(s, Clock::now() + CHECK_START_WAIT);
    ItemResult r;
    // Silence and a wrong answer both fail, but noReply also ends the engine, since its state is
    // unknown after the wait.
    if (!reply)
        r = fail(noReply(s, "START 15"));
    else if (!isOk(*reply))
        r = fail("answered START 15 with " + inQuotes(*reply) +
                 " (OK expected); the other items play on 15 x 15");
    // This is the one item that sets stop. A FAIL elsewhere leaves it false, so the remaining
    // items can still run.
    r.stop = r.verdict == Verdict::fail;
    return r;
}

ItemResult beginItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    const MoveAnswer a = requestMove(s, g, {"BEGIN"}, "BEGIN", CHECK_TURN_MS);
    return a.failure.empty() ? pass() : fail(a.failure);
}

ItemResult turnItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    // No BEGIN is sent, so the opponent's stone comes first and the engine plays the second side.
    // Three turns put six stones on the board, three a side, too few for a five to end the game
    // early.
    const std::string why = playTurns(s, g, 3, CHECK_TURN_MS);
    return why.empty() ? pass() : fail(why);
}

ItemResult startBigItem(CheckSession& s) {
    Game g = newGame(BIG_BOARD);
    const std::string start = "START " + std::to_string(BIG_BOARD);
    // START is sent by hand instead of through startGame, which returns one text for every kind of
    // failure. Here ERROR has to be told apart: refusing the size is a WARN, while silence or any
    // other answer that is not OK is a FAIL.
    s.send(start);
    const auto reply = awaitReply(s, Clock::now() + CHECK_START_WAIT);
    if (!reply) return fail(noReply(s, start));
    if (manager::lineKind(*reply) == LineKind::error)
        return warn("refused " + start + " (" + inQuotes(*reply) +
                    "): Gomocup's freestyle games are played on 20 x 20");
    if (!isOk(*reply)) return fail("answered " + start + " with " + inQuotes(*reply));
    // startGame was bypassed, so its INFO lines have to follow here. Rule 0 matches the freestyle
    // default of newGame.
    s.send("INFO timeout_turn " + std::to_string(CHECK_TURN_MS));
    s.send("INFO rule 0");
    if (const MoveAnswer a = requestMove(s, g, {"BEGIN"}, "BEGIN", CHECK_TURN_MS);
        !a.failure.empty())
        return fail(a.failure);
    // A stone beyond 15 x 15, where an engine that kept the old size has no cell.
    const Move far = manager::refusal(g, {19, 19}).empty() ? Move{19, 19} : Move{18, 19};
    // Cells count from 0, so 19,19 is the far corner of the 20 x 20 board; 18,19 stands in when
    // the engine's own first stone already lies there. The stone goes on g before TURN is sent, so
    // that an answer on the same cell is judged as occupied.
    manager::play(g, far);
    const std::string turn = "TURN " + cellText(far);
    const MoveAnswer a = requestMove(s, g, {turn}, turn, CHECK_TURN_MS);
    return a.failure.empty() ? pass() : fail(a.failure);
}

ItemResult startTooSmallItem(CheckSession& s) {
    const std::string start = "START " + std::to_string(TOO_SMALL_BOARD);
    s.send(start);
    const auto reply = awaitReply(s, Clock::now() + CHECK_START_WAIT);
    // The verdicts run the other way round from the other START items: ERROR passes and OK is a
    // WARN. Only silence fails, because it would leave a manager waiting, whereas any answer at
    // least lets it go on.
    if (!reply) return fail(noReply(s, start) + "; a manager waits for OK or ERROR");
    if (manager::lineKind(*reply) == LineKind::error) return pass();
    if (isOk(*reply))
        return warn("accepted " + start + ", a board too small for five in a row; ERROR tells " +
                    "a manager at once that a size cannot be played");
    return warn("answered " + start + " with " + inQuotes(*reply) + " (ERROR expected)");
}

// The engine's reply to an optional command sent just before a move request, judged.
// A move that went wrong after such a command that got no OK says nothing more.
ItemResult optionalReply(const MoveAnswer& a, const std::string& command, const std::string& lack) {
    // An exit is looked at before the replies: a crash is a FAIL even if the engine does not
    // support the command and wrote nothing about it.
    if (a.exited) return fail(a.failure);
    if (a.replies.empty())
        return warn("no answer to " + command + " before the next move: the engine seems to lack " +
                    "it; " + lack);
    // Only the first reply is judged, as the optional command is the first line of the batch.
    if (!isOk(a.replies.front()))
        return warn("answered " + command + " with " + inQuotes(a.replies.front()) +
                    " (OK expected); " + lack);
    // The move counts only once the command got its OK. An engine that answers RESTART with ERROR
    // and then plays on an occupied cell gets the WARN above, not a FAIL, since it may still be
    // playing the old game.
    return a.failure.empty() ? pass() : fail(a.failure);
}

ItemResult rectStartItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    // The size asked for equals that of the START before it, so g describes the board whether or
    // not the engine knows RECTSTART. The request is fenced so that an odd reply to RECTSTART is
    // not taken for the answer to BEGIN.
    const MoveAnswer a =
        requestMove(s, g, {"RECTSTART 15,15", "BEGIN"}, "BEGIN", CHECK_TURN_MS, true);
    return optionalReply(a, "RECTSTART 15,15",
                         "managers send it only for boards that are not square");
}

ItemResult infoItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    // Both clock values are far above the turn limit, so CHECK_TURN_MS stays the limit that
    // counts. startGame has already sent timeout_turn and rule.
    const std::vector<std::string> lines = {
        "INFO timeout_match " + std::to_string(GENEROUS_MATCH_MS),
        "INFO time_left " + std::to_string(GENEROUS_MATCH_MS),
        "INFO max_memory " + std::to_string(MAX_MEMORY_BYTES),
        "INFO game_type 1",
        "INFO folder " + std::filesystem::temp_directory_path().string(),
        "BEGIN"};
    // Not fenced, unlike the optional commands: INFO has no answer, so an unexpected line that is
    // no notice, OK or ERROR is judged as the move itself and fails.
    const MoveAnswer a = requestMove(s, g, lines, "BEGIN", CHECK_TURN_MS);
    if (!a.failure.empty()) return fail(a.failure);
    // Even a plain OK is a WARN here, because a manager may read it as the reply to some later
    // command.
    if (!a.replies.empty())
        return warn("answered INFO with " + inQuotes(a.replies.front()) + "; INFO has no answer");
    const std::string why = playTurns(s, g, 1, CHECK_TURN_MS);
    return why.empty() ? pass() : fail(why);
}

// Serves both colours, because boardLines marks the stones of the side to move with 1. With the 6
// stones of middleGameBlackToMove black's go out as 1, with the 7 of middleGameWhiteToMove white's
// do.
ItemResult boardItem(CheckSession& s, const std::vector<Move>& position) {
    Game g = positionGame(Rule::freestyle, position);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    const MoveAnswer a = requestMove(s, g, boardLines(g), "BOARD", CHECK_TURN_MS);
    if (!a.failure.empty()) return fail(a.failure);
    // requestMove passes over an ERROR line and goes on waiting for a move, so an engine that
    // rejected part of the BOARD and still played a legal cell would pass without this test.
    if (const auto error = firstError(a.replies))
        return fail("wrote " + inQuotes(*error) + " on a well-formed BOARD");
    // One more turn shows that the engine goes on from the position it was given, with its own
    // answer added.
    const std::string why = playTurns(s, g, 1, CHECK_TURN_MS);
    return why.empty() ? pass() : fail(why);
}

ItemResult crLfItem(CheckSession& s) {
    const std::string cr = "\r";
    const auto failWithCr = [](const std::string& why) {
        return fail("with CR LF line ends: " + why);
    };
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS, cr); !why.empty()) return failWithCr(why);
    // The CR is added by hand, as a lone BEGIN has no helper that takes `end`. The label stays
    // without it, so that the sentence shows a plain BEGIN.
    if (const MoveAnswer a = requestMove(s, g, {"BEGIN" + cr}, "BEGIN", CHECK_TURN_MS);
        !a.failure.empty())
        return failWithCr(a.failure);
    if (auto why = playTurns(s, g, 1, CHECK_TURN_MS, cr); !why.empty()) return failWithCr(why);
    // A second Game is needed because BOARD replaces all stones of the running game, with no START
    // in between. g still holds the stones of the turns before.
    Game position = positionGame(Rule::freestyle, middleGameWhiteToMove());
    const MoveAnswer a = requestMove(s, position, boardLines(position, cr), "BOARD", CHECK_TURN_MS);
    if (!a.failure.empty()) return failWithCr(a.failure);
    if (const auto error = firstError(a.replies))
        return failWithCr("wrote " + inQuotes(*error) + " on BOARD");
    return pass();
}

ItemResult takeBackItem(CheckSession& s) {
    Game g = positionGame(Rule::freestyle, fourOnTheEdge());
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    const MoveAnswer first = requestMove(s, g, boardLines(g), "BOARD", CHECK_TURN_MS);
    if (!first.failure.empty()) return fail(first.failure);
    // Both moves back, then the opponent's again: the position of the BOARD once more.
    const Move opponent = g.moves[g.moves.size() - 2];
    // g holds 9 moves by now, the 8 of the position and the engine's answer, so `opponent` is
    // moves[7], white's 5,0. It is read before the two calls, which remove it from g.
    manager::takeBack(g);
    manager::takeBack(g);
    manager::play(g, opponent);
    const std::string turn = "TURN " + cellText(opponent);
    // The stones go back in reverse order of play, the engine's own first. All three lines leave
    // in one batch, and the fence keeps the replies to TAKEBACK from being read as the move.
    const MoveAnswer again = requestMove(
        s, g, {"TAKEBACK " + cellText(first.move), "TAKEBACK " + cellText(opponent), turn},
        "TAKEBACK twice, then " + turn, CHECK_TURN_MS, true);
    if (again.exited) return fail(again.failure);
    const std::string lack = "a manager then sends the position with BOARD";
    if (again.replies.empty())
        return warn("no answer to TAKEBACK: the engine seems to lack it; " + lack);
    // One reply other than OK decides, wherever it stands: OK followed by ERROR is still a WARN.
    const auto other = std::find_if_not(again.replies.begin(), again.replies.end(), isOk);
    if (other != again.replies.end())
        return warn("answered TAKEBACK with " + inQuotes(*other) + " (OK expected); " + lack);
    // Two commands need two replies. Past this point both were answered with OK, so the engine
    // claims to hold the position of g and its move may be judged.
    if (again.replies.size() < 2) return warn("answered one TAKEBACK of two with OK; " + lack);
    if (!again.failure.empty()) return fail(again.failure);
    // Compared only if the engine found the five the first time; one that missed it may simply be
    // weak. An engine that kept its old stone on 0,0 sees that cell as taken and plays elsewhere,
    // although the position is the same.
    if (first.move == EDGE_FIVE && again.move != EDGE_FIVE)
        return fail("made five at " + cellText(EDGE_FIVE) + ", and after both moves were taken " +
                    "back and the same position came again, played " + cellText(again.move) +
                    ": it seems to keep the stones taken back");
    return pass();
}

ItemResult restartItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    const MoveAnswer first = requestMove(s, g, {"BEGIN"}, "BEGIN", CHECK_TURN_MS);
    if (!first.failure.empty()) return fail(first.failure);
    // Puts more stones on the old board, so that RESTART has something to clear.
    if (auto why = playTurns(s, g, 1, CHECK_TURN_MS); !why.empty()) return fail(why);
    // A new game where the opponent takes the engine's first cell of the old one.
    Game fresh = newGame(CHECK_SIZE);
    // An engine that did not clear its board still has its own stone on this cell. It also changes
    // sides: it opened the old game and comes second in this one.
    manager::play(fresh, first.move);
    const std::string turn = "TURN " + cellText(first.move);
    const MoveAnswer a =
        requestMove(s, fresh, {"RESTART", turn}, "RESTART, then " + turn, CHECK_TURN_MS, true);
    return optionalReply(a, "RESTART", "a manager then sends START");
}

ItemResult aboutItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    // Fenced because the reply to ABOUT is free text, which would otherwise be taken for the move.
    const MoveAnswer a = requestMove(s, g, {"ABOUT", "BEGIN"}, "BEGIN", CHECK_TURN_MS, true);
    // Judged before the reply, unlike in optionalReply: ABOUT does not change the game, so a bad
    // move after it is a fault of its own.
    if (!a.failure.empty()) return fail(a.failure);
    if (a.replies.empty())
        return warn(
            "no answer to ABOUT: the engine seems to lack it; managers show its name=\"...\"");
    if (a.replies.front().find("name=") == std::string::npos)
        return warn("answered ABOUT with " + inQuotes(a.replies.front()) +
                    ", without the name=\"...\" field that managers show");
    return pass();
}

ItemResult unknownCommandItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    const MoveAnswer a =
        requestMove(s, g, {UNKNOWN_COMMAND, "BEGIN"}, "BEGIN", CHECK_TURN_MS, true);
    // An exit gets its own sentence, because the label given to requestMove names only BEGIN and
    // would hide the unknown command that came before it.
    if (a.exited)
        return fail(exitSentence(s, "after " + std::string(UNKNOWN_COMMAND) + " and BEGIN"));
    if (!a.failure.empty()) return fail(a.failure);
    // Silence passes, as the loop then has nothing to look at. Every reply is tested, so an OK is
    // a WARN even after a proper UNKNOWN.
    for (const std::string& reply : a.replies)
        if (manager::lineKind(reply) != LineKind::error && !isUnknownNotice(reply))
            return warn("answered " + std::string(UNKNOWN_COMMAND) + " with " + inQuotes(reply) +
                        " (UNKNOWN, ERROR or nothing expected)");
    return pass();
}

ItemResult budgetItem(CheckSession& s, int turnMs) {
    Game g = positionGame(Rule::freestyle, middleGameBlackToMove());
    if (auto why = startGame(s, g, turnMs); !why.empty()) return fail(why);
    // Keeps the match clock out of the way, so that turnMs alone limits the move. With the
    // tolerance of 1000 ms, a budget of 100 counts as late after 1100 ms and one of 1000 after
    // 2000 ms.
    s.send("INFO timeout_match " + std::to_string(GENEROUS_MATCH_MS));
    s.send("INFO time_left " + std::to_string(GENEROUS_MATCH_MS));
    if (const MoveAnswer a = requestMove(s, g, boardLines(g), "BOARD", turnMs); !a.failure.empty())
        return fail(a.failure);
    const std::string why = playTurns(s, g, 2, turnMs);
    return why.empty() ? pass() : fail(why);
}

ItemResult matchClockItem(CheckSession& s) {
    Game g = positionGame(Rule::freestyle, middleGameBlackToMove());
    // The turn limit told to the engine is 5000 ms, but the moves below are held to the time left
    // on the clock. An engine that minds only timeout_turn and uses it up is late, since the first
    // wait ends after 1000 ms plus the tolerance.
    if (auto why = startGame(s, g, CLOCK_TURN_MS); !why.empty()) return fail(why);
    s.send("INFO timeout_match " + std::to_string(CLOCK_MATCH_MS));
    long long left = CLOCK_LEFT_MS;
    std::vector<std::string> lines = {"INFO time_left " + std::to_string(left)};
    for (const std::string& line : boardLines(g)) lines.push_back(line);
    const std::string label = "BOARD with time_left " + std::to_string(left);
    const MoveAnswer a =
        requestMove(s, g, lines, label, static_cast<int>(left), false, "left on its clock");
    if (!a.failure.empty()) return fail(a.failure);
    // An answer after 400 ms leaves 600. One after 1300 ms is still within the tolerance but would
    // leave -300, so the value stops at 0, and the second request then has only the tolerance to
    // run on.
    left = std::max(0LL, left - a.ms);
    // playTurns does not fit here: each TURN needs a fresh time_left before it, and the limit
    // changes from move to move.
    const Move t = opponentMove(g);
    manager::play(g, t);
    const std::string turn = "TURN " + cellText(t);
    const MoveAnswer b = requestMove(s, g, {"INFO time_left " + std::to_string(left), turn},
                                     turn + " with time_left " + std::to_string(left),
                                     static_cast<int>(left), false, "left on its clock");
    return b.failure.empty() ? pass() : fail(b.failure);
}

std::string cellList(const std::vector<Move>& cells) {
    std::string text;
    for (const Move m : cells) text += (text.empty() ? "" : " ") + cellText(m);
    return text;
}

ItemResult tacticalItem(CheckSession& s, const TacticalPosition& p) {
    Game g = positionGame(p.rule, p.moves);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    // Collected before the request, because requestMove plays a legal answer on g and the cells
    // would then belong to the next position.
    std::vector<Move> forbidden;
    for (const auto& [cell, reason] : manager::forbiddenCells(g)) forbidden.push_back(cell);
    const MoveAnswer a = requestMove(s, g, boardLines(g), "BOARD", CHECK_TURN_MS);
    if (!a.failure.empty()) {
        // The judge's sentence is kept and the rule and the cells are added, so that the reader
        // sees why an empty cell was refused.
        if (std::find(forbidden.begin(), forbidden.end(), a.move) != forbidden.end())
            return fail(a.failure + " under Renju (INFO rule 4); black's forbidden cells here: " +
                        cellList(forbidden));
        return fail(a.failure);
    }
    const auto in = [&](const std::vector<Move>& cells) {
        return std::find(cells.begin(), cells.end(), a.move) != cells.end();
    };
    // An empty list, as in the Renju positions, asks only for a legal move, which requestMove has
    // already checked.
    if (p.answers.empty() || in(p.answers)) return pass();
    std::string why = "played " + cellText(a.move) + "; it had to " + p.task;
    // In "make five (engine first)" the answer 9,9 extends white's 5,9..8,9 instead of black's
    // 5,7..8,7, as an engine would play that took white's stones for its own. The hint only adds
    // to the sentence; the verdict is FAIL either way.
    if (in(p.misread))
        why += ": does it read the third field of BOARD as 1 its own stone, 2 the opponent's?";
    return fail(why);
}

ItemResult endItem(CheckSession& s) {
    Game g = newGame(CHECK_SIZE);
    if (auto why = startGame(s, g, CHECK_TURN_MS); !why.empty()) return fail(why);
    if (const MoveAnswer a = requestMove(s, g, {"BEGIN"}, "BEGIN", CHECK_TURN_MS);
        !a.failure.empty())
        return fail(a.failure);
    s.send("END");
    // Also true at once if the engine has already gone, so a quick exit costs no waiting.
    if (!s.waitExit(Clock::now() + manager::END_GRACE)) {
        s.kill();
        return fail(
            "still running " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(manager::END_GRACE).count()) +
            " s after END, when a manager kills it");
    }
    // A raw wait status, hence the macros. Exit code 0 passes, another code is a WARN because the
    // engine did leave in time, and an end by a signal is a FAIL.
    const int status = s.exitStatus();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return pass();
    if (WIFEXITED(status)) return warn(exitSentence(s, "after END (status 0 expected)"));
    return fail(exitSentence(s, "on END"));
}

std::vector<CheckItem> makeItems() {
    std::vector<CheckItem> items = {
        {"START 15", startFifteenItem},
        {"BEGIN", beginItem},
        {"TURN", turnItem},
        {"START 20", startBigItem},
        {"START 4 (unsupported)", startTooSmallItem},
        {"RECTSTART", rectStartItem},
        {"INFO", infoItem},
        {"BOARD (engine first)",
         [](CheckSession& s) { return boardItem(s, middleGameBlackToMove()); }},
        {"BOARD (engine second)",
         [](CheckSession& s) { return boardItem(s, middleGameWhiteToMove()); }},
        {"CR LF", crLfItem},
        {"TAKEBACK", takeBackItem},
        {"RESTART", restartItem},
        {"ABOUT", aboutItem},
        {"unknown command", unknownCommandItem},
        {"budget 100 ms", [](CheckSession& s) { return budgetItem(s, 100); }},
        {"budget 1000 ms", [](CheckSession& s) { return budgetItem(s, 1000); }},
        {"match clock", matchClockItem},
    };
    // The lambda keeps a reference to p, which is valid because tacticalPositions() returns a
    // static vector that outlives the items. Looping over copies would leave it dangling.
    for (const TacticalPosition& p : tacticalPositions())
        items.push_back({p.name, [&p](CheckSession& s) { return tacticalItem(s, p); }});
    // Stays last, because no engine is left to play once it has run.
    items.push_back({"END", endItem});
    return items;
}

} // namespace

const std::vector<CheckItem>& checkItems() {
    // Built on the first call and kept until the program ends, so callers may hold references to
    // the items.
    static const std::vector<CheckItem> items = makeItems();
    return items;
}

} // namespace match
