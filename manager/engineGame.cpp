/*
 * Drives one game between two sides: an engine is a process spoken to in text lines, and a side
 * without a command moves through playOutside(). beginTurn() is the hub. moveMade(), lose() and
 * takeBack() all come back to it, and it either waits for the side to move or, once the game is
 * over, lets the engines go and reports the end. Engine lines, exits and timeouts enter through
 * enterFrom(), which takes the owner's lock and drops calls for a closed game. A call that comes
 * too late is recognised by its slot's generation or by turnSeq_. playGame() wraps this for a
 * caller that waits for the result.
 */
#include "manager/engineGame.h"

#include <algorithm>
#include <condition_variable>
#include <limits>

namespace manager {

namespace {

// The flag is a bare atomic that wakes nobody, so the wait has to time out now and then to see it.
constexpr auto STOP_POLL = std::chrono::milliseconds(20); // playGame looks at its stop flag

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Black moves first, so the parity of a move's index gives its side, opening moves included: index
// 0 is black, 3 is white.
Colour colourOfMove(std::size_t index) {
    return index % 2 == 0 ? Colour::black : Colour::white;
}

// An engine's words inside a reason, cut short: an engine may write lines of any length.
std::string engineWords(const std::string& text) {
    if (text.size() <= MAX_QUOTED) return "\"" + text + "\"";
    return "\"" + text.substr(0, MAX_QUOTED) + "...\"";
}

std::string cellText(Move m) {
    return std::to_string(m.x) + "," + std::to_string(m.y);
}

} // namespace

// The switch has no default; stopped breaks out to the final return, which also gives every path a
// value.
const char* endKindName(EndKind kind) {
    switch (kind) {
    case EndKind::five:
        return "five";
    case EndKind::draw:
        return "draw";
    case EndKind::foul:
        return "foul";
    case EndKind::illegal:
        return "illegal move";
    case EndKind::protocol:
        return "protocol";
    case EndKind::crash:
        return "crash";
    case EndKind::time:
        return "time";
    case EndKind::noStart:
        return "no start";
    case EndKind::refusedStart:
        return "refused start";
    case EndKind::startTimeout:
        return "start timeout";
    case EndKind::stopped:
        break;
    }
    return "stopped";
}

// The returned function shares ownership of the mutex, so the lock lives as long as any copy of
// it. The mutex is not recursive: fn must not enter again, and a thread that already holds the
// lock must not call this.
Enter lockingEnter(std::shared_ptr<std::mutex> lock) {
    return [lock = std::move(lock)](const std::function<void()>& fn) {
        std::lock_guard held(*lock);
        fn();
    };
}

// With turnMs 0 and matchMs 60000 both timeout lines say 60000; with turnMs 5000 the first says
// 5000.
std::vector<std::string> settingLines(const SideSetup& side, Rule rule) {
    // An engine without a turn limit is told its match time as the longest a move may take.
    const int turnMs = side.turnMs > 0 ? side.turnMs : side.matchMs;
    std::vector<std::string> lines = {
        "INFO timeout_turn " + std::to_string(turnMs),
        "INFO timeout_match " + std::to_string(side.matchMs),
        "INFO max_memory " + std::to_string(side.maxMemory),
        "INFO rule " + std::to_string(protocolRuleValue(rule)),
        "INFO thread_num " + std::to_string(side.threads),
    };
    if (side.showDetail > 0) lines.push_back("INFO show_detail " + std::to_string(side.showDetail));
    // The side's own lines come last, so a key that repeats one from above reaches the engine
    // after the built-in value.
    for (const auto& [key, value] : side.info) lines.push_back("INFO " + key + " " + value);
    return lines;
}

// The engines are not started here: their callbacks need weak_from_this(), which works only once a
// shared_ptr owns the game. That is why begin() is a separate call.
std::shared_ptr<EngineGame> EngineGame::create(GameSetup setup, GameObserver& observer, Enter enter,
                                               GameEngines engines) {
    // Not make_shared: the timers' and engines' weak references to a finished game would keep
    // its whole block allocated with the control block.
    return std::shared_ptr<EngineGame>(
        new EngineGame(std::move(setup), observer, std::move(enter), std::move(engines)));
}

EngineGame::~EngineGame() {
    cancelTimers();
}

// Each id is reset after its cancel, so that a later cancel cannot name a timer that is already
// gone.
void EngineGame::cancelTimers() {
    for (Slot& s : slots_) {
        cancelTimer(s.startTimer);
        s.startTimer = NO_TIMER;
    }
    cancelTimer(turnTimer_);
    turnTimer_ = NO_TIMER;
}

// Takes over the engines without talking to them. If the opening does not replay, the game is born
// closed with its end already set: begin() then does nothing, the observer hears no ended(), and
// playGame() finds the end without waiting.
EngineGame::EngineGame(GameSetup setup, GameObserver& observer, Enter enter, GameEngines engines)
    : setup_(std::move(setup)), observer_(observer), enter_(std::move(enter)) {
    std::string why;
    game_ = replay(setup_.size, setup_.rule, setup_.opening, why);
    // moveMs_ runs parallel to game_.moves, one time per move; takeBack() relies on this to give
    // time back.
    moveMs_.assign(game_.moves.size(), 0);
    clocks_ = {setup_.sides[0].matchMs, setup_.sides[1].matchMs};
    turnStart_ = Clock::now();
    for (std::size_t k = 0; k < slots_.size(); ++k) slots_[k].player = std::move(engines[k]);
    if (!why.empty()) {
        stopped_ = true;
        end_ = GameEnd{Result::none, EndKind::stopped, "the opening does not replay: " + why};
    }
}

// The local shared_ptr keeps the game alive until enter_ has returned. stopped_ is tested inside
// the lock because stop() may run while this call waits for it. The lambda refers to locals, so
// enter_ must run it before returning and may not store it.
template <class F> void EngineGame::enterFrom(const std::weak_ptr<EngineGame>& self, F f) {
    const auto game = self.lock();
    if (!game) return;
    game->enter_([&] {
        if (!game->stopped_) f(*game);
    });
}

bool EngineGame::isEngine(Colour c) const {
    return !side(c).command.empty();
}

std::string EngineGame::sideName(Colour c) const {
    if (side(c).name.empty()) return colourName(c);
    return side(c).name + " (" + colourName(c) + ")";
}

// Whether the match clock, not the turn time, limits the move being made by c.
bool EngineGame::matchTimeBinds(Colour c) const {
    // With a turn limit of 5000 ms, a clock at 3000 binds and one at exactly 5000 does not.
    // Without a turn limit a running match clock always binds.
    return clockRuns(c) &&
           (side(c).turnMs <= 0 || clocks_[c == Colour::black ? 0 : 1] < side(c).turnMs);
}

// The longest c's move may take, before the tolerance; nothing when no limit is set.
std::optional<long long> EngineGame::turnLimit(Colour c) const {
    // The smaller of the turn time and what is left on the match clock: 5000 and 3000 give 3000.
    // The tolerance lets a move overrun the clock, which can then be negative, so it counts as 0
    // here. The huge default stands in for a missing turn limit and loses to the clock in min().
    std::optional<long long> limit;
    if (side(c).turnMs > 0) limit = side(c).turnMs;
    if (clockRuns(c))
        limit = std::min(limit.value_or(std::numeric_limits<long long>::max()),
                         std::max(0LL, clocks_[c == Colour::black ? 0 : 1]));
    return limit;
}

bool EngineGame::enginesRunning() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.player; });
}

