/*
 * Remembers results of positions already searched, whatever order their moves were played in. A
 * path is first turned into its sorted key, which memoFind and memoStore then hash and probe for
 * in the same slot sequence. A slot whose generation differs from the memo's counts as free, which
 * lets memoClear drop everything without touching the slots.
 */
#include "AI/threats/threatMemo.h"

#include <algorithm>

namespace {

void sortAscending(uint16_t* a, int count) {
    for (int k = 1; k < count; ++k) {
        const uint16_t x = a[k];
        int m = k;
        for (; m > 0 && a[m - 1] > x; --m) a[m] = a[m - 1];
        a[m] = x;
    }
}

// The memo's own hash is weak in its low bits (base 5); spread it over the buckets.
inline size_t bucketOf(uint32_t hash, size_t mask) {
    // Masking works as a modulo only for a power of two, which the initial size and doubling in
    // grow preserve.
    return static_cast<size_t>((hash * 0x9E3779B1u) ^ (hash >> 15)) & mask;
}

inline bool sameKey(const ThreatMemoSlot& slot, uint32_t hash, const uint16_t* key, int length) {
    return slot.hash == hash && slot.length == length && std::equal(key, key + length, slot.chars);
}

// For rehashing only: the keys are known to be distinct, so it looks for a free slot without
// comparing them.
void insertSlot(std::vector<ThreatMemoSlot>& slots, const ThreatMemoSlot& slot) {
    const size_t mask = slots.size() - 1;
    size_t b = bucketOf(slot.hash, mask);
    while (slots[b].generation == slot.generation) b = (b + 1) & mask;
    slots[b] = slot;
}

void grow(ThreatMemo& memo) {
    const size_t size = memo.slots.empty() ? MEMO_INITIAL_SLOTS : 2 * memo.slots.size();
    std::vector<ThreatMemoSlot> bigger(size, ThreatMemoSlot{});
    for (const ThreatMemoSlot& slot : memo.slots)
        if (slot.generation == memo.generation) insertSlot(bigger, slot);
    memo.slots.swap(bigger);
}

} // namespace

// Paths 40 7 22 9 and 22 9 40 7 both give the key 22 7 40 9. An odd length has one attacker move
// more: 5 splits into 3 and 2. All of path is read before key is written.
void threatPathKey(const uint16_t* path, int length, uint16_t* key) {
    uint16_t attacker[THREAT_PATH_CAPACITY / 2];
    uint16_t defender[THREAT_PATH_CAPACITY / 2];
    const int attackerCount = (length + 1) / 2;
    const int defenderCount = length / 2;
    for (int k = 0; k < attackerCount; ++k) attacker[k] = path[2 * k];
    for (int k = 0; k < defenderCount; ++k) defender[k] = path[2 * k + 1];
    sortAscending(attacker, attackerCount);
    sortAscending(defender, defenderCount);
    for (int k = 0; k < attackerCount; ++k) key[2 * k] = attacker[k];
    for (int k = 0; k < defenderCount; ++k) key[2 * k + 1] = defender[k];
}

uint32_t threatMemoHash(const uint16_t* key, int length) {
    uint32_t p = 0;
    for (int k = 0; k < length; ++k) p = p * 5u + key[k];
    return static_cast<uint32_t>(length) * p;
}

int memoFind(const ThreatMemo& memo, const uint16_t* key, int length) {
    if (length > MEMO_KEY_CAPACITY || memo.slots.empty()) return MEMO_ABSENT;
    const uint32_t hash = threatMemoHash(key, length);
    const size_t mask = memo.slots.size() - 1;
    for (size_t b = bucketOf(hash, mask);; b = (b + 1) & mask) {
        const ThreatMemoSlot& slot = memo.slots[b];
        // A free slot ends the probe chain, which holds because entries are never removed singly.
        // The load limit guarantees such a slot, so the loop ends.
        if (slot.generation != memo.generation) return MEMO_ABSENT;
        if (sameKey(slot, hash, key, length)) return slot.entry;
    }
}

void memoStore(ThreatMemo& memo, const uint16_t* key, int length, int entry) {
    if (length > MEMO_KEY_CAPACITY) return;
    // Must precede the mask and bucket, which depend on the size. With 16384 slots it first grows
    // when live is 8192; an empty table grows at once.
    if (2 * (memo.live + 1) > memo.slots.size()) grow(memo);
    const uint32_t hash = threatMemoHash(key, length);
    const size_t mask = memo.slots.size() - 1;
    size_t b = bucketOf(hash, mask);
    for (; memo.slots[b].generation == memo.generation; b = (b + 1) & mask) {
        if (sameKey(memo.slots[b], hash, key, length)) {
            memo.slots[b].entry = entry;
            return;
        }
    }
    ThreatMemoSlot& slot = memo.slots[b];
    slot.generation = memo.generation;
    slot.hash = hash;
    slot.entry = entry;
    slot.length = static_cast<uint16_t>(length);
    std::copy(key, key + length, slot.chars);
    ++memo.live;
}

void memoClear(ThreatMemo& memo) {
    memo.live = 0;
    if (++memo.generation != 0) return;
    // The generation counter wrapped: make every slot stale for real.
    for (ThreatMemoSlot& slot : memo.slots) slot.generation = 0;
    // Generation 0 is kept for unused slots, which would otherwise look live.
    memo.generation = 1;
}
