// Games driven to their end with the board's stand-in engine: what the engines are sent, the
// moves and their times, one end with its kind and reason for every way a game ends, a side
// played from outside, and engines kept from game to game or started afresh when they died.
#include "manager/engineGame.h"

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace manager;
using namespace std::chrono_literals;

namespace {

std::string standIn(const std::string& arguments = "") {
    return std::string(STAND_IN_ENGINE) + (arguments.empty() ? "" : " " + arguments);
}

// A file the stand-in appends every line it receives to.
class InputLog {
  public:
    InputLog() {
        char name[] = "/tmp/vorlix-game-log-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path_ = name;
    }
    ~InputLog() { std::remove(path_.c_str()); }
    std::string option() const { return "--log=" + path_; }
    std::vector<std::string> lines() const {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::size_t count(const std::string& line) const {
        const auto all = lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }

  private:
    std::string path_;
};

struct Recorder : GameObserver {
    void engineLine(const GameLine& l) override { lines.push_back(l.text); }
    void moved(Colour c, Move m, long long ms, const std::optional<Report>& r) override {
        moves.push_back(m);
        sides.push_back(c);
        times.push_back(ms);
        reports.push_back(r.has_value());
    }
    void ended(const GameEnd& e) override {
        ++ends;
        end = e;
    }
    std::vector<std::string> lines;
    std::vector<Move> moves;
    std::vector<Colour> sides;
    std::vector<long long> times;
    std::vector<bool> reports;
    int ends = 0;
    GameEnd end;
};

SideSetup engineSide(const std::string& name, const std::string& command, int turnMs = 2000) {
    SideSetup s;
    s.name = name;
    s.command = command;
    s.turnMs = turnMs;
    s.toleranceMs = 200;
    return s;
}

GameSetup setupOf(SideSetup black, SideSetup white, Rule rule = Rule::freestyle) {
    GameSetup g;
    g.rule = rule;
    g.sides = {std::move(black), std::move(white)};
    g.startTimeout = 1500ms;
    return g;
}

// Black's five along row 7 while white fills the first row from 0,0.
const std::string BLACK_FIVE = "--moves=7,7/8,7/9,7/10,7/11,7";

} // namespace

TEST(EngineGame, TwoEnginesPlayToAFiveWithTheProtocolOfAManager) {
    InputLog blackLog, whiteLog;
    SideSetup black = engineSide("b", standIn(BLACK_FIVE + " --report " + blackLog.option()));
    black.threads = 2;
    black.maxMemory = 1 << 20;
    black.info = {{"hash_size", "64"}};
    black.showDetail = SHOW_DETAIL_INFO;
    GameSetup setup = setupOf(black, engineSide("w", standIn(whiteLog.option())), Rule::exact);
    Recorder r;
    GameEngines engines;
    const GameEnd end = playGame(setup, r, engines);
    EXPECT_EQ(end.result, Result::blackWins);
    EXPECT_EQ(end.kind, EndKind::five);
    EXPECT_EQ(end.reason, "black made five in a row");
    EXPECT_EQ(r.ends, 1);
    ASSERT_EQ(r.moves.size(), 9u);
    EXPECT_EQ(r.moves[0], (Move{7, 7}));
    EXPECT_EQ(r.moves[1], (Move{0, 0}));
    EXPECT_EQ(r.sides[1], Colour::white);
    for (long long ms : r.times) EXPECT_GE(ms, 0);
    EXPECT_EQ(r.reports, (std::vector<bool>{true, false, true, false, true, false, true, false,
                                            true})); // black writes a report line, white none
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "MESSAGE stand-in engine ready"),
              r.lines.end());
    EXPECT_FALSE(engines[0] || engines[1]); // not kept: both got END
    ASSERT_TRUE(waitForAllEngines(5s));
    const std::vector<std::string> blackStart = {"START 15",
                                                 "INFO timeout_turn 2000",
                                                 "INFO timeout_match 0",
                                                 "INFO max_memory 1048576",
                                                 "INFO rule 1",
                                                 "INFO thread_num 2",
                                                 "INFO show_detail 3",
                                                 "INFO hash_size 64",
                                                 "BEGIN",
                                                 "TURN 0,0"};
    const auto lines = blackLog.lines();
    ASSERT_GE(lines.size(), blackStart.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), blackStart);
    EXPECT_EQ(lines.back(), "END");
    // A side that does not ask for show_detail is not sent it.
    const auto white = whiteLog.lines();
    ASSERT_GE(white.size(), 7u);
    EXPECT_EQ(white[5], "INFO thread_num 1");
    EXPECT_EQ(white[6], "TURN 7,7");
}

