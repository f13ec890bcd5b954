#include "board/games.h"

#include "board/timers.h"

#include <vector>

namespace board {

Games::Games(std::chrono::seconds idleTimeout) : table_(std::make_shared<Table>()) {
    table_->idleTimeout = idleTimeout;
}

Games::~Games() {
    closeAll();
}

int Games::engineGames(const Table& table, const Match* except) {
    int count = 0;
    for (const auto& [id, match] : table.games)
        if (match.get() != except && match->enginesRunning()) ++count;
    return count;
}

std::shared_ptr<Match> Games::create(GameRequest request, std::string& error) {
    std::lock_guard lock(table_->mutex);
    const bool needsEngine = !isOver(request.game) && (request.setup.players[0] != PERSON ||
                                                       request.setup.players[1] != PERSON);
    if (needsEngine && engineGames(*table_, nullptr) >= MAX_ENGINE_GAMES) {
        error = "the board already runs " + std::to_string(MAX_ENGINE_GAMES) +
                " games with engines; finish or close one first";
        return nullptr;
    }
    const std::string id = std::to_string(table_->nextId++);
    auto match = std::make_shared<Match>(id, std::move(request.setup), std::move(request.game));
    match->begin();
    table_->games[id] = match;
    armIdleCheck(table_, id, Clock::now() + table_->idleTimeout);
    return match;
}

std::shared_ptr<Match> Games::find(const std::string& id) {
    std::lock_guard lock(table_->mutex);
    auto it = table_->games.find(id);
    if (it == table_->games.end()) return nullptr;
    it->second->touch();
    return it->second;
}

Match::Outcome Games::undo(const std::shared_ptr<Match>& match, bool& limited) {
    std::lock_guard lock(table_->mutex);
    limited = match->undoStartsEngines() && engineGames(*table_, match.get()) >= MAX_ENGINE_GAMES;
    if (limited)
        return {503, "the board already runs " + std::to_string(MAX_ENGINE_GAMES) +
                         " games with engines; finish or close one first"};
    return match->undo();
}

bool Games::close(const std::string& id) {
    std::shared_ptr<Match> match;
    {
        std::lock_guard lock(table_->mutex);
        auto it = table_->games.find(id);
        if (it == table_->games.end()) return false;
        match = std::move(it->second);
        table_->games.erase(it);
    }
    match->close();
    return true;
}

void Games::closeAll() {
    std::map<std::string, std::shared_ptr<Match>> games;
    {
        std::lock_guard lock(table_->mutex);
        games.swap(table_->games);
    }
    for (auto& [id, match] : games) match->close();
}

// One pending check per game: when it comes, the game is closed if nobody touched it since,
// otherwise the check moves to the last touch plus the timeout.
void Games::armIdleCheck(const std::shared_ptr<Table>& table, const std::string& id,
                         Clock::time_point when) {
    std::weak_ptr<Table> weak = table;
    runAt(when, [weak, id] {
        auto t = weak.lock();
        if (!t) return;
        std::shared_ptr<Match> match;
        {
            std::lock_guard lock(t->mutex);
            auto it = t->games.find(id);
            if (it == t->games.end()) return;
            const Clock::time_point due = it->second->lastTouched() + t->idleTimeout;
            if (due > Clock::now()) {
                armIdleCheck(t, id, due);
                return;
            }
            match = std::move(it->second);
            t->games.erase(it);
        }
        match->close();
    });
}

} // namespace board
