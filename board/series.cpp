/*
 * Plays a schedule of games between engines as games of the board and streams the progress to its
 * pages. The core series calls back into BoardSeries: playOne sets up a Match and waits for its
 * end through a GameWatch, and gameEnded books the result. The record, the entries and two version
 * counters are shared under mutex_, and nextEvents compares the counters with a reader's cursor to
 * see what is new. SeriesTable reserves the places for a series before starting it, and run gives
 * them back at the end.
 */
#include "board/series.h"

#include "board/seriesJson.h"
#include "manager/gameFiles.h"
#include "manager/seriesPlayer.h"

namespace board {

namespace {

std::vector<ScheduledGame> scheduleOf(const SeriesSettings& s) {
    ScheduleOptions o;
    o.engines = static_cast<int>(s.engines.size());
    o.games = s.games;
    o.repeat = s.repeat;
    o.openings = static_cast<int>(s.book.size());
    return makeSchedule(o);
}

// Times and tolerance are the same for all engines of a series. Threads are set per engine in the
// series settings, while memory and info come from the engine's own entry.
SeriesEngine seriesEngine(const SeriesSettings& s, std::size_t k) {
    const EngineSpec& e = s.engines[k];
    SeriesEngine out;
    out.name = e.name;
    out.command = e.command;
    out.dir = e.workingDirectory;
    out.turnMs = s.turnMs;
    out.matchMs = s.matchMs;
    out.toleranceMs = s.toleranceMs;
    out.threads = s.threads[k];
    out.maxMemory = e.memory;
    out.options = e.info;
    return out;
}

// No more workers than games: a concurrency of 8 with 3 games gives 3.
int workers(const SeriesSettings& s, std::size_t games) {
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(s.concurrency), games));
}

} // namespace

// What one game of the series tells: the series' recorder (the core's) hears it all, the
// series page the moves, and the player waiting for the end its end.
class BoardSeries::GameWatch final : public GameObserver {
  public:
    GameWatch(BoardSeries& series, GameObserver& recorder, int slot)
        : series_(series), recorder_(recorder), slot_(slot) {}

    void engineLine(const GameLine& l) override { recorder_.engineLine(l); }
    void engineAsked(Colour c) override { recorder_.engineAsked(c); }
    void moved(Colour c, Move m, long long ms, const std::optional<Report>& r) override {
        // The recorder hears the move before the series page does.
        recorder_.moved(c, m, ms, r);
        series_.gameMoved(slot_, m);
    }
    void ended(const GameEnd& e) override {
        recorder_.ended(e);
        std::lock_guard lock(mutex_);
        // The first end counts for the waiting player; a later one is still passed to the recorder
        // but does not replace it.
        if (end_) return;
        end_ = e;
        done_.notify_all();
    }

    // Waits for the end; a stop closes the game, which ends it without a result.
    GameEnd wait(Match& match, const std::atomic<bool>* stop) {
        std::unique_lock lock(mutex_);
        while (!end_) {
            if (stop && stop->load()) {
                // Closing leads to ended, which takes this same mutex, so holding it here could
                // deadlock. The loop then looks at end_ again.
                lock.unlock();
                match.close();
                lock.lock();
                continue;
            }
            // Setting the stop flag does not wake this condition variable, so the wait is cut into
            // intervals to notice it.
            done_.wait_for(lock, SERIES_STOP_POLL);
        }
        return *end_;
    }

  private:
    BoardSeries& series_;
    GameObserver& recorder_;
    int slot_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::optional<GameEnd> end_;
};

// The schedule is made in the initializer list because the body moves settings away.
BoardSeries::BoardSeries(std::string id, SeriesSettings settings, Games& games)
    : games_(games), schedule_(scheduleOf(settings)) {
    record_.id = std::move(id);
    record_.settings = std::move(settings);
    for (const EngineSpec& e : record_.settings.engines) record_.names.push_back(e.name);
    record_.scheduled = static_cast<int>(schedule_.size());
    record_.standings = Standings(schedule_);

    std::vector<SeriesEngine> engines;
    for (std::size_t k = 0; k < record_.settings.engines.size(); ++k)
        engines.push_back(seriesEngine(record_.settings, k));
    // Runs later, on the core series' behalf, and reads the settings without mutex_; that holds
    // only while nothing changes them after construction.
    const auto makeRequest = [this](const ScheduledGame& g) {
        const SeriesSettings& s = record_.settings;
        SeriesGame r;
        r.slot = g.slot;
        r.size = s.size;
        r.rule = s.rule;
        r.black = g.black;
        r.white = g.white;
        // A negative opening means none, and the game's opening then stays empty.
        if (g.opening >= 0) r.opening = s.book[static_cast<std::size_t>(g.opening)].moves;
        return r;
    };
    // The engine list is captured by value, as the local vector is gone by the time players are
    // made.
    const auto makePlayer = [this, engines] {
        return makeSeriesPlayer(engines, [this](const SeriesGame& r, const GameSetup& setup,
                                                GameObserver& recorder, GameEngines& kept,
                                                const std::atomic<bool>* stop) {
            return playOne(r, setup, recorder, kept, stop);
        });
    };
    series_ = std::make_unique<manager::Series>(
        schedule_, schedule_, workers(record_.settings, schedule_.size()), makePlayer, makeRequest,
        [this](const ScheduledGame& g, const PlayedGame& played, const Standings& standings) {
            return gameEnded(g, played, standings);
        });
}

