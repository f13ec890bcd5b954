// The match driver through a real board and the stand-in engine: what the engines are sent,
// and the loss of an engine that is late, crashes, exits or answers wrongly.
#include "boardProcess.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// The predicate keeps its own copy of the text, so it may outlive the string it was made from.
std::function<bool(const json&)> hasLine(const std::string& text) {
    return [text](const json& l) { return l["text"] == text; };
}

// Index 0 gives "a", 1 gives "b" and so on. A single letter can be put into a JSON body without
// escaping.
std::string engineName(std::size_t k) {
    return std::string(1, static_cast<char>('a' + k));
}

} // namespace

TEST(Match, PersonAgainstEngineSpeaksTheProtocol) {
    InputLog log;
    BoardProcess board({engineOption("e", standIn("--report --log=" + log.path()))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"rule":"renju","turnMs":2000,"white":"e"})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto g = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)["moves"], json::parse("[[7,7],[0,0]]"));
    ASSERT_EQ((*g)["reports"].size(), 1u);
    // The report is tied to the engine's own move, ply 2, and not to the person's move that set it
    // thinking.
    EXPECT_EQ((*g)["reports"][0], json::parse(R"({"side":"white","ply":2,"eval":10,"depth":"4-6",
        "nodes":1200,"speed":400000,"timeMs":3})"));
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":8,"y":8})").first, 200);
    ASSERT_TRUE(events.waitForState(movesAtLeast(4)));
    // The whole log is compared, so nothing may be sent twice: START and the settings come once,
    // and the second turn is a bare TURN. The 2000 is the game's turnMs, and renju is sent as rule
    // 4.
    const std::vector<std::string> expected = {
        "START 15",    "INFO timeout_turn 2000", "INFO timeout_match 0", "INFO max_memory 0",
        "INFO rule 4", "INFO thread_num 1",      "INFO show_detail 3",   "TURN 7,7",
        "TURN 8,8"};
    EXPECT_EQ(log.lines(), expected);
}

TEST(Match, EngineAsBlackBeginsAndTheGameEndsWithEnd) {
    InputLog log;
    BoardProcess board({engineOption("e", standIn("--log=" + log.path()))});
    ASSERT_TRUE(board.started());
    // Black's first empty cells make the first row; white blocks nothing.
    const std::string id = board.newGame(R"({"black":"e","white":"person","rule":"exact"})");
    EventListener events(board.port(), id);
    // The count n runs 1, 3, 5, 7, the odd counts at which white is to move. White plays x = 0, 1,
    // 2, 3 in row 5, and black's fifth stone, the ninth move, completes the line. Posting before
    // black has answered would be out of turn.
    for (std::size_t n = 1; n < 9; n += 2) {
        ASSERT_TRUE(events.waitForState(movesAtLeast(n)));
        const std::string move = R"({"x":)" + std::to_string(n / 2) + R"(,"y":5})";
        ASSERT_EQ(board.post("/api/games/" + id + "/moves", move).first, 200);
    }
    const auto g = events.waitForState(gameOver);
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)["winner"], "black");
    EXPECT_EQ((*g)["winLine"], json::parse("[[0,0],[1,0],[2,0],[3,0],[4,0]]"));
    // Waiting until the engine has exited means that its log is complete, with END in it, before
    // it is read.
    EXPECT_TRUE(board.waitForNoChildren(5s));
    // One START and six INFO lines fill indexes 0 to 6, so the first request for a move is at
    // index 7. Black to play on an empty board gets BEGIN instead of TURN.
    const auto lines = log.lines();
    EXPECT_EQ(lines[4], "INFO rule 1");
    EXPECT_EQ(lines[6], "INFO show_detail 3");
    EXPECT_EQ(lines[7], "BEGIN");
    EXPECT_EQ(lines.back(), "END");
}

