// Hints, analyses and the live search state through a real board and the thinking stand-in:
// what their engines are sent, the marks and figures they show, stop and the kill after 2 s,
// cancelling, the limit of engines, and that no engine process is left.
#include "boardProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>

namespace {

// Turns a condition on one search object into a condition on the whole game state, the form
// waitForState takes. The field is null while the game has no such search, so is_object is asked
// first and `want` gets objects only. Both arguments are captured by value because the returned
// function outlives this call.
std::function<bool(const json&)> studyWhere(const std::string& kind,
                                            std::function<bool(const json&)> want) {
    return [kind, want](const json& g) { return g[kind].is_object() && want(g[kind]); };
}

// Holds however the search ended: by its own time, a stop, a kill or a failure. The tests tell
// these apart by the note.
bool finished(const json& s) {
    return !s["running"].get<bool>();
}

// Two iterations show that the engine is well into its search and has reported a best move. Asking
// for `running` as well rules out a search that got this far and then ended.
bool deepEnough(const json& s) {
    return s["running"].get<bool>() && s["iterations"].size() >= 2;
}

// A set, so that comparing two readings does not depend on the order in which the children are
// listed.
std::set<pid_t> childSet(const BoardProcess& board) {
    const auto v = board.children();
    return {v.begin(), v.end()};
}

// Waits (up to 5 s) until `done` holds: no event tells the test when a process has gone or
// an engine has read a line.
bool waitUntil(const std::function<bool()>& done) {
    // 250 rounds of 20 ms make the 5 s, plus whatever time `done` itself takes.
    for (int k = 0; k < 250; ++k) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One more look after the last sleep, so that a change during that sleep still counts.
    return done();
}

// Waits until the board's children are exactly `expected` (the ones that should be left).
bool waitForChildren(const BoardProcess& board, const std::set<pid_t>& expected) {
    // Equality fails in both directions: when a study's engine is left over, and also when an
    // engine that should have stayed is gone.
    return waitUntil([&] { return childSet(board) == expected; });
}

// Gives the HTTP status, or -1 when no response came, so that a lost connection shows as a wrong
// status in the caller's check instead of reading an empty result.
int remove(const BoardProcess& board, const std::string& path) {
    const auto r = board.client()->Delete(path.c_str());
    return r ? r->status : -1;
}

// Gives every test its own board with three engines to choose from: "think" reports its search and
// logs what it is sent, "stubborn" reports too but ignores a stop, and "plain" runs without these
// options. Games between two persons start no engine, so there the board's children are those of
// the studies alone.
class StudyTest : public ::testing::Test {
  protected:
    // Must stay declared before `board`: members are initialised in this order, and the board's
    // options already use the log's path.
    InputLog log;
    BoardProcess board{{engineOption("think", standIn("--think --log=" + log.path())),
                        engineOption("stubborn", standIn("--think --ignore-stop")),
                        engineOption("plain", standIn())}};

    void SetUp() override { ASSERT_TRUE(board.started()); }
    // Runs after every test of the fixture, so a test has to end what it started, by closing its
    // games or stopping its searches, before it returns.
    void TearDown() override { EXPECT_TRUE(board.waitForNoChildren(5s)) << "an engine is left"; }

    // `moves` is JSON text put into the body as it is, such as "[[7,7],[8,8]]". Black has the
    // first move, so an even number of moves leaves black to move.
    std::string personGame(const std::string& moves = "[]") {
        return board.newGame(R"({"black":"person","white":"person","moves":)" + moves + "}");
    }
    // Returns the status and the parsed answer. `what` is the last part of the path: hint,
    // analysis, moves or undo.
    std::pair<int, json> post(const std::string& id, const std::string& what,
                              const std::string& body) {
        return board.post("/api/games/" + id + "/" + what, body);
    }
};

} // namespace

