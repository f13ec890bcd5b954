#include "board/match.h"

#include "board/gameJson.h"
#include "manager/record.h"

#include <algorithm>

namespace board {

namespace {

// Black makes the move at index 0 and the sides alternate, so the index alone tells who played it.
Colour colourOfMove(std::size_t index) {
    return index % 2 == 0 ? Colour::black : Colour::white;
}

} // namespace

Match::Match(std::string id, MatchSetup setup, Game game) {
    record_.id = std::move(id);
    record_.setup = std::move(setup);
    record_.game = std::move(game);
    // Imported moves get a time of 0, which keeps moveMs as long as the move list; undo reads both
    // at the same index and gives back nothing for these moves.
    record_.moveMs.assign(record_.game.moves.size(), 0);
    record_.clocks = {record_.setup.matchMs, record_.setup.matchMs};
    record_.turnStart = Clock::now();
    lastTouched_ = record_.turnStart;
    changed();
}

Match::~Match() {
    close();
}

void Match::joinSeries(std::string seriesId, GameObserver& watcher, GameEngines engines) {
    std::lock_guard lock(mutex_);
    record_.series = std::move(seriesId);
    watcher_ = &watcher;
    startEngines_ = std::move(engines);
}

GameEngines Match::handOverEngines() {
    std::lock_guard lock(mutex_);
    watcher_ = nullptr;
    return game_ ? game_->handOver() : GameEngines{};
}

// The game's engine sides go to the core; its calls from the engines' and the timer's threads
// come in under the match's lock.
void Match::begin() {
    std::lock_guard lock(mutex_);
    GameSetup setup;
    setup.size = record_.game.size;
    setup.rule = record_.game.rule;
    setup.opening = record_.game.moves;
    setup.drawAfter = record_.setup.drawAfter;
    setup.keepEngines = record_.setup.keepEngines;
    for (Colour c : {Colour::black, Colour::white}) {
        SideSetup& side = setup.sides[sideIndex(c)];
        if (isEngine(c)) {
            side.name = record_.setup.players[sideIndex(c)];
            side.command = record_.setup.commands[sideIndex(c)];
            side.workingDirectory = record_.setup.workingDirectories[sideIndex(c)];
            side.maxMemory = record_.setup.memory[sideIndex(c)];
            side.info = record_.setup.info[sideIndex(c)];
        }
        side.turnMs = record_.setup.turnMs;
        side.matchMs = record_.setup.matchMs;
        side.toleranceMs = record_.setup.toleranceMs;
        side.threads = record_.setup.threads[sideIndex(c)];
        side.showDetail = SHOW_DETAIL_INFO; // the page shows the engines' thinking
    }
    std::weak_ptr<Match> self = weak_from_this();
    game_ = EngineGame::create(
        std::move(setup), *this,
        [self](const std::function<void()>& fn) {
            if (auto m = self.lock()) {
                std::lock_guard held(m->mutex_);
                fn();
            }
        },
        std::move(startEngines_));
    game_->begin();
    changed();
}

bool Match::isEngine(Colour c) const {
    return record_.setup.players[sideIndex(c)] != PERSON;
}

std::string Match::sideName(Colour c) const {
    if (!isEngine(c)) return colourName(c);
    return record_.setup.players[sideIndex(c)] + " (" + colourName(c) + ")";
}

// A new version of the state for the event streams, with the shown values brought up to date.
void Match::changed() {
    if (game_) {
        record_.game = game_->game();
        record_.moveMs = game_->moveMs();
        record_.clocks = game_->clocks();
        record_.turnStart = game_->turnStart();
    }
    const Game& g = record_.game;
    record_.forbidden = forbiddenCells(g);
    record_.moveList = moveListText(g.moves);
    record_.sgf = sgfText(g, record_.setup.players[0], record_.setup.players[1]);
    record_.thinking.reset();
    if (!isOver(g) && isEngine(toMove(g))) record_.thinking = toMove(g);
    bool personMoved = false;
    for (std::size_t k = 0; k < g.moves.size(); ++k)
        if (!isEngine(colourOfMove(k))) personMoved = true;
    record_.canUndo = personMoved && !record_.thinking;
    ++stateVersion_;
    changed_.notify_all();
}

// A change of a search's live state alone. It wakes the streams at most once per
// LIVE_EVENT_INTERVAL (a timer brings the newest marks when it comes), and each stream sends
// such changes at most as often, so that an engine writing thousands of marks a second costs
// a few dozen search events of that search's object alone.
void Match::liveChanged(LiveChange change) {
    if (change == LiveChange::none) return;
    ++liveVersion_;
    const Clock::time_point now = Clock::now();
    // Noted for each change, even when no wake follows, because liveDueTime measures the engine's
    // quiet time from it.
    lastLiveChange_ = now;
    // Were the interval 100 ms, marks at 0, 10 and 20 ms after a quiet spell would wake the
    // streams at 0, arm one timer at 10 and do nothing more at 20; the timer wakes them at 100.
    if (now - lastLiveWake_ >= LIVE_EVENT_INTERVAL) {
        lastLiveWake_ = now;
        changed_.notify_all();
        return;
    }
    if (liveWakeArmed_) return;
    liveWakeArmed_ = true;
    std::weak_ptr<Match> self = weak_from_this();
    runAt(lastLiveWake_ + LIVE_EVENT_INTERVAL, [self] {
        auto m = self.lock();
        if (!m) return;
        std::lock_guard lock(m->mutex_);
        m->liveWakeArmed_ = false;
        m->lastLiveWake_ = Clock::now();
        m->changed_.notify_all();
    });
}

// The INFO lines a hint's or an analysis's engine gets after its OK, as the game's engines do:
// the board's own, then the engine's from the engines file.
void Match::sendSettings(EngineProcess& process, int turnMs, int threads, long long memory,
                         const EngineInfo& info) {
    SideSetup side;
    side.turnMs = turnMs;
    side.matchMs = record_.setup.matchMs;
    side.threads = threads;
    side.maxMemory = memory;
    side.info = info;
    side.showDetail = SHOW_DETAIL_INFO;
    for (const std::string& line : settingLines(side, record_.game.rule)) process.send(line);
}

void Match::keepLine(EngineLine line) {
    // The JSON is made once here, and every stream sends the same text.
    line.json = jsonText(lineObject(line));
    record_.lines.push_back(std::move(line));
    if (record_.lines.size() > MAX_KEPT_LINES) {
        record_.lines.pop_front();
        // firstLineSeq is the number of the oldest kept line, so line number k sits at index k -
        // firstLineSeq. Dropping from the front must raise it, or the streams would read the wrong
        // lines.
        ++record_.firstLineSeq;
    }
}

void Match::engineLine(const GameLine& l) {
    if (watcher_) watcher_->engineLine(l);
    const int ply = static_cast<int>(game_->game().moves.size());
    if (l.droppedBefore > 0) {
        std::string note = "(";
        note += std::to_string(l.droppedBefore);
        note += " lines not kept: the engine wrote too fast)";
        keepLine({l.side, ply, std::move(note), {}, "", ""});
    }
    EngineLine line{l.side, ply, l.text, l.value.info, "", ""};
    if (l.thinking && (l.value.realtime || l.value.report))
        if (auto& live = record_.live[sideIndex(l.side)]) liveChanged(applyLine(*live, l.value));
    // Realtime marks live in the search state; kept as lines they would flood the log.
    if (l.value.realtime) return;
    keepLine(std::move(line));
    changed_.notify_all();
}

void Match::engineAsked(Colour c) {
    if (watcher_) watcher_->engineAsked(c);
    LiveSearch& live = record_.live[sideIndex(c)].emplace();
    live.engine = record_.setup.players[sideIndex(c)];
    live.size = record_.game.size;
    live.ply = static_cast<int>(game_->game().moves.size());
    live.side = c;
}

void Match::moved(Colour c, Move m, long long ms, const std::optional<Report>& report) {
    if (watcher_) watcher_->moved(c, m, ms, report);
    if (isEngine(c)) {
        if (auto& live = record_.live[sideIndex(c)]) live->running = false;
        if (report) record_.reports.push_back(*report);
        lastTouched_ = Clock::now(); // a game whose engines play is in use
    }
    cancelStudy(StudyKind::hint); // a hint is of the turn it was asked on
}

void Match::ended(const GameEnd& end) {
    if (watcher_) watcher_->ended(end);
    for (auto& live : record_.live)
        if (live) live->running = false;
    if (!closed_) cancelStudy(StudyKind::hint);
}

Match::Outcome Match::playPersonMove(Move m) {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
    if (closed_) return {409, "the game is closed"};
    if (const std::string why = game_->playOutside(m); !why.empty()) return {409, why};
    changed();
    return {};
}

Match::Outcome Match::undo() {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
    if (closed_) return {409, "the game is closed"};
    const Game& g = game_->game();
    if (!isOver(g) && isEngine(toMove(g))) return {409, "wait for the engine's move"};
    std::size_t keep = g.moves.size();
    while (keep > 0 && isEngine(colourOfMove(keep - 1))) --keep;
    if (keep == 0) return {409, "there is no move of a person to take back"};
    --keep;
    std::erase_if(record_.reports, [&](const Report& r) { return r.ply > static_cast<int>(keep); });
    record_.live = {};
    // An analysis goes on while its position stays in the game.
    if (record_.studies[studyIndex(StudyKind::analysis)] &&
        study(StudyKind::analysis).ply > static_cast<int>(keep))
        cancelStudy(StudyKind::analysis);
    game_->takeBack(keep);
    cancelStudy(StudyKind::hint);
    changed();
    return {};
}

void Match::close() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    if (game_) game_->stop();
    for (StudyKind k : {StudyKind::hint, StudyKind::analysis})
        if (record_.studies[studyIndex(k)]) endStudy(k, "");
    ++stateVersion_; // the game object asked for from now on shows the searches ended
    changed_.notify_all();
}