// Each misbehaving engine plays white against a person and loses; the board goes on serving.
TEST(Match, MisbehavingEnginesLoseWithTheReason) {
    // The reason is a fragment of the game's reason, looked for after the engine's name and
    // colour.
    struct Case {
        std::string command, reason;
        bool failsAtStart = false; // before any move is asked
    };
    const std::vector<Case> cases = {
        {standIn("--delay=5000"), "lost on time"},
        {standIn("--crash=1"), "crashed (signal 6"},
        {standIn("--exit=1"), "exited with status 0"},
        {standIn("--junk=1"), "answered \"I think so\", which is not a move"},
        {standIn("--occupied=1"), "played an illegal move: 7,7 is taken"},
        {standIn("--offboard=1"), "played an illegal move: 15,0 is off the board"},
        {standIn("--refuse-start"), "refused START 15: \"ERROR unsupported size\"", true},
        {"/nonexistent/pbrain-none", "could not be started", true},
    };
    // With 1500 ms a turn and 100 ms of tolerance, the engine that sleeps 5000 ms is judged late
    // well inside the 10 s this test waits for each game.
    std::vector<std::string> args = {"--turn-tolerance", "100"};
    // The engines are all offered by one board, each under the letter of its case, so one failure
    // could disturb the games after it and would show up here.
    for (std::size_t k = 0; k < cases.size(); ++k)
        args.push_back(engineOption(engineName(k), cases[k].command));
    BoardProcess board(args);
    ASSERT_TRUE(board.started());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string name = engineName(k);
        const std::string id = board.newGame(R"({"turnMs":1500,"white":")" + name + "\"}");
        EventListener events(board.port(), id);
        // An engine that fails at its start ends the game with no move made. The others fail only
        // when asked, so the person moves first and that one stone stays on the board.
        if (!cases[k].failsAtStart) board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})");
        const auto g = events.waitForState(gameOver, 10s);
        ASSERT_TRUE(g) << cases[k].command;
        EXPECT_EQ((*g)["winner"], "black") << cases[k].command;
        // The reason must open with the right engine and side, such as "a (white) ", so that a
        // loss is not put down to another engine.
        EXPECT_TRUE((*g)["reason"].get<std::string>().starts_with(name + " (white) "))
            << (*g)["reason"];
        EXPECT_NE((*g)["reason"].get<std::string>().find(cases[k].reason), std::string::npos)
            << (*g)["reason"];
        EXPECT_EQ((*g)["moves"].size(), cases[k].failsAtStart ? 0u : 1u);
        // The game must not be left showing a side as thinking once its engine has lost.
        EXPECT_EQ((*g)["thinking"], nullptr);
    }
    // The board still answers after all the failures above.
    EXPECT_EQ(board.get("/api/engines").first, 200);
    EXPECT_TRUE(board.waitForNoChildren(5s)); // every engine ended and reaped
}

TEST(Match, RenjuFoulByAnEngineLoses) {
    InputLog log;
    BoardProcess board({engineOption("e", standIn("--moves=7,7 --log=" + log.path()))});
    ASSERT_TRUE(board.started());
    // Black has 5,7 and 6,7 in a row and 7,5 and 7,6 in a column, so a stone at 7,7 makes two open
    // threes at once. White's stones lie at the edges, out of the way. Eight moves leave black,
    // the engine, to play.
    const std::string id = board.newGame(
        R"({"rule":"renju","black":"e","white":"person",
            "moves":[[5,7],[0,0],[6,7],[0,2],[7,5],[0,4],[7,6],[14,14]]})");
    EventListener events(board.port(), id);
    const auto g = events.waitForState(gameOver);
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)["winner"], "white");
    EXPECT_EQ((*g)["reason"], "black loses by a foul: double three at 7,7");
    // The foul stone is kept in the record: eight given moves and the engine's own make nine.
    EXPECT_EQ((*g)["moves"].size(), 9u);
    // The position with the foul stone does not replay, and is over.
    const auto [status, refused] = board.post("/api/games/" + id + "/analysis", "{}");
    EXPECT_EQ(status, 409);
    EXPECT_EQ(refused["error"], "the position after 9 moves is over: black loses by a foul: "
                                "double three at 7,7");
    // The times stay in step with the moves, one for each, given moves included.
    EXPECT_EQ((*g)["moveMs"].size(), 9u);
    const auto lines = log.lines();
    // A game that begins from a position is sent as a BOARD block in the order played. The third
    // number is seen from the engine: 1 for its own stones, 2 for the other side's.
    const std::vector<std::string> position = {"BOARD", "5,7,1", "0,0,2", "6,7,1",   "0,2,2",
                                               "7,5,1", "0,4,2", "7,6,1", "14,14,2", "DONE"};
    // The block follows START and six INFO lines, hence the offset of 7. The length is checked
    // first because the iterators below would otherwise run past the end.
    ASSERT_GE(lines.size(), 7 + position.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 7 + position.size()),
              position);
}

