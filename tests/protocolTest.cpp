// Black-box tests of the engine executable: every command is sent through a
// pipe exactly as a tournament manager sends it, and every reply line is read.
#include "tests/engineProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const std::string READY = "MESSAGE Vorlix 4.0 is ready.";
const std::string ABOUT = "name=\"Vorlix\", version=\"4.0\", author=\"The Vorlix developers\", "
                          "country=\"Internet\", email=\"vorlix@example.org\"";
const std::string ERROR_MESSAGE = "ERROR message";

// Generous limit for one searched move under a budget of at most 500 ms.
constexpr int MOVE_LIMIT_MS = 5000;

struct Cell {
    int x, y;
    bool operator<(const Cell& o) const { return std::pair(x, y) < std::pair(o.x, o.y); }
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

// "x,y" with plain decimal numbers and nothing else.
std::optional<Cell> parseMove(const std::string& line) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= line.size()) return std::nullopt;
    for (size_t k = 0; k < line.size(); ++k)
        if (k != comma && (line[k] < '0' || line[k] > '9')) return std::nullopt;
    const std::string xs = line.substr(0, comma), ys = line.substr(comma + 1);
    if ((xs.size() > 1 && xs[0] == '0') || (ys.size() > 1 && ys[0] == '0')) return std::nullopt;
    return Cell{std::stoi(xs), std::stoi(ys)};
}

