// One game driven to its end as a tournament manager does it: START and the INFO lines, BEGIN /
// TURN / BOARD...DONE, the turn limit and match clocks with a tolerance, a loss for an engine
// that breaks the rules or the protocol (with the kind of end and a sentence), END at the end.
// A side may be played from outside (the board's person). The board's matches and the match
// runner own one EngineGame per game and watch it through a GameObserver; its engine
// processes (EnginePlayer) may be kept from game to game.
#pragma once
#include "manager/engineLine.h"
#include "manager/enginePlayer.h"
#include "manager/game.h"
#include "manager/timers.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace manager {

constexpr auto ENGINE_START_TIMEOUT = std::chrono::seconds(10); // from START to its OK
constexpr int SHOW_DETAIL_INFO = 3;    // INFO show_detail: realtime marks and iteration lines
constexpr std::size_t MAX_QUOTED = 80; // an engine's words quoted in a reason are cut here

// One side of a game: an engine, or with no command a side played from outside.
struct SideSetup {
    std::string name;             // in reasons: "vorlix (white)"; "" names the side by colour
    std::string command;          // run by /bin/sh; "": the side is played from outside
    std::string workingDirectory; // "": the manager's own
    int turnMs = 5000;            // the turn limit; 0: none (the match clock alone)
    int matchMs = 0;              // the match clock; 0: none
    int toleranceMs = 1000;       // added to the limit before a loss on time
    int threads = 1;              // INFO thread_num
    long long maxMemory = 0;      // INFO max_memory in bytes; 0: no limit
    int showDetail = 0; // INFO show_detail (SHOW_DETAIL_INFO for a board that shows it); 0: none
    std::vector<std::pair<std::string, std::string>> info; // more INFO KEY VALUE lines
};

struct GameSetup {
    int size = 15;
    Rule rule = Rule::freestyle;
    std::vector<Move> opening;      // played before the first turn, 0 ms each
    std::array<SideSetup, 2> sides; // by colour, black first
    int drawAfter = 0;              // the game is drawn once it has so many moves; 0: never
    bool keepEngines = false;       // an idle engine is left running at the end, not sent END
    std::chrono::milliseconds startTimeout = ENGINE_START_TIMEOUT; // from START to its OK
};

// How a game ended; a runner counts them.
enum class EndKind {
    five,         // a five by the rule
    draw,         // the board is full, or drawAfter moves were played
    foul,         // black's forbidden move under Renju
    illegal,      // an engine played a taken cell or off the board
    protocol,     // an engine answered with a line that is not a move
    crash,        // an engine exited or crashed
    time,         // the turn limit or the match clock
    noStart,      // an engine could not be started
    refusedStart, // an engine answered START with ERROR
    startTimeout, // an engine did not answer START
    stopped       // stopped from outside before it ended: no result
};
const char* endKindName(EndKind kind); // "five", "draw", ..., "refused start", "stopped"

struct GameEnd {
    Result result = Result::none;
    EndKind kind = EndKind::stopped;
    std::string reason; // the game's reason: "vorlix (white) lost on time: no move after 1312 ms"
};

// A line one of the game's engines wrote.
struct GameLine {
    Colour side = Colour::black;
    std::string text;
    LineValue value;               // what it says, read once
    std::size_t droppedBefore = 0; // lines the process dropped just before it (a flood)
    bool thinking = false; // it came from the engine computing the awaited move, of its search
};

// What a front end hears of a game. The calls come under the owner's lock (see Enter), from
// the engines' reader threads, the timer thread, or inside the owner's own calls.
class GameObserver {
  public:
    virtual ~GameObserver() = default;
    virtual void engineLine(const GameLine&) {}
    virtual void engineAsked(Colour) {} // the engine has the position and thinks
    // A move of a side (an engine's or one from outside), its time, and for an engine the
    // last report line of that move.
    virtual void moved(Colour, Move, long long /*ms*/, const std::optional<Report>&) {}
    virtual void ended(const GameEnd&) {} // once a game ends (again after a takeBack)
    virtual void changed() {} // after the game's threads changed it (moves, clocks, turn)
};

// How the game's own threads enter it: enter(fn) runs fn under the owner's lock, or not at
// all once the owner is gone.
using Enter = std::function<void(const std::function<void()>&)>;
Enter lockingEnter(std::shared_ptr<std::mutex> lock); // under a lock of the game's own

using GameEngines = std::array<std::shared_ptr<EnginePlayer>, 2>; // by colour

class EngineGame : public std::enable_shared_from_this<EngineGame> {
  public:
    // The game of `setup` with its opening played; `engines` are reused for the sides whose
    // command they run while they are alive, the others started afresh. Every call below is
    // made under the owner's lock; the observer must outlive the game or stop() it first.
    static std::shared_ptr<EngineGame> create(GameSetup setup, GameObserver& observer, Enter enter,
                                              GameEngines engines = {});