TEST_F(StudyTest, HintShowsTheSearchAndIsNeverPlayed) {
    // The 4000 ms turn differs from the hint's 300 ms on purpose: in the shared log, timeout_turn
    // tells which engine a block of settings was meant for.
    const std::string id = board.newGame(R"({"white":"think","turnMs":4000})");
    EventListener events(board.port(), id);
    // The game's engine and the hint's log to one file: the game's engine first.
    ASSERT_TRUE(waitUntil([&] { return log.has("INFO show_detail 3"); }));
    // The answer is 202 while the search still runs. The result arrives later, as a state event,
    // which is why the listener was opened before this request.
    const auto [status, g] = post(id, "hint", R"({"ms":300})");
    ASSERT_EQ(status, 202) << g.dump();
    EXPECT_EQ(g["hint"]["engine"], "think"); // the game's engine by default
    EXPECT_TRUE(g["hint"]["running"].get<bool>());
    const auto done = events.waitForState(studyWhere("hint", finished));
    ASSERT_TRUE(done);
    const json& hint = (*done)["hint"];
    EXPECT_EQ(hint["note"], "");
    EXPECT_EQ(hint["side"], "black");
    EXPECT_EQ(hint["ply"], 0);
    EXPECT_EQ(hint["best"], json::parse(R"({"x":0,"y":0})"));
    EXPECT_EQ(hint["lost"], json::parse("[[2,0]]"));
    EXPECT_EQ(hint["pv"], json::parse("[[0,0],[3,0],[4,0]]"));
    EXPECT_EQ(hint["searching"], nullptr);
    ASSERT_GE(hint["iterations"].size(), 2u);
    // The second iteration has fixed figures for depth, eval and nodes, so they are compared
    // exactly, while speed and time are only checked to be numbers.
    const json& second = hint["iterations"][1];
    EXPECT_EQ(second["depth"], "2-4");
    EXPECT_EQ(second["eval"], 20);
    EXPECT_EQ(second["nodes"], 2000);
    EXPECT_TRUE(second["speed"].is_number() && second["timeMs"].is_number()) << second.dump();
    EXPECT_EQ(second["pv"], json::parse("[[0,0],[3,0],[4,0]]"));
    // The figures shown for the hint as a whole are those of its latest iteration.
    EXPECT_EQ(hint["depth"], hint["iterations"].back()["depth"]);
    EXPECT_EQ(hint["nodes"], hint["iterations"].back()["nodes"]);
    EXPECT_EQ((*done)["moves"], json::array()); // a hint is never played by itself
    EXPECT_EQ((*done)["toMove"], "black");
    // Its lines are marked as the hint's; realtime lines are not kept as lines.
    bool infoKept = false;
    for (const json& line : (*done)["lines"]) {
        EXPECT_EQ(line["text"].get<std::string>().find("REALTIME"), std::string::npos);
        if (line["text"] == "INFO DEPTH 1") infoKept = line["source"] == "hint";
    }
    EXPECT_TRUE(infoKept);
    // The hint's engine got its own START, the settings and the empty board.
    EXPECT_TRUE(waitUntil([&] { return log.has("END"); }));
    // The whole log is compared, so an extra line would fail as well. The first seven lines went
    // to the game's engine and the other nine to the hint's. There is no YXSTOP, as the hint ended
    // within its own time, and BEGIN stands where a position with stones would need a BOARD block.
    const std::vector<std::string> sent = log.lines();
    const std::vector<std::string> expected = {"START 15",
                                               "INFO timeout_turn 4000",
                                               "INFO timeout_match 0",
                                               "INFO max_memory 0",
                                               "INFO rule 0",
                                               "INFO thread_num 1",
                                               "INFO show_detail 3",
                                               "START 15",
                                               "INFO timeout_turn 300",
                                               "INFO timeout_match 0",
                                               "INFO max_memory 0",
                                               "INFO rule 0",
                                               "INFO thread_num 1",
                                               "INFO show_detail 3",
                                               "BEGIN",
                                               "END"};
    EXPECT_EQ(sent, expected);
    // Playing the suggestion is a person's move like any other; the hint then goes.
    const auto [moved, after] = post(id, "moves", R"({"x":0,"y":0})");
    ASSERT_EQ(moved, 200);
    EXPECT_EQ(after["hint"], nullptr);
    // Closing the game also ends white's engine, which has been on turn since the person's move.
    EXPECT_EQ(remove(board, "/api/games/" + id), 204);
}

