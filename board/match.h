// One game the board runs: its engine sides driven by the manager core's EngineGame (the board's
// person is the side played from outside), and beside them a hint and an analysis, each in an
// engine process of its own, the live search state of every thinking engine, the lines the
// engines wrote and the event streams. The game table creates one Match per game; HTTP
// handlers, the engines' reader threads and the timer thread call it, every call under the
// match's one lock.
#pragma once
#include "board/liveSearch.h"
#include "manager/engineConfig.h"
#include "manager/engineGame.h"
#include "manager/engineLine.h"
#include "manager/engineProcess.h"
#include "manager/game.h"
#include "manager/timers.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace board {

// The board is a front end on the manager core: its games, engines and records.
using namespace manager;

constexpr std::size_t MAX_KEPT_LINES = 2000;
constexpr long long MAX_MEMORY_INFO = 0; // INFO max_memory: no limit
constexpr const char* PERSON = "person";
// Line events per stream: a burst, then so many a second; the lines over that are left out
// with one line saying how many (they stay in the game's lines), so that an engine's flood
// cannot swamp a page.
constexpr double LINE_EVENT_BURST = 200;
constexpr double LINE_EVENTS_PER_SECOND = 50;
// A change that only moves a search's live state (marks, figures) goes out to a stream as a
// search event once the engine has been quiet for LIVE_EVENT_SETTLE, and never sooner than
// this interval after the last such event, so that a flood of marks reaches a page coalesced
// to the newest.
constexpr auto LIVE_EVENT_INTERVAL = std::chrono::milliseconds(25);
constexpr auto LIVE_EVENT_SETTLE = std::chrono::milliseconds(2); // the end of a burst of marks
constexpr int UNTIL_STOPPED_TURN_MS = 24 * 3600 * 1000;          // a hint or analysis of ms 0
constexpr auto STOP_GRACE = std::chrono::seconds(2);             // from YXSTOP to the kill

enum class StudyKind { hint, analysis };
constexpr int STUDY_KINDS = 2;
constexpr int studyIndex(StudyKind k) {
    return k == StudyKind::hint ? 0 : 1;
}
const char* studyName(StudyKind k); // "hint" | "analysis"

// A hint or an analysis asked for: which engine thinks on the position after the first `ply`
// moves, for how long (0: until stopped) and with how many threads; an analysis of several
// lines (an engine that speaks YXNBEST) searches the `lines` best moves; the engine's working
// directory, memory limit and INFO lines from the engines file.
struct StudyRequest {
    std::string engine, command;
    std::string workingDirectory; // "": the board's own
    int ply = 0;
    int ms = 0;
    int threads = 1;
    int lines = 1;
    long long memory = MAX_MEMORY_INFO;
    EngineInfo info;
};

struct MatchSetup {
    int turnMs = 5000;
    int matchMs = 0;                               // 0: no match clock
    std::array<std::string, 2> players;            // by colour: PERSON or an engine's name
    std::array<std::string, 2> commands;           // the engine's command, empty for a person
    std::array<std::string, 2> workingDirectories; // the engine's, "": the board's own
    std::array<int, 2> threads{1, 1};              // INFO thread_num, by colour
    std::array<long long, 2> memory{MAX_MEMORY_INFO, MAX_MEMORY_INFO}; // INFO max_memory
    std::array<EngineInfo, 2> info; // the engine's own INFO lines, by colour
    int toleranceMs = 1000;         // added to the turn limit before a loss on time
    int drawAfter = 0;              // a draw once so many stones are on the board; 0: never
    bool keepEngines = false;       // idle engines are handed on at the end, not sent END
};

// A line an engine wrote, with the stones on the board when it came.
struct EngineLine {
    Colour side = Colour::black;
    int ply = 0;
    std::string text;
    LineInfo info;
    std::string json;   // its line object as JSON text, written once when it came
    std::string source; // "" for the game's engines, "hint" or "analysis"
};