TEST(EngineGame, AGameWithAnOpeningAndAMoveLimit) {
    InputLog whiteLog;
    GameSetup setup =
        setupOf(engineSide("b", standIn()), engineSide("w", standIn(whiteLog.option())));
    setup.opening = {{7, 7}, {8, 8}, {9, 9}};
    setup.drawAfter = 6;
    Recorder r;
    GameEngines engines;
    const GameEnd end = playGame(setup, r, engines);
    EXPECT_EQ(end.result, Result::draw);
    EXPECT_EQ(end.kind, EndKind::draw);
    EXPECT_EQ(end.reason, "drawn after 6 moves");
    EXPECT_EQ(r.moves.size(), 3u); // the opening's moves are not the engines'
    EXPECT_EQ(whiteLog.count("7,7,2"), 1u);
    EXPECT_EQ(whiteLog.count("8,8,1"), 1u);
}

// Each misbehaving engine plays white and loses with the kind and the reason of its fault.
TEST(EngineGame, MisbehavingEnginesLoseWithTheRightReason) {
    struct Case {
        std::string arguments;
        EndKind kind;
        std::string reason;
        std::size_t moves; // played before the end; black's first may come before a failed start
    };
    const std::vector<Case> cases = {
        {"--crash-start", EndKind::crash, "w (white) crashed (signal 6", 0},
        {"--crash=2", EndKind::crash, "w (white) crashed (signal 6", 3},
        {"--exit=1", EndKind::crash, "w (white) exited with status 0", 1},
        {"--delay=5000", EndKind::time, "w (white) lost on time: no move after", 1},
        {"--silent-start", EndKind::startTimeout, "w (white) did not answer START", 0},
        {"--refuse-start", EndKind::refusedStart,
         "w (white) refused START 15: \"ERROR unsupported size\"", 0},
        {"--junk=2", EndKind::protocol, "w (white) answered \"I think so\", which is not a move",
         3},
        {"--occupied=1", EndKind::illegal, "w (white) played an illegal move: 7,7 is taken", 1},
        {"--offboard=1", EndKind::illegal,
         "w (white) played an illegal move: 15,0 is off the board", 1},
        {"--ignore-end --occupied=1", EndKind::illegal, "w (white) played an illegal move", 1},
    };
    for (const Case& c : cases) {
        GameSetup setup = setupOf(engineSide("b", standIn(BLACK_FIVE)),
                                  engineSide("w", standIn(c.arguments), 1000));
        Recorder r;
        GameEngines engines;
        const GameEnd end = playGame(setup, r, engines);
        EXPECT_EQ(end.result, Result::blackWins) << c.arguments;
        EXPECT_EQ(end.kind, c.kind) << c.arguments << ": " << end.reason;
        EXPECT_TRUE(end.reason.starts_with(c.reason)) << c.arguments << ": " << end.reason;
        if (c.moves == 0)
            EXPECT_LE(r.moves.size(), 1u) << c.arguments;
        else
            EXPECT_EQ(r.moves.size(), c.moves) << c.arguments;
        EXPECT_EQ(r.ends, 1) << c.arguments;
    }
    const SideSetup missing = engineSide("w", "/nonexistent/pbrain-none");
    Recorder r;
    GameEngines engines;
    const GameEnd end = playGame(setupOf(engineSide("b", standIn()), missing), r, engines);
    EXPECT_EQ(end.kind, EndKind::noStart);
    EXPECT_TRUE(end.reason.starts_with("w (white) could not be started")) << end.reason;
    // Every engine ended, the one that ignores END and the silent one killed after the grace.
    EXPECT_TRUE(waitForAllEngines(END_GRACE + 3s));
}