TEST_F(StudyTest, AnalysisOfAnEarlierPositionUntilStopped) {
    const std::string id = personGame("[[7,7],[8,8],[9,9]]");
    EventListener events(board.port(), id);
    // Ply 2 is the position after two of the three moves: 7,7 and 8,8 are on the board, 9,9 is
    // not, and black is to move. With ms 0 the search has no end of its own, so the stop below is
    // what ends it.
    const auto [status, g] =
        post(id, "analysis", R"({"engine":"think","ply":2,"ms":0,"threads":3})");
    ASSERT_EQ(status, 202) << g.dump();
    EXPECT_EQ(g["analysis"]["ply"], 2);
    EXPECT_EQ(g["analysis"]["side"], "black");
    // Between iterations the stand-in searches its best move, 0,0.
    const auto thinking = events.waitForState(studyWhere("analysis", [](const json& a) {
        return deepEnough(a) && a["searching"] == json::parse(R"({"x":0,"y":0})");
    }));
    ASSERT_TRUE(thinking);
    // Neither side of this game is an engine, so the one child is the analysis' engine.
    EXPECT_EQ(board.children().size(), 1u);
    // The 204 only confirms the request; the end of the search is seen in the state event waited
    // for next. The note stays empty because this engine obeys the stop.
    EXPECT_EQ(remove(board, "/api/games/" + id + "/analysis"), 204);
    const auto stopped = events.waitForState(studyWhere("analysis", finished));
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)["analysis"]["note"], "");
    EXPECT_EQ((*stopped)["analysis"]["best"], json::parse(R"({"x":0,"y":0})"));
    EXPECT_TRUE(board.waitForNoChildren(5s));
    // Until stopped is a turn of 24 hours; black to move, so black's stones are its own.
    for (const char* line : {"INFO timeout_turn 86400000", "INFO thread_num 3", "BOARD", "7,7,1",
                             "8,8,2", "DONE", "YXSTOP", "END"})
        EXPECT_TRUE(log.has(line)) << line;
    // The third move was black's and would have been sent as 9,9,1. Its absence shows that the
    // engine got the position of ply 2 and not the live one.
    EXPECT_FALSE(log.has("9,9,1"));
    // Stopping again, or with nothing running, changes nothing.
    EXPECT_EQ(remove(board, "/api/games/" + id + "/analysis"), 204);
    EXPECT_EQ(board.get("/api/games/" + id).second["analysis"]["note"], "");
}

TEST_F(StudyTest, AnEngineThatIgnoresStopIsKilledAndItsBestStays) {
    const std::string id = personGame("[[7,7]]");
    EventListener events(board.port(), id);
    ASSERT_EQ(post(id, "analysis", R"({"engine":"stubborn","ms":0})").first, 202);
    ASSERT_TRUE(events.waitForState(studyWhere("analysis", deepEnough)));
    // The process id is kept so that the end of the test can check this very process, besides the
    // board having no children.
    const std::vector<pid_t> engine = board.children();
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(remove(board, "/api/games/" + id + "/analysis"), 204);
    // The stop request does not wait for the engine: straight after it the analysis still counts
    // as running, because the engine has 2 s to answer before it is killed.
    EXPECT_TRUE(board.get("/api/games/" + id).second["analysis"]["running"].get<bool>());
    const auto killed = events.waitForState(studyWhere("analysis", finished), 10s);
    ASSERT_TRUE(killed);
    EXPECT_EQ((*killed)["analysis"]["note"], "stubborn did not stop within 2 s and was ended");
    // The engine gave no answer to the stop, so this best move can only come from what it reported
    // while searching.
    EXPECT_EQ((*killed)["analysis"]["best"], json::parse(R"({"x":0,"y":0})"));
    EXPECT_TRUE(board.waitForNoChildren(5s));
    EXPECT_TRUE(processGone(engine[0]));
}