bool knownMessage(const std::string& line) {
    for (const char* prefix :
         {"MESSAGE Expected time=", "MESSAGE Here it is!", "MESSAGE Er...", "MESSAGE Nodes="})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

class Protocol : public ::testing::Test {
  protected:
    EngineProcess engine{VORLIX_ENGINE};

    void SetUp() override {
        ASSERT_TRUE(engine.started());
        ASSERT_EQ(engine.readLine(), READY);
    }

    // Sends a command and expects exactly `reply` as the next line.
    void expectReply(const std::string& command, const std::string& reply) {
        ASSERT_TRUE(engine.send(command));
        EXPECT_EQ(engine.readLine(), reply) << "after: " << command;
    }

    // Proves that nothing was written since the last reply: ABOUT's line must
    // be the very next one.
    void expectNoReplySoFar(const std::string& after) {
        ASSERT_TRUE(engine.send("ABOUT"));
        EXPECT_EQ(engine.readLine(), ABOUT) << "unexpected output after: " << after;
    }

    // Sends a move request (or the last line of one) and returns the move.
    // Every line before the move must be one of the search's MESSAGE lines,
    // the first of them the expected-time line.
    std::optional<Cell> requestMove(const std::string& command, int limitMs = MOVE_LIMIT_MS) {
        engine.send(command);
        std::string messages;
        const std::optional<std::string> reply = engine.readReply(limitMs, &messages);
        if (!reply) {
            ADD_FAILURE() << "no move within " << limitMs << " ms after: " << command;
            return std::nullopt;
        }
        std::istringstream lines(messages);
        std::string line;
        bool first = true;
        while (std::getline(lines, line)) {
            EXPECT_TRUE(knownMessage(line)) << line;
            if (first) {
                EXPECT_EQ(line.rfind("MESSAGE Expected time=", 0), 0u) << line;
            }
            first = false;
        }
        const std::optional<Cell> move = parseMove(*reply);
        EXPECT_TRUE(move) << "not a move line: " << *reply;
        return move;
    }

    // Sends BOARD with the given lines and DONE.
    void sendBoard(const std::vector<std::string>& lines) {
        engine.send("BOARD");
        for (const std::string& l : lines) engine.send(l);
    }

    // Number of moves in the record, counted by taking them all back.
    int takeAllBack() {
        int n = 0;
        for (;;) {
            engine.send("TAKEBACK");
            const std::optional<std::string> r = engine.readLine();
            if (r != "OK") {
                EXPECT_EQ(r, ERROR_MESSAGE);
                return n;
            }
            ++n;
        }
    }
};

std::string stoneLine(int x, int y, int who) {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(who);
}

bool onBoard(const Cell& c, int size) {
    return c.x >= 0 && c.y >= 0 && c.x < size && c.y < size;
}

TEST(ProtocolStart, ReadyLineComesBeforeAnyInput) {
    EngineProcess engine(VORLIX_ENGINE);
    ASSERT_TRUE(engine.started());
    EXPECT_EQ(engine.readLine(), READY);
    EXPECT_TRUE(engine.silentFor(100));
}

TEST_F(Protocol, EndExitsWithStatusZeroAndNoReply) {
    engine.send("END");
    EXPECT_EQ(engine.readLine(2000), std::nullopt);
    EXPECT_EQ(engine.waitExit(), 0);
}

TEST_F(Protocol, LowerCaseEndAfterAGameExitsWithStatusZero) {
    expectReply("START 15", "OK");
    expectReply("BEGIN", "7,7");
    engine.send("end");
    EXPECT_EQ(engine.readLine(2000), std::nullopt);
    EXPECT_EQ(engine.waitExit(), 0);
}

TEST_F(Protocol, EndOfInputExitsWithStatusZero) {
    expectReply("START 15", "OK");
    engine.closeInput();
    EXPECT_EQ(engine.readLine(2000), std::nullopt);
    EXPECT_EQ(engine.waitExit(), 0);
}

TEST_F(Protocol, LastLineWithoutLineFeedIsStillAnswered) {
    engine.sendRaw("ABOUT");
    engine.closeInput();
    EXPECT_EQ(engine.readLine(), ABOUT);
    EXPECT_EQ(engine.waitExit(), 0);
}

TEST_F(Protocol, AboutLine) {
    expectReply("about", ABOUT);
}

TEST_F(Protocol, StartAndRectStartReplies) {
    const std::pair<const char*, const char*> cases[] = {
        {"START 15", "OK"},
        {"start 15", "OK"},
        {"StArT 5", "OK"},
        {"START 20", "OK"},
        {"  START   +12", "OK"},
        {"START 15 extra words", "OK"},
        {"START 4", "ERROR message"},
        {"START 21", "ERROR message"},
        {"START -15", "ERROR message"},
        {"START", "ERROR message"},
        {"START x", "ERROR message"},
        {"START 99999999999999999999", "ERROR message"},
        {"RECTSTART 15,15", "OK"},
        {"rectstart 20, 20", "OK"},
        {"RECTSTART 15,20", "ERROR message"},
        {"RECTSTART 15 ,15", "ERROR message"},
        {"RECTSTART 15", "ERROR message"},
        {"RECTSTART 4,4", "ERROR message"},
        {"RECTSTART 21,21", "ERROR message"},
        {"RESTART", "OK"},
        {"restart anything", "OK"},
    };
    for (const auto& [command, reply] : cases) expectReply(command, reply);
}

TEST_F(Protocol, CentreOfTheEmptyBoardForEverySize) {
    for (int size = 5; size <= 20; ++size) {
        expectReply("START " + std::to_string(size), "OK");
        // Nothing is searched, so the move is the very next line.
        const std::string centre = std::to_string(size / 2);
        expectReply("BEGIN", centre + "," + centre);
    }
    expectReply("RECTSTART 9,9", "OK");
    sendBoard({});
    expectReply("DONE", "4,4");
}

TEST_F(Protocol, RejectedSizesKeepTheBoardSize) {
    expectReply("START 15", "OK");
    expectReply("BEGIN", "7,7");
    // A rejected RECTSTART changes nothing: the move is still in the record.
    expectReply("RECTSTART 15,20", ERROR_MESSAGE);
    EXPECT_EQ(takeAllBack(), 1);
    // A rejected START empties the record but keeps the size.
    expectReply("BEGIN", "7,7");
    expectReply("START 4", ERROR_MESSAGE);
    EXPECT_EQ(takeAllBack(), 0);
    expectReply("BEGIN", "7,7");
    // RESTART empties the record and keeps the size.
    expectReply("RESTART", "OK");
    expectReply("BEGIN", "7,7");
}

TEST_F(Protocol, WordsThatNameNoCommandAndBlankLinesGetNoReply) {
    for (const char* line : {"SWAP2BOARD", "STARTS 15", "TURN7,7", "INFOS timeout_turn 5", "",
                             "   ", "\t", "\r", "  \r", "PLAY 7,7"})
        ASSERT_TRUE(engine.send(line));
    expectNoReplySoFar("unknown words and blank lines");
}

TEST_F(Protocol, InfoGetsNoReplyForAnyKey) {
    for (const char* line :
         {"INFO timeout_turn 5000", "INFO timeout_match 100000", "INFO time_left 90000",
          "INFO max_memory 83886080", "INFO game_type 1", "INFO rule 1", "INFO rule 4",
          "INFO evaluate 3,4", "INFO folder /tmp", "INFO static 0", "INFO unknown_key 7",
          "INFO timeout_turn", "INFO timeout_turn abc", "INFO", "info rule 2"})
        ASSERT_TRUE(engine.send(line));
    expectNoReplySoFar("INFO lines");
}

TEST_F(Protocol, CarriageReturnBeforeLineFeedIsABlank) {
    // CR LF input is read as if the CR were a blank.
    engine.sendRaw("START 15\r\n");
    EXPECT_EQ(engine.readLine(), "OK");
    engine.sendRaw("ABOUT\r\n");
    EXPECT_EQ(engine.readLine(), ABOUT);
    engine.sendRaw("\r\nINFO time_left 0\r\nBOARD\r\n7,7,2\r\nDONE\r\n");
    std::optional<std::string> reply = engine.readReply(MOVE_LIMIT_MS);
    ASSERT_TRUE(reply);
    const std::optional<Cell> move = parseMove(*reply);
    ASSERT_TRUE(move) << *reply;
    EXPECT_TRUE(onBoard(*move, 15));
    EXPECT_FALSE(*move == (Cell{7, 7}));
}

TEST_F(Protocol, LongLinesKeepTheirFirst98Characters) {
    // 98 characters: the size is read whole.
    std::string exact = "START" + std::string(91, ' ') + "15";
    ASSERT_EQ(exact.size(), 98u);
    expectReply(exact, "OK");
    expectReply("BEGIN", "7,7");
    // 99 characters: the last digit is cut off, and START 1 is rejected.
    expectReply("START" + std::string(92, ' ') + "15", ERROR_MESSAGE);
    // The rest of a long line is discarded, never read as a command.
    expectReply("START 12" + std::string(95, ' ') + "ABOUT", "OK");
    expectReply("TAKEBACK", ERROR_MESSAGE);
    expectReply("TAKEBACK" + std::string(200, ' ') + "ABOUT", ERROR_MESSAGE);
    expectNoReplySoFar("long lines");
}

TEST_F(Protocol, MoveRequestWithoutABoardIsAnError) {
    expectReply("BEGIN", ERROR_MESSAGE);
    expectReply("TURN 1,1", ERROR_MESSAGE);
    engine.send("BOARD");
    expectReply("DONE", ERROR_MESSAGE);
    expectReply("START 3", ERROR_MESSAGE);
    expectReply("BEGIN", ERROR_MESSAGE);
    expectNoReplySoFar("move requests without a board");
}

TEST_F(Protocol, BadTurnsAreRejectedAndLeaveTheRecord) {
    expectReply("START 15", "OK");
    engine.send("INFO time_left 0");
    const std::optional<Cell> first = requestMove("TURN 7,7");
    ASSERT_TRUE(first);
    const std::string own = std::to_string(first->x) + "," + std::to_string(first->y);
    for (const std::string& bad :
         {std::string("TURN 15,0"), std::string("TURN 0,15"), std::string("TURN -1,3"),
          std::string("TURN 7"), std::string("TURN 7,x"), std::string("TURN 7 ,8"),
          std::string("TURN"), std::string("TURN 7,7"), "TURN " + own,
          std::string("TURN 99999999999,1")})
        expectReply(bad, ERROR_MESSAGE);
    EXPECT_EQ(takeAllBack(), 2);
}

TEST_F(Protocol, TurnAnswersALegalMove) {
    expectReply("START 15", "OK");
    engine.send("INFO timeout_turn 300");
    std::set<Cell> stones;
    // A few moves of the opponent, blanks before the second number allowed.
    const std::vector<std::pair<std::string, Cell>> turns = {
        {"TURN 7,7", {7, 7}}, {"turn 8, 8", {8, 8}}, {"TURN +3,\t4", {3, 4}}};
    for (const auto& [command, cell] : turns) {
        if (stones.count(cell)) continue;
        stones.insert(cell);
        const std::optional<Cell> move = requestMove(command);
        ASSERT_TRUE(move);
        EXPECT_TRUE(onBoard(*move, 15));
        EXPECT_FALSE(stones.count(*move)) << move->x << "," << move->y;
        stones.insert(*move);
    }
    EXPECT_EQ(takeAllBack(), static_cast<int>(stones.size()));
}

TEST_F(Protocol, TakebackDropsTheLastMoveWhateverItNames) {
    expectReply("START 15", "OK");
    expectReply("TAKEBACK", ERROR_MESSAGE);
    expectReply("BEGIN", "7,7");
    expectReply("TAKEBACK 3,3", "OK");
    expectReply("TAKEBACK", ERROR_MESSAGE);
    expectReply("BEGIN", "7,7");
}

TEST_F(Protocol, BoardRepliesAndErrors) {
    struct Case {
        std::vector<std::string> lines; // position lines and the closing line
        bool error;                     // the reply starts with ERROR
        int stones;                     // stones kept in the record before the engine's move
    };
    const Case cases[] = {
        {{"7,7,1", "8,8,2", "DONE"}, false, 2},
        {{"7,7,2", "done"}, false, 1},
        {{"7,7,2", "Dxyz"}, false, 1},
        {{"7,7,2", "\r", "DONE"}, false, 1},
        {{"7,7,1", "8,8,1", "DONE"}, true, 2},
        {{"7,7,2", "8,8,2", "9,9,2", "DONE"}, true, 3},
        {{"7,7,2", " DONE", "DONE"}, true, 1},
        {{"7,7,2", "15,3,1", "3,-1,1", "DONE"}, true, 1},
        {{"7,7,2", "7,7,1", "DONE"}, true, 1},
        {{"7,7,2", "7,7", "8 ,8,1", "DONE"}, true, 1},
        {{" 1, 2, 1", "+3,\t4,2", "5,5,7", "DONE"}, false, 3},
    };
    expectReply("START 15", "OK");
    engine.send("INFO time_left 0");
    for (const Case& c : cases) {
        engine.send("BOARD");
        for (size_t k = 0; k + 1 < c.lines.size(); ++k) engine.send(c.lines[k]);
        if (c.error) {
            engine.send(c.lines.back());
            EXPECT_EQ(engine.readLine(), "ERROR") << c.lines[0];
            // The move follows the ERROR line.
            std::optional<std::string> reply = engine.readReply(MOVE_LIMIT_MS);
            ASSERT_TRUE(reply && parseMove(*reply)) << c.lines[0];
        } else {
            const std::optional<Cell> move = requestMove(c.lines.back());
            ASSERT_TRUE(move);
        }
        EXPECT_EQ(takeAllBack(), c.stones + 1) << c.lines[0];
    }
}

TEST_F(Protocol, BoardMoveIsOnACellTheManagerSeesEmpty) {
    // Inconsistent counts still give a move on an empty cell.
    expectReply("START 6", "OK");
    engine.send("INFO time_left 0");
    std::set<Cell> sent;
    std::vector<std::string> lines;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            if ((x + y) % 3 != 0 || (x == 5 && y == 4)) {
                sent.insert({x, y});
                lines.push_back(stoneLine(x, y, (x * y) % 2 ? 1 : 2));
            }
    sendBoard(lines);
    engine.send("DONE");
    std::optional<std::string> reply = engine.readReply(MOVE_LIMIT_MS);
    if (reply == "ERROR") reply = engine.readReply(MOVE_LIMIT_MS);
    ASSERT_TRUE(reply);
    const std::optional<Cell> move = parseMove(*reply);
    ASSERT_TRUE(move) << *reply;
    EXPECT_TRUE(onBoard(*move, 6));
    EXPECT_FALSE(sent.count(*move));
}

TEST_F(Protocol, TheLastEmptyCellIsAnsweredAndAFullBoardIsAnError) {
    expectReply("START 5", "OK");
    engine.send("INFO time_left 0");
    // 24 stones, 12 each: only (2,4) stays empty.
    std::vector<std::string> lines;
    int who = 1;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (!(x == 2 && y == 4)) {
                lines.push_back(stoneLine(x, y, who));
                who = 3 - who;
            }
    sendBoard(lines);
    const std::optional<Cell> move = requestMove("DONE");
    ASSERT_TRUE(move);
    EXPECT_EQ(*move, (Cell{2, 4}));
    expectReply("BEGIN", ERROR_MESSAGE);
    expectReply("TURN 2,4", ERROR_MESSAGE);
    EXPECT_EQ(takeAllBack(), 25);
}

TEST_F(Protocol, ExpectedTimeFollowsTheInfoTimeKeys) {
    struct Case {
        std::vector<std::string> info;
        std::string budget;
    };
    const Case cases[] = {
        {{}, "1999900"},
        {{"INFO timeout_turn 5000"}, "4900"},
        {{"INFO timeout_turn 5000", "INFO timeout_match 45000"}, "2900"},
        {{"INFO timeout_turn 0"}, "100"},
        {{"INFO time_left 0"}, "-100"},
        {{"INFO timeout_match 0"}, "6666566"},
        {{"INFO timeout_match 45000", "INFO time_left 5000"}, "233"},
        {{"INFO time_left 5000", "INFO timeout_match 45000"}, "2900"},
        {{"info timeout_turn 5", "INFO TIMEOUT_TURN 7000", "INFO Timeout_turn 7000"}, "-95"},
        {{"INFO timeout_turn 5000", "INFO timeout_turn abc", "INFO timeout_turn"}, "4900"},
        {{"INFO timeout_turn -50"}, "-150"},
        {{"INFO timeout_turn 99999999999"}, "1999900"},
        {{"INFO timeout_turn -99999999999"}, "-2147483648"},
        {{"INFO timeout_turn 5000", "INFO max_memory 0", "INFO game_type 0", "INFO evaluate 1,1",
          "INFO folder 0", "INFO rule 1", "INFO static 0"},
         "4900"},
    };
    for (const Case& c : cases) {
        EngineProcess fresh(VORLIX_ENGINE);
        ASSERT_EQ(fresh.readLine(), READY);
        for (const std::string& line : c.info) fresh.send(line);
        fresh.send("START 15");
        ASSERT_EQ(fresh.readLine(), "OK");
        fresh.send("TURN 7,7");
        EXPECT_EQ(fresh.readLine(MOVE_LIMIT_MS), "MESSAGE Expected time=" + c.budget + "ms")
            << (c.info.empty() ? "defaults" : c.info.back());
        fresh.terminate(); // large budgets: no need to wait for the move
    }
}

TEST_F(Protocol, TinyBudgetsAnswerPromptly) {
    // Settings carry over from case to case; each comment gives the budget.
    const std::vector<std::string> cases[] = {
        {"INFO time_left 0"},                                // -100 ms: stopped at once
        {"INFO time_left 30000000", "INFO timeout_turn 0"},  // 100 ms
        {"INFO timeout_turn 200"},                           // 100 ms
        {"INFO timeout_turn 100000", "INFO time_left 3000"}, // 100 ms
    };
    constexpr int LIMIT_MS = 2000;
    for (const auto& info : cases) {
        expectReply("START 15", "OK");
        for (const std::string& line : info) engine.send(line);
        sendBoard({"7,7,2", "8,7,1", "8,8,2", "6,6,1", "9,9,2"});
        const std::optional<Cell> move = requestMove("DONE", LIMIT_MS);
        ASSERT_TRUE(move) << info.back();
        EXPECT_TRUE(onBoard(*move, 15));
    }
}

TEST_F(Protocol, StoneBoundedWindowKeepsTheMoveNearTheStones) {
    // A lone stone in the corner: the window is 0..4 in both directions.
    expectReply("START 20", "OK");
    engine.send("INFO static 0");
    engine.send("INFO timeout_turn 300");
    const std::optional<Cell> move = requestMove("TURN 0,0");
    ASSERT_TRUE(move);
    EXPECT_LE(move->x, 4);
    EXPECT_LE(move->y, 4);
    EXPECT_FALSE(*move == (Cell{0, 0}));
}

TEST_F(Protocol, EveryStaticValueGivesLegalMoves) {
    for (const char* info : {"INFO static 1", "INFO static 0", "INFO static -3", "INFO static 2"}) {
        expectReply("START 10", "OK");
        engine.send(info);
        engine.send("INFO time_left 0");
        sendBoard({"9,9,2", "8,8,1", "9,0,2"});
        const std::optional<Cell> move = requestMove("DONE");
        ASSERT_TRUE(move) << info;
        EXPECT_TRUE(onBoard(*move, 10)) << info;
        EXPECT_FALSE(*move == (Cell{9, 9}) || *move == (Cell{8, 8}) || *move == (Cell{9, 0}))
            << info;
    }
}

TEST_F(Protocol, RuleValuesAllGiveLegalMoves) {
    for (const char* rule : {"INFO rule 0", "INFO rule 1", "INFO rule 2", "INFO rule 4",
                             "INFO rule 3", "INFO rule -1"}) {
        expectReply("START 15", "OK");
        engine.send(rule);
        engine.send("INFO time_left 0");
        sendBoard({"7,7,2", "8,8,1", "8,7,2", "6,7,1", "9,7,2"});
        const std::optional<Cell> move = requestMove("DONE");
        ASSERT_TRUE(move) << rule;
        EXPECT_TRUE(onBoard(*move, 15)) << rule;
    }
}

TEST_F(Protocol, RenjuByRuleTwoOrFourForbidsTheOverline) {
    // The engine is the first player with X X X . X X: filling the gap makes
    // six, a win in freestyle and forbidden under Renju. Settings carry over:
    // values other than 0, 1, 2 and 4 leave the rule as it was.
    const std::pair<const char*, bool> cases[] = {
        {"INFO rule 4", false}, {"INFO rule 3", false}, {"INFO rule 0", true},
        {"INFO rule 2", false}, {"INFO rule 5", false}, {"INFO rule 6", false},
        {"info rule 0", true},  {"INFO rule -4", true},
    };
    for (const auto& [rule, overlineWins] : cases) {
        expectReply("START 15", "OK");
        engine.send(rule);
        engine.send("INFO timeout_turn 600");
        sendBoard({"0,7,1", "10,0,2", "1,7,1", "12,2,2", "2,7,1", "14,4,2", "4,7,1", "10,14,2",
                   "5,7,1", "14,10,2"});
        const std::optional<Cell> move = requestMove("DONE");
        ASSERT_TRUE(move) << rule;
        EXPECT_EQ(*move == (Cell{3, 7}), overlineWins) << rule << ": " << move->x << "," << move->y;
    }
}

// The move search (or the one-move chooser) must finish its own five and stop
// the opponent's: correct colours from BOARD and the window both matter here.
TEST_F(Protocol, CompletesItsOwnFive) {
    expectReply("START 15", "OK");
    engine.send("INFO timeout_turn 600");
    // The engine (own, 1) has four in a column; the opponent's stones are scattered.
    sendBoard({"7,3,1", "0,0,2", "7,4,1", "2,0,2", "7,5,1", "4,0,2", "7,6,1", "6,0,2"});
    const std::optional<Cell> move = requestMove("DONE");
    ASSERT_TRUE(move);
    EXPECT_TRUE(*move == (Cell{7, 2}) || *move == (Cell{7, 7})) << move->x << "," << move->y;
}

TEST_F(Protocol, BlocksTheOpponentsFive) {
    expectReply("START 15", "OK");
    engine.send("INFO timeout_turn 600");
    // The opponent moved first and has four closed by the edge; the engine's
    // three stones threaten nothing.
    sendBoard({"0,5,2", "10,10,1", "1,5,2", "12,13,1", "2,5,2", "14,1,1", "3,5,2"});
    const std::optional<Cell> move = requestMove("DONE");
    ASSERT_TRUE(move);
    EXPECT_EQ(*move, (Cell{4, 5}));
}

// The thinking shown on request (INFO show_detail) and STOP.

const std::regex REALTIME_LINE("MESSAGE REALTIME (POS|DONE|BEST|LOST) (\\d+),(\\d+)");
const std::regex ITERATION_LINE("MESSAGE Depth=(\\d+)-(\\d+), Evaluation=(-?\\d+), Nodes=(\\d+), "
                                "Time=(\\d+)ms, Speed=(\\d+), Best=(\\d+),(\\d+), PV=(.*)");
const std::regex PV_CELL("([a-t])([1-9]\\d*)");

// Every line up to and including the move line; empty if no move came in time.
std::vector<std::string> linesUntilMove(EngineProcess& engine, int limitMs = MOVE_LIMIT_MS) {
    std::vector<std::string> lines;
    for (;;) {
        const std::optional<std::string> line = engine.readLine(limitMs);
        if (!line) return {};
        lines.push_back(*line);
        if (line->rfind("MESSAGE ", 0) != 0) return lines;
    }
}

// The thinking of one search, taken apart; every line is checked as it is read.
struct Thinking {
    int realtimeLines = 0, positions = 0, refreshes = 0, iterations = 0;
    std::optional<Cell> lastBest;
};

Thinking readThinking(const std::vector<std::string>& lines, const std::set<Cell>& stones,
                      int size) {
    Thinking t;
    Cell searched{-1, -1}; // POS written, DONE not yet; -1 when none
    bool bestDue = false;  // REFRESH written, BEST must follow
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.rfind("MESSAGE REALTIME", 0) == 0) {
            ++t.realtimeLines;
            if (line == "MESSAGE REALTIME REFRESH") {
                EXPECT_FALSE(bestDue) << line;
                ++t.refreshes;
                bestDue = true;
                continue;
            }
            EXPECT_TRUE(std::regex_match(line, m, REALTIME_LINE)) << line;
            if (m.empty()) continue;
            const Cell c{std::stoi(m[2]), std::stoi(m[3])};
            EXPECT_TRUE(onBoard(c, size) && !stones.count(c)) << line;
            EXPECT_TRUE(!bestDue || m[1] == "BEST") << "REFRESH then " << line;
            bestDue = false;
            if (m[1] == "POS") {
                EXPECT_EQ(searched.x, -1) << "POS before the last one's DONE: " << line;
                searched = c;
                ++t.positions;
            } else if (m[1] == "DONE") {
                EXPECT_EQ(searched, c) << "DONE without its POS: " << line;
                searched = {-1, -1};
            } else if (m[1] == "BEST") {
                t.lastBest = c;
            }
        } else if (line.rfind("MESSAGE Depth=", 0) == 0) {
            ++t.iterations;
            EXPECT_TRUE(std::regex_match(line, m, ITERATION_LINE)) << line;
            if (m.empty()) continue;
            EXPECT_EQ(std::stoi(m[1]), 2 * t.iterations - 1) << line; // nominal 0, 2, ... + 1
            const Cell best{std::stoi(m[7]), std::stoi(m[8])};
            EXPECT_TRUE(onBoard(best, size) && !stones.count(best)) << line;
            // The variation is playable from the position, its first cell the best move.
            std::set<Cell> taken = stones;
            const std::string pv = m[9];
            std::istringstream cells(pv);
            std::string cell;
            int length = 0;
            while (std::getline(cells, cell, ' ')) {
                std::smatch cm;
                EXPECT_TRUE(std::regex_match(cell, cm, PV_CELL)) << cell << " in " << line;
                if (cm.empty()) break;
                const Cell c{cm[1].str()[0] - 'a', std::stoi(cm[2]) - 1};
                EXPECT_TRUE(onBoard(c, size) && taken.insert(c).second) << cell << " in " << line;
                if (length++ == 0) {
                    EXPECT_EQ(c, best) << line;
                }
            }
            EXPECT_LE(length, 20) << line;
            EXPECT_TRUE(pv.empty() || (pv.back() != ' ' && pv.find("  ") == std::string::npos))
                << line;
        } else {
            EXPECT_TRUE(knownMessage(line) || line == lines.back()) << line;
        }
    }
    EXPECT_EQ(searched.x, -1) << "POS without DONE";
    return t;
}