std::string Match::id() const {
    std::lock_guard lock(mutex_);
    return record_.id;
}

std::string Match::seriesId() const {
    std::lock_guard lock(mutex_);
    return record_.series;
}

bool Match::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool Match::enginesRunning() const {
    std::lock_guard lock(mutex_);
    return game_ && game_->enginesRunning();
}

bool Match::studyRunning(StudyKind kind) const {
    std::lock_guard lock(mutex_);
    return studySlots_[studyIndex(kind)].process != nullptr;
}

int Match::engineUnits() const {
    std::lock_guard lock(mutex_);
    int units = game_ && game_->enginesRunning() && record_.series.empty() ? 1 : 0;
    for (const StudySlot& s : studySlots_)
        if (s.process) ++units;
    return units;
}

bool Match::undoStartsEngines() const {
    std::lock_guard lock(mutex_);
    return game_ && game_->enginesMissing();
}

void Match::touch() {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
}

Clock::time_point Match::lastTouched() const {
    std::lock_guard lock(mutex_);
    return lastTouched_;
}

std::string Match::gameObjectText() const {
    std::lock_guard lock(mutex_);
    std::string text = untimedText();
    appendGameTiming(text, record_, Clock::now());
    return text;
}

// Every change of what the game object shows moves one of the versions: the state's (changed()),
// the live searches' (liveChanged()) or the lines' end.
const std::string& Match::untimedText() const {
    const std::array at{stateVersion_, liveVersion_, nextLineSeq()};
    if (untimedTextAt_ == at) return untimedText_;
    if (stateTextAt_ != stateVersion_) {
        stateText_ = gameStateText(record_);
        stateTextAt_ = stateVersion_;
    }
    refreshSearchTexts();
    untimedText_ = stateText_;
    appendGameSearches(untimedText_, searchTexts_);
    appendGameLines(untimedText_, record_);
    untimedTextAt_ = at;
    return untimedText_;
}