TEST_F(StudyTest, MovesAndUndoCancelAHintAndUndoBelowItsPlyAnAnalysis) {
    const std::string id = board.newGame(R"({"white":"plain"})");
    EventListener events(board.port(), id);
    // The game's own engine is the baseline: after each cancelling the children must be back to
    // exactly this set.
    const std::set<pid_t> gameEngine = childSet(board);
    ASSERT_EQ(gameEngine.size(), 1u);
    ASSERT_EQ(post(id, "hint", R"({"engine":"think","ms":0})").first, 202);
    ASSERT_TRUE(events.waitForState(studyWhere("hint", deepEnough)));
    auto [status, g] = post(id, "moves", R"({"x":7,"y":7})");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(g["hint"], nullptr);
    EXPECT_TRUE(waitForChildren(board, gameEngine)) << "the hint's engine is left";
    // Waits for the engine's reply, so that it is the person's turn again. Until then a hint would
    // be refused, and the analysis below would start from another position than ply 2.
    ASSERT_TRUE(events.waitForState(movesAtLeast(2)));

    // An analysis of the live position goes on through a move; an undo below it ends it.
    ASSERT_EQ(post(id, "analysis", R"({"engine":"think","ms":0})").first, 202);
    // A game can have one hint and one analysis at the same time. The next move must end the first
    // and leave the second.
    ASSERT_EQ(post(id, "hint", R"({"engine":"think","ms":0})").first, 202);
    ASSERT_TRUE(events.waitForState(studyWhere("hint", deepEnough)));
    std::tie(status, g) = post(id, "moves", R"({"x":8,"y":8})");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(g["hint"], nullptr);
    EXPECT_TRUE(g["analysis"]["running"].get<bool>());
    EXPECT_EQ(g["analysis"]["ply"], 2);
    ASSERT_TRUE(events.waitForState(movesAtLeast(4)));
    // Against an engine an undo takes back the reply and the person's move together: 4 moves
    // become 2. The analysis is of ply 2, so its position still exists.
    std::tie(status, g) = post(id, "undo", "");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(g["moves"].size(), 2u);
    EXPECT_TRUE(g["analysis"]["running"].get<bool>()); // its two moves are still there
    // A new hint, so that the second undo has one to cancel. That undo goes from 2 moves to 0,
    // below ply 2, and so takes the analysis with it.
    ASSERT_EQ(post(id, "hint", R"({"engine":"think","ms":0})").first, 202);
    std::tie(status, g) = post(id, "undo", "");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(g["moves"], json::array());
    EXPECT_EQ(g["hint"], nullptr);
    EXPECT_EQ(g["analysis"], nullptr);
    EXPECT_TRUE(waitForChildren(board, gameEngine)) << "a hint's or analysis' engine is left";
    EXPECT_EQ(remove(board, "/api/games/" + id), 204);
}