TEST_F(Protocol, ShowDetailWritesItsLinesOnlyWhenAsked) {
    // Settings carry over from case to case: the value is kept until changed.
    struct Case {
        const char* info; // empty: nothing sent
        bool realtime, iterations;
    };
    const Case cases[] = {
        {"", false, false},
        {"INFO show_detail 1", true, false},
        {"INFO show_detail -1", true, false}, // negative: no change
        {"INFO show_detail 2", false, true},
        {"INFO SHOW_DETAIL 0", false, true}, // the key's case counts
        {"INFO show_detail 3", true, true},
        {"START 15", true, true}, // a new game keeps it
        {"INFO show_detail 4", false, false},
        {"INFO show_detail 7", true, true},
        {"INFO show_detail 0", false, false},
    };
    expectReply("START 15", "OK");
    engine.send("INFO timeout_turn 700");
    const std::set<Cell> stones = {{7, 7}, {8, 8}, {6, 8}};
    for (const Case& c : cases) {
        if (c.info[0] == 'S')
            expectReply(c.info, "OK");
        else if (c.info[0] != '\0')
            engine.send(c.info);
        sendBoard({"7,7,2", "8,8,1", "6,8,2"});
        engine.send("DONE");
        const std::vector<std::string> lines = linesUntilMove(engine);
        ASSERT_FALSE(lines.empty()) << c.info;
        const std::optional<Cell> move = parseMove(lines.back());
        ASSERT_TRUE(move) << lines.back();
        SCOPED_TRACE(c.info);
        const Thinking t = readThinking(lines, stones, 15);
        EXPECT_EQ(t.realtimeLines > 0, c.realtime);
        EXPECT_EQ(t.iterations > 0, c.iterations);
        if (c.realtime) {
            EXPECT_EQ(t.lastBest, move);
            EXPECT_GE(t.refreshes, 1);
        }
        if (c.realtime && c.iterations) {
            EXPECT_EQ(t.refreshes, t.iterations);
        }
    }
}