    // Starts the engines the game needs (START) and asks the first one to move.
    void begin();
    // A move of the side to move when it is played from outside: "" or why it is refused
    // ("the game is over", "it is vorlix (white)'s turn", "7,7 is taken", ...).
    std::string playOutside(Move m);
    // Takes moves back until `keep` are left and reopens the game; engines that were ended get
    // started again, and every engine gets the whole position on its next turn.
    void takeBack(std::size_t keep);
    // Ends the game without a result if it is on, and ends its engines (END); nothing is
    // reported after this.
    void stop();

    const GameSetup& setup() const { return setup_; }
    const Game& game() const { return game_; }
    const std::vector<long long>& moveMs() const { return moveMs_; }   // 0 for the opening
    const std::array<long long, 2>& clocks() const { return clocks_; } // ms left, by colour
    Clock::time_point turnStart() const { return turnStart_; } // the awaited move's time began
    const std::optional<GameEnd>& end() const { return end_; }
    bool isEngine(Colour c) const;
    bool enginesRunning() const; // any of its engine processes
    bool enginesMissing() const; // an engine side has no process (a takeBack would start it)
    // The engines to keep for the next game: alive, idle ones after a game with keepEngines.
    GameEngines engines() const;
    // The same, which this game then no longer holds: a finished game hands them on.
    GameEngines handOver();

    ~EngineGame();
    EngineGame(const EngineGame&) = delete;
    EngineGame& operator=(const EngineGame&) = delete;

  private:
    EngineGame(GameSetup setup, GameObserver& observer, Enter enter, GameEngines engines);

    enum class Phase { none, starting, ready, thinking };
    struct Slot {
        std::shared_ptr<EnginePlayer> player;
        Phase phase = Phase::none;
        int known = -1;                   // moves of the game the engine holds; -1: it needs BOARD
        std::uint64_t generation = 0;     // counts processes and games, so a stale call is ignored
        std::optional<Report> turnReport; // the last report line of the move being computed
        TimerId startTimer = NO_TIMER;    // the wait for START's answer
    };

    Slot& slot(Colour c) { return slots_[c == Colour::black ? 0 : 1]; }
    const SideSetup& side(Colour c) const { return setup_.sides[c == Colour::black ? 0 : 1]; }
    long long& clock(Colour c) { return clocks_[c == Colour::black ? 0 : 1]; }
    std::string sideName(Colour c) const;
    bool clockRuns(Colour c) const { return side(c).matchMs > 0; }
    bool matchTimeBinds(Colour c) const;
    std::optional<long long> turnLimit(Colour c) const;

    // A call from the game's threads: f runs under the owner's lock unless the game is gone
    // or stopped.
    template <class F> static void enterFrom(const std::weak_ptr<EngineGame>& self, F f);
    void startEngine(Colour c);
    void endEngines(bool keepIdle);
    void beginTurn();
    void askEngine(Colour c);
    void armTurnTimer(Clock::time_point deadline);
    void cancelTimers(); // they hold nothing of a game that ended
    void sendPosition(Colour c);
    void moveMade(Colour c, Move m, long long elapsed, std::optional<Report> report);
    void lose(Colour c, std::string reason, EndKind kind);
    void finish();

    void engineLine(Colour c, std::uint64_t generation, std::string text, LineValue value,
                    std::size_t dropped);
    void engineMoved(Colour c, const GameLine& line);
    void engineExited(Colour c, std::uint64_t generation, int waitStatus);
    void startTimedOut(Colour c, std::uint64_t generation);
    void turnTimedOut(std::uint64_t turnSeq);

    GameSetup setup_;
    GameObserver& observer_;
    Enter enter_;
    Game game_;
    std::vector<long long> moveMs_;
    std::array<long long, 2> clocks_{};
    Clock::time_point turnStart_;
    std::array<Slot, 2> slots_;
    std::uint64_t turnSeq_ = 0;
    TimerId turnTimer_ = NO_TIMER;   // the awaited move's limit
    std::optional<EndKind> endKind_; // of the end under way, set where the game is ended
    std::optional<GameEnd> end_;
    bool stopped_ = false;
};

// The INFO lines an engine gets after its OK to START: timeout_turn, timeout_match,
// max_memory, rule, thread_num, show_detail when the side asks for it, then the side's own.
std::vector<std::string> settingLines(const SideSetup& side, Rule rule);

// Plays one game to its end and waits for it: the engines in `engines` are reused and the
// ones to keep left there. `stop`, when it becomes true, stops the game.
GameEnd playGame(const GameSetup& setup, GameObserver& observer, GameEngines& engines,
                 const std::atomic<bool>* stop = nullptr);

} // namespace manager