TEST_F(StudyTest, RefusedRequests) {
    const std::string person = personGame("[[7,7],[8,8]]");
    // Black is an engine and is on turn from the start, which is what makes a hint for this game a
    // conflict. It is asked about first, while that engine is still thinking.
    const std::string engineTurn = board.newGame(R"({"black":"stubborn","white":"person"})");
    // Black's stones are at 0,0 to 4,0, five in a row with the ninth move, and white's four lie
    // beside them.
    const std::string won = personGame("[[0,0],[0,1],[1,0],[1,1],[2,0],[2,1],[3,0],[3,1],[4,0]]");
    struct Case {
        std::string id, what, body;
        int status;
        std::string error; // "" for any sentence
    };
    // Conflicts with the state of the game give 409, bad values 400 and an unknown game 404. The
    // game of two moves allows ply 0 to 2, so 3 and -1 are the nearest values outside.
    const std::vector<Case> cases = {
        {engineTurn, "hint", "{}", 409, "it is stubborn (black)'s turn"},
        {won, "hint", "{}", 409, "the game is over"},
        {won, "analysis", "{}", 409,
         "the position after 9 moves is over: black made five in a row"},
        {person, "analysis", R"({"ply":3})", 400, "ply must be a whole number from 0 to 2"},
        {person, "analysis", R"({"ply":-1})", 400, ""},
        {person, "analysis", R"({"engine":"nobody"})", 400, ""},
        {person, "analysis", R"({"engine":"person"})", 400, ""},
        {person, "hint", R"({"threads":0})", 400, ""},
        {person, "hint", R"({"threads":100000})", 400, ""},
        {person, "hint", R"({"ms":-5})", 400, ""},
        {person, "hint", R"({"ms":"1000"})", 400, ""},
        {person, "analysis", "[1]", 400, "the body must be a JSON object"},
        {"77", "hint", "{}", 404, "there is no game 77"},
    };
    for (const Case& c : cases) {
        const auto [status, answer] = post(c.id, c.what, c.body);
        EXPECT_EQ(status, c.status) << c.what << " " << c.body;
        // A fatal check, because the lines below look up "error", which needs an object.
        ASSERT_TRUE(answer.is_object()) << c.body;
        if (!c.error.empty()) {
            EXPECT_EQ(answer["error"], c.error) << c.body;
        }
        EXPECT_TRUE(answer["error"].is_string()) << c.body;
    }
    // An unknown game is an error even for a stop, unlike a stop with nothing running in a known
    // game, which gives 204.
    EXPECT_EQ(remove(board, "/api/games/77/analysis"), 404);
    EXPECT_EQ(board.get("/api/games/" + person).second["analysis"], nullptr);
    // Threads for a game: 1..cores per side.
    EXPECT_EQ(board.post("/api/games", R"({"threads":{"white":0}})").first, 400);
    EXPECT_EQ(board.post("/api/games", R"({"threads":{"red":2}})").first, 400);
    EXPECT_EQ(board.post("/api/games", R"({"threads":3})").first, 400);
    const auto [created, g] =
        board.post("/api/games", R"({"white":"think","threads":{"white":2}})");
    ASSERT_EQ(created, 201);
    // A side not named in the request gets one thread.
    EXPECT_EQ(g["threads"], json::parse(R"({"black":1,"white":2})"));
    EXPECT_EQ(remove(board, "/api/games/" + g["id"].get<std::string>()), 204);
    EXPECT_EQ(remove(board, "/api/games/" + engineTurn), 204);
}

