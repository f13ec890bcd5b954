/*
 * Feeds scripted protocol input to runCommandLoop inside the test process and checks the replies
 * together with the global state left behind, such as boardSize, gameRecord and the timeouts.
 * run() points replyStream at a temporary file while the loop works, then splits that file into
 * lines; replies() filters the result. Neither function resets the globals, so a test can play one
 * game over several calls. The fixture resets them around a test, and the table-driven tests also
 * do so before each row.
 */
#include "protocol/commandLoop.h"

#include "protocol/reply.h"
#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the command loop in-process on `input` and returns its reply lines
// after the ready line.
class CommandLoop : public ::testing::Test {
  protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }

    // The ready line must come first and is removed here, so index 0 of the result is the reply to
    // the first answered command. A missing ready line is reported as a failure but does not stop
    // the test.
    std::vector<std::string> run(const std::string& input) {
        std::FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        std::FILE* saved = replyStream;
        replyStream = out;
        std::istringstream in(input);
        runCommandLoop(in);
        replyStream = saved;

        // The stream was written last, and C requires a repositioning call before the same stream
        // is read. rewind supplies it and also flushes what is still buffered.
        std::rewind(out);
        std::vector<std::string> lines;
        std::string line;
        // c is an int so that EOF stays distinct from a byte of value 255.
        for (int c; (c = std::fgetc(out)) != EOF;) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line.push_back(static_cast<char>(c));
            }
        }
        std::fclose(out);
        // Text after the last line feed never reaches lines, so an unfinished reply has to be
        // caught here.
        EXPECT_TRUE(line.empty()) << "reply without a line end: " << line;
        EXPECT_FALSE(lines.empty());
        // EXPECT_FALSE lets the function go on, and front() or erase() on an empty vector would be
        // undefined.
        if (!lines.empty()) {
            EXPECT_EQ(lines.front(), READY_LINE);
            lines.erase(lines.begin());
        }
        return lines;
    }

    // The replies without the search's MESSAGE lines.
    std::vector<std::string> replies(const std::string& input) {
        std::vector<std::string> result;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test;
        // a reply with MESSAGE further in is kept.
        for (const std::string& line : run(input))
            if (line.rfind("MESSAGE", 0) != 0) result.push_back(line);
        return result;
    }

    // Copies the first gameRecord.count entries, in the order they were played.
    std::vector<int> record() const {
        return std::vector<int>(gameRecord.moves, gameRecord.moves + gameRecord.count);
    }
};

using Lines = std::vector<std::string>;

