// The positions the search threads are searching at the moment, so that a
// thread can leave a move another thread is on for later and take a sibling
// first. A small table of position keys, shared by every thread; a slot is
// claimed by the last thread to mark it, so a lookup may miss a busy position
// or, in another slot's collision, find a free one busy: either only changes
// the order in which a thread searches its moves.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int BUSY_SLOT_BITS = 14;

extern std::atomic<uint64_t> BusyPositions[1 << BUSY_SLOT_BITS];

inline std::atomic<uint64_t>& busySlot(uint64_t key) {
    return BusyPositions[key >> (64 - BUSY_SLOT_BITS)];
}

inline bool positionBusy(uint64_t key) {
    return busySlot(key).load(std::memory_order_relaxed) == key;
}

inline void markBusy(uint64_t key) {
    busySlot(key).store(key, std::memory_order_relaxed);
}

// Frees the slot unless another position has taken it since.
inline void clearBusy(uint64_t key) {
    uint64_t expected = key;
    busySlot(key).compare_exchange_strong(expected, 0, std::memory_order_relaxed);
}