Match::StreamCursor Match::newStreamCursor() const {
    std::lock_guard lock(mutex_);
    // The cursor starts after the newest line, so a new stream does not get the log kept before it
    // opened.
    return {0, nextLineSeq()};
}

bool Match::nextEvents(StreamCursor& cursor, std::string& out, Clock::time_point until) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) return false;
        const Clock::time_point now = Clock::now();
        cursor.lineTokens = std::min(
            LINE_EVENT_BURST,
            cursor.lineTokens + std::chrono::duration<double>(now - cursor.refilled).count() *
                                    LINE_EVENTS_PER_SECOND);
        cursor.refilled = now;
        const bool stateNews = cursor.stateVersion != stateVersion_;
        const bool liveNews = cursor.liveVersion != liveVersion_;
        if (liveNews && !cursor.livePending) {
            cursor.livePending = true;
            cursor.livePendingSince = now;
        }
        const Clock::time_point liveDue = liveDueTime(cursor);
        const bool lineNews = cursor.nextLine < nextLineSeq();
        if (stateNews || (liveNews && now >= liveDue) || (lineNews && cursor.lineTokens >= 1) ||
            now >= until)
            break;
        Clock::time_point wake = until;
        if (liveNews) wake = std::min(wake, liveDue);
        if (lineNews) // lines wait for the stream's next line event
            wake = std::min(wake, now + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>((1 - cursor.lineTokens) /
                                                                          LINE_EVENTS_PER_SECOND)));
        changed_.wait_until(lock, wake);
    }
    const std::uint64_t end = nextLineSeq();
    const std::uint64_t pending = end > cursor.nextLine ? end - cursor.nextLine : 0;
    const auto allowed = static_cast<std::uint64_t>(cursor.lineTokens);
    if (pending > 0 && allowed > 0) {
        std::uint64_t from = std::max(cursor.nextLine, record_.firstLineSeq);
        if (pending > allowed) {
            // The newest lines go out; one line says how many were left out before them.
            from = end - allowed;
            const EngineLine& last = record_.lines[from - 1 - record_.firstLineSeq];
            std::string text = "(";
            text += std::to_string(from - cursor.nextLine);
            text += " lines not sent)";
            const EngineLine marker{
                last.side, static_cast<int>(record_.game.moves.size()), std::move(text), {}, "",
                ""};
            out += "event: line\ndata: " + jsonText(lineObject(marker)) + "\n\n";
        }
        for (std::uint64_t seq = from; seq < end; ++seq)
            out += "event: line\ndata: " + record_.lines[seq - record_.firstLineSeq].json + "\n\n";
        cursor.lineTokens -= static_cast<double>(std::min(pending, allowed));
        cursor.nextLine = end;
    }
    const Clock::time_point now = Clock::now();
    const bool liveNews = cursor.liveVersion != liveVersion_;
    const bool stateNews = cursor.stateVersion != stateVersion_;
    if (!stateNews && !(liveNews && now >= liveDueTime(cursor))) return true;
    refreshSearchTexts();
    // A search that changed alone goes as its own object; one that is gone (never by a live
    // change alone) would need the game object.
    bool searchGone = false;
    for (int k = 0; k < SEARCHES; ++k)
        if (cursor.searchVersions[k] != searchVersions_[k] && !search(k)) searchGone = true;
    if (stateNews || searchGone) {
        out += "event: state\ndata: ";
        out += untimedText();
        appendGameTiming(out, record_, now);
        out += "\n\n";
    } else {
        for (int k = 0; k < SEARCHES; ++k) {
            if (cursor.searchVersions[k] == searchVersions_[k]) continue;
            // {"search":"analysis", ...the search object's own members}
            out += "event: search\ndata: {\"search\":\"";
            out += SEARCH_NAMES[k];
            out += "\",";
            out.append(searchTexts_[k], 1);
            out += "\n\n";
        }
    }
    cursor.stateVersion = stateVersion_;
    cursor.liveVersion = liveVersion_;
    cursor.searchVersions = searchVersions_;
    if (liveNews) cursor.liveSent = now;
    cursor.livePending = false;
    return true;
}