bool EngineGame::enginesMissing() const {
    for (Colour c : {Colour::black, Colour::white})
        if (isEngine(c) && !slots_[c == Colour::black ? 0 : 1].player) return true;
    return false;
}

GameEngines EngineGame::engines() const {
    return {slots_[0].player, slots_[1].player};
}

// This game drops its own pointers, so nothing it does later can end or write to the engines it
// has given away.
GameEngines EngineGame::handOver() {
    GameEngines kept = engines();
    for (Slot& s : slots_) s.player.reset();
    return kept;
}

// Both engines are started before the first turn, so the second can get ready while the first
// thinks. An opening that already ends the game starts none. If a start fails, lose() has already
// run beginTurn(); running it again here is harmless because finish() reports nothing once end_ is
// set.
void EngineGame::begin() {
    if (stopped_) return;
    if (!isOver(game_))
        for (Colour c : {Colour::black, Colour::white})
            if (isEngine(c)) startEngine(c);
    beginTurn();
}

// A process for c's engine: the one it holds when it still runs that command, else a new one.
void EngineGame::startEngine(Colour c) {
    if (stopped_ || isOver(game_)) return;
    Slot& s = slot(c);
    const SideSetup& setup = side(c);
    // The callbacks and the start timer below carry this number. Once it moves on, whatever still
    // arrives from an earlier process or game no longer matches and cannot affect play.
    const std::uint64_t generation = ++s.generation;
    std::weak_ptr<EngineGame> self = weak_from_this();
    auto onLine = [self, c, generation](std::string text, LineValue value, std::size_t dropped) {
        enterFrom(self, [&](EngineGame& g) {
            g.engineLine(c, generation, std::move(text), std::move(value), dropped);
        });
    };
    auto onExit = [self, c, generation](int status) {
        enterFrom(self, [&](EngineGame& g) { g.engineExited(c, generation, status); });
    };
    s.known = -1;
    // The callbacks are passed without std::move because a failed attach() leaves them to be used
    // for the new process.
    const bool reused = s.player && s.player->command() == setup.command &&
                        s.player->workingDirectory() == setup.workingDirectory &&
                        s.player->attach(onLine, onExit);
    if (!reused) {
        s.player = std::make_shared<EnginePlayer>(setup.command, setup.workingDirectory,
                                                  std::move(onLine), std::move(onExit));
        if (!s.player->started()) {
            s.player.reset();
            s.phase = Phase::none;
            lose(c, sideName(c) + " could not be started", EndKind::noStart);
            return;
        }
    }
    // The owner's lock is held here, so an answer to START cannot be handled before the phase says
    // that one is awaited.
    s.phase = Phase::starting;
    s.player->send("START " + std::to_string(game_.size));
    cancelTimer(s.startTimer);
    s.startTimer = runAt(Clock::now() + setup_.startTimeout, [self, c, generation] {
        enterFrom(self, [&](EngineGame& g) { g.startTimedOut(c, generation); });
    });
}