TEST_F(StudyTest, HintsAndAnalysesCountInTheLimitOfEngines) {
    std::vector<std::string> games;
    // Six games with one engine each; with the analysis and the hint below this makes 6 + 1 + 1 =
    // 8, the limit.
    for (int k = 0; k < 6; ++k) games.push_back(board.newGame(R"({"white":"plain"})"));
    const std::string study = personGame("[[7,7]]");
    ASSERT_EQ(post(study, "analysis", R"({"engine":"think","ms":0})").first, 202);
    ASSERT_EQ(post(games[0], "hint", R"({"engine":"think","ms":0})").first, 202); // 8 now
    const char* limit = "the board already runs 8 games with engines (hints, analyses and "
                        "series included); finish or close one first";
    // The game asked about has no hint yet, so this would be a ninth engine. A new game with an
    // engine is refused for the same reason.
    const auto [status, answer] = post(study, "hint", R"({"engine":"think","ms":0})");
    EXPECT_EQ(status, 503);
    EXPECT_EQ(answer["error"], limit);
    EXPECT_EQ(board.post("/api/games", R"({"white":"plain"})").first, 503);
    // A new analysis replaces the running one of its game: it is not a ninth.
    EXPECT_EQ(post(study, "analysis", R"({"engine":"think","ms":0,"ply":0})").first, 202);
    // Waited for rather than checked at once, because the replaced engine may still be ending
    // while the new one starts.
    EXPECT_TRUE(waitUntil([&] { return board.children().size() == 8; }));
    // A stopped analysis no longer counts once it has answered.
    EXPECT_EQ(remove(board, "/api/games/" + study + "/analysis"), 204);
    // Down from 8 to 7, which leaves exactly the one place that the next hint takes.
    EXPECT_TRUE(waitUntil([&] { return board.children().size() == 7; }));
    EXPECT_EQ(post(study, "hint", R"({"engine":"think","ms":0})").first, 202);
    // Closing a game ends its hint (END) with its engines.
    EXPECT_EQ(remove(board, "/api/games/" + games[0]), 204);
    EXPECT_EQ(remove(board, "/api/games/" + study), 204);
    // The first game is closed already, so the statuses are not checked here. TearDown finds out
    // whether an engine is left.
    for (const std::string& id : games) remove(board, "/api/games/" + id);
}

TEST_F(StudyTest, AGameEnginesSearchIsShownAndItsInfoLinesAreNoAnswers) {
    const std::string id = board.newGame(R"({"white":"think","turnMs":600})");
    EventListener events(board.port(), id);
    ASSERT_EQ(post(id, "moves", R"({"x":7,"y":7})").first, 200);
    // Written out because a game engine's search lies one level deeper, under "live" and the side,
    // where studyWhere does not reach.
    const auto thinking = events.waitForState([](const json& g) {
        return g["live"]["white"].is_object() && deepEnough(g["live"]["white"]);
    });
    ASSERT_TRUE(thinking);
    EXPECT_EQ((*thinking)["live"]["black"], nullptr);
    EXPECT_EQ((*thinking)["live"]["white"]["engine"], "think");
    EXPECT_EQ((*thinking)["live"]["white"]["ply"], 1);
    EXPECT_EQ((*thinking)["live"]["white"]["best"], json::parse(R"({"x":0,"y":0})"));
    const auto moved = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)["status"], "playing") << (*moved)["reason"];
    EXPECT_EQ((*moved)["moves"][1], json::parse("[0,0]"));
    // The finished search stays on show after the move, and the undo below clears it.
    EXPECT_FALSE((*moved)["live"]["white"]["running"].get<bool>());
    // A line without a source belongs to the game's engine, whereas a hint's lines carry one. The
    // flag starts false, so the test also fails if the line was not kept at all.
    bool infoKept = false; // and not taken as the answer
    for (const json& line : (*moved)["lines"])
        if (line["text"] == "INFO DEPTH 1") infoKept = !line.contains("source");
    EXPECT_TRUE(infoKept);
    ASSERT_EQ(post(id, "undo", "").first, 200);
    EXPECT_EQ(board.get("/api/games/" + id).second["live"]["white"], nullptr);
    EXPECT_EQ(remove(board, "/api/games/" + id), 204);
}