// The thread uses this object, and destroying a std::thread that is still joinable would terminate
// the program.
BoardSeries::~BoardSeries() {
    join();
}

// The same figure is reserved by SeriesTable::create and released by run, so it must not change in
// between.
int BoardSeries::units() const {
    return workers(record_.settings, schedule_.size());
}

bool BoardSeries::running() const {
    std::lock_guard lock(mutex_);
    return record_.status == "running";
}

// To be called once, after the places are reserved, because run releases them.
void BoardSeries::start() {
    thread_ = std::thread([this] { run(); });
}

void BoardSeries::run() {
    series_->run();
    const std::string fatal = series_->fatal();
    games_.release(units());
    std::lock_guard lock(mutex_);
    record_.running.clear();
    // A fatal error replaces any earlier reason for stopping, even a decided test.
    if (!fatal.empty()) {
        record_.stopped = "engine";
        // A stop counts only if it cut something short: asked for after 10 of 10 games had
        // finished, it leaves the series done.
        record_.note = fatal;
    } else if (stopAsked_ && record_.stopped.empty() &&
               static_cast<int>(record_.finished.size()) < record_.scheduled) {
        record_.stopped = "stopped";
    }
    // A series ended by its test has reached its goal, so "sprt" counts as done.
    record_.status = record_.stopped.empty() || record_.stopped == "sprt" ? "done" : "stopped";
    stateChanged();
}

void BoardSeries::stop() {
    {
        std::lock_guard lock(mutex_);
        stopAsked_ = true;
    }
    // Called without mutex_ because gameEnded takes the locks in the other order: the core series'
    // first, then mutex_.
    series_->stop();
}

void BoardSeries::join() {
    stop();
    // Waits without mutex_, which run and the games still need in order to finish. A second join,
    // such as the destructor's after stopAll, finds nothing to wait for.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    // Ends the event streams: nextEvents returns false from here on.
    closed_ = true;
    changed_.notify_all();
}

// A game of the series as one of the board's games: the core's setup of the game becomes the
// board game's, which drives it on the same core with the engines kept from the game before.
GameEnd BoardSeries::playOne(const SeriesGame& r, const GameSetup& setup, GameObserver& recorder,
                             GameEngines& engines, const std::atomic<bool>* stop) {
    GameRequest request;
    MatchSetup& m = request.setup;
    // Side 0 speaks for both, since seriesEngine gives every engine the same times.
    m.turnMs = setup.sides[0].turnMs;
    m.matchMs = setup.sides[0].matchMs;
    m.toleranceMs = setup.sides[0].toleranceMs;
    m.drawAfter = setup.drawAfter;
    m.keepEngines = setup.keepEngines;
    for (int k = 0; k < 2; ++k) {
        const SideSetup& side = setup.sides[static_cast<std::size_t>(k)];
        m.players[k] = side.name;
        m.commands[k] = side.command;
        m.workingDirectories[k] = side.workingDirectory;
        m.threads[k] = side.threads;
        m.memory[k] = side.maxMemory;
        m.info[k] = side.info;
    }
    std::string error;
    request.game = replay(setup.size, setup.rule, setup.opening, error);
    // The match gets this local object by reference, so once a game is created the function must
    // not return before wait has.
    GameWatch watch(*this, recorder, r.slot);
    const auto match =
        games_.createSeriesGame(std::move(request), record_.id, watch, engines, error);
    if (!match) return {Result::none, EndKind::noStart, "no game could be started: " + error};
    {
        std::lock_guard lock(mutex_);
        SeriesGameView& view = record_.running[r.slot];
        view.slot = r.slot;
        view.gameId = match->id();
        view.black = r.black;
        view.white = r.white;
        // The page starts from the opening stones, and gameMoved appends to them.
        view.moves = setup.opening;
        stateChanged();
    }
    const GameEnd end = watch.wait(*match, stop);
    // Taken back only after the game has ended, so that the next game can use the same processes.
    engines = match->handOverEngines();
    if (end.kind == EndKind::stopped) {
        std::lock_guard lock(mutex_);
        // A stopped game has no result to show, so its view is removed here instead of moving to
        // the finished ones.
        record_.running.erase(r.slot);
        stateChanged();
    }
    return end;
}

void BoardSeries::gameMoved(int slot, Move m) {
    std::lock_guard lock(mutex_);
    auto it = record_.running.find(slot);
    if (it == record_.running.end()) return;
    it->second.moves.push_back(m);
    // Only the boards counter moves, so a stone costs readers a boards event and not the whole
    // state.
    ++boardsVersion_;
    changed_.notify_all();
}

