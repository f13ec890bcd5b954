#include "AI/searchThreads.h"

#include "AI/AIx.h"
#include "AI/searchContext.h"
#include "protocol/settings.h"
#include "protocol/watchdog.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int MAX_HELPERS = MAX_SEARCH_THREADS - 1;

// What every helper of one search starts from: the main thread's position,
// rules, root key and root state before its first iteration.
struct HelperJob {
    Board board;
    Rules rules;
    uint64_t key;
    RootSearch root;
};

// Made once, with the first helper, and never destroyed: the helpers wait on
// it for the rest of the process.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake; // a new search for the helpers
    std::condition_variable done; // the last running helper has returned
    int threads = 0;              // helpers started so far, numbered 1..threads
    int generation = 0;           // counts the searches handed out
    int active = 0;               // helpers 1..active take part in the current search
    int running = 0;              // of those, the ones still searching
    bool searching = false;       // a search was handed out and not yet finished
    HelperJob job;
    HelperResult results[MAX_HELPERS];
    // The nominal depth of each helper's iteration under way, -1 between
    // iterations; read by the main thread when it has ended its own.
    std::atomic<int> depths[MAX_HELPERS];
    // Each helper's node count at the end of its last completed iteration.
    std::atomic<int> nodes[MAX_HELPERS];
    std::atomic<int> mainDepth{0}; // of the main thread's iteration under way
};
Pool* pool = nullptr;

// Helpers differ from the main thread in their depths and in the order of
// their root moves. Odd helpers search one iteration ahead of the main thread
// (they go on to its depth + 2 when it has caught up), even ones at its depth,
// so the threads spread over two depths and a deeper iteration can complete
// by the soft limit; helper h searches its root list from entry h on (wrapping
// round), so that the threads of one iteration begin on different root moves
// and each finds in the table what the others have searched.
int depthAhead(int helper) {
    return helper % 2 == 1 ? 2 : 0;
}

void helperSearch(SearchContext& ctx, int helper) {
    const HelperJob& job = pool->job;
    ctx.board = job.board;
    ctx.rules = job.rules;
    ctx.positionKey = job.key;
    ctx.search = AlphaBetaState{};
    clearSearchTables(ctx);

    RootSearch root = job.root;
    root.rotation = helper;
    std::atomic<int>& depth = pool->depths[helper - 1];
    std::atomic<int>& nodes = pool->nodes[helper - 1];
    for (int d = std::min(depthAhead(helper), lastNominalDepth); d >= 0;) {
        depth.store(d, std::memory_order_relaxed);
        const IterationEnd end = rootIteration(ctx, root, d, nullptr);
        depth.store(-1, std::memory_order_relaxed);
        if (end != IterationEnd::Completed) break;
        nodes.store(ctx.search.nodeCount, std::memory_order_relaxed);
        if (decisiveValue(root.evaluation) || d >= lastNominalDepth) {
            stopAllThreads();
            break;
        }
        if (softTimeUp.load(std::memory_order_relaxed)) break;
        const int next = pool->mainDepth.load(std::memory_order_relaxed) + depthAhead(helper);
        d = std::min(std::max(d + 2, next), lastNominalDepth);
    }
    ctx.search.searchStopped = false;
    pool->results[helper - 1] = HelperResult{root, ctx.search.nodeCount};
}

void helperLoop(int helper) {
    // The helper's own search state, made once for the life of the thread.
    const std::unique_ptr<SearchContext> ctx = std::make_unique<SearchContext>();
    int seen = 0;
    std::unique_lock lock(pool->mutex);
    for (;;) {
        pool->wake.wait(lock, [&] { return pool->generation != seen; });
        seen = pool->generation;
        if (helper > pool->active) continue;
        lock.unlock();
        helperSearch(*ctx, helper);
        lock.lock();
        if (--pool->running == 0) pool->done.notify_all();
    }
}

} // namespace

void startHelpers(const SearchContext& main, const RootSearch& root, int helpers) {
    if (helpers > MAX_HELPERS) helpers = MAX_HELPERS;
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
    if (helpers == 0) return;
    pool->job = HelperJob{main.board, main.rules, main.positionKey, root};
    for (int h = 0; h < helpers; ++h) {
        pool->depths[h].store(-1, std::memory_order_relaxed);
        pool->nodes[h].store(0, std::memory_order_relaxed);
    }
    pool->mainDepth.store(0, std::memory_order_relaxed);
    pool->active = helpers;
    pool->running = helpers;
    pool->searching = true;
    ++pool->generation;
    pool->wake.notify_all();
}

int64_t helperNodesSoFar() {
    if (pool == nullptr || !pool->searching) return 0;
    int64_t sum = 0;
    for (int h = 0; h < pool->active; ++h) sum += pool->nodes[h].load(std::memory_order_relaxed);
    return sum;
}

void mainIterationStarted(int d) {
    if (pool != nullptr) pool->mainDepth.store(d, std::memory_order_relaxed);
}

void stopAllThreads() {
    int running = SEARCH_RUNNING;
    searchState.compare_exchange_strong(running, SEARCH_RETURNED);
}

int finishHelpers(const HelperResult*& results, int keepDeeperThan) {
    results = nullptr;
    if (pool == nullptr) return 0;
    std::unique_lock lock(pool->mutex);
    if (!pool->searching) return 0;
    int deepest = -1;
    for (int h = 0; h < pool->active; ++h)
        deepest = std::max(deepest, pool->depths[h].load(std::memory_order_relaxed));
    if (deepest <= keepDeeperThan) stopAllThreads();
    pool->done.wait(lock, [] { return pool->running == 0; });
    stopAllThreads(); // the requester finds the search returned, as after one thread
    pool->searching = false;
    results = pool->results;
    return pool->active;
}
