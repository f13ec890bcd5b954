// The hint and the analysis of a Match (declared in match.h): each an engine process of its
// own that thinks on one position, so that the game's engines are not disturbed. START, the
// INFO lines and the position as BEGIN or BOARD...DONE (YXBOARD...DONE and YXNBEST N for an
// analysis of several lines); its lines feed the live search state;
// its answer ends it with END, YXSTOP asks for the answer now and a kill follows STOP_GRACE later.
#include "board/match.h"

#include "board/gameJson.h"

namespace board {

namespace {

std::string cellText(Move m) {
    return std::to_string(m.x) + "," + std::to_string(m.y);
}

} // namespace

const char* studyName(StudyKind k) {
    return k == StudyKind::hint ? "hint" : "analysis";
}

// Black is looked at first, so a game between two engines gives the black one's name. The result
// is empty when neither side is an engine.
std::string Match::gameEngine() const {
    std::lock_guard lock(mutex_);
    for (Colour c : {Colour::black, Colour::white})
        if (isEngine(c)) return record_.setup.players[sideIndex(c)];
    return "";
}

int Match::turnMs() const {
    std::lock_guard lock(mutex_);
    return record_.setup.turnMs;
}

// Every check comes before the first change to the study, so a 400 or 409 leaves a search of this
// kind as it was. 202 means the request was taken up: an engine that fails to start is reported
// through the search's note, not here.
Match::Outcome Match::startStudy(StudyKind k, StudyRequest request) {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
    const Game& g = record_.game;
    if (closed_) return {409, "the game is closed"};
    const int moves = static_cast<int>(g.moves.size());
    Game position;
    if (k == StudyKind::hint) {
        if (isOver(g)) return {409, "the game is over"};
        if (isEngine(toMove(g))) return {409, "it is " + sideName(toMove(g)) + "'s turn"};
        // A hint is for the position on the board, so whatever ply the caller gave is overwritten.
        request.ply = moves;
        position = g;
    } else {
        // A negative ply stands for the latest position. With the check below it ends up between 0
        // and moves, which keeps begin() + ply inside the move list.
        if (request.ply < 0) request.ply = moves;
        if (request.ply > moves)
            return {400, "ply must be a whole number from 0 to " + std::to_string(moves)};
        std::string why;
        position = replay(g.size, g.rule,
                          std::vector<Move>(g.moves.begin(), g.moves.begin() + request.ply), why);
        // A prefix that does not replay ends in an engine's foul: that position is over too.
        if (!why.empty() || isOver(position)) {
            // The replayed position's own reason comes first. Only the full game can borrow
            // g.reason; an earlier ply without one gets a message that names no cause.
            const std::string reason = !position.reason.empty() ? position.reason
                                       : request.ply == moves   ? g.reason
                                                                : "";
            return {409, "the position after " + std::to_string(request.ply) + " moves is over" +
                             (reason.empty() ? "" : ": " + reason)};
        }
    }
    // A new study replaces one of the same kind. Ending it first raises the slot's generation, so
    // late lines from the old process cannot reach the new search.
    if (record_.studies[studyIndex(k)]) endStudy(k, "");
    record_.lastStudy = k;
    StudySlot& s = studySlots_[studyIndex(k)];
    s.request = std::move(request);
    s.position = std::move(position);
    LiveSearch& live = record_.studies[studyIndex(k)].emplace();
    live.engine = s.request.engine;
    live.size = g.size;
    live.ply = s.request.ply;
    live.side = toMove(s.position);
    live.lines = s.request.lines;
    startStudyEngine(k);
    changed();
    return {202, ""};
}

void Match::startStudyEngine(StudyKind k) {
    StudySlot& s = studySlots_[studyIndex(k)];
    // Each callback and timer carries this number and does nothing once the slot has moved on to
    // another.
    const std::uint64_t generation = ++s.generation;
    // The process belongs to this Match, so a strong pointer in its callbacks would let the Match
    // keep itself alive.
    std::weak_ptr<Match> self = weak_from_this();
    s.process = std::make_unique<EngineProcess>(
        s.request.command,
        [self, k, generation](std::string text, LineValue value, std::size_t dropped) {
            if (auto m = self.lock())
                m->studyLine(k, generation, std::move(text), std::move(value), dropped);
        },
        [self, k, generation](int status) {
            if (auto m = self.lock()) m->studyExited(k, generation, status);
        },
        s.request.workingDirectory);
    // On failure no timer is set and the search stays on show with its note, no longer running.
    if (!s.process->started()) {
        s.process.reset();
        s.phase = Phase::none;
        study(k).running = false;
        study(k).note = s.request.engine + " could not be started";
        return;
    }
    s.phase = Phase::starting;
    s.process->send("START " + std::to_string(s.position.size));
    // The timer is not cancelled when the engine answers in time; studyStartTimedOut then sees
    // another phase or generation and returns.
    runAt(Clock::now() + ENGINE_START_TIMEOUT, [self, k, generation] {
        if (auto m = self.lock()) m->studyStartTimedOut(k, generation);
    });
}

// The whole position, the engine's own stones (the side to move's) as 1. A search of several
// lines gets it as YXBOARD (which the engine does not answer), then YXNBEST starts it.
void Match::sendStudyPosition(StudyKind k) {
    StudySlot& s = studySlots_[studyIndex(k)];
    const std::vector<Move>& moves = s.position.moves;
    const bool severalLines = s.request.lines > 1;
    // BEGIN serves only the single-line search of an empty board. With several lines even an empty
    // board goes out as YXBOARD, DONE and YXNBEST.
    if (moves.empty() && !severalLines) {
        s.process->send("BEGIN");
        return;
    }
    // With 3 moves own is 1, so move 1 is sent as 1 and moves 0 and 2 as 2. With 4 moves own is 0,
    // and moves 0 and 2 are the engine's.
    const std::size_t own = moves.size() % 2; // the side to move played moves own, own+2, ...
    std::string text = severalLines ? "YXBOARD\n" : "BOARD\n";
    for (std::size_t n = 0; n < moves.size(); ++n)
        text += cellText(moves[n]) + (n % 2 == own ? ",1\n" : ",2\n");
    text += "DONE";
    if (severalLines) text += "\nYXNBEST " + std::to_string(s.request.lines);
    s.process->send(text);
}

// The process gets END (a kill follows END_GRACE later if it stays); the search stays shown.
void Match::endStudy(StudyKind k, std::string note) {
    StudySlot& s = studySlots_[studyIndex(k)];
    if (s.process) s.process->end();
    s.process.reset();
    s.phase = Phase::none;
    // This makes all callbacks and timers of the ended process stale. Its exit after END therefore
    // cannot overwrite the note set here.
    ++s.generation;
    LiveSearch& live = study(k);
    live.running = false;
    live.searching.reset();
    // An empty note leaves an earlier one standing.
    if (!note.empty()) live.note = std::move(note);
}

// Unlike endStudy this also removes the search from the record. It neither locks nor calls
// changed(), so the caller must hold mutex_ and announce the change.
void Match::cancelStudy(StudyKind k) {
    if (!record_.studies[studyIndex(k)]) return;
    endStudy(k, "");
    record_.studies[studyIndex(k)].reset();
}

void Match::stopStudy(StudyKind k) {
    std::lock_guard lock(mutex_);
    lastTouched_ = Clock::now();
    stopStudyLocked(k);
}

// Needs mutex_ held; studyTimedOut comes here with the lock already taken. A second stop while the
// first is pending sends nothing.
void Match::stopStudyLocked(StudyKind k) {
    StudySlot& s = studySlots_[studyIndex(k)];
    if (!s.process) return;
    if (s.phase != Phase::thinking) {
        // Not thinking yet (or already stopping): nothing to wait for.
        if (s.phase == Phase::starting) {
            endStudy(k, "");
            changed();
        }
        return;
    }
    s.process->send("YXSTOP");
    // The process is kept, since its answer is still to come through studyLine, which accepts a
    // move in this phase too.
    s.phase = Phase::stopping;
    std::weak_ptr<Match> self = weak_from_this();
    runAt(Clock::now() + STOP_GRACE, [self, k, generation = s.generation] {
        if (auto m = self.lock()) m->stopTimedOut(k, generation);
    });
}

void Match::studyLine(StudyKind k, std::uint64_t generation, std::string text, LineValue value,
                      std::size_t dropped) {
    std::lock_guard lock(mutex_);
    StudySlot& s = studySlots_[studyIndex(k)];
    if (closed_ || generation != s.generation || !record_.studies[studyIndex(k)]) return;
    LiveSearch& live = study(k);
    if (dropped > 0) {
        std::string note = "(";
        note += std::to_string(dropped);
        note += " lines not kept: the engine wrote too fast)";
        // The gap is recorded as a line of its own, ahead of the line that reported it.
        keepLine({live.side, live.ply, std::move(note), {}, "", studyName(k)});
    }
    const LineKind kind = value.kind;
    if (value.realtime || value.report) liveChanged(applyLine(live, value));
    // Realtime lines feed the live search and go no further: they are not kept, and they cannot
    // count as the reply to START or as the answer.
    if (value.realtime) return;
    // The text is copied, not moved, because the note about an unreadable answer still quotes it
    // below.
    EngineLine line{live.side, live.ply, text, std::move(value.info), "", studyName(k)};
    keepLine(std::move(line));
    changed_.notify_all();

    if (s.phase == Phase::starting) {
        if (kind == LineKind::ok) {
            // Without a positive ms the search has no time limit: the engine is told
            // UNTIL_STOPPED_TURN_MS and no timer is set.
            const int turnMs = s.request.ms > 0 ? s.request.ms : UNTIL_STOPPED_TURN_MS;
            sendSettings(*s.process, turnMs, s.request.threads, s.request.memory, s.request.info);
            sendStudyPosition(k);
            s.phase = Phase::thinking;
            if (s.request.ms > 0) {
                std::weak_ptr<Match> self = weak_from_this();
                // The clock starts once the position is sent, so starting up costs no thinking
                // time. With ms 5000 and a tolerance of 1000 the engine is asked to stop after
                // 6000 ms.
                runAt(Clock::now() +
                          std::chrono::milliseconds(s.request.ms + record_.setup.toleranceMs),
                      [self, k, generation] {
                          if (auto m = self.lock()) m->studyTimedOut(k, generation);
                      });
            }
            changed();
        } else if (kind == LineKind::error) {
            endStudy(k, live.engine + " refused START " + std::to_string(s.position.size));
            changed();
        }
    } else if ((s.phase == Phase::thinking || s.phase == Phase::stopping) &&
               kind == LineKind::other) {
        // The first line of kind other is taken as the answer, whether or not it holds a move, and
        // ends the study.
        const auto& m = value.move;
        std::string note;
        if (!m)
            note = live.engine + " answered \"" + text.substr(0, 80) + "\", which is not a move";
        else if (const std::string why = refusal(s.position, *m);
                 !why.empty() && forbiddenReason(s.position, *m).empty())
            note = live.engine + " answered an illegal move: " + why;
        else
            live.best = *m;
        endStudy(k, note);
        changed();
    }
}

// A current generation means endStudy has not run yet, so the engine left without being told to.
void Match::studyExited(StudyKind k, std::uint64_t generation, int waitStatus) {
    std::lock_guard lock(mutex_);
    StudySlot& s = studySlots_[studyIndex(k)];
    if (closed_ || generation != s.generation || !record_.studies[studyIndex(k)]) return;
    // Dropped first so that endStudy does not send END to a process that has already gone.
    s.process.reset();
    endStudy(k, study(k).engine + " " + exitDescription(waitStatus));
    changed();
}

void Match::studyStartTimedOut(StudyKind k, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    StudySlot& s = studySlots_[studyIndex(k)];
    // The phase is checked as well because the generation stays the same when the engine goes from
    // starting to thinking.
    if (closed_ || generation != s.generation || s.phase != Phase::starting) return;
    endStudy(k, study(k).engine + " did not answer START");
    changed();
}

// The thinking time and the tolerance are over: the engine is asked to answer now.
void Match::studyTimedOut(StudyKind k, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    StudySlot& s = studySlots_[studyIndex(k)];
    // If a stop was already asked for, the phase is stopping, and the STOP_GRACE timer decides
    // what follows.
    if (closed_ || generation != s.generation || s.phase != Phase::thinking) return;
    stopStudyLocked(k);
}

void Match::stopTimedOut(StudyKind k, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    StudySlot& s = studySlots_[studyIndex(k)];
    if (closed_ || generation != s.generation || s.phase != Phase::stopping) return;
    // The kill has to come before endStudy, which only asks the process to end and then lets go of
    // it.
    s.process->kill();
    endStudy(k, study(k).engine + " did not stop within 2 s and was ended");
    changed();
}

} // namespace board