// Under the core series' lock, once a game has been counted in its standings.
bool BoardSeries::gameEnded(const ScheduledGame& g, const PlayedGame& played,
                            const Standings& standings) {
    const GameEntry entry = gameEntry(g, played);
    std::lock_guard lock(mutex_);
    SeriesGameView view;
    // Taking over the running view keeps its gameId. A game that could not be started has no such
    // view, so the fields below are filled from the schedule.
    if (auto it = record_.running.find(g.slot); it != record_.running.end()) {
        view = std::move(it->second);
        record_.running.erase(it);
    }
    view.slot = g.slot;
    view.black = g.black;
    view.white = g.white;
    view.moves.clear();
    view.entry = entry;
    record_.finished.push_back(std::move(view));
    entries_.push_back(entry);
    record_.standings = standings;
    record_.sgf += sgfGame(g, record_.names, played, sgfDateTime());
    bool go = true;
    const SeriesSettings& s = record_.settings;
    if (s.sprt.on) {
        // Only the pair that has just played can have changed its figures. A decision for it ends
        // the whole series: false tells the core to play no more.
        const PairStandings* p = standings.find(g.first, g.second);
        if (p && pairFigures(*p, s.repeat, s.sprt).sprt.decision != SprtDecision::continuing) {
            record_.stopped = "sprt";
            go = false;
        }
    }
    stateChanged();
    return go;
}

// Needs mutex_ held, as the counter is read under it by nextEvents.
void BoardSeries::stateChanged() {
    ++stateVersion_;
    changed_.notify_all();
}

std::string BoardSeries::objectText() const {
    std::lock_guard lock(mutex_);
    return seriesObjectText(record_);
}

std::string BoardSeries::sgfText() const {
    std::lock_guard lock(mutex_);
    return record_.sgf;
}

std::string BoardSeries::summaryText() const {
    std::lock_guard lock(mutex_);
    return seriesSummaryText(record_, entries_);
}

// Appends at most one event. It returns true with out unchanged when until passes without one, and
// false once the series is closed.
bool BoardSeries::nextEvents(StreamCursor& cursor, std::string& out, Clock::time_point until) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) return false;
        const Clock::time_point now = Clock::now();
        // News waits until the interval since the last event is over. If that were 1 s and the
        // last event went out 0.3 s ago, changes during the next 0.7 s would share one event.
        const Clock::time_point stateDue = cursor.stateSent + SERIES_STATE_INTERVAL;
        const Clock::time_point boardsDue = cursor.boardsSent + SERIES_BOARDS_INTERVAL;
        const bool stateNews = cursor.stateVersion != stateVersion_;
        const bool boardsNews = cursor.boardsVersion != boardsVersion_;
        if (stateNews && now >= stateDue) {
            out += "event: state\ndata: " + seriesObjectText(record_) + "\n\n";
            cursor.stateVersion = stateVersion_;
            // A state event counts as a boards event too, so pending board news is not sent again
            // right after it.
            cursor.boardsVersion = boardsVersion_;
            cursor.stateSent = cursor.boardsSent = now;
            return true;
        }
        if (boardsNews && now >= boardsDue) {
            out += "event: boards\ndata: " + seriesBoardsText(record_) + "\n\n";
            cursor.boardsVersion = boardsVersion_;
            cursor.boardsSent = now;
            return true;
        }
        if (now >= until) return true;
        // Sleeps until the earliest moment at which pending news may go out; without news only a
        // change or until ends the wait.
        Clock::time_point wake = until;
        if (stateNews) wake = std::min(wake, stateDue);
        if (boardsNews) wake = std::min(wake, boardsDue);
        changed_.wait_until(lock, wake);
    }
}

std::shared_ptr<BoardSeries> SeriesTable::create(SeriesSettings settings, std::string& error) {
    std::lock_guard lock(mutex_);
    if (closing_) {
        error = "the board is shutting down";
        return nullptr;
    }
    // Every series in the table counts, finished ones too.
    if (series_.size() >= MAX_SERIES) {
        error = "the board holds " + std::to_string(MAX_SERIES) + " series";
        return nullptr;
    }
    const std::string id = std::to_string(nextId);
    auto series = std::make_shared<BoardSeries>(id, std::move(settings), games_);
    // The places must be held before the thread starts. On refusal the series is dropped unstarted
    // and its number is used for the next one.
    if (!games_.reserve(series->units(), error)) return nullptr;
    ++nextId;
    series_[id] = series;
    series->start();
    return series;
}

std::shared_ptr<BoardSeries> SeriesTable::find(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto it = series_.find(id);
    return it == series_.end() ? nullptr : it->second;
}

void SeriesTable::stopAll() {
    std::map<std::string, std::shared_ptr<BoardSeries>> all;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        // Works on a copy so that the table is not locked during the joins, which can take as long
        // as the games need to close.
        all = series_;
    }
    // All are told to stop before the first join, so they wind down side by side and not one after
    // another.
    for (auto& [id, s] : all) s->stop();
    for (auto& [id, s] : all) s->join();
}

} // namespace board
