/*
 * Plays the listed games on several threads, each with a player of its own, that take the next
 * game from a shared index. One mutex covers the index, the player list, the standings and the
 * callback; the games themselves run outside it, side by side. No further game is taken after a
 * stop, a callback that returns false or an engine that could not be run.
 */
#include "manager/series.h"

#include <thread>

namespace manager {

Series::Series(const std::vector<ScheduledGame>& schedule, std::vector<ScheduledGame> toPlay,
               int concurrency, MakePlayer makePlayer, MakeRequest makeRequest, OnGameEnd onGameEnd)
    : toPlay_(std::move(toPlay)), concurrency_(std::max(1, concurrency)),
      makePlayer_(std::move(makePlayer)), makeRequest_(std::move(makeRequest)),
      onGameEnd_(std::move(onGameEnd)), standings_(schedule) {}

void Series::addFinished(const ScheduledGame& g, Result result, const std::string& reason) {
    std::lock_guard lock(mutex_);
    standings_.add(g, result, reason);
}

void Series::run() {
    const std::size_t workers =
        std::min<std::size_t>(static_cast<std::size_t>(concurrency_), toPlay_.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < workers; ++k)
        threads.emplace_back([this] {
            std::unique_ptr<GamePlayer> player = makePlayer_();
            {
                // Registering and looking at stopping_ under one lock leaves no gap: a stop() that
                // came earlier is passed on here, a later one finds the player in the list.
                std::lock_guard lock(mutex_);
                players_.push_back(player.get());
                if (stopping_) player->stop();
            }
            work(*player);
            std::lock_guard lock(mutex_);
            // Removed before the player is destroyed, so that stop() cannot reach a dead one.
            std::erase(players_, player.get());
        });
    for (std::thread& t : threads) t.join();
}

void Series::work(GamePlayer& player) {
    for (;;) {
        ScheduledGame g;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || decided_ || next_ == toPlay_.size()) return;
            g = toPlay_[next_++];
        }
        // Called without the lock, so makeRequest_ can run on several workers at once.
        const PlayedGame played = player.play(makeRequest_(g));
        if (played.interrupted) continue;
        std::lock_guard lock(mutex_);
        if (!played.couldNotRun.empty()) {
            if (fatal_.empty()) fatal_ = played.couldNotRun;
            decided_ = true;
            return;
        }
        standings_.add(g, played.game.result, played.endReason);
        // The callback must not call stop() or fatal(): the mutex is held here and is not
        // recursive.
        if (!onGameEnd_(g, played, standings_)) decided_ = true;
    }
}

std::string Series::fatal() {
    std::lock_guard lock(mutex_);
    return fatal_;
}

void Series::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (GamePlayer* p : players_) p->stop();
}

} // namespace manager