// Everything the game object shows; the match keeps it current.
struct MatchRecord {
    std::string id;
    MatchSetup setup;
    Game game;
    std::vector<long long> moveMs;     // for each move, 0 for imported ones
    std::optional<Colour> thinking;    // the side whose engine computes a move
    Clock::time_point turnStart;       // when the awaited move's time began
    std::array<long long, 2> clocks{}; // ms left on the match clock, by colour
    std::vector<std::pair<Move, std::string>> forbidden;
    bool canUndo = false;
    std::deque<EngineLine> lines;   // the last MAX_KEPT_LINES
    std::uint64_t firstLineSeq = 0; // the sequence number of lines.front()
    std::vector<Report> reports;    // one per engine move that had one
    std::string moveList, sgf;
    std::array<std::optional<LiveSearch>, 2> live;              // the game's engines, by colour
    std::array<std::optional<LiveSearch>, STUDY_KINDS> studies; // the hint, the analysis
    std::optional<StudyKind> lastStudy; // the one asked for last, which the page shows
    std::string series;                 // the series this game is one of; "" for none
};

// The searches an event stream sends on their own, in this order: the game's engines by
// colour, the hint, the analysis; named so in the search event.
constexpr int SEARCHES = 4;
constexpr const char* SEARCH_NAMES[SEARCHES] = {"black", "white", "hint", "analysis"};

constexpr int sideIndex(Colour c) {
    return c == Colour::black ? 0 : 1;
}

class Match : public std::enable_shared_from_this<Match>, private GameObserver {
  public:
    Match(std::string id, MatchSetup setup, Game game);
    ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // Makes the match a game of the series `seriesId`, before begin(): it starts with
    // `engines` (kept from the series' game before) and tells `watcher` what its game tells
    // itself, under the match's lock. Its own engines then count in the series' share of the
    // board's limit, not in engineUnits().
    void joinSeries(std::string seriesId, GameObserver& watcher, GameEngines engines);
    // Starts the engines the game needs and asks the first one to move if it is its turn.
    void begin();
    // The engines kept at the end of a game with keepEngines, which the match lets go; its
    // watcher hears nothing more.
    GameEngines handOverEngines();

    struct Outcome {
        int status = 200; // 200, or 409 with `error`
        std::string error;
    };
    Outcome playPersonMove(Move m);
    // Takes back the last move of a person and every move after it.
    Outcome undo();
    // Starts a hint (on a person's turn) or an analysis, replacing the one of that kind;
    // 202, or 400 / 409 with `error`.
    Outcome startStudy(StudyKind kind, StudyRequest request);
    // YXSTOP to a thinking hint or analysis; it is killed if it has not answered STOP_GRACE later.
    void stopStudy(StudyKind kind);
    // Ends the engines; the event streams end too.
    void close();

    bool closed() const;
    std::string id() const;
    std::string seriesId() const; // "" for a game of no series
    // The engine of the game (black's when both are), "" between persons; the turn time.
    std::string gameEngine() const;
    int turnMs() const;
    bool enginesRunning() const; // the game's own engines
    bool studyRunning(StudyKind kind) const;
    // The engine processes this game counts in the board's limit: one for its own engines,
    // one for each hint or analysis process.
    int engineUnits() const;
    // True when an undo now would start engines again (they were ended with the game).
    bool undoStartsEngines() const;

    void touch();
    Clock::time_point lastTouched() const;

    std::string gameObjectText() const;