// The rows show what survives a start command. A successful one empties the record and clears
// exactFive but leaves renjuRule. A START that fails still empties the record and clears exactFive
// while the old size stays, whereas a failed RECTSTART changes none of them: the stone from BEGIN
// remains, so count is 1.
TEST_F(CommandLoop, StartAndRectStartSetTheSizeAndTheRuleFlags) {
    struct Case {
        const char* input;
        Lines replies;
        // Expected boardSize and gameRecord.count after the whole input. A size of 0 is the reset
        // value, meaning that no start command has succeeded yet.
        int size, count;
        bool exact, renju;
    };
    const Case cases[] = {
        {"INFO rule 1\nSTART 15\n", {"OK"}, 15, 0, false, false},
        {"INFO rule 2\nSTART 15\n", {"OK"}, 15, 0, false, true},
        {"INFO rule 1\nRECTSTART 12,12\n", {"OK"}, 12, 0, false, false},
        {"START 15\nBEGIN\nINFO rule 1\nSTART 4\n",
         {"OK", "7,7", "ERROR message"},
         15,
         0,
         false,
         false},
        {"START 15\nBEGIN\nINFO rule 1\nSTART\n",
         {"OK", "7,7", "ERROR message"},
         15,
         0,
         false,
         false},
        {"START 15\nBEGIN\nINFO rule 1\nRECTSTART 15,20\n",
         {"OK", "7,7", "ERROR message"},
         15,
         1,
         true,
         false},
        {"START 15\nBEGIN\nINFO rule 1\nRECTSTART x\n",
         {"OK", "7,7", "ERROR message"},
         15,
         1,
         true,
         false},
        {"START 15\nBEGIN\nRESTART\n", {"OK", "7,7", "OK"}, 15, 0, false, false},
        {"START 21\n", {"ERROR message"}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Without this the last row would find the size 15 left by the row before it instead of 0.
        resetSettings();
        EXPECT_EQ(replies(c.input), c.replies) << c.input;
        EXPECT_EQ(boardSize, c.size) << c.input;
        EXPECT_EQ(gameRecord.count, c.count) << c.input;
        EXPECT_EQ(exactFive, c.exact) << c.input;
        EXPECT_EQ(renjuRule, c.renju) << c.input;
    }
}

// INFO gives no reply, so its effect shows only in the globals. The command word may be in any
// case, but the key must be lower case: "info timeout_turn 5" works and "INFO TIMEOUT_TURN 5" is
// ignored. timeout_match and time_left write the same variable, so the later one wins. The static
// values come out as a remainder by 2 that keeps its sign: 5 gives 1 and -3 gives -1. The inputs
// end without a line feed, so an unterminated last line must be obeyed too.
TEST_F(CommandLoop, InfoKeysChangeTheirSettings) {
    struct Case {
        const char* input;
        int turn, match, window;
        bool exact, renju;
    };
    // T, M and W mark a setting the row must leave at its start-up value, so a row also fails when
    // a key changes a setting it does not own.
    constexpr int T = INITIAL_TIMEOUT_TURN, M = INITIAL_MATCH_TIME, W = INITIAL_STATIC_WINDOW;
    const Case cases[] = {
        {"INFO timeout_turn 0", 200, M, W, false, false},
        {"INFO timeout_turn 5000", 5000, M, W, false, false},
        {"INFO timeout_turn -5", -5, M, W, false, false},
        {"INFO timeout_match 0", T, 99999999, W, false, false},
        {"INFO time_left 0", T, 0, W, false, false},
        {"INFO timeout_match 100\nINFO time_left 5000", T, 5000, W, false, false},
        {"INFO time_left 5000\nINFO timeout_match 100", T, 100, W, false, false},
        {"INFO rule 1", T, M, W, true, false},
        {"INFO rule 2", T, M, W, false, true},
        {"INFO rule 4", T, M, W, false, true},
        {"INFO rule 1\nINFO rule 4", T, M, W, false, true},
        {"INFO rule 2\nINFO rule 1", T, M, W, true, false},
        {"INFO rule 2\nINFO rule 0", T, M, W, false, false},
        {"INFO rule 1\nINFO rule 3", T, M, W, true, false},
        {"INFO rule 2\nINFO rule 5", T, M, W, false, true},
        {"INFO rule 1\nINFO rule -1", T, M, W, true, false},
        {"INFO rule 1\nINFO rule x", T, M, W, true, false},
        {"INFO static 0", T, M, 0, false, false},
        {"INFO static 2", T, M, 0, false, false},
        {"INFO static 5", T, M, 1, false, false},
        {"INFO static -3", T, M, -1, false, false},
        {"INFO static -2147483648", T, M, 0, false, false},
        {"INFO TIMEOUT_TURN 5\nINFO Rule 1", T, M, W, false, false},
        {"info timeout_turn 5\niNfO rule 1", 5, M, W, true, false},
        {"INFO timeout_turn abc\nINFO timeout_turn\nINFO", T, M, W, false, false},
        {"INFO timeout_turn 5x", 5, M, W, false, false},
        {"INFO max_memory 0\nINFO game_type 1\nINFO evaluate 1,1\nINFO folder 0", T, M, W, false,
         false},
        {"INFO timeout_turn  \t 77", 77, M, W, false, false},
    };
    for (const Case& c : cases) {
        resetSettings();
        EXPECT_TRUE(replies(c.input).empty()) << c.input;
        EXPECT_EQ(timeoutTurn, c.turn) << c.input;
        EXPECT_EQ(matchTimeLeft, c.match) << c.input;
        EXPECT_EQ(staticWindow, c.window) << c.input;
        EXPECT_EQ(exactFive, c.exact) << c.input;
        EXPECT_EQ(renjuRule, c.renju) << c.input;
    }
}

// The key has 12 + 66 = 78 characters, one above the limit. If it were cut to a known key,
// timeoutTurn would become 5.
TEST_F(CommandLoop, InfoKeyLongerThan77CharactersIsIgnored) {
    // A key of 78 characters whose first 12 spell timeout_turn must not be cut
    // down to a known key.
    const std::string key78 = "timeout_turn" + std::string(66, 'x');
    ASSERT_EQ(key78.size(), 78u);
    EXPECT_TRUE(replies("INFO " + key78 + " 5\n").empty());
    EXPECT_EQ(timeoutTurn, INITIAL_TIMEOUT_TURN);
}

TEST_F(CommandLoop, BoardRebuildsTheRecord) {
    auto c = [](int x, int y) { return packCell(x, y); };
    struct Case {
        // The lines between BOARD and DONE, as x,y,who. In these rows 1 is the engine and 2 the
        // opponent.
        const char* stones;
        std::vector<int> expected; // the record before the engine's move
        // True if a bare ERROR line comes before the engine's move. The good stones are still
        // recorded and the move is still made.
        bool error;
    };
    // The side with more stones leads, and on equal counts the engine does; after that the sides
    // alternate, each in the order given. With engine stones 1,1 2,2 3,3 and opponent stone 4,4
    // the record is 1,1 4,4 2,2 3,3, and a surplus of two or more is reported as an error.
    const Case cases[] = {
        {"7,7,1\n8,8,2\n", {c(7, 7), c(8, 8)}, false},
        {"8,8,2\n7,7,1\n", {c(7, 7), c(8, 8)}, false},
        {"8,8,2\n", {c(8, 8)}, false},
        {"1,1,2\n2,2,1\n3,3,2\n4,4,1\n5,5,2\n",
         {c(1, 1), c(2, 2), c(3, 3), c(4, 4), c(5, 5)},
         false},
        {"1,1,1\n2,2,2\n3,3,1\n4,4,2\n", {c(1, 1), c(2, 2), c(3, 3), c(4, 4)}, false},
        {"1,1,1\n2,2,3\n", {c(1, 1), c(2, 2)}, false},
        {"", {}, false},
        // Counts that cannot alternate: the larger side goes first, its surplus last.
        {"1,1,1\n2,2,1\n", {c(1, 1), c(2, 2)}, true},
        {"1,1,1\n2,2,1\n3,3,1\n4,4,2\n", {c(1, 1), c(4, 4), c(2, 2), c(3, 3)}, true},
        {"2,2,2\n1,1,1\n3,3,2\n4,4,2\n", {c(2, 2), c(1, 1), c(3, 3), c(4, 4)}, true},
        // Stones off the board, on a cell already given, or on a bad line are dropped.
        {"7,7,2\n15,0,1\n0,15,1\n-1,3,1\n", {c(7, 7)}, true},
        {"7,7,2\n7,7,1\n", {c(7, 7)}, true},
        {"7,7,2\n7,7\nx\n DONE\n", {c(7, 7)}, true},
        {"7,7,2\n \r\n\n", {c(7, 7)}, false},
    };
    for (const Case& cs : cases) {
        resetSettings();
        const Lines got =
            replies(std::string("START 15\nINFO time_left 0\nBOARD\n") + cs.stones + "DONE\n");
        // OK and the engine's move make two lines, and ERROR a third. The test stops here on a
        // mismatch because got[1] and got.back() rely on the count.
        ASSERT_EQ(got.size(), cs.error ? 3u : 2u) << cs.stones;
        if (cs.error) {
            EXPECT_EQ(got[1], "ERROR") << cs.stones;
        }
        // The extra entry is the engine's own move, which is split off again below.
        ASSERT_EQ(gameRecord.count, static_cast<int>(cs.expected.size()) + 1) << cs.stones;
        const std::vector<int> all = record();
        EXPECT_EQ(std::vector<int>(all.begin(), all.end() - 1), cs.expected) << cs.stones;
        // The engine's move: printed, recorded, empty and on the board.
        const int move = all.back();
        EXPECT_EQ(got.back(), std::to_string(cellX(move)) + "," + std::to_string(cellY(move)));
        EXPECT_LT(cellX(move), 15);
        EXPECT_LT(cellY(move), 15);
        // A move onto an occupied cell would put the same index in the record twice and make the
        // set smaller.
        EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size()) << cs.stones;
    }
}