TEST(EngineGame, ARenjuFoulLosesWithTheStonePlayed) {
    GameSetup setup = setupOf(engineSide("b", standIn("--moves=7,7")),
                              engineSide("w", standIn("--moves=0,0/0,2/0,4/14,14")), Rule::renju);
    setup.opening = {{5, 7}, {0, 0}, {6, 7}, {0, 2}, {7, 5}, {0, 4}, {7, 6}, {14, 14}};
    Recorder r;
    GameEngines engines;
    const GameEnd end = playGame(setup, r, engines);
    EXPECT_EQ(end.result, Result::whiteWins);
    EXPECT_EQ(end.kind, EndKind::foul);
    EXPECT_EQ(end.reason, "black loses by a foul: double three at 7,7");
    EXPECT_EQ(r.moves, (std::vector<Move>{{7, 7}}));
}

// An engine of the analysis GUIs' dialect plays: its INFO lines are never its answer, and the
// report of each move is its last line of the best line's figures.
TEST(EngineGame, AnEngineOfTheAnalysisDialectPlays) {
    GameSetup setup =
        setupOf(engineSide("b", standIn(BLACK_FIVE + " --dialect")), engineSide("w", standIn()));
    struct Reports : Recorder {
        void moved(Colour c, Move m, long long ms, const std::optional<Report>& r) override {
            Recorder::moved(c, m, ms, r);
            if (r) speeds.push_back(r->speed.value_or(0));
        }
        std::vector<long long> speeds;
    } r;
    GameEngines engines;
    const GameEnd end = playGame(setup, r, engines);
    EXPECT_EQ(end.kind, EndKind::five) << end.reason;
    EXPECT_EQ(r.moves.size(), 9u);
    EXPECT_EQ(r.speeds, std::vector<long long>(5, 1426000));
}

TEST(EngineGame, AFloodOfWordsDoesNotStopTheGame) {
    GameSetup setup = setupOf(engineSide("b", standIn(BLACK_FIVE + " --spam=20000")),
                              engineSide("w", standIn("--long=5000")));
    Recorder r;
    GameEngines engines;
    const GameEnd end = playGame(setup, r, engines);
    EXPECT_EQ(end.kind, EndKind::five) << end.reason;
    EXPECT_EQ(r.moves.size(), 9u);
}

// Kept engines get START again on the same process; one that died is started afresh.
TEST(EngineGame, EnginesAreKeptFromGameToGameAndRestartedWhenTheyDied) {
    InputLog blackLog, whiteLog;
    GameSetup setup = setupOf(engineSide("b", standIn(BLACK_FIVE + " " + blackLog.option())),
                              engineSide("w", standIn("--crash=6 " + whiteLog.option())));
    setup.keepEngines = true;
    GameEngines engines;
    Recorder first;
    const std::size_t timersBefore = pendingTimers();
    EXPECT_EQ(playGame(setup, first, engines).kind, EndKind::five);
    // The game cancelled its START and turn timers: nothing of it is left waiting.
    EXPECT_LE(pendingTimers(), timersBefore);
    ASSERT_TRUE(engines[0] && engines[1]);
    EXPECT_TRUE(engines[0]->alive() && engines[1]->alive());
    auto black = engines[0];
    // The white stand-in's sixth request is its second game's second: it crashes there.
    Recorder second;
    const GameEnd end = playGame(setup, second, engines);
    EXPECT_EQ(end.kind, EndKind::crash) << end.reason;
    EXPECT_EQ(second.moves.size(), 3u);
    EXPECT_EQ(engines[0], black);
    EXPECT_FALSE(engines[1]);
    // A new white process: five answers before it crashes at its sixth.
    Recorder third;
    EXPECT_EQ(playGame(setup, third, engines).kind, EndKind::crash);
    EXPECT_EQ(third.moves.size(), 11u);
    EXPECT_EQ(engines[0], black);
    EXPECT_EQ(blackLog.count("START 15"), 3u);
    EXPECT_EQ(blackLog.count("END"), 0u);
    EXPECT_EQ(whiteLog.count("START 15"), 3u);
    engines = {};
    black.reset();
    EXPECT_TRUE(waitForAllEngines(5s));
    EXPECT_EQ(blackLog.lines().back(), "END");
}