TEST(Match, UndoResumesTheEngineWithTheWholePosition) {
    InputLog log;
    BoardProcess board({engineOption("e", standIn("--log=" + log.path())),
                        engineOption("slow", standIn("--delay=60000"))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e"})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    ASSERT_TRUE(events.waitForState(movesAtLeast(2)));
    // One undo takes back the engine's answer and the person's move before it, so the person is to
    // move again, here on an empty board.
    const auto [status, g] = board.post("/api/games/" + id + "/undo", "");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(g["moves"], json::array());
    EXPECT_EQ(g["moveMs"], json::array());
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":8,"y":8})").first, 200);
    // A state with two moves was already seen before the undo, so a bare count could match the old
    // position. The first move 8,8 tells the new one apart.
    const auto after = events.waitForState([](const json& s) {
        return s["moves"].size() == 2 && s["moves"][0] == json::parse("[8,8]");
    });
    ASSERT_TRUE(after);
    const auto lines = log.lines();
    // After an undo a TURN would build on stones that are gone, so the engine gets the position
    // afresh in a BOARD block. The block follows straight on the old TURN, with no new START
    // between them, and 8,8 is marked 2 as the other side's stone.
    const std::vector<std::string> tail = {"TURN 7,7", "BOARD", "8,8,2", "DONE"};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), tail);

    // No undo while the engine thinks.
    const std::string slow = board.newGame(R"({"white":"slow"})");
    // This engine waits 60 s before it answers, so the undo below surely arrives while it is
    // thinking.
    ASSERT_EQ(board.post("/api/games/" + slow + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto [refused, answer] = board.post("/api/games/" + slow + "/undo", "");
    EXPECT_EQ(refused, 409);
    EXPECT_EQ(answer["error"], "wait for the engine's move");
}

TEST(Match, UndoAfterACrashStartsTheEngineAgain) {
    // The engine answers its first request and crashes on the second, so the game is lost with
    // three moves on the board.
    BoardProcess board({engineOption("e", standIn("--crash=2"))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e"})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    ASSERT_TRUE(events.waitForState(movesAtLeast(2)));
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":8,"y":8})").first, 200);
    const auto lost = events.waitForState(gameOver);
    ASSERT_TRUE(lost);
    EXPECT_NE((*lost)["reason"].get<std::string>().find("crashed"), std::string::npos);
    EXPECT_TRUE(board.waitForNoChildren(5s));
    // The crashed engine gave no answer, so only the person's 8,8 is taken back. Two moves remain
    // and a finished game is being played again.
    const auto [status, g] = board.post("/api/games/" + id + "/undo", "");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(g["status"], "playing");
    EXPECT_EQ(g["moves"].size(), 2u);
    // The old process was seen to be gone above, so this one child is a new process, started by
    // the undo itself.
    EXPECT_EQ(board.children().size(), 1u);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":9,"y":9})").first, 200);
    // The new process has been asked for a single move so far and answers it, which brings the
    // game to four moves.
    const auto resumed = events.waitForState(
        [](const json& s) { return s["moves"].size() == 4 && s["status"] == "playing"; });
    EXPECT_TRUE(resumed);
}