TEST(StudyShutdown, TheBoardEndsItsHintAndAnalysisEngines) {
    // This engine ignores both the stop and END, so asking it to leave is not enough and the board
    // has to end it by force. It is the only engine given, so the requests below need not name
    // one.
    BoardProcess board({engineOption("stubborn", standIn("--think --ignore-stop --ignore-end"))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"black":"person","white":"person","moves":[[7,7]]})");
    ASSERT_EQ(board.post("/api/games/" + id + "/analysis", R"({"ms":0})").first, 202);
    const std::string other = board.newGame(R"({"black":"person","white":"person"})");
    ASSERT_EQ(board.post("/api/games/" + other + "/hint", R"({"ms":0})").first, 202);
    ASSERT_TRUE(waitUntil([&] { return board.children().size() == 2; }));
    // Read before the board stops, since afterwards it can no longer be asked for its children.
    const std::vector<pid_t> engines = board.children();
    const auto status = board.stop(SIGTERM, 6s);
    ASSERT_TRUE(status) << "the board did not exit";
    // The status is the one from wait: the board must have left by itself on SIGTERM and not have
    // been ended by a signal.
    EXPECT_TRUE(WIFEXITED(*status));
    // Signal 0 sends nothing and only asks whether the process exists, so a result other than 0
    // means that it is gone.
    for (pid_t pid : engines)
        EXPECT_NE(kill(pid, 0), 0) << "engine " << pid << " outlived the board";
}

// Names the engines by their place in the list of cases: 0 gives "a" and 4 gives "e".
static std::string engineName(std::size_t k) {
    return std::string(1, static_cast<char>('a' + k));
}

// A hint's or analysis' engine that fails ends its search with a sentence; the game goes on.
TEST(StudyFailures, MisbehavingEnginesEndTheSearchWithANote) {
    // Each pair holds an engine's command and a part of the note it must lead to. The place in the
    // array also gives the engine its name, so the two loops below must count alike.
    const std::pair<std::string, std::string> cases[] = {
        {standIn("--crash=1"), "crashed (signal 6"},
        {standIn("--junk=1"), "answered \"I think so\", which is not a move"},
        {standIn("--occupied=1"), "answered an illegal move: 7,7 is taken"},
        {standIn("--refuse-start"), "refused START 15"},
        {"/nonexistent/pbrain-none", "could not be started"},
    };
    std::vector<std::string> args;
    for (std::size_t k = 0; k < std::size(cases); ++k)
        args.push_back(engineOption(engineName(k), cases[k].first));
    BoardProcess board(args);
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"black":"person","white":"person","moves":[[7,7]]})");
    EventListener events(board.port(), id);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string name = engineName(k);
        // With the name "a" the body reads {"engine":"a"}. Even the program that does not exist
        // gets 202: its failure to start is told in the note of the search, like the others.
        ASSERT_EQ(
            board.post("/api/games/" + id + "/analysis", R"({"engine":")" + name + "\"}").first,
            202);
        // The name is compared too, because the failed analysis of the round before is also
        // finished and would otherwise be taken for this one.
        const auto ended = events.waitForState([&](const json& g) {
            return g["analysis"].is_object() && g["analysis"]["engine"] == name &&
                   finished(g["analysis"]);
        });
        ASSERT_TRUE(ended) << cases[k].first;
        const std::string note = (*ended)["analysis"]["note"];
        EXPECT_TRUE(note.starts_with(name + " ")) << note;
        EXPECT_NE(note.find(cases[k].second), std::string::npos) << note;
        EXPECT_EQ((*ended)["status"], "playing");
        EXPECT_TRUE(board.waitForNoChildren(5s)) << cases[k].first;
    }
}

TEST(StudyFailures, AnEngineThinkingPastItsTimeIsStopped) {
    InputLog log;
    // The engine would think for 60 s while the hint has 100 ms. The small tolerance lets the
    // board step in soon after that, and since the engine obeys YXSTOP the hint ends with a best
    // move and an empty note.
    BoardProcess board({"--turn-tolerance", "100",
                        engineOption("long", standIn("--think=60000 --log=" + log.path()))});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"black":"person","white":"person"})");
    EventListener events(board.port(), id);
    ASSERT_EQ(board.post("/api/games/" + id + "/hint", R"({"ms":100})").first, 202);
    const auto ended = events.waitForState(studyWhere("hint", finished));
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)["hint"]["note"], "");
    EXPECT_EQ((*ended)["hint"]["best"], json::parse(R"({"x":0,"y":0})"));
    EXPECT_TRUE(log.has("YXSTOP"));
    EXPECT_TRUE(board.waitForNoChildren(5s));
}

