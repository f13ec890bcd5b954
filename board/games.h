// The table of the games the board runs, by id: creation within the limit of games with
// running engines (a hint or an analysis process counts as one such game), lookup, closing
// (on request, when untouched for the idle timeout, and all at shutdown), and the share of the
// limit that running series hold for their games. The server owns the one table.
#pragma once
#include "board/gameRequest.h"
#include "board/match.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace board {

// Games with running engines at once, hints, analyses and the games of series included.
constexpr int MAX_ENGINE_GAMES = 8;
constexpr std::size_t MAX_GAMES = 1000; // games held at once, finished ones included

class Games {
  public:
    explicit Games(std::chrono::seconds idleTimeout);
    ~Games();

    // The new game, started; nothing with `error` when MAX_ENGINE_GAMES already run engines
    // or MAX_GAMES are held.
    std::shared_ptr<Match> create(GameRequest request, std::string& error);
    // A game of the series `seriesId` (see Match::joinSeries), within the series' reserved
    // share of the limit; nothing with `error` when MAX_GAMES are held.
    std::shared_ptr<Match> createSeriesGame(GameRequest request, const std::string& seriesId,
                                            GameObserver& watcher, GameEngines engines,
                                            std::string& error);
    // Reserves `units` of the limit of games with running engines for a series' games; false
    // with `error` when they are not free. release() gives them back.
    bool reserve(int units, std::string& error);
    void release(int units);
    // The game, touched; nullptr when there is none by that id.
    std::shared_ptr<Match> find(const std::string& id);
    // Undo on the game, refused with `limited` when it would start engines beyond the limit.
    Match::Outcome undo(const std::shared_ptr<Match>& match, bool& limited);
    // A hint or analysis on the game, refused with 503 beyond the limit (the one it replaces
    // does not count).
    Match::Outcome study(const std::shared_ptr<Match>& match, StudyKind kind, StudyRequest request);
    bool close(const std::string& id);
    // Closes every game and refuses new ones from then on.
    void closeAll();

  private:
    struct Table {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<Match>> games;
        long long nextId = 1;
        int reserved = 0;     // units of the limit held by series
        bool closing = false; // set by closeAll: the board is shutting down
        std::chrono::seconds idleTimeout;
    };
    static void armIdleCheck(const std::shared_ptr<Table>& table, const std::string& id,
                             Clock::time_point when);
    static int engineUnits(const Table& table);
    // Under the table's lock: why it takes no new game now ("" when it does).
    static std::string tableRefusal(const Table& table);
    // Under the table's lock: a new game with the next id, prepared by `prepare` before it
    // begins, held and watched for idleness.
    std::shared_ptr<Match> addMatch(GameRequest request,
                                    const std::function<void(Match&)>& prepare = {});

    std::shared_ptr<Table> table_;
};

} // namespace board