TEST(Match, ImportedGamesResumeFromTheirPosition) {
    InputLog log;
    BoardProcess board({engineOption("e", standIn("--log=" + log.path()))});
    ASSERT_TRUE(board.started());
    // Three given moves leave white to play, so the engine moves as soon as the game is made,
    // without any request for a move.
    const std::string fromMoves = board.newGame(R"({"white":"e","moves":[[7,7],[8,8],[9,9]]})");
    EventListener events(board.port(), fromMoves);
    const auto g = events.waitForState(movesAtLeast(4));
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)["moves"][3], json::parse("[0,0]"));
    // No time was measured for a move that came with the game, so it is recorded as 0.
    EXPECT_EQ((*g)["moveMs"][0], 0);
    // The engine is white here, so white's 8,8 is marked 1 and black's 9,9 is marked 2: the
    // numbers stand for own and other, not for black and white.
    EXPECT_TRUE(log.has("8,8,1"));
    EXPECT_TRUE(log.has("9,9,2"));

    // The record is split into cells at each letter: h8, i9, j10 are 7,7, 8,8, 9,9.
    const auto [status, fromList] =
        board.post("/api/games", R"({"white":"person","record":"h8i9j10"})");
    ASSERT_EQ(status, 201);
    EXPECT_EQ(fromList["moves"], json::parse("[[7,7],[8,8],[9,9]]"));
    EXPECT_EQ(fromList["toMove"], "white");
    // The record's own size 9 wins over the 15 in the request, and its rule 4 is read as renju.
    // Letters count from a = 0, so ee is 4,4 and fe is 5,4. The raw string needs its J delimiter
    // because the text contains a closing bracket followed by a quote.
    const auto [status2, fromSgf] = board.post(
        "/api/games",
        R"J({"white":"person","size":15,"record":"(;FF[4]GM[4]SZ[9]RU[4];B[ee];W[fe])"})J");
    ASSERT_EQ(status2, 201);
    EXPECT_EQ(fromSgf["size"], 9);
    EXPECT_EQ(fromSgf["rule"], "renju");
    EXPECT_EQ(fromSgf["moves"], json::parse("[[4,4],[5,4]]"));
    // A move list gives no size: the error says which would hold it.
    const auto [status3, tooSmall] = board.post("/api/games", R"({"size":15,"record":"h8a16"})");
    // a16 is 0,15, one row beyond a board of 15, whose rows run from 0 to 14; the smallest board
    // that holds it is 16.
    EXPECT_EQ(status3, 400);
    EXPECT_EQ(tooSmall["error"], "the moves do not replay: move 2, 0,15: 0,15 is off the board "
                                 "(the record gives no board size: choose 16 or more)");
}