// Each engine gets END, or with keepIdle an idle one is only let go, for the next game.
void EngineGame::endEngines(bool keepIdle) {
    // Only an engine in phase ready can be kept: one still thinking could write its move into the
    // next game, and one still starting owes an answer. The raised generation makes the exit that
    // follows END count as no crash.
    cancelTimers();
    for (Slot& s : slots_) {
        if (s.player) {
            if (keepIdle && s.phase == Phase::ready && s.player->alive()) {
                s.player->detach();
            } else {
                s.player->end();
                s.player.reset();
            }
        }
        s.phase = Phase::none;
        s.known = -1;
        ++s.generation;
    }
}

// The side to move starts its move: an engine is asked (once it has answered START), a
// match clock of a side from outside starts running.
void EngineGame::beginTurn() {
    // Raising the number outdates a turn timer that has already fired and is waiting for the lock,
    // which cancelTimer alone might not catch.
    ++turnSeq_;
    cancelTimer(turnTimer_);
    turnTimer_ = NO_TIMER;
    turnStart_ = Clock::now();
    if (stopped_) return;
    if (isOver(game_)) {
        endEngines(setup_.keepEngines);
        finish();
        return;
    }
    const Colour c = toMove(game_);
    if (!isEngine(c)) {
        // For a side from outside only the match clock counts; its turnMs and toleranceMs are not
        // used.
        if (clockRuns(c)) armTurnTimer(turnStart_ + std::chrono::milliseconds(clock(c)));
        return;
    }
    Slot& s = slot(c);
    // A failed start ends the game inside this call and leaves the phase at none, so the line
    // below then asks nobody. An engine still in phase starting is not asked here either:
    // engineLine() does it when the OK comes.
    if (!s.player) startEngine(c);
    if (s.phase == Phase::ready) askEngine(c);
}

void EngineGame::askEngine(Colour c) {
    Slot& s = slot(c);
    s.phase = Phase::thinking;
    s.turnReport.reset();
    // The time starts again here, because beginTurn() may have set it while the engine was still
    // starting; that wait is not charged to the move.
    turnStart_ = Clock::now();
    observer_.engineAsked(c);
    // The time left must go out before the position, since the position is what sets the engine
    // thinking.
    if (clockRuns(c)) s.player->send("INFO time_left " + std::to_string(std::max(0LL, clock(c))));
    sendPosition(c);
    // With a limit of 5000 ms and a tolerance of 1000 the timer is due after 6000 ms.
    if (const auto limit = turnLimit(c))
        armTurnTimer(turnStart_ + std::chrono::milliseconds(*limit + side(c).toleranceMs));
}

