// The table of the games the board runs, by id: creation within the limit of games with
// running engines, lookup, closing (on request, when untouched for the idle timeout, and all
// at shutdown). The server owns the one table.
#pragma once
#include "board/gameRequest.h"
#include "board/match.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace board {

constexpr int MAX_ENGINE_GAMES = 8; // games with running engines at once

class Games {
  public:
    explicit Games(std::chrono::seconds idleTimeout);
    ~Games();

    // The new game, started; nothing with `error` when MAX_ENGINE_GAMES already run engines.
    std::shared_ptr<Match> create(GameRequest request, std::string& error);
    // The game, touched; nullptr when there is none by that id.
    std::shared_ptr<Match> find(const std::string& id);
    // Undo on the game, refused with `limited` when it would start engines beyond the limit.
    Match::Outcome undo(const std::shared_ptr<Match>& match, bool& limited);
    bool close(const std::string& id);
    void closeAll();

  private:
    struct Table {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<Match>> games;
        long long nextId = 1;
        std::chrono::seconds idleTimeout;
    };
    static void armIdleCheck(const std::shared_ptr<Table>& table, const std::string& id,
                             Clock::time_point when);
    static int engineGames(const Table& table, const Match* except);

    std::shared_ptr<Table> table_;
};

} // namespace board