TEST(Match, AnEngineThatIgnoresEndIsKilledAndReaped) {
    BoardProcess board({engineOption("e", standIn("--ignore-end"))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e"})");
    ASSERT_EQ(board.children().size(), 1u);
    // The request returns without waiting for the engine to end, which is why the child can still
    // be counted on the next line.
    ASSERT_EQ(board.client()->Delete(("/api/games/" + id).c_str())->status, 204);
    EXPECT_EQ(board.children().size(), 1u); // still there within the grace
    EXPECT_TRUE(board.waitForNoChildren(5s));
}

TEST(Match, AnEngineSpammingLinesKeepsTheLastOnesAndThePageALimitedShare) {
    BoardProcess board({engineOption("e", standIn("--spam=3000"))});
    ASSERT_TRUE(board.started());
    // The long turn gives the engine room to write its 3000 lines without losing on time.
    const std::string id = board.newGame(R"({"white":"e","turnMs":20000})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto g = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(g);
    ASSERT_EQ((*g)["lines"].size(), 2000u);
    EXPECT_EQ((*g)["lines"].back()["text"], "0,0");
    EXPECT_EQ((*g)["lines"][1998]["text"], "MESSAGE spam line 2999");
    // The stream carried a burst, then the newest lines with a count of those left out.
    EXPECT_TRUE(events.waitForLine(hasLine("0,0")));
    // The number in the marker depends on timing, so only the text around it is checked.
    const auto marker = events.waitForLine([](const json& l) {
        const std::string text = l["text"];
        return text.starts_with("(") && text.ends_with(" lines not sent)");
    });
    ASSERT_TRUE(marker);
    EXPECT_EQ((*marker)["side"], "white");
}

TEST(Match, MatchClocks) {
    InputLog log;
    BoardProcess board({engineOption("e", standIn("--log=" + log.path()))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e","matchMs":60000})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto g = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(g);
    // The time used depends on the machine, so the clocks are only held to not exceed the 60000 ms
    // they started with.
    EXPECT_LE((*g)["clocks"]["white"].get<long long>(), 60000);
    EXPECT_LE((*g)["clocks"]["black"].get<long long>(), 60000);
    EXPECT_TRUE(log.has("INFO timeout_match 60000"));
    const auto lines = log.lines();
    // The time left has to be the line directly before the TURN, so the engine knows it when it
    // starts to think; finding it anywhere in the log would not show that.
    const auto turn = std::find(lines.begin(), lines.end(), "TURN 7,7");
    ASSERT_NE(turn, lines.end());
    EXPECT_TRUE(turn[-1].starts_with("INFO time_left ")) << turn[-1];

    // Nobody moves in this game. Black's 300 ms run out by themselves, so the board has to end the
    // game without a request to prompt it, and white's clock stays untouched.
    const std::string persons = board.newGame(R"({"white":"person","matchMs":300})");
    EventListener personEvents(board.port(), persons);
    const auto flagged = personEvents.waitForState(gameOver, 5s);
    ASSERT_TRUE(flagged);
    EXPECT_EQ((*flagged)["winner"], "white");
    EXPECT_EQ((*flagged)["reason"], "black ran out of match time");
    EXPECT_EQ((*flagged)["clocks"], json::parse(R"({"black":0,"white":300})"));
}

// The game object is written once for a state and shared by every request and stream that
// sends it; its time is each one's own: a stream opened later gets it as of then.
TEST(Match, AnUnchangedStateCarriesTheTimeOfEachSend) {
    // The engine takes no part: both sides are persons, so no move changes the state while its
    // time is compared.
    BoardProcess board({engineOption("e", standIn())});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"person","matchMs":60000})");
    const json first = board.get("/api/games/" + id).second;
    std::this_thread::sleep_for(200ms);
    const json second = board.get("/api/games/" + id).second;
    EventListener events(board.port(), id);
    const auto streamed = events.waitForState([](const json&) { return true; });
    ASSERT_TRUE(streamed);
    // The clock and the elapsed time must be taken at the same instant, so their sum stays 60000:
    // after 200 ms, for instance, 59800 and 200. A stale clock sent with a fresh elapsed time
    // would break the sum.
    for (const json& g : {first, second, *streamed}) {
        EXPECT_EQ(g["clocks"]["black"].get<long long>() + g["turnElapsedMs"].get<long long>(),
                  60000);
        EXPECT_EQ(g["clocks"]["white"], 60000);
    }
    // A state sent with the time of the first request would show a difference of 0 here, in spite
    // of the sleep of 200 ms.
    EXPECT_GE(second["turnElapsedMs"].get<long long>() - first["turnElapsedMs"].get<long long>(),
              200);
    EXPECT_GE((*streamed)["turnElapsedMs"], second["turnElapsedMs"]);
    // With the two time fields removed, the first answer and the streamed state must be equal,
    // which shows that nothing else changed between them.
    json untimed = first, untimedLater = *streamed;
    for (json* g : {&untimed, &untimedLater})
        for (const char* key : {"turnElapsedMs", "clocks"}) g->erase(key);
    EXPECT_EQ(untimed, untimedLater);
}

// 400 ms a move against a match clock of 1000 ms: the third move overruns it.
TEST(Match, AnEngineRunsOutOfMatchTime) {
    // Two answers use about 800 ms of the 1000. The third would end near 1200 ms, later than the
    // clock and the tolerance of 100 ms together.
    BoardProcess board({engineOption("e", standIn("--delay=400")), "--turn-tolerance", "100"});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e","matchMs":1000})");
    EventListener events(board.port(), id);
    json g;
    // The limit of four rounds ends the test even if the clock never runs out.
    for (int k = 0; k < 4 && !gameOver(g); ++k) {
        const std::string move = R"({"x":)" + std::to_string(k) + R"(,"y":9})";
        ASSERT_EQ(board.post("/api/games/" + id + "/moves", move).first, 200);
        // Round k is done at 2k + 2 moves, or earlier if the game ends. For k = 2 the sixth move
        // does not come, and without the second condition the wait would fail.
        const auto next = events.waitForState(
            [k](const json& s) { return s["moves"].size() >= 2u * k + 2 || gameOver(s); });
        ASSERT_TRUE(next);
        g = *next;
    }
    ASSERT_TRUE(gameOver(g));
    // Three moves of the person and two of the engine; the late third answer is not played.
    EXPECT_EQ(g["moves"].size(), 5u);
    EXPECT_EQ(g["reason"], "e (white) ran out of match time");
    // The overrun is shown as 0 and not as a negative time.
    EXPECT_EQ(g["clocks"]["white"], 0);
}

TEST(Match, LongLinesAreCutAndTheRestDropped) {
    BoardProcess board({engineOption("e", standIn("--long=100000"))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e"})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto g = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(g);
    // The rest of the long line must not be taken for an answer: the move after it is read as a
    // line of its own and the game goes on.
    EXPECT_EQ((*g)["status"], "playing");
    const json& lines = (*g)["lines"];
    ASSERT_GE(lines.size(), 2u);
    const std::string cut = lines[lines.size() - 2]["text"];
    // The first 1024 characters are kept, and three dots mark the cut.
    EXPECT_EQ(cut.size(), 1024u + 3);
    EXPECT_TRUE(cut.starts_with("MESSAGE xxx") && cut.ends_with("x..."));
    EXPECT_EQ(lines.back()["text"], "0,0");
}

// A child the engine started keeps the engine's output open; the engine is reaped when it
// exits all the same, and the child ends with it.
TEST(Match, AnEngineIsReapedWithTheChildrenOfItsGroup) {
    BoardProcess board({engineOption("e", standIn("--fork"))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"e"})");
    EventListener events(board.port(), id);
    // The child's pid comes in a line, written before or after the stream opened.
    const auto childLine = [](const json& l) {
        return l["text"].get<std::string>().starts_with("MESSAGE child=");
    };
    // The state holds the lines written before the stream opened, and later ones come as events.
    // Looking in only one of the two would miss the pid in some runs.
    const auto first = events.waitForState([](const json& g) { return g.is_object(); });
    ASSERT_TRUE(first);
    std::optional<json> line;
    for (const json& l : (*first)["lines"])
        if (childLine(l)) line = l;
    if (!line) line = events.waitForLine(childLine);
    ASSERT_TRUE(line);
    // "MESSAGE child=" has 14 characters, so the number starts at offset 14.
    const pid_t child = std::atoi((*line)["text"].get<std::string>().c_str() + 14);
    // atoi gives 0 when there is no number, and 0 names no single process to look for.
    ASSERT_GT(child, 0);
    EXPECT_FALSE(processGone(child));
    ASSERT_EQ(board.client()->Delete(("/api/games/" + id).c_str())->status, 204);
    EXPECT_TRUE(board.waitForNoChildren(5s));
    // The child was started by the engine, so it is followed by its pid. It may go a little later
    // than the engine, hence the polling with a limit of 5 s.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!processGone(child) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(processGone(child));
}

// Beyond what the board keeps, an engine's words are dropped and counted; its answer still
// comes through at once.
TEST(Match, AFloodOfWordsIsDroppedAndTheAnswerStillCounts) {
    BoardProcess board({engineOption("e", standIn("--spam=50000"))});
    ASSERT_TRUE(board.started());
    // The 3000 ms have to cover the flood as well: an answer held up behind 50000 lines would lose
    // on time.
    const std::string id = board.newGame(R"({"white":"e","turnMs":3000})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto g = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(g);
    // The game is still being played, so the flood neither cost the engine its turn nor hid its
    // move.
    EXPECT_EQ((*g)["status"], "playing");
    const json& lines = (*g)["lines"];
    EXPECT_EQ(lines.back()["text"], "0,0");
    // The note takes its place in the order of the lines, after the words that were kept and
    // directly before the answer. Its count depends on timing, so only the text around the number
    // is checked.
    const std::string note = lines[lines.size() - 2]["text"];
    EXPECT_TRUE(note.starts_with("(") &&
                note.ends_with(" lines not kept: the engine wrote too fast)"))
        << note;
}