// BEGIN on an empty board, TURN when the engine holds every move but the opponent's last,
// otherwise the whole position with BOARD.
void EngineGame::sendPosition(Colour c) {
    // known decides the form. After START it is 0, so white answering black's first move (n = 1)
    // gets TURN, while white after a three-move opening (n = 3) gets BOARD. The -1 set by
    // takeBack() matches no n - 1 once a stone is on the board, which forces BOARD.
    Slot& s = slot(c);
    const std::vector<Move>& moves = game_.moves;
    const int n = static_cast<int>(moves.size());
    if (n == 0) {
        s.player->send("BEGIN");
    } else if (s.known == n - 1) {
        s.player->send("TURN " + cellText(moves.back()));
    } else {
        std::string text = "BOARD\n";
        // The last field is relative to the engine asked: 1 is its own stone, 2 the opponent's.
        // White therefore sees black's first stone at 7,7 as "7,7,2".
        for (int k = 0; k < n; ++k)
            text += cellText(moves[k]) + (colourOfMove(k) == c ? ",1\n" : ",2\n");
        text += "DONE";
        s.player->send(text);
    }
    s.known = n;
}

void EngineGame::armTurnTimer(Clock::time_point deadline) {
    // The timer holds only a weak reference, so a pending one does not keep the game alive.
    // turnSeq_ is copied now, so it must already have been raised for this turn.
    std::weak_ptr<EngineGame> self = weak_from_this();
    cancelTimer(turnTimer_);
    turnTimer_ = runAt(deadline, [self, seq = turnSeq_] {
        enterFrom(self, [&](EngineGame& g) { g.turnTimedOut(seq); });
    });
}

// The first end wins: a later loss changes nothing. The loser c need not be the side to move, as a
// waiting engine can crash too, so the running clock charged below is the mover's and not c's.
// endKind_ has to be set before beginTurn(), which reads it through finish().
void EngineGame::lose(Colour c, std::string reason, EndKind kind) {
    if (isOver(game_)) return;
    // The clocks show what was left when the game ended.
    const Colour mover = toMove(game_);
    if (clockRuns(mover)) clock(mover) -= msSince(turnStart_);
    forfeit(game_, c, std::move(reason));
    endKind_ = kind;
    beginTurn(); // the game is over: the engines get END
}

// The guard keeps an end from being reported twice; takeBack() clears it so that a reopened game
// can end again. Without an endKind_ the result alone decides between draw and five. end_ is set
// before the observer is called, so end() already answers inside ended().
void EngineGame::finish() {
    if (end_) return;
    EndKind kind = game_.result == Result::draw ? EndKind::draw : EndKind::five;
    if (endKind_) kind = *endKind_;
    end_ = GameEnd{game_.result, kind, game_.reason};
    observer_.ended(*end_);
}

// The stone must already be in game_: the report's ply is the move count including it, so the
// first move has ply 1. The observer hears the move before any end it causes.
void EngineGame::moveMade(Colour c, Move m, long long elapsed, std::optional<Report> report) {
    moveMs_.push_back(elapsed);
    clock(c) -= elapsed;
    if (report) {
        report->side = c;
        report->ply = static_cast<int>(game_.moves.size());
    }
    observer_.moved(c, m, elapsed, report);
    // Opening moves count: with drawAfter 200 and 4 opening moves, 196 are left to play. A move
    // that ends the game itself is not turned into a draw.
    if (!isOver(game_) && setup_.drawAfter > 0 &&
        game_.moves.size() >= static_cast<std::size_t>(setup_.drawAfter)) {
        game_.result = Result::draw;
        game_.reason = "drawn after " + std::to_string(setup_.drawAfter) + " moves";
        endKind_ = EndKind::draw;
    }
    beginTurn();
}

// A refused move changes nothing, and the mover's time keeps running. The observer hears moved(),
// and ended() if it comes to that, inside this call, but not changed().
std::string EngineGame::playOutside(Move m) {
    if (stopped_) return "the game is closed";
    if (isOver(game_)) return "the game is over";
    const Colour c = toMove(game_);
    if (isEngine(c)) return "it is " + sideName(c) + "'s turn";
    if (std::string why = refusal(game_, m); !why.empty()) return why;
    const long long elapsed = msSince(turnStart_);
    play(game_, m);
    moveMade(c, m, elapsed, std::nullopt);
    return "";
}