// An engine still thinking when its game ended (it hung and lost on time) is not kept: it gets
// END, then SIGKILL, and the next game starts another.
TEST(EngineGame, AHungEngineIsNotKept) {
    GameSetup setup = setupOf(engineSide("b", standIn(BLACK_FIVE)),
                              engineSide("w", standIn("--delay=60000 --ignore-end"), 300));
    setup.keepEngines = true;
    GameEngines engines;
    Recorder first;
    EXPECT_EQ(playGame(setup, first, engines).kind, EndKind::time);
    ASSERT_TRUE(engines[0]);
    EXPECT_FALSE(engines[1]);
    setup.sides[1] = engineSide("w", standIn());
    Recorder second;
    EXPECT_EQ(playGame(setup, second, engines).kind, EndKind::five);
    engines = {};
    EXPECT_TRUE(waitForAllEngines(END_GRACE + 3s));
}

TEST(EngineGame, AGameStoppedFromOutsideHasNoResultAndEndsItsEngines) {
    GameSetup setup =
        setupOf(engineSide("b", standIn("--delay=100")), engineSide("w", standIn("--delay=100")));
    setup.sides[0].turnMs = setup.sides[1].turnMs = 60000;
    std::atomic<bool> stop = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stop = true;
    });
    Recorder r;
    GameEngines engines;
    const GameEnd end = playGame(setup, r, engines, &stop);
    stopper.join();
    EXPECT_EQ(end.result, Result::none);
    EXPECT_EQ(end.kind, EndKind::stopped);
    EXPECT_EQ(r.ends, 1);
    EXPECT_FALSE(engines[0] || engines[1]);
    EXPECT_TRUE(waitForAllEngines(5s));
}

// A side played from outside: its moves come through playOutside under the owner's lock,
// and its match clock runs while it thinks.
TEST(EngineGame, ASideFromOutside) {
    GameSetup setup = setupOf(SideSetup{}, engineSide("w", standIn()));
    setup.sides[0].matchMs = 400;
    setup.sides[1].matchMs = 60000;
    auto lock = std::make_shared<std::mutex>();
    struct Waiter : Recorder {
        void moved(Colour c, Move m, long long ms, const std::optional<Report>& r) override {
            Recorder::moved(c, m, ms, r);
            wake.notify_all();
        }
        void ended(const GameEnd& e) override {
            Recorder::ended(e);
            wake.notify_all();
        }
        std::condition_variable wake;
    } r;
    const auto game = EngineGame::create(setup, r, lockingEnter(lock));
    std::unique_lock held(*lock);
    game->begin();
    EXPECT_EQ(game->playOutside({7, 7}), "");
    EXPECT_EQ(game->playOutside({8, 8}), "it is w (white)'s turn");
    ASSERT_TRUE(r.wake.wait_for(held, 5s, [&] { return r.moves.size() == 2; }));
    EXPECT_EQ(game->playOutside({0, 0}), "0,0 is taken");
    // A takeBack of the engine's move asks it again, with the whole position.
    game->takeBack(1);
    ASSERT_TRUE(r.wake.wait_for(held, 5s, [&] { return r.moves.size() == 3; }));
    EXPECT_EQ(game->game().moves.size(), 2u);
    // Black's clock runs out while it thinks.
    ASSERT_TRUE(r.wake.wait_for(held, 5s, [&] { return r.ends == 1; }));
    EXPECT_EQ(r.end.kind, EndKind::time);
    EXPECT_EQ(r.end.reason, "black ran out of match time");
    EXPECT_EQ(game->playOutside({1, 1}), "the game is over");
    EXPECT_LE(game->clocks()[0], 0);
    EXPECT_FALSE(game->enginesRunning());
    game->stop();
    EXPECT_EQ(r.ends, 1);
    held.unlock();
    EXPECT_TRUE(waitForAllEngines(5s));
}
