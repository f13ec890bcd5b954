/*
 * Holds the running matches in one shared table and keeps them within the limits. Checks and the
 * changes that depend on them happen under a single hold of the table's mutex, so two requests at
 * once cannot both take the last place. Locks are taken table first, then match, and code called
 * from a match must not wait for the table the other way round. Games leave the table under the
 * lock but are closed after it is released. Timers hold only a weak pointer to the table, so a
 * pending check does not keep it alive.
 */
#include "board/games.h"

#include "manager/timers.h"

#include <vector>

namespace board {

Games::Games(std::chrono::seconds idleTimeout) : table_(std::make_shared<Table>()) {
    table_->idleTimeout = idleTimeout;
}

Games::~Games() {
    closeAll();
}

// The caller must hold the table's mutex. The matches are asked afresh on each call and no running
// total is kept, so a match that reports fewer units frees them without telling the table.
int Games::engineUnits(const Table& table) {
    int count = 0;
    for (const auto& [id, match] : table.games) count += match->engineUnits();
    return count + table.reserved;
}

namespace {

std::string limitSentence() {
    return "the board already runs " + std::to_string(MAX_ENGINE_GAMES) +
           " games with engines (hints, analyses and series included); finish or close one "
           "first";
}

} // namespace

std::string Games::tableRefusal(const Table& table) {
    if (table.closing) return "the board is shutting down";
    if (table.games.size() >= MAX_GAMES)
        return "the board holds " + std::to_string(MAX_GAMES) + " games; close some first";
    return "";
}

// The id is used up even if a later step throws, so ids do not repeat within a table. The match
// enters the map only after begin(), and because the caller holds the lock no other request can
// find it half set up.
std::shared_ptr<Match> Games::addMatch(GameRequest request,
                                       const std::function<void(Match&)>& prepare) {
    const std::string id = std::to_string(table_->nextId++);
    auto match = std::make_shared<Match>(id, std::move(request.setup), std::move(request.game));
    if (prepare) prepare(*match);
    match->begin();
    table_->games[id] = match;
    armIdleCheck(table_, id, Clock::now() + table_->idleTimeout);
    return match;
}

std::shared_ptr<Match> Games::create(GameRequest request, std::string& error) {
    std::lock_guard lock(table_->mutex);
    error = tableRefusal(*table_);
    if (!error.empty()) return nullptr;
    // A game between two persons, or one whose imported moves already end it, starts no engine and
    // is let in even when the limit is reached.
    const bool needsEngine = !isOver(request.game) && (request.setup.players[0] != PERSON ||
                                                       request.setup.players[1] != PERSON);
    if (needsEngine && engineUnits(*table_) >= MAX_ENGINE_GAMES) {
        error = limitSentence();
        return nullptr;
    }
    return addMatch(std::move(request));
}

std::shared_ptr<Match> Games::createSeriesGame(GameRequest request, const std::string& seriesId,
                                               GameObserver& watcher, GameEngines engines,
                                               std::string& error) {
    std::lock_guard lock(table_->mutex);
    error = tableRefusal(*table_);
    if (!error.empty()) return nullptr;
    // The engine limit is not tested here because the series took its units through reserve(). The
    // lambda may capture by reference since addMatch calls it before returning.
    return addMatch(std::move(request),
                    [&](Match& match) { match.joinSeries(seriesId, watcher, std::move(engines)); });
}

bool Games::reserve(int units, std::string& error) {
    std::lock_guard lock(table_->mutex);
    if (table_->closing) {
        error = "the board is shutting down";
        return false;
    }
    const int used = engineUnits(*table_);
    // All or nothing: with 5 of 8 in use, a series of 3 fits exactly, while one of 4 would make 9
    // and gets no units.
    if (used + units > MAX_ENGINE_GAMES) {
        error = "the board runs " + std::to_string(used) + " of its " +
                std::to_string(MAX_ENGINE_GAMES) +
                " games with engines (hints, analyses and series included), and a series of " +
                std::to_string(units) + " games at once needs " + std::to_string(units) +
                " free; finish or close some first";
        return false;
    }
    table_->reserved += units;
    return true;
}

void Games::release(int units) {
    std::lock_guard lock(table_->mutex);
    // Must be given the same number that reserve() granted; the count is not checked here.
    table_->reserved -= units;
}

// The touch takes the game's lock, which its event streams and engines hold at times: it
// waits outside the table's lock, so that one busy game does not hold up requests to others.
std::shared_ptr<Match> Games::find(const std::string& id) {
    std::shared_ptr<Match> match;
    {
        std::lock_guard lock(table_->mutex);
        auto it = table_->games.find(id);
        if (it == table_->games.end()) return nullptr;
        match = it->second;
    }
    match->touch();
    return match;
}

Match::Outcome Games::undo(const std::shared_ptr<Match>& match, bool& limited) {
    std::lock_guard lock(table_->mutex);
    // The match's own running engines are taken off the count because undo would replace them. At
    // 8 in use, a match that is one of the 8 counts 7 and may go on, while one with idle engines
    // is refused. The lock is held through undo(), so the place cannot be taken in between.
    limited = match->undoStartsEngines() &&
              engineUnits(*table_) - (match->enginesRunning() ? 1 : 0) >= MAX_ENGINE_GAMES;
    if (limited) return {503, limitSentence()};
    return match->undo();
}

Match::Outcome Games::study(const std::shared_ptr<Match>& match, StudyKind kind,
                            StudyRequest request) {
    std::lock_guard lock(table_->mutex);
    // The same reckoning as in undo, here for a running study of the same kind, which the new one
    // replaces.
    if (engineUnits(*table_) - (match->studyRunning(kind) ? 1 : 0) >= MAX_ENGINE_GAMES)
        return {503, limitSentence()};
    return match->startStudy(kind, std::move(request));
}

bool Games::close(const std::string& id) {
    std::shared_ptr<Match> match;
    {
        std::lock_guard lock(table_->mutex);
        auto it = table_->games.find(id);
        if (it == table_->games.end()) return false;
        // The match is taken out before it is closed, so a second request for the same id finds
        // nothing and returns false.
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
        // Set under the same lock as the swap, so no game can slip in after the map is emptied. A
        // second call, such as the destructor's, finds an empty map and does nothing more.
        table_->closing = true;
        games.swap(table_->games);
    }
    for (auto& [id, match] : games) match->close();
}

// One pending check per game: when it comes, the game is closed if nobody touched it since,
// otherwise the check moves to the last touch plus the timeout.
void Games::armIdleCheck(const std::shared_ptr<Table>& table, const std::string& id,
                         Clock::time_point when) {
    std::weak_ptr<Table> weak = table;
    // Called with the table's mutex held, so runAt must not run the callback inside this call: it
    // locks the same mutex, which is not recursive.
    runAt(when, [weak, id] {
        auto t = weak.lock();
        if (!t) return;
        std::shared_ptr<Match> match;
        {
            std::lock_guard lock(t->mutex);
            auto it = t->games.find(id);
            if (it == t->games.end()) return;
            // With a timeout of 600 s, a game last touched at 500 s is due at 1100 s, so the check
            // at 600 s only sets the next one. A game no longer in the table ends its chain of
            // checks.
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
