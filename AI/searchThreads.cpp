#include "AI/searchThreads.h"

#include "AI/rootMoves.h"
#include "AI/searchContext.h"
#include "AI/searchRequest.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int MAX_HELPERS = MAX_SEARCH_THREADS - 1;

// What every helper of one search starts from: the driver's position, rules,
// root key and control.
struct HelperJob {
    Board board;
    Rules rules;
    uint64_t key;
    const SearchControl* control;
};

// Made once, with the first helper, and never destroyed: the helpers wait on
// it for the rest of the process.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake; // a new search or iteration for the helpers
    std::condition_variable done; // the last helper has left an iteration or a search
    int threads = 0;              // helpers started so far, numbered 1..threads
    int search = 0;               // counts the searches handed out
    int iteration = 0;            // counts the iterations handed out
    int searchStart = 0;          // the count when the current search was handed out
    int active = 0;               // helpers 1..active take part in the current search
    int inSearch = 0;             // of those, the ones not yet returned from it
    int inIteration = 0;          // of those, the ones not yet done with the iteration
    bool searching = false;       // a search was handed out and not yet finished
    HelperJob job;
    RootMoves* moves = nullptr; // the iteration handed out last
    // Each helper's node count at the end of its last iteration.
    std::atomic<int> nodes[MAX_HELPERS];
};
Pool* pool = nullptr;

// One search of a helper: the iterations the driver hands out, until it ends
// the search.
void helperSearch(SearchContext& ctx, int helper, std::unique_lock<std::mutex>& lock) {
    const HelperJob& job = pool->job;
    ctx.board = job.board;
    ctx.rules = job.rules;
    ctx.positionKey = job.key;
    ctx.control = job.control;
    const int search = pool->search;
    int seen = pool->searchStart;
    lock.unlock();
    ctx.search = AlphaBetaState{};
    clearSearchTables(ctx);
    lock.lock();
    for (;;) {
        pool->wake.wait(lock, [&] {
            return !pool->searching || pool->search != search || pool->iteration != seen;
        });
        if (!pool->searching || pool->search != search) return;
        seen = pool->iteration;
        RootMoves& moves = *pool->moves;
        lock.unlock();
        searchRootMoves(ctx, moves, helper, nullptr);
        pool->nodes[helper - 1].store(ctx.search.nodeCount, std::memory_order_relaxed);
        int deepest = moves.selDepth.load(std::memory_order_relaxed);
        while (deepest < ctx.search.selDepth &&
               !moves.selDepth.compare_exchange_weak(deepest, ctx.search.selDepth)) {
        }
        lock.lock();
        if (--pool->inIteration == 0) pool->done.notify_all();
    }
}

void helperLoop(int helper) {
    // The helper's own search state, made once for the life of the thread.
    const std::unique_ptr<SearchContext> ctx = std::make_unique<SearchContext>();
    int seen = 0;
    std::unique_lock lock(pool->mutex);
    for (;;) {
        pool->wake.wait(lock, [&] { return pool->search != seen; });
        seen = pool->search;
        if (helper > pool->active) continue;
        helperSearch(*ctx, helper, lock);
        if (--pool->inSearch == 0) pool->done.notify_all();
    }
}

} // namespace

int startHelpers(const SearchContext& main, int helpers) {
    helpers = std::min(helpers, MAX_HELPERS);
    if (helpers <= 0) return 0;
    if (pool == nullptr) pool = new Pool;
    std::unique_lock lock(pool->mutex);
    while (pool->threads < helpers) {
        try {
            std::thread(helperLoop, pool->threads + 1).detach();
        } catch (const std::system_error&) {
            break; // search with the helpers there are
        }
        ++pool->threads;
    }
    helpers = std::min(helpers, pool->threads);
    if (helpers == 0) return 0;
    pool->job = HelperJob{main.board, main.rules, main.positionKey, main.control};
    for (int h = 0; h < helpers; ++h) pool->nodes[h].store(0, std::memory_order_relaxed);
    pool->active = helpers;
    pool->inSearch = helpers;
    pool->inIteration = 0;
    pool->moves = nullptr;
    pool->searchStart = pool->iteration;
    pool->searching = true;
    ++pool->search;
    pool->wake.notify_all();
    return helpers;
}

void helpersJoin(RootMoves& moves) {
    if (pool == nullptr) return;
    const std::lock_guard lock(pool->mutex);
    if (!pool->searching) return;
    pool->moves = &moves;
    pool->inIteration = pool->active;
    ++pool->iteration;
    pool->wake.notify_all();
}

void helpersLeave() {
    if (pool == nullptr) return;
    std::unique_lock lock(pool->mutex);
    pool->done.wait(lock, [] { return pool->inIteration == 0; });
}

int64_t helperNodesSoFar() {
    if (pool == nullptr || !pool->searching) return 0;
    int64_t sum = 0;
    for (int h = 0; h < pool->active; ++h) sum += pool->nodes[h].load(std::memory_order_relaxed);
    return sum;
}

int64_t finishHelpers() {
    if (pool == nullptr) return 0;
    std::unique_lock lock(pool->mutex);
    if (!pool->searching) return 0;
    pool->done.wait(lock, [] { return pool->inIteration == 0; });
    pool->searching = false;
    pool->wake.notify_all();
    pool->done.wait(lock, [] { return pool->inSearch == 0; });
    int64_t sum = 0;
    for (int h = 0; h < pool->active; ++h) sum += pool->nodes[h].load(std::memory_order_relaxed);
    return sum;
}