// End of input closes the list as DONE does, but only DONE asks for a move, so OK is the sole
// reply.
TEST_F(CommandLoop, BoardListEndedByEndOfInputRebuildsButDoesNotAnswer) {
    EXPECT_EQ(replies("START 15\nBOARD\n1,1,1\n2,2,2\n"), Lines{"OK"});
    EXPECT_EQ(record(), (std::vector<int>{packCell(1, 1), packCell(2, 2)}));
}

TEST_F(CommandLoop, AFullTwentyBoardHoldsFourHundredMovesAndNoMore) {
    std::string input = "START 20\nINFO time_left 0\nBOARD\n";
    int who = 2;
    // who keeps alternating over the row ends, so cells with an even 20 * y + x go to the opponent
    // and odd ones to the engine, 200 each.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x, who = 3 - who)
            input += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(who) + "\n";
    input += "1,1,1\nDONE\nBEGIN\nTURN 3,3\nTURN 20,20\n";
    // The repeated stone 1,1 gives ERROR, and DONE then finds no empty cell and gives ERROR
    // message. BEGIN and the two TURN lines add one error each.
    EXPECT_EQ(replies(input), (Lines{"OK", "ERROR", "ERROR message", "ERROR message",
                                     "ERROR message", "ERROR message"}));
    EXPECT_EQ(gameRecord.count, RECORD_CAPACITY);
    // Equal counts: the engine's first stone (1,0) leads, the opponent's last closes.
    EXPECT_EQ(record().front(), packCell(1, 0));
    // Cell (18,19) has the even number 398, the opponent's last; the engine's last stone, (19,19),
    // comes just before it in the record.
    EXPECT_EQ(record().back(), packCell(18, 19));
}

