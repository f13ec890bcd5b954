/*
 * Runs manager::Series with fake players, so that scheduling, stopping and failure handling are
 * tested without an engine, and then checks the text of the match report. A series is given a
 * schedule, a worker count, a factory for players, a function that turns a scheduled game into the
 * game to play, and a callback that gets each reported result with the standings. Counters
 * captured by reference link the fakes and callbacks to the assertions, which are read only after
 * run() has returned.
 */
#include "manager/series.h"
#include "match/report.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using manager::PlayedGame;
using manager::Result;
using manager::ScheduledGame;
using manager::SeriesGame;

// Black wins every game at once; with `blockAt`, the game of that many stones of opening
// waits until stop().
class FakePlayer : public manager::GamePlayer {
  public:
    explicit FakePlayer(std::atomic<int>& plays) : plays_(plays) {}
    PlayedGame play(const SeriesGame& r) override {
        // Counted before any waiting, so a test can see that a blocked game has begun.
        ++plays_;
        PlayedGame p;
        p.game.moves = r.opening;
        if (r.opening.size() == 3) {
            std::unique_lock lock(mutex_);
            // The predicate covers a stop() that comes before the wait: stopped_ is already true
            // and the game returns at once.
            wake_.wait(lock, [&] { return stopped_; });
            p.interrupted = true;
            return p;
        }
        p.game.result = Result::blackWins;
        p.game.reason = "black made five in a row";
        p.endReason = "five";
        return p;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        wake_.notify_all();
    }

  private:
    std::atomic<int>& plays_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_ and never reset, so a stopped player does not block again.
    bool stopped_ = false;
};

std::vector<ScheduledGame> schedule(int games) {
    manager::ScheduleOptions o;
    o.games = games;
    o.repeat = true;
    return manager::makeSchedule(o);
}

TEST(Series, PlaysEveryGameOnceWithSeveralWorkers) {
    const auto s = schedule(40);
    std::atomic<int> plays = 0, workers = 0;
    std::set<int> seen;
    manager::Series series(
        s, s, 4,
        [&] {
            ++workers;
            return std::make_unique<FakePlayer>(plays);
        },
        [](const ScheduledGame&) { return SeriesGame{}; },
        [&](const ScheduledGame& g, const PlayedGame&, const manager::Standings&) {
            // insert() reports false for a slot seen before, so a game played twice fails here.
            // The set has no lock, so this relies on callbacks not overlapping.
            EXPECT_TRUE(seen.insert(g.slot).second);
            return true;
        });
    series.run();
    EXPECT_EQ(plays, 40);
    EXPECT_EQ(workers, 4);
    EXPECT_EQ(seen.size(), 40u);
}

TEST(Series, StopsStartingGamesWhenTheCallbackSaysSoOrStopComes) {
    const auto s = schedule(40);
    std::atomic<int> plays = 0;
    int reported = 0;
    manager::Series decided(
        s, s, 1, [&] { return std::make_unique<FakePlayer>(plays); },
        [](const ScheduledGame&) { return SeriesGame{}; },
        [&](const ScheduledGame&, const PlayedGame&, const manager::Standings& st) {
            ++reported;
            // After the fourth game the sum is 4 and the series goes on; the fifth makes it 5, the
            // callback returns false and no sixth game starts.
            return manager::games(st.pairs()[0].board.games) < 5;
        });
    decided.run();
    EXPECT_EQ(reported, 5);

    // The third game hangs until stop(): it is not reported, and nothing starts after it.
    plays = 0;
    reported = 0;
    manager::Series stopped(
        s, s, 1, [&] { return std::make_unique<FakePlayer>(plays); },
        [](const ScheduledGame& g) {
            SeriesGame r;
            // Slots count from 0, so slot 2 is the third game. Only the length of the opening
            // matters to FakePlayer, not its moves.
            if (g.slot == 2) r.opening.assign(3, manager::Move{});
            return r;
        },
        [&](const ScheduledGame&, const PlayedGame&, const manager::Standings&) {
            ++reported;
            return true;
        });
    // run() blocks this thread, so stop() has to come from another one. It waits for the third
    // play to begin, which puts the stop in the middle of a game.
    std::thread stopper([&] {
        while (plays < 3) std::this_thread::yield();
        stopped.stop();
    });
    stopped.run();
    stopper.join();
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(reported, 2);
}

TEST(Series, AnEngineThatCannotRunStopsTheSeriesWithoutCountingTheGame) {
    class CannotRun : public manager::GamePlayer {
        PlayedGame play(const SeriesGame&) override {
            PlayedGame p;
            p.couldNotRun = "engine A could not be started";
            return p;
        }
        void stop() override {}
    };
    const auto s = schedule(10);
    int reported = 0;
    manager::Series series(
        s, s, 2, [] { return std::make_unique<CannotRun>(); },
        [](const ScheduledGame&) { return SeriesGame{}; },
        [&](const ScheduledGame&, const PlayedGame&, const manager::Standings&) {
            ++reported;
            return true;
        });
    series.run();
    EXPECT_EQ(reported, 0);
    // Both workers may fail, but with the same text, so it does not matter whose message is kept.
    EXPECT_EQ(series.fatal(), "engine A could not be started");
}

TEST(Report, PrintsTheScoreLineInItsFixedForm) {
    manager::PairStandings p{0, 1, {}};
    // Wins, losses and draws of the first player: (10 + 3 / 2) / 18 gives the 0.639 expected
    // below.
    p.board.games = {10, 5, 3};
    p.board.pairs.count = {1, 2, 3, 2, 1};
    match::SprtOptions sprt;
    sprt.on = true;
    const std::string text = match::standingsText(p, {"vorlix", "other"}, true, sprt);
    EXPECT_TRUE(text.starts_with("Score of vorlix vs other: 10 - 5 - 3 [0.639] 18\n"
                                 "Ptnml(0-2): [1, 2, 3, 2, 1]\n"
                                 "Elo difference: "))
        << text;
    EXPECT_NE(text.find("SPRT: llr "), std::string::npos) << text;
    EXPECT_NE(text.find(", lbound -2.94, ubound 2.94"), std::string::npos) << text;

    ScheduledGame g;
    g.slot = 2;
    g.black = 1;
    g.white = 0;
    // Slot 2 is printed as game 3. The names are indexed by g.black and g.white, and black comes
    // first, so a win for white reads 0-1.
    EXPECT_EQ(match::gameLine(g, {"vorlix", "other"}, Result::whiteWins,
                              "other (black) lost on time", 23),
              "Finished game 3 (other vs vorlix): 0-1 {other (black) lost on time}, 23 moves");
}

} // namespace