void EngineGame::takeBack(std::size_t keep) {
    if (stopped_) return;
    while (game_.moves.size() > keep) {
        const std::size_t last = game_.moves.size() - 1;
        // Undoes what moveMade() charged: a clock that a 1500 ms move brought from 60000 to 58500
        // is back at 60000. Opening moves give back 0.
        clock(colourOfMove(last)) += moveMs_[last];
        moveMs_.pop_back();
        // Qualified, because inside the class the plain name means this member function.
        manager::takeBack(game_);
    }
    end_.reset();
    endKind_.reset();
    for (Colour c : {Colour::black, Colour::white}) {
        slot(c).known = -1;
        if (isEngine(c) && !slot(c).player) startEngine(c);
    }
    beginTurn();
}

// stopped_ is set first, which shuts out every call waiting in enterFrom(). After a normal end
// this only closes the game and leaves kept engines running; otherwise the engines get END and the
// observer hears ended() within this call.
void EngineGame::stop() {
    if (stopped_) return;
    stopped_ = true;
    ++turnSeq_;
    cancelTimers();
    if (end_) return; // its engines were ended, or are kept, with its end
    endEngines(false);
    end_ = GameEnd{Result::none, EndKind::stopped, "the game was stopped"};
    observer_.ended(*end_);
}

void EngineGame::turnTimedOut(std::uint64_t turnSeq) {
    // A move may have been handled while this call waited for the lock; turnSeq_ has then moved on
    // and the timeout is void.
    if (turnSeq != turnSeq_ || isOver(game_)) return;
    const Colour c = toMove(game_);
    // Asked before lose() charges the clock, so the wording follows the limit that was in force
    // during the move.
    if (!isEngine(c) || matchTimeBinds(c))
        lose(c, sideName(c) + " ran out of match time", EndKind::time);
    else
        lose(c,
             sideName(c) + " lost on time: no move after " + std::to_string(msSince(turnStart_)) +
                 " ms",
             EndKind::time);
    observer_.changed();
}

void EngineGame::startTimedOut(Colour c, std::uint64_t generation) {
    Slot& s = slot(c);
    // The OK may have come just as the timer fired; the phase is then no longer starting and the
    // timeout is dropped.
    if (generation != s.generation || s.phase != Phase::starting) return;
    lose(c, sideName(c) + " did not answer START", EndKind::startTimeout);
    observer_.changed();
}

void EngineGame::engineLine(Colour c, std::uint64_t generation, std::string text, LineValue value,
                            std::size_t dropped) {
    Slot& s = slot(c);
    const bool current = generation == s.generation;
    // Copied, like thinking below, because value is moved into the line before they are used.
    const LineKind kind = value.kind;
    const bool thinking = current && s.phase == Phase::thinking;
    // The move's report is its best line's last one.
    if (thinking && value.report && value.report->rank == 0) s.turnReport = value.report;
    const GameLine line{c, std::move(text), std::move(value), dropped, thinking};
    // The observer gets lines from an earlier generation as well; the test below only keeps them
    // from affecting play.
    observer_.engineLine(line);
    if (!current) return;

    if (s.phase == Phase::starting) {
        if (kind == LineKind::ok) {
            cancelTimer(s.startTimer);
            s.startTimer = NO_TIMER;
            for (const std::string& setting : settingLines(side(c), game_.rule))
                s.player->send(setting);
            s.phase = Phase::ready;
            s.known = 0; // START empties the engine's record
            // Its turn may have begun while it was starting, in which case beginTurn() left the
            // asking to this place. Otherwise the engine waits in phase ready.
            if (!isOver(game_) && toMove(game_) == c) askEngine(c);
            observer_.changed();
        } else if (kind == LineKind::error) {
            // START's one word is the board size: that is what the engine refused.
            const std::string size = std::to_string(game_.size);
            lose(c,
                 sideName(c) + " refused START " + size + ": " + engineWords(line.text) +
                     " (it does not take the board size " + size + ")",
                 EndKind::refusedStart);
            observer_.changed();
        }
    } else if (s.phase == Phase::thinking && kind == LineKind::other) {
        engineMoved(c, line);
        observer_.changed();
    }
}