const std::optional<LiveSearch>& Match::search(int index) const {
    return index < 2 ? record_.live[index] : record_.studies[index - 2];
}

// Writes each search's object once per version of the state and of the live changes, however
// many streams send it, and moves the version of those whose text changed.
void Match::refreshSearchTexts() const {
    const std::pair at{stateVersion_, liveVersion_};
    if (searchTextsAt_ == at) return;
    searchTextsAt_ = at;
    for (int k = 0; k < SEARCHES; ++k) {
        std::string text = jsonText(searchObject(search(k)));
        if (text == searchTexts_[k]) continue;
        searchTexts_[k] = std::move(text);
        ++searchVersions_[k];
    }
}

// Live changes go out once the engine has been quiet for LIVE_EVENT_SETTLE (the marks it
// writes together, DONE and BEST, go out together), or once they have waited
// LIVE_EVENT_INTERVAL under a flood; never sooner than LIVE_EVENT_INTERVAL after the last ones.
Clock::time_point Match::liveDueTime(const StreamCursor& cursor) const {
    // With an interval of 100 ms and a settle time of 20, take a last sending at 0, a change
    // waiting since 150 and the newest at 160: the event is due at 180. If marks keep coming until
    // 240, the wait is capped at 250.
    return std::max(cursor.liveSent + LIVE_EVENT_INTERVAL,
                    std::min(lastLiveChange_ + LIVE_EVENT_SETTLE,
                             cursor.livePendingSince + LIVE_EVENT_INTERVAL));
}

} // namespace board
