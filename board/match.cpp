#include "board/match.h"

#include "board/gameJson.h"
#include "manager/record.h"

#include <algorithm>

namespace board {

namespace {

long long msSince(Clock::time_point start, Clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
}

Colour colourOfMove(std::size_t index) {
    return index % 2 == 0 ? Colour::black : Colour::white;
}

// An engine's words inside a reason, cut short: an engine may write lines of any length.
std::string engineWords(const std::string& text) {
    constexpr std::size_t MAX_QUOTED = 80;
    if (text.size() <= MAX_QUOTED) return "\"" + text + "\"";
    return "\"" + text.substr(0, MAX_QUOTED) + "...\"";
}

std::string cellText(Move m) {
    return std::to_string(m.x) + "," + std::to_string(m.y);
}

} // namespace

Match::Match(std::string id, MatchSetup setup, Game game) {
    record_.id = std::move(id);
    record_.setup = std::move(setup);
    record_.game = std::move(game);
    record_.moveMs.assign(record_.game.moves.size(), 0);
    record_.clocks = {record_.setup.matchMs, record_.setup.matchMs};
    record_.turnStart = Clock::now();
    lastTouched_ = record_.turnStart;
    changed();
}

Match::~Match() {
    close();
}

void Match::begin() {
    std::lock_guard lock(mutex_);
    if (!isOver(record_.game))
        for (Colour c : {Colour::black, Colour::white})
            if (isEngine(c)) startEngine(c);
    beginTurn();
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
    lastLiveChange_ = now;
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

void Match::startEngine(Colour c) {
    if (closed_ || isOver(record_.game)) return;
    EngineSlot& s = slots_[sideIndex(c)];
    const std::uint64_t generation = ++s.generation;
    std::weak_ptr<Match> self = weak_from_this();
    s.process = std::make_unique<EngineProcess>(
        record_.setup.commands[sideIndex(c)],
        [self, c, generation](std::string text, std::size_t dropped) {
            if (auto m = self.lock()) m->engineLine(c, generation, std::move(text), dropped);
        },
        [self, c, generation](int status) {
            if (auto m = self.lock()) m->engineExited(c, generation, status);
        });
    s.known = -1;
    if (!s.process->started()) {
        s.process.reset();
        s.phase = Phase::none;
        lose(c, sideName(c) + " could not be started");
        return;
    }
    s.phase = Phase::starting;
    s.process->send("START " + std::to_string(record_.game.size));
    runAt(Clock::now() + ENGINE_START_TIMEOUT, [self, c, generation] {
        if (auto m = self.lock()) m->startTimedOut(c, generation);
    });
}

void Match::endEngines() {
    for (EngineSlot& s : slots_) {
        if (s.process) s.process->end();
        s.process.reset();
        s.phase = Phase::none;
        s.known = -1;
        ++s.generation;
    }
    for (auto& live : record_.live)
        if (live) live->running = false;
}

// The INFO lines every engine the board starts gets after its OK, show_detail last.
void Match::sendSettings(EngineProcess& process, int turnMs, int threads, long long memory,
                         const EngineInfo& info) {
    process.send("INFO timeout_turn " + std::to_string(turnMs));
    process.send("INFO timeout_match " + std::to_string(record_.setup.matchMs));
    process.send("INFO max_memory " + std::to_string(memory));
    process.send("INFO rule " + std::to_string(protocolRuleValue(record_.game.rule)));
    process.send("INFO thread_num " + std::to_string(threads));
    process.send("INFO show_detail " + std::to_string(SHOW_DETAIL_INFO));
    for (const auto& [key, value] : info) process.send("INFO " + key + " " + value);
}

// The side to move starts its move: an engine is asked (once it has answered START), a
// person's match clock starts running.
void Match::beginTurn() {
    ++turnSeq_;
    record_.turnStart = Clock::now();
    cancelStudy(StudyKind::hint); // a hint is of the turn it was asked on
    if (closed_) return;
    if (isOver(record_.game)) {
        endEngines();
        return;
    }
    const Colour c = toMove(record_.game);
    if (!isEngine(c)) {
        if (clockRuns())
            armTurnTimer(record_.turnStart +
                         std::chrono::milliseconds(record_.clocks[sideIndex(c)]));
        return;
    }
    EngineSlot& s = slots_[sideIndex(c)];
    if (!s.process) startEngine(c);
    if (s.phase == Phase::ready) askEngine(c);
}

void Match::askEngine(Colour c) {
    EngineSlot& s = slots_[sideIndex(c)];
    s.phase = Phase::thinking;
    s.turnReport.reset();
    record_.turnStart = Clock::now();
    LiveSearch& live = record_.live[sideIndex(c)].emplace();
    live.engine = record_.setup.players[sideIndex(c)];
    live.size = record_.game.size;
    live.ply = static_cast<int>(record_.game.moves.size());
    live.side = c;
    long long limit = record_.setup.turnMs;
    if (clockRuns()) {
        limit = std::min(limit, std::max(0LL, record_.clocks[sideIndex(c)]));
        s.process->send("INFO time_left " +
                        std::to_string(std::max(0LL, record_.clocks[sideIndex(c)])));
    }
    sendPosition(c);
    armTurnTimer(record_.turnStart + std::chrono::milliseconds(limit + record_.setup.toleranceMs));
}

// BEGIN on an empty board, TURN when the engine holds every move but the opponent's last,
// otherwise the whole position with BOARD.
void Match::sendPosition(Colour c) {
    EngineSlot& s = slots_[sideIndex(c)];
    const std::vector<Move>& moves = record_.game.moves;
    const int n = static_cast<int>(moves.size());
    if (n == 0) {
        s.process->send("BEGIN");
    } else if (s.known == n - 1) {
        s.process->send("TURN " + cellText(moves.back()));
    } else {
        std::string text = "BOARD\n";
        for (int k = 0; k < n; ++k)
            text += cellText(moves[k]) + (colourOfMove(k) == c ? ",1\n" : ",2\n");
        text += "DONE";
        s.process->send(text);
    }
    s.known = n;
}

void Match::armTurnTimer(Clock::time_point deadline) {
    std::weak_ptr<Match> self = weak_from_this();
    runAt(deadline, [self, seq = turnSeq_] {
        if (auto m = self.lock()) m->turnTimedOut(seq);
    });
}

void Match::lose(Colour c, std::string reason) {
    if (isOver(record_.game)) return;
    // The clocks show what was left when the game ended.
    if (clockRuns())
        record_.clocks[sideIndex(toMove(record_.game))] -= msSince(record_.turnStart, Clock::now());
    forfeit(record_.game, c, std::move(reason));
    beginTurn(); // the game is over: the engines get END
}

// Whether the match clock, not the turn time, limits the move being made by c.
bool Match::matchTimeBinds(Colour c) const {
    return clockRuns() && record_.clocks[sideIndex(c)] < record_.setup.turnMs;
}

void Match::turnTimedOut(std::uint64_t turnSeq) {
    std::lock_guard lock(mutex_);
    if (closed_ || turnSeq != turnSeq_ || isOver(record_.game)) return;
    const Colour c = toMove(record_.game);
    const long long elapsed = msSince(record_.turnStart, Clock::now());
    if (!isEngine(c) || matchTimeBinds(c))
        lose(c, sideName(c) + " ran out of match time");
    else
        lose(c, sideName(c) + " lost on time: no move after " + std::to_string(elapsed) + " ms");
    changed();
}

void Match::startTimedOut(Colour c, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    EngineSlot& s = slots_[sideIndex(c)];
    if (closed_ || generation != s.generation || s.phase != Phase::starting) return;
    lose(c, sideName(c) + " did not answer START");
    changed();
}

void Match::keepLine(EngineLine line) {
    line.json = jsonText(lineObject(line));
    record_.lines.push_back(std::move(line));
    if (record_.lines.size() > MAX_KEPT_LINES) {
        record_.lines.pop_front();
        ++record_.firstLineSeq;
    }
}

void Match::engineLine(Colour c, std::uint64_t generation, std::string text, std::size_t dropped) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    const int ply = static_cast<int>(record_.game.moves.size());
    if (dropped > 0) {
        std::string note = "(";
        note += std::to_string(dropped);
        note += " lines not kept: the engine wrote too fast)";
        keepLine({c, ply, std::move(note), {}, "", ""});
    }
    const LineKind kind = lineKind(text);
    EngineLine line{c, ply, text, lineInfo(text), "", ""};
    EngineSlot& s = slots_[sideIndex(c)];
    const bool current = generation == s.generation;
    if (current && s.phase == Phase::thinking && kind == LineKind::message) {
        if (auto report = reportFromInfo(line.info)) s.turnReport = report;
        if (auto& live = record_.live[sideIndex(c)]) liveChanged(applyLine(*live, text, line.info));
    }
    // Realtime marks live in the search state; kept as lines they would flood the log.
    if (kind == LineKind::message && parseRealtime(text)) return;
    keepLine(std::move(line));
    changed_.notify_all();
    if (!current) return;

    if (s.phase == Phase::starting) {
        if (kind == LineKind::ok) {
            sendSettings(*s.process, record_.setup.turnMs, record_.setup.threads[sideIndex(c)],
                         record_.setup.memory[sideIndex(c)], record_.setup.info[sideIndex(c)]);
            s.phase = Phase::ready;
            s.known = 0; // START empties the engine's record
            if (!isOver(record_.game) && toMove(record_.game) == c) askEngine(c);
            changed();
        } else if (kind == LineKind::error) {
            lose(c, sideName(c) + " refused START " + std::to_string(record_.game.size) + ": " +
                        engineWords(text));
            changed();
        }
    } else if (s.phase == Phase::thinking && kind == LineKind::other) {
        engineMoved(c, text);
        changed();
    }
}

void Match::engineMoved(Colour c, const std::string& text) {
    EngineSlot& s = slots_[sideIndex(c)];
    s.phase = Phase::ready;
    if (auto& live = record_.live[sideIndex(c)]) live->running = false;
    const auto m = parseMoveLine(text);
    if (!m) {
        lose(c, sideName(c) + " answered " + engineWords(text) + ", which is not a move");
        return;
    }
    const long long elapsed = msSince(record_.turnStart, Clock::now());
    long long limit = record_.setup.turnMs;
    if (clockRuns()) limit = std::min(limit, record_.clocks[sideIndex(c)]);
    if (elapsed > limit + record_.setup.toleranceMs) {
        lose(c, matchTimeBinds(c) ? sideName(c) + " ran out of match time"
                                  : sideName(c) + " lost on time: its move came after " +
                                        std::to_string(elapsed) + " ms");
        return;
    }
    const bool foul = !forbiddenReason(record_.game, *m).empty();
    const std::string why = refusal(record_.game, *m);
    if (!foul && !why.empty()) {
        lose(c, sideName(c) + " played an illegal move: " + why);
        return;
    }
    // A foul is played, so that the page shows the stone, and loses the game.
    if (foul)
        playFoul(record_.game, *m);
    else
        play(record_.game, *m);
    record_.moveMs.push_back(elapsed);
    record_.clocks[sideIndex(c)] -= elapsed;
    if (s.turnReport) {
        s.turnReport->side = c;
        s.turnReport->ply = static_cast<int>(record_.game.moves.size());
        record_.reports.push_back(*s.turnReport);
    }
    s.known = static_cast<int>(record_.game.moves.size());
    lastTouched_ = Clock::now(); // a game whose engines play is in use
    beginTurn();
}

void Match::engineExited(Colour c, std::uint64_t generation, int waitStatus) {
    std::lock_guard lock(mutex_);
    EngineSlot& s = slots_[sideIndex(c)];
    if (closed_ || generation != s.generation) return;
    s.process.reset();
    s.phase = Phase::none;
    s.known = -1;
    lose(c, sideName(c) + " " + exitDescription(waitStatus));
    changed();
}

Match::Outcome Match::playPersonMove(Move m) {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
    Game& g = record_.game;
    if (closed_) return {409, "the game is closed"};
    if (isOver(g)) return {409, "the game is over"};
    const Colour c = toMove(g);
    if (isEngine(c)) return {409, "it is " + sideName(c) + "'s turn"};
    const std::string why = refusal(g, m);
    if (!why.empty()) return {409, why};
    const long long elapsed = msSince(record_.turnStart, Clock::now());
    play(g, m);
    record_.moveMs.push_back(elapsed);
    record_.clocks[sideIndex(c)] -= elapsed;
    beginTurn();
    changed();
    return {};
}

Match::Outcome Match::undo() {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
    Game& g = record_.game;
    if (closed_) return {409, "the game is closed"};
    if (!isOver(g) && isEngine(toMove(g))) return {409, "wait for the engine's move"};
    std::size_t keep = g.moves.size();
    while (keep > 0 && isEngine(colourOfMove(keep - 1))) --keep;
    if (keep == 0) return {409, "there is no move of a person to take back"};
    --keep;
    while (g.moves.size() > keep) {
        const std::size_t last = g.moves.size() - 1;
        record_.clocks[sideIndex(colourOfMove(last))] += record_.moveMs[last];
        record_.moveMs.pop_back();
        takeBack(g);
    }
    std::erase_if(record_.reports, [&](const Report& r) { return r.ply > static_cast<int>(keep); });
    record_.live = {};
    // An analysis goes on while its position stays in the game.
    if (record_.studies[studyIndex(StudyKind::analysis)] &&
        study(StudyKind::analysis).ply > static_cast<int>(keep))
        cancelStudy(StudyKind::analysis);
    for (Colour c : {Colour::black, Colour::white}) {
        EngineSlot& s = slots_[sideIndex(c)];
        s.known = -1;
        if (isEngine(c) && !s.process) startEngine(c);
    }
    beginTurn();
    changed();
    return {};
}

void Match::close() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    endEngines();
    for (StudyKind k : {StudyKind::hint, StudyKind::analysis})
        if (record_.studies[studyIndex(k)]) endStudy(k, "");
    changed_.notify_all();
}