void EngineGame::engineMoved(Colour c, const GameLine& line) {
    Slot& s = slot(c);
    // Set before the exits below, since each of them can end the game and endEngines() keeps only
    // an engine that is ready.
    s.phase = Phase::ready;
    const auto& m = line.value.move;
    if (!m) {
        lose(c, sideName(c) + " answered " + engineWords(line.text) + ", which is not a move",
             EndKind::protocol);
        return;
    }
    const long long elapsed = msSince(turnStart_);
    const auto limit = turnLimit(c);
    // Checked here too, because a late move can get the lock before the timer's call does. With a
    // limit of 5000 and a tolerance of 1000, 6000 ms still passes and 6001 loses.
    if (limit && elapsed > *limit + side(c).toleranceMs) {
        lose(c,
             matchTimeBinds(c) ? sideName(c) + " ran out of match time"
                               : sideName(c) + " lost on time: its move came after " +
                                     std::to_string(elapsed) + " ms",
             EndKind::time);
        return;
    }
    // A foul is told apart first, so that only a move refused for another reason counts as
    // illegal.
    const bool foul = !forbiddenReason(game_, *m).empty();
    const std::string why = refusal(game_, *m);
    if (!foul && !why.empty()) {
        lose(c, sideName(c) + " played an illegal move: " + why, EndKind::illegal);
        return;
    }
    // A foul is played, so that the stone is shown, and loses the game.
    if (foul) {
        playFoul(game_, *m);
        endKind_ = EndKind::foul;
    } else {
        play(game_, *m);
    }
    // Counts the engine's own new stone. Asked at 4 moves it now holds 5, and after the opponent's
    // reply there are 6, so the next request is a plain TURN.
    s.known = static_cast<int>(game_.moves.size());
    moveMade(c, *m, elapsed, std::move(s.turnReport));
}

// An exit loses the game even when the opponent is to move. An engine let go by endEngines() has
// an older generation, so its exit stops at the test below.
void EngineGame::engineExited(Colour c, std::uint64_t generation, int waitStatus) {
    Slot& s = slot(c);
    if (generation != s.generation) return;
    cancelTimer(s.startTimer);
    s.startTimer = NO_TIMER;
    s.player.reset();
    s.phase = Phase::none;
    s.known = -1;
    lose(c, sideName(c) + " " + exitDescription(waitStatus),
         commandNotFound(waitStatus) ? EndKind::noStart : EndKind::crash);
    observer_.changed();
}

// Holds the lock throughout except inside wait_for(), which is when the engines' and timers' calls
// get in. If the end comes on this thread, from begin() or stop(), nobody is waiting for the
// notification and the loop's own test sees it.
GameEnd playGame(const GameSetup& setup, GameObserver& observer, GameEngines& engines,
                 const std::atomic<bool>* stop) {
    // Passes every call on, and wakes the wait below at the end.
    struct Waiter final : GameObserver {
        explicit Waiter(GameObserver& o) : inner(o) {}
        void engineLine(const GameLine& l) override { inner.engineLine(l); }
        void engineAsked(Colour c) override { inner.engineAsked(c); }
        void moved(Colour c, Move m, long long ms, const std::optional<Report>& r) override {
            inner.moved(c, m, ms, r);
        }
        void ended(const GameEnd& e) override {
            inner.ended(e);
            done.notify_all();
        }
        void changed() override { inner.changed(); }
        GameObserver& inner;
        std::condition_variable done;
    } waiter(observer);
    auto lock = std::make_shared<std::mutex>();
    const auto game = EngineGame::create(setup, waiter, lockingEnter(lock), std::move(engines));
    std::unique_lock held(*lock);
    game->begin();
    while (!game->end()) {
        if (stop && stop->load())
            game->stop();
        else
            waiter.done.wait_for(held, STOP_POLL);
    }
    const GameEnd end = *game->end();
    // Copies the pointers of the engines still held; stop() leaves these running because the end
    // is already set. That stop() is needed because another thread may briefly keep the game alive
    // after this function has returned, when waiter no longer exists.
    engines = game->engines();
    game->stop(); // nothing reaches the observer from now on
    return end;
}

} // namespace manager