TEST_F(Protocol, ShowDetailOnAWindowUsesBoardCoordinates) {
    // A stone-bounded window in a corner of a 20-cell board: window cells
    // differ from board cells, and the answer's own coordinates must be used.
    expectReply("START 20", "OK");
    for (const char* line : {"INFO static 0", "INFO timeout_turn 500", "INFO show_detail 3"})
        engine.send(line);
    sendBoard({"17,17,2", "16,16,1", "18,16,2", "15,15,1"});
    engine.send("DONE");
    const std::vector<std::string> lines = linesUntilMove(engine);
    ASSERT_FALSE(lines.empty());
    const std::optional<Cell> move = parseMove(lines.back());
    ASSERT_TRUE(move);
    const Thinking t = readThinking(lines, {{17, 17}, {16, 16}, {18, 16}, {15, 15}}, 20);
    EXPECT_EQ(t.lastBest, move);
    EXPECT_GE(t.iterations, 1);
}

TEST_F(Protocol, ThreatWinWritesNoRealtimeLine) {
    expectReply("START 15", "OK");
    engine.send("INFO show_detail 3");
    // Four in a row for the engine: the threat search answers at once.
    sendBoard({"3,3,1", "4,3,1", "5,3,1", "6,3,1", "3,9,2", "5,9,2", "7,9,2", "9,9,2"});
    engine.send("DONE");
    const std::vector<std::string> lines = linesUntilMove(engine);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "MESSAGE Here it is!");
    EXPECT_TRUE(lines[2] == "2,3" || lines[2] == "7,3") << lines[2];
}

