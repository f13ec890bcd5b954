/*
 * Plays one worker's games in turn while keeping its engines alive between them. The constructor
 * turns each SeriesEngine into a SideSetup. play() picks two of these by index and lends the kept
 * engines to the game driver, while a Recorder writes moves and messages straight into the
 * PlayedGame being built. Afterwards the engines return to the map, except a loser whose engine
 * failed. The stop flag is shared with the driver and is not cleared again.
 */
#include "manager/seriesPlayer.h"

#include "manager/engineGame.h"

#include <map>

namespace manager {

namespace {

constexpr std::size_t MAX_KEPT_MESSAGES = 10000; // of one game, for the -msg file

SideSetup sideOf(const SeriesEngine& e) {
    SideSetup s;
    s.name = e.name;
    s.command = e.command;
    s.workingDirectory = e.dir;
    s.turnMs = static_cast<int>(e.turnMs);
    s.matchMs = static_cast<int>(e.matchMs);
    s.toleranceMs = static_cast<int>(e.toleranceMs);
    // Zero or less becomes one thread; depth and node limits of zero or less are simply not put in
    // the info list.
    s.threads = e.threads > 0 ? e.threads : 1;
    s.maxMemory = e.maxMemory;
    if (e.depth > 0) s.info.emplace_back("max_depth", std::to_string(e.depth));
    if (e.nodes > 0) s.info.emplace_back("max_node", std::to_string(e.nodes));
    s.info.insert(s.info.end(), e.options.begin(), e.options.end());
    return s;
}

// The ends that say the loser's engine is not fit to go on as it is.
bool breaksEngine(EndKind kind) {
    // The harmless ends are listed by exclusion, so an EndKind added later counts as breaking
    // unless it is named here.
    return kind != EndKind::five && kind != EndKind::draw && kind != EndKind::foul &&
           kind != EndKind::stopped;
}

// What the series keeps of a game: its moves with their times and the engines' messages.
class Recorder final : public GameObserver {
  public:
    Recorder(PlayedGame& played, bool keepMessages) : played_(played), keep_(keepMessages) {}
    void engineLine(const GameLine& line) override {
        // Once the cap is reached further messages are dropped, so the earliest ones are kept.
        if (keep_ && played_.messages.size() < MAX_KEPT_MESSAGES &&
            lineKind(line.text) == LineKind::message)
            played_.messages.push_back({line.side, line.text});
    }
    void moved(Colour, Move m, long long ms, const std::optional<Report>&) override {
        played_.game.moves.push_back(m);
        played_.moveMs.push_back(ms);
    }

  private:
    PlayedGame& played_;
    bool keep_;
};

// One worker's engines, by engine index, kept alive from game to game.
class SeriesPlayer final : public GamePlayer {
  public:
    SeriesPlayer(const std::vector<SeriesEngine>& engines, PlayOne playOne)
        : playOne_(std::move(playOne)) {
        for (const SeriesEngine& e : engines) sides_.push_back(sideOf(e));
    }

    PlayedGame play(const SeriesGame& r) override {
        PlayedGame played;
        // A stop that came between games: no engine is touched and the result holds no moves.
        if (stop_) {
            played.interrupted = true;
            return played;
        }
        GameSetup setup;
        setup.size = r.size;
        setup.rule = r.rule;
        setup.opening = r.opening;
        setup.sides = {sides_[static_cast<std::size_t>(r.black)],
                       sides_[static_cast<std::size_t>(r.white)]};
        setup.drawAfter = r.drawAfter;
        setup.keepEngines = true;
        played.game.size = r.size;
        played.game.rule = r.rule;
        played.game.moves = r.opening;
        // Opening moves get a time of 0 so that moveMs[k] belongs to moves[k]: after an opening of
        // three moves, the first recorded time lands at index 3.
        played.moveMs.assign(r.opening.size(), 0);
        played.openingMoves = static_cast<int>(r.opening.size());

        // Black is index 0 and white index 1, as in setup.sides. For an engine without a kept
        // player, operator[] inserts a null pointer.
        GameEngines engines = {kept_[r.black], kept_[r.white]};
        Recorder recorder(played, r.keepMessages);
        const GameEnd end = playOne_ ? playOne_(r, setup, recorder, engines, &stop_)
                                     : playGame(setup, recorder, engines, &stop_);
        // Takes back what the driver left in the array, which may differ from what was lent.
        kept_[r.black] = engines[0];
        kept_[r.white] = engines[1];
        // An engine that broke the rules or the protocol is started afresh for its next game.
        if (breaksEngine(end.kind) && end.result != Result::draw && end.result != Result::none)
            kept_[end.result == Result::blackWins ? r.white : r.black] = nullptr;

        played.game.result = end.result;
        played.game.reason = end.reason;
        played.endReason = endKindName(end.kind);
        played.interrupted = end.kind == EndKind::stopped;
        // Set for a failed start alone, so the caller can tell it from a game that was lost.
        if (end.kind == EndKind::noStart) played.couldNotRun = end.reason;
        return played;
    }

    void stop() override { stop_ = true; }

  private:
    PlayOne playOne_;
    std::vector<SideSetup> sides_;
    std::map<int, std::shared_ptr<EnginePlayer>> kept_;
    std::atomic<bool> stop_ = false;
};

} // namespace

std::unique_ptr<GamePlayer> makeSeriesPlayer(const std::vector<SeriesEngine>& engines,
                                             PlayOne playOne) {
    return std::make_unique<SeriesPlayer>(engines, std::move(playOne));
}

} // namespace manager
