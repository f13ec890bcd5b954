// A series: the games of a schedule played with a concurrency, each worker keeping its engine
// processes from game to game through the core's game driver, the standings of every pairing
// kept as games end, and a callback for each finished game. The match runner creates one per
// run; its workers, the signal thread and the callback share it under its lock.
#pragma once
#include "manager/game.h"
#include "manager/schedule.h"
#include "manager/standings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace manager {

// One engine of a series, as the runner's command line or the board's request gives it.
struct SeriesEngine {
    std::string name, command, dir;
    long long turnMs = 5000, matchMs = 0; // 0: no match clock
    long long toleranceMs = 1000;         // beyond the limits before a loss on time
    int threads = 0;                      // INFO thread_num; 0: not sent
    long long maxMemory = 0;              // INFO max_memory; 0: not sent
    int depth = 0;                        // INFO max_depth; 0: not sent
    long long nodes = 0;                  // INFO max_node; 0: not sent
    std::vector<std::pair<std::string, std::string>> options; // INFO KEY VALUE
};

// A game to play: who, on which board, from which stones.
struct SeriesGame {
    int slot = 0; // its place in the schedule
    int size = 15;
    Rule rule = Rule::freestyle;
    int drawAfter = 0;        // a draw once so many stones are on the board; 0: the full board only
    int black = 0, white = 0; // engine indices
    std::vector<Move> opening;
    bool keepMessages = false; // the engines' MESSAGE lines go into PlayedGame::messages
};

// A line an engine wrote during a game, for the -msg file.
struct EngineMessage {
    Colour side = Colour::black;
    std::string text;
};

struct PlayedGame {
    Game game;                     // every move from the empty board, the result and its sentence
    std::string endReason;         // the reason's short name: "five", "time", "crash", ...
    int openingMoves = 0;          // the first moves of game.moves, placed from the book
    std::vector<long long> moveMs; // for each move; 0 for the opening's
    std::vector<EngineMessage> messages;
    bool interrupted = false; // stopped before its end: not a result
    std::string couldNotRun;  // an engine that could not be run at all: why ("" otherwise)
};

// The driving of games, one at a time, by one worker; it keeps its engines between games.
class GamePlayer {
  public:
    virtual ~GamePlayer() = default;
    virtual PlayedGame play(const SeriesGame& request) = 0;
    // From another thread: the game in flight ends now (its engines get END, then are killed)
    // and play() returns it interrupted; later calls of play() return at once.
    virtual void stop() = 0;
};

class Series {
  public:
    using MakePlayer = std::function<std::unique_ptr<GamePlayer>()>;
    using MakeRequest = std::function<SeriesGame(const ScheduledGame&)>;
    // Runs under the series' lock, one finished game at a time, after the standings counted
    // it; false stops the series from starting games (the in-flight ones still finish).
    using OnGameEnd =
        std::function<bool(const ScheduledGame&, const PlayedGame&, const Standings&)>;

    // `toPlay` in the order to start them; `schedule` is the whole one, for the pairings.
    Series(const std::vector<ScheduledGame>& schedule, std::vector<ScheduledGame> toPlay,
           int concurrency, MakePlayer makePlayer, MakeRequest makeRequest, OnGameEnd onGameEnd);

    // Counts a game finished before (a resumed run), before run().
    void addFinished(const ScheduledGame& g, Result result, const std::string& reason);
    // Plays until every game is done, the callback said stop, or stop() came.
    void run();
    // From any thread: no game starts after this, and the games in flight are ended.
    void stop();
    bool stopped() const { return stopping_; }
    // Why an engine could not be run at all, once a game said so (the series then stops
    // starting games and does not count that one); "" otherwise.
    std::string fatal();

  private:
    void work(GamePlayer& player);

    std::vector<ScheduledGame> toPlay_;
    int concurrency_;
    MakePlayer makePlayer_;
    MakeRequest makeRequest_;
    OnGameEnd onGameEnd_;
    std::mutex mutex_; // guards next_, players_, standings_ and the callback
    std::size_t next_ = 0;
    bool decided_ = false; // the callback said stop, or an engine could not be run
    std::string fatal_;
    std::atomic<bool> stopping_ = false;
    std::vector<GamePlayer*> players_;
    Standings standings_;
};

} // namespace manager