bool Match::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool Match::enginesRunning() const {
    std::lock_guard lock(mutex_);
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const EngineSlot& s) { return s.process != nullptr; });
}

bool Match::studyRunning(StudyKind kind) const {
    std::lock_guard lock(mutex_);
    return studySlots_[studyIndex(kind)].process != nullptr;
}

int Match::engineUnits() const {
    std::lock_guard lock(mutex_);
    int units = std::any_of(slots_.begin(), slots_.end(),
                            [](const EngineSlot& s) { return s.process != nullptr; })
                    ? 1
                    : 0;
    for (const StudySlot& s : studySlots_)
        if (s.process) ++units;
    return units;
}

bool Match::undoStartsEngines() const {
    std::lock_guard lock(mutex_);
    for (Colour c : {Colour::black, Colour::white})
        if (isEngine(c) && !slots_[sideIndex(c)].process) return true;
    return false;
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
    return board::gameObjectText(record_, Clock::now());
}

Match::StreamCursor Match::newStreamCursor() const {
    std::lock_guard lock(mutex_);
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
        out += "event: state\ndata: " + board::gameObjectText(record_, now) + "\n\n";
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
void Match::refreshSearchTexts() {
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
    return std::max(cursor.liveSent + LIVE_EVENT_INTERVAL,
                    std::min(lastLiveChange_ + LIVE_EVENT_SETTLE,
                             cursor.livePendingSince + LIVE_EVENT_INTERVAL));
}

} // namespace board
