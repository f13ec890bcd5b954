#include "AI/rootMoves.h"

#include "AI/searchContext.h"
#include "AI/searchDetail.h"
#include "AI/transposition.h"

#include <algorithm>
#include <climits>

void beginRootMoves(RootMoves& moves, int depth, double budget, int threads, int evaluation) {
    moves.depth = depth;
    moves.budget = budget;
    moves.threads = std::clamp(threads, 1, MAX_SEARCH_THREADS);
    moves.next.store(0, std::memory_order_relaxed);
    moves.decided.store(false, std::memory_order_relaxed);
    moves.incomplete.store(false, std::memory_order_relaxed);
    moves.selDepth.store(0, std::memory_order_relaxed);
    for (int k = 0; k < moves.count; ++k) {
        moves.recorded[k].store(false, std::memory_order_relaxed);
        moves.searchers[k].store(0, std::memory_order_relaxed);
    }
    for (int t = 0; t < moves.threads; ++t) {
        moves.context[t].store(nullptr, std::memory_order_relaxed);
        moves.entryOf[t].store(-1, std::memory_order_relaxed);
    }
    moves.alpha = -SEARCH_INFINITY;
    moves.raised = false;
    moves.tableValue = NO_MOVE_VALUE;
    moves.kind = UPPER_BOUND;
    moves.bestMove = moves.move[0];
    moves.evaluation = evaluation;
}

namespace {

// The entry a thread searches next: the next one no thread has taken; when
// every one is taken, the unrecorded one with the fewest threads on it (the
// earliest among equals); -1 when every taken entry is recorded.
int takeEntry(RootMoves& moves) {
    if (moves.next.load(std::memory_order_relaxed) < moves.count) {
        const int k = moves.next.fetch_add(1, std::memory_order_relaxed);
        if (k < moves.count) return k;
    }
    if (moves.threads == 1) return -1;
    int entry = -1, fewest = INT_MAX;
    for (int k = 0; k < moves.count; ++k) {
        if (moves.recorded[k].load(std::memory_order_relaxed)) continue;
        const int searchers = moves.searchers[k].load(std::memory_order_relaxed);
        if (searchers < fewest) entry = k, fewest = searchers;
    }
    return entry;
}

// Stops the other threads searching entry k, or every other thread (k = -1).
void stopOthers(RootMoves& moves, int thread, int k) {
    for (int t = 0; t < moves.threads; ++t) {
        if (t == thread) continue;
        const int on = moves.entryOf[t].load(std::memory_order_relaxed);
        SearchContext* other = moves.context[t].load(std::memory_order_acquire);
        if (other != nullptr && on >= 0 && (k < 0 || on == k)) other->search.searchStopped = true;
    }
}

// Records root move m (entry k) of value v; whether it is the new best. Only
// the first value of an entry counts; with helpers, the threads still on it
// (every other thread, after a win) are stopped.
bool record(RootMoves& moves, int thread, int k, int m, int v) {
    const bool helped = moves.threads > 1;
    if (moves.recorded[k].exchange(true, std::memory_order_relaxed)) return false;
    bool newBest = false;
    {
        const std::lock_guard lock(moves.mutex);
        moves.tableValue = std::max(moves.tableValue, v);
        if (v >= WIN_VALUE) moves.decided.store(true, std::memory_order_relaxed);
        if (v > moves.alpha) {
            moves.alpha = v;
            moves.evaluation = v;
            moves.bestMove = m;
            moves.kind = EXACT;
            moves.raised = true;
            newBest = true;
        }
    }
    if (helped) stopOthers(moves, thread, v >= WIN_VALUE ? -1 : k);
    return newBest;
}

// A new best move found by another thread, shown before this thread's next move.
void showHelpersBest(SearchDetail& detail, RootMoves& moves) {
    int best;
    {
        const std::lock_guard lock(moves.mutex);
        if (!moves.raised) return;
        best = moves.bestMove;
    }
    detailBest(detail, best);
}

} // namespace

void searchRootMoves(SearchContext& ctx, RootMoves& moves, int thread, SearchDetail* detail) {
    const int plane = planeOf(colourToMove(ctx.board));
    const int d = moves.depth;
    const bool helped = moves.threads > 1;
    if (helped) moves.context[thread].store(&ctx, std::memory_order_release);
    int k = -1; // the entry to search; kept when its search must run again
    while (!moves.decided.load(std::memory_order_relaxed)) {
        if (k < 0) k = takeEntry(moves);
        if (k < 0) break;
        if (detail != nullptr && helped) showHelpersBest(*detail, moves);
        const int m = moves.move[k];
        int alpha;
        bool raised;
        {
            const std::lock_guard lock(moves.mutex);
            alpha = moves.alpha;
            raised = moves.raised;
        }
        ctx.search.sharing = helped;
        if (helped) {
            moves.searchers[k].fetch_add(1, std::memory_order_relaxed);
            moves.entryOf[thread].store(k, std::memory_order_relaxed);
            ctx.search.searchStopped = false;
            if (moves.recorded[k].load(std::memory_order_relaxed)) {
                moves.entryOf[thread].store(-1, std::memory_order_relaxed);
                moves.searchers[k].fetch_sub(1, std::memory_order_relaxed);
                k = -1;
                continue;
            }
        }
        const uint64_t key = ZobristKeys[plane][m];
        ctx.positionKey ^= key;
        ++ctx.search.plyCount;
        ctx.search.selDepth = std::max(ctx.search.selDepth, ctx.search.plyCount);
        if (detail != nullptr) detailRootMoveBegins(*detail, m);
        // Another thread's better value may have come since alpha was read:
        // the windows stay sound, only wider than they need be.
        int v;
        if (raised) {
            v = -alphaBeta(ctx, m, ROOT_WIDTH, d, -alpha - 1, -alpha, 1, 0, moves.budget);
            if (alpha < v && v < SEARCH_INFINITY)
                v = -alphaBeta(ctx, m, ROOT_WIDTH, d, -SEARCH_INFINITY, -alpha, 1, 0, moves.budget);
        } else {
            v = -alphaBeta(ctx, m, ROOT_WIDTH, d, -SEARCH_INFINITY, -alpha, 1, 0, moves.budget);
        }
        --ctx.search.plyCount;
        ctx.positionKey ^= key;
        const bool stopped = ctx.search.searchStopped;
        if (helped) {
            moves.entryOf[thread].store(-1, std::memory_order_relaxed);
            moves.searchers[k].fetch_sub(1, std::memory_order_relaxed);
            if (stopped && searchRunning(*ctx.control)) {
                // Stopped by another thread: the entry was recorded (or a win
                // found) first; else the stop was meant for the entry before.
                if (detail != nullptr) detailRootMoveEnds(*detail, m, v, true, false);
                if (moves.recorded[k].load(std::memory_order_relaxed)) k = -1;
                continue;
            }
        }
        const bool newBest = !stopped && record(moves, thread, k, m, v);
        if (detail != nullptr) detailRootMoveEnds(*detail, m, v, stopped, newBest);
        if (stopped) {
            moves.incomplete.store(true, std::memory_order_relaxed);
            break;
        }
        k = -1;
    }
    // A stop from another thread ends with the iteration, and so does sharing.
    if (helped && searchRunning(*ctx.control)) ctx.search.searchStopped = false;
    ctx.search.sharing = false;
}