TEST_F(CommandLoop, TurnOnTheLastEmptyCellIsRecordedAndAnsweredWithAnError) {
    // 23 stones on 5 x 5, the opponent's first; the engine takes one of the
    // two empty cells and the opponent the other.
    std::string input = "START 5\nINFO time_left 0\nBOARD\n";
    int who = 2, placed = 0;
    // The fill stops after (2,4), which leaves (3,4) and (4,4) empty.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5 && placed < 23; ++x, ++placed, who = 3 - who)
            input += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(who) + "\n";
    input += "DONE\n";
    const Lines first = replies(input);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(gameRecord.count, 24);
    const int left = recordHolds(packCell(3, 4)) ? packCell(4, 4) : packCell(3, 4);
    // This second call continues the same game. The opponent's stone is legal and becomes entry
    // 25; the error only says that no cell is left for an answer.
    EXPECT_EQ(
        replies("TURN " + std::to_string(cellX(left)) + "," + std::to_string(cellY(left)) + "\n"),
        Lines{"ERROR message"});
    EXPECT_EQ(gameRecord.count, 25);
    EXPECT_EQ(gameRecord.moves[24], left);
}

TEST_F(CommandLoop, TurnBeginAndTakebackKeepTheRecord) {
    // BEGIN, TURN 0,0 and its answer put three stones in the record, and the two refused turns add
    // none. Each TAKEBACK drops the last stone, even with 9,9 as its argument, where no move was
    // asked for, so only 7,7 remains.
    const Lines got = replies("START 15\nINFO time_left 0\nBEGIN\nTURN 0,0\nTURN 0,0\nTURN 15,0\n"
                              "TAKEBACK\nTAKEBACK 9,9\n");
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[1], "7,7");
    EXPECT_EQ(got[3], "ERROR message");
    EXPECT_EQ(got[4], "ERROR message");
    EXPECT_EQ(got[5], "OK");
    EXPECT_EQ(got[6], "OK");
    EXPECT_EQ(record(), (std::vector<int>{packCell(7, 7)}));
}

TEST_F(CommandLoop, EndStopsReadingAndLoopCanRunAgain) {
    EXPECT_EQ(replies("START 15\nEND\nABOUT\n"), Lines{"OK"});
    EXPECT_EQ(replies("ABOUT\n"), Lines{ABOUT_LINE});
    EXPECT_EQ(boardSize, 15); // the state lives on until resetSettings
}

TEST_F(CommandLoop, ResetRestoresEveryStartUpValue) {
    // INFO rule 1 has to follow START, which would clear exactFive again and leave the later check
    // with nothing to prove.
    replies("START 10\nINFO timeout_turn 5\nINFO time_left 7\nINFO static 0\nINFO rule 1\n"
            "BEGIN\n");
    resetSettings();
    EXPECT_EQ(boardSize, 0);
    EXPECT_EQ(gameRecord.count, 0);
    EXPECT_EQ(timeoutTurn, INITIAL_TIMEOUT_TURN);
    EXPECT_EQ(matchTimeLeft, INITIAL_MATCH_TIME);
    EXPECT_EQ(staticWindow, INITIAL_STATIC_WINDOW);
    EXPECT_FALSE(exactFive);
    EXPECT_FALSE(renjuRule);
}

} // namespace