    // The event stream's position: what a client has been sent.
    struct StreamCursor {
        std::uint64_t stateVersion = 0;
        std::uint64_t nextLine = 0;
        double lineTokens = LINE_EVENT_BURST; // line events this stream may send now
        Clock::time_point refilled = Clock::now();
        std::uint64_t liveVersion = 0;
        std::array<std::uint64_t, SEARCHES> searchVersions{}; // of each search sent
        Clock::time_point liveSent{};                         // when search events last went out
        bool livePending = false; // live changes wait to go out, seen first at:
        Clock::time_point livePendingSince{};
    };
    StreamCursor newStreamCursor() const; // the state is due, lines from now on
    // Waits until there is news for `cursor` or `until` comes, then appends the events in
    // event-stream form to `out` and moves the cursor: a state event (the game object) after
    // any change but of a search alone, a search event for each search that alone changed,
    // line events. False once the game is closed.
    bool nextEvents(StreamCursor& cursor, std::string& out, Clock::time_point until);

  private:
    enum class Phase { none, starting, thinking, stopping };
    struct StudySlot {
        std::unique_ptr<EngineProcess> process;
        Phase phase = Phase::none;
        std::uint64_t generation = 0;
        StudyRequest request;
        Game position; // the first request.ply moves of the game
    };

    bool isEngine(Colour c) const;
    std::string sideName(Colour c) const; // "vorlix (white)"
    std::uint64_t nextLineSeq() const { return record_.firstLineSeq + record_.lines.size(); }

    // What the game's engines do, from the core.
    void engineLine(const GameLine& line) override;
    void engineAsked(Colour c) override;
    void moved(Colour c, Move m, long long ms, const std::optional<Report>& report) override;
    void ended(const GameEnd& end) override;
    // A new version of the state, with the game's values brought up from the core.
    void changed() override;
    void liveChanged(LiveChange change);
    Clock::time_point liveDueTime(const StreamCursor& cursor) const;
    const std::optional<LiveSearch>& search(int index) const;
    void refreshSearchTexts() const;
    const std::string& untimedText() const;
    void sendSettings(EngineProcess& process, int turnMs, int threads, long long memory,
                      const EngineInfo& info);

    LiveSearch& study(StudyKind k) { return *record_.studies[studyIndex(k)]; }
    void startStudyEngine(StudyKind k);
    void sendStudyPosition(StudyKind k);
    void endStudy(StudyKind k, std::string note);
    void cancelStudy(StudyKind k);
    void studyLine(StudyKind k, std::uint64_t generation, std::string text, LineValue value,
                   std::size_t dropped);
    void studyExited(StudyKind k, std::uint64_t generation, int waitStatus);
    void studyStartTimedOut(StudyKind k, std::uint64_t generation);
    void studyTimedOut(StudyKind k, std::uint64_t generation);
    void stopTimedOut(StudyKind k, std::uint64_t generation);
    void stopStudyLocked(StudyKind k);

    void keepLine(EngineLine line);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    MatchRecord record_;               // the game's values as the core had them at the last change
    std::shared_ptr<EngineGame> game_; // from begin() on
    GameObserver* watcher_ = nullptr;  // a series' game: its player, told everything too
    GameEngines startEngines_;         // a series' game: the engines to start with
    std::array<StudySlot, STUDY_KINDS> studySlots_;
    std::uint64_t stateVersion_ = 1;
    std::uint64_t liveVersion_ = 0; // changes of the live search states alone
    // The texts the streams and requests share, each brought up to date for the versions it
    // was written at. Each search's object, with a version that moves when its text does (of
    // the state and the live changes):
    mutable std::array<std::string, SEARCHES> searchTexts_;
    mutable std::array<std::uint64_t, SEARCHES> searchVersions_{};
    mutable std::pair<std::uint64_t, std::uint64_t> searchTextsAt_{0, 0};
    mutable std::string stateText_; // gameStateText (of the state)
    mutable std::uint64_t stateTextAt_ = 0;
    mutable std::string untimedText_; // the game object but its timing (and of the lines' end)
    mutable std::array<std::uint64_t, 3> untimedTextAt_{};
    Clock::time_point lastLiveChange_;
    Clock::time_point lastLiveWake_; // when live changes last woke the streams
    bool liveWakeArmed_ = false;     // a timer will wake them for the newest marks
    bool closed_ = false;
    Clock::time_point lastTouched_;
};

} // namespace board