TEST_F(Protocol, StopAndYxStopAnswerAtOnceWithTheReportLine) {
    for (const char* word : {"STOP", "YXSTOP", "yxStop", "  stop  now"}) {
        EngineProcess fresh(VORLIX_ENGINE);
        ASSERT_EQ(fresh.readLine(), READY);
        fresh.send("START 15");
        ASSERT_EQ(fresh.readLine(), "OK");
        fresh.send("INFO timeout_turn 1000000"); // a budget of almost 17 minutes
        fresh.send("INFO show_detail 1");
        fresh.send("TURN 7,7");
        ASSERT_EQ(fresh.readLine(), "MESSAGE Expected time=999900ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the search gets going
        fresh.send(word);
        const std::vector<std::string> lines = linesUntilMove(fresh, 20000);
        ASSERT_GE(lines.size(), 2u) << word;
        const std::optional<Cell> move = parseMove(lines.back());
        ASSERT_TRUE(move) << lines.back();
        EXPECT_TRUE(onBoard(*move, 15) && !(*move == Cell{7, 7}));
        EXPECT_EQ(lines[lines.size() - 2].rfind("MESSAGE Nodes=", 0), 0u) << word;
        EXPECT_EQ(readThinking(lines, {{7, 7}}, 15).lastBest, move) << word;
        // The game goes on: the next search runs as usual.
        fresh.send("INFO timeout_turn 300");
        fresh.send("TURN 3,3");
        const std::vector<std::string> next = linesUntilMove(fresh);
        ASSERT_FALSE(next.empty());
        EXPECT_TRUE(parseMove(next.back()));
        fresh.send("END");
        EXPECT_EQ(fresh.waitExit(), 0);
    }
}

TEST_F(Protocol, LinesReadDuringASearchAreHandledInOrderAfterTheAnswer) {
    expectReply("START 15", "OK");
    engine.send("INFO timeout_turn 1000000");
    engine.send("TURN 7,7");
    ASSERT_EQ(engine.readLine(), "MESSAGE Expected time=999900ms");
    // Held: a reply, a setting for the next search, a move request, a bad
    // command and END; only the STOP acts at once, on the running search.
    for (const char* line :
         {"ABOUT", "INFO timeout_turn 300", "TAKEBACK", "TURN 3,3", "TURN 3,3", "STOP", "END"})
        engine.send(line);
    const std::vector<std::string> first = linesUntilMove(engine, 20000);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(parseMove(first.back())) << first.back();
    EXPECT_EQ(engine.readLine(), ABOUT);
    EXPECT_EQ(engine.readLine(), "OK"); // the engine's move taken back
    EXPECT_EQ(engine.readLine(), "MESSAGE Expected time=200ms");
    const std::vector<std::string> second = linesUntilMove(engine);
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(parseMove(second.back())) << second.back();
    EXPECT_EQ(engine.readLine(), ERROR_MESSAGE); // 3,3 is taken now
    EXPECT_EQ(engine.readLine(2000), std::nullopt);
    EXPECT_EQ(engine.waitExit(), 0);
}

TEST_F(Protocol, EndOfInputDuringASearchStillGivesTheAnswer) {
    expectReply("START 15", "OK");
    engine.send("INFO timeout_turn 500");
    engine.send("TURN 7,7");
    ASSERT_EQ(engine.readLine(), "MESSAGE Expected time=400ms");
    engine.closeInput();
    const std::vector<std::string> lines = linesUntilMove(engine);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(parseMove(lines.back())) << lines.back();
    EXPECT_EQ(engine.readLine(2000), std::nullopt);
    EXPECT_EQ(engine.waitExit(), 0);
}

TEST_F(Protocol, StopOutsideASearchIsIgnored) {
    for (const char* line : {"STOP", "YXSTOP", "stop"}) ASSERT_TRUE(engine.send(line));
    expectReply("START 15", "OK");
    expectReply("BEGIN", "7,7");
    engine.send("yxstop");
    expectNoReplySoFar("STOP outside a search");
    // Nor does it stop the next search: that one runs at least until a
    // quarter of its budget, when it starts no new iteration.
    engine.send("INFO timeout_turn 2100");
    engine.send("TURN 8,8");
    const std::vector<std::string> lines = linesUntilMove(engine);
    ASSERT_GE(lines.size(), 2u);
    std::smatch m;
    const std::string& report = lines[lines.size() - 2];
    ASSERT_TRUE(std::regex_search(report, m, std::regex("^MESSAGE Nodes=\\d+, Time=(\\d+)ms")))
        << report;
    EXPECT_GE(std::stoi(m[1]), 400) << report; // a STOP acted on ends it within milliseconds
}


// Every thread of a search plays by the game's rule: the overline stays
// forbidden under Renju and is taken in freestyle, whatever thread_num says
// (values outside 1..64 are clamped) and across START.
TEST_F(Protocol, ThreadedSearchesKeepTheRuleAndAnswerLegalMoves) {
    const std::pair<const char*, bool> cases[] = {
        {"INFO thread_num 4", false}, {"INFO thread_num 64", true},    {"INFO thread_num 0", false},
        {"INFO thread_num -3", true}, {"INFO thread_num 1000", false}, {"INFO thread_num x", true},
    };
    for (const auto& [threads, freestyle] : cases) {
        engine.send(threads);
        expectReply("START 15", "OK");
        engine.send(freestyle ? "INFO rule 0" : "INFO rule 4");
        engine.send("INFO timeout_turn 400");
        sendBoard({"0,7,1", "10,0,2", "1,7,1", "12,2,2", "2,7,1", "14,4,2", "4,7,1", "10,14,2",
                   "5,7,1", "14,10,2"});
        const std::optional<Cell> move = requestMove("DONE");
        ASSERT_TRUE(move) << threads;
        EXPECT_EQ(*move == (Cell{3, 7}), freestyle) << threads << ": " << move->x << "," << move->y;
        // The game goes on with threads: a TURN answer is an empty cell.
        const std::optional<Cell> next = requestMove("TURN 13,13");
        ASSERT_TRUE(next) << threads;
        EXPECT_TRUE(onBoard(*next, 15) && !(*next == (Cell{13, 13})) && !(*next == *move))
            << threads;
    }
}

} // namespace