// While an analysis and the game's engine think, their marks and figures come as search events
// of that search alone; the moves, the start and the end of a search come as state events.
TEST_F(StudyTest, ASearchChangeAloneIsASearchEventOfThatSearch) {
    const std::string id = board.newGame(R"({"white":"think","turnMs":600})");
    EventListener events(board.port(), id);
    ASSERT_EQ(post(id, "analysis", R"({"engine":"think","ms":0})").first, 202);
    const auto analysis = events.waitForSearch(
        [](const json& e) { return e["search"] == "analysis" && e["iterations"].size() >= 2; });
    ASSERT_TRUE(analysis);
    // The search object as the game object shows it, and nothing of the game beside it.
    const json now = board.get("/api/games/" + id).second["analysis"];
    // Only the names of the fields are compared, as the values change while the analysis runs. A
    // json object lists its keys in sorted order, so `expected`, which begins with "search", has
    // to be sorted before the two can match.
    json keys = json::array(), expected = json::array({"search"});
    for (const auto& [key, value] : analysis->items()) keys.push_back(key);
    for (const auto& [key, value] : now.items()) expected.push_back(key);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ((*analysis)["engine"], "think");
    EXPECT_TRUE((*analysis)["running"].get<bool>());
    EXPECT_EQ((*analysis)["ply"], 0);

    ASSERT_EQ(post(id, "moves", R"({"x":7,"y":7})").first, 200);
    // The analysis is still running here, so events of both searches arrive mixed and are told
    // apart by their "search" field.
    const auto white = events.waitForSearch(
        [](const json& e) { return e["search"] == "white" && e["iterations"].size() >= 2; });
    ASSERT_TRUE(white);
    EXPECT_EQ((*white)["ply"], 1);
    ASSERT_TRUE(events.waitForState(movesAtLeast(2)));
    EXPECT_EQ(remove(board, "/api/games/" + id + "/analysis"), 204);
    ASSERT_TRUE(events.waitForState(studyWhere("analysis", finished)));

    // The state events: the first, the analysis started, the move, the engine's OK and its
    // move, the stop (a few more when changes come together); the iterations of both
    // searches, a dozen each, went as search events.
    int states = 0, searches = 0;
    // A comparison adds 1 when it holds, so this counts the events of each kind.
    for (const std::string& name : events.eventNames()) {
        states += name == "state";
        searches += name == "search";
    }
    // The upper limit fails if iterations were sent as whole states. The lower one is what the two
    // waits above need at least: two iterations from each of two searches. Each message prints the
    // other count.
    EXPECT_LE(states, 10) << searches;
    EXPECT_GE(searches, 4) << states;
    EXPECT_EQ(remove(board, "/api/games/" + id), 204);
}

TEST_F(StudyTest, TheGameNamesTheStudyAskedForLast) {
    const std::string id = personGame("[[7,7]]");
    EXPECT_EQ(board.get("/api/games/" + id).second["lastStudy"], nullptr);
    EXPECT_EQ(post(id, "analysis", R"({"engine":"plain"})").second["lastStudy"], "analysis");
    EXPECT_EQ(post(id, "hint", R"({"engine":"plain"})").second["lastStudy"], "hint");
    // Back to an analysis after the hint, which shows that the field follows the latest request
    // and is not set just once.
    EXPECT_EQ(post(id, "analysis", R"({"engine":"plain","ply":0})").second["lastStudy"],
              "analysis");
    // A refused request changes nothing.
    EXPECT_EQ(post(id, "hint", R"({"engine":"nobody"})").first, 400);
    // The refused request was for a hint, so the field would read "hint" here if it had counted.
    EXPECT_EQ(board.get("/api/games/" + id).second["lastStudy"], "analysis");
    EXPECT_EQ(remove(board, "/api/games/" + id), 204);
}
