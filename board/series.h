// The series the board runs between engines. Each is the manager core's Series over a
// schedule, driven by the core's series player, with every game played as one of the board's
// games (a Match in the game table), so that the full view, its event stream and its engines'
// thinking work as in any game. Beside it, what the series page shows: the standings, the
// games under way with their moves, the finished games, the SGF of them all. The server owns
// the one SeriesTable; each series runs on a thread of its own, its games' threads report to
// it, and the HTTP handlers read it, all under the series' lock (taken after a match's, never
// before one).
#pragma once
#include "board/games.h"
#include "board/seriesRequest.h"
#include "manager/series.h"
#include "manager/seriesSummary.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace board {

constexpr std::size_t MAX_SERIES = 100; // series held at once, finished ones included
constexpr auto SERIES_STOP_POLL = std::chrono::milliseconds(20); // a game looks at its stop flag
// Moves of the games under way go to a stream at most once per this interval, the newest, and
// the whole series object at most once per the other, so that fast engines cannot flood a page.
constexpr auto SERIES_BOARDS_INTERVAL = std::chrono::milliseconds(25);
constexpr auto SERIES_STATE_INTERVAL = std::chrono::milliseconds(100);

// A game of a series, under way or finished.
struct SeriesGameView {
    int slot = 0;
    std::string gameId;       // its game on the board
    int black = 0, white = 0; // engine indices
    std::vector<Move> moves;  // under way: the moves so far
    GameEntry entry;          // finished: how it ended
};

// Everything the series object shows; the series keeps it current.
struct SeriesRecord {
    std::string id;
    SeriesSettings settings;
    std::vector<std::string> names; // of the engines, in the settings' order
    int scheduled = 0;
    std::string status = "running";        // "running" | "done" | "stopped"
    std::string stopped;                   // why it ended early: "" | "sprt" | "stopped" | "engine"
    std::string note;                      // a sentence when it ended otherwise than by its games
    std::map<int, SeriesGameView> running; // by slot
    std::vector<SeriesGameView> finished;  // in the order they ended
    Standings standings{std::vector<ScheduledGame>{}};
    std::string sgf; // every finished game, in the order they ended
};

class BoardSeries {
  public:
    // `games` is the board's game table, which must outlive the series; the settings' share
    // of its limit is reserved already (SeriesTable::create).
    BoardSeries(std::string id, SeriesSettings settings, Games& games);
    ~BoardSeries(); // stops it and waits for its thread
    BoardSeries(const BoardSeries&) = delete;
    BoardSeries& operator=(const BoardSeries&) = delete;

    void start();
    int units() const;    // of the board's limit: its games at once
    bool running() const; // it has not ended yet: its games are its own
    // No game starts after this and the games under way end (their engines get END).
    void stop();
    // Stops it and waits until its thread, its games and its engines are done.
    void join();

    std::string objectText() const;  // the series object
    std::string sgfText() const;     // every finished game
    std::string summaryText() const; // the match runner's JSON summary

    struct StreamCursor {
        std::uint64_t stateVersion = 0, boardsVersion = 0;
        Clock::time_point stateSent{}, boardsSent{};
    };
    // Waits until there is news for `cursor` or `until` comes, then appends the events to
    // `out`: a state event (the series object) after a change but of the moves alone, at most
    // once per SERIES_STATE_INTERVAL, else a boards event (the games under way) at most once per
    // SERIES_BOARDS_INTERVAL. False once the board shuts down.
    bool nextEvents(StreamCursor& cursor, std::string& out, Clock::time_point until);

  private:
    class GameWatch;
    GameEnd playOne(const SeriesGame& request, const GameSetup& setup, GameObserver& recorder,
                    GameEngines& engines, const std::atomic<bool>* stop);
    bool gameEnded(const ScheduledGame& g, const PlayedGame& played, const Standings& standings);
    void gameMoved(int slot, Move m);
    void run();
    void stateChanged(); // under the lock

    Games& games_;
    std::vector<ScheduledGame> schedule_;
    std::unique_ptr<manager::Series> series_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    SeriesRecord record_;
    std::vector<GameEntry> entries_; // the finished games, for the summary
    std::uint64_t stateVersion_ = 1, boardsVersion_ = 0;
    bool stopAsked_ = false;
    bool closed_ = false; // the board shuts down: the streams end
    bool joined_ = false;
};

// The series by id: creation within the limit of games with running engines (a series holds
// its concurrency's share of it until it ends), lookup, and the stop of all at shutdown.
class SeriesTable {
  public:
    explicit SeriesTable(Games& games) : games_(games) {}
    ~SeriesTable() { stopAll(); }

    // The new series, started; nothing with `error` (and 503) when the board cannot run it.
    std::shared_ptr<BoardSeries> create(SeriesSettings settings, std::string& error);
    std::shared_ptr<BoardSeries> find(const std::string& id);
    void stopAll();

  private:
    Games& games_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<BoardSeries>> series_;
    long long nextId = 1;
    bool closing_ = false;
};

} // namespace board
