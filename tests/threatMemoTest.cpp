/*
 * Checks the table that remembers search results under a key made from the path of moves. A path
 * is first turned into a key that no longer depends on the order of each side's moves; the key is
 * hashed, and store and find then work on that key. The tests cover overwriting, equal hashes,
 * growth, keys that are too long, and clearing, which keeps the storage and relies on a generation
 * number.
 */
#include "AI/threats/threatMemo.h"

#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Chars = std::vector<uint16_t>;

Chars keyOf(const Chars& path) {
    Chars key(path.size());
    threatPathKey(path.data(), static_cast<int>(path.size()), key.data());
    return key;
}

int find(const ThreatMemo& memo, const Chars& key) {
    return memoFind(memo, key.data(), static_cast<int>(key.size()));
}

void store(ThreatMemo& memo, const Chars& key, int entry) {
    memoStore(memo, key.data(), static_cast<int>(key.size()), entry);
}

TEST(ThreatMemo, MoveCharactersAreTheMoveNumberPlusTheSide) {
    // There is no fixture here, so the window is put back by hand at the end. The checks in
    // between are EXPECTs, which do not leave the test early, so that line is reached.
    const SearchWindow saved = rules.searchWindow;
    rules.searchWindow.side = 15;
    EXPECT_EQ(moveCharacter(rules, moveNumber(rules, 0, 0)), 15); // never 0
    EXPECT_EQ(moveCharacter(rules, moveNumber(rules, 3, 2)), 3 * 15 + 3);
    rules.searchWindow.side = 20;
    EXPECT_EQ(moveCharacter(rules, moveNumber(rules, 19, 19)), 419);
    rules.searchWindow = saved;
}

TEST(ThreatMemo, KeySortsAttackerAndDefenderMovesSeparately) {
    const uint16_t a1 = 40, a2 = 17, a3 = 300, d1 = 99, d2 = 21, d3 = 150;
    // Even places hold the attacker's moves, odd places the defender's. 40, 17, 300 sort to 17,
    // 40, 300 and 99, 21, 150 to 21, 99, 150, which interleave to 17, 21, 40, 99, 300, 150.
    const Chars key = keyOf({a1, d1, a2, d2, a3, d3});
    EXPECT_EQ(key, (Chars{a2, d2, a1, d1, a3, d3}));
    struct {
        Chars path;
        bool same;
    } cases[] = {
        {{a2, d2, a1, d1, a3, d3}, true}, // pairs in another order
        {{a3, d3, a2, d2, a1, d1}, true},
        {{a1, d2, a2, d1, a3, d3}, true},  // replies sorted among themselves
        {{d1, a1, a2, d2, a3, d3}, false}, // an attacker and a defender move trade places
        {{a1, d1, a2, d2, a3, a3}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(keyOf(c.path) == key, c.same);
    // An odd length keeps its last attacker move among the attacker moves.
    EXPECT_EQ(keyOf({a1, d1, a2}), (Chars{a2, d1, a1}));
    EXPECT_EQ(keyOf({}), Chars{});
}

TEST(ThreatMemo, HashFollowsTheFormula) {
    EXPECT_EQ(threatMemoHash(nullptr, 0), 0u);
    const Chars key = {15, 40, 419};
    // The length times a polynomial in 5: 15 * 5 + 40 = 115, 115 * 5 + 419 = 994, and 3 * 994 =
    // 2982.
    EXPECT_EQ(threatMemoHash(key.data(), 3), 3u * ((15u * 5 + 40) * 5 + 419));
    // Arithmetic wraps modulo 2^32.
    Chars longKey(16, 419);
    uint32_t p = 0;
    for (uint16_t ch : longKey) p = p * 5u + ch;
    EXPECT_EQ(threatMemoHash(longKey.data(), 16), 16u * p);
}

TEST(ThreatMemo, StoreInsertsOrOverwritesAndClearForgets) {
    ThreatMemo memo;
    EXPECT_EQ(find(memo, {}), MEMO_ABSENT);
    // An entry is a depth shifted above a result. The empty key, the path at the root of a search,
    // must be storable like any other.
    store(memo, {}, (1 << MEMO_DEPTH_SHIFT) + 226);
    store(memo, {20, 30}, (2 << MEMO_DEPTH_SHIFT) + 7);
    EXPECT_EQ(find(memo, {}), (1 << MEMO_DEPTH_SHIFT) + 226);
    EXPECT_EQ(find(memo, {20, 30}), (2 << MEMO_DEPTH_SHIFT) + 7);
    EXPECT_EQ(find(memo, {30, 20}), MEMO_ABSENT);
    EXPECT_EQ(find(memo, {20}), MEMO_ABSENT);

    store(memo, {20, 30}, (3 << MEMO_DEPTH_SHIFT) + 225);
    EXPECT_EQ(find(memo, {20, 30}), (3 << MEMO_DEPTH_SHIFT) + 225);
    EXPECT_EQ(memo.live, 2u); // overwritten, not added

    const size_t slots = memo.slots.size();
    memoClear(memo);
    EXPECT_EQ(find(memo, {}), MEMO_ABSENT);
    EXPECT_EQ(find(memo, {20, 30}), MEMO_ABSENT);
    EXPECT_EQ(memo.slots.size(), slots); // storage is kept
    store(memo, {20, 30}, (1 << MEMO_DEPTH_SHIFT) + 5);
    EXPECT_EQ(find(memo, {20, 30}), (1 << MEMO_DEPTH_SHIFT) + 5);
}

TEST(ThreatMemo, KeysWithEqualHashesStayApart) {
    // 5 * 16 + 25 = 5 * 17 + 20: same hash, different keys.
    const Chars a = {16, 25}, b = {17, 20};
    ASSERT_EQ(threatMemoHash(a.data(), 2), threatMemoHash(b.data(), 2));
    ThreatMemo memo;
    store(memo, a, (1 << MEMO_DEPTH_SHIFT) + 1);
    EXPECT_EQ(find(memo, b), MEMO_ABSENT);
    store(memo, b, (1 << MEMO_DEPTH_SHIFT) + 2);
    EXPECT_EQ(find(memo, a), (1 << MEMO_DEPTH_SHIFT) + 1);
    EXPECT_EQ(find(memo, b), (1 << MEMO_DEPTH_SHIFT) + 2);
}

TEST(ThreatMemo, GrowsAndKeepsEveryEntry) {
    ThreatMemo memo;
    constexpr int COUNT = 3 * MEMO_INITIAL_SLOTS;
    // The first two characters alone identify k, as remainder and quotient by 400, so all COUNT
    // keys differ.
    auto keyNumber = [](int k) {
        return Chars{uint16_t(5 + k % 400), uint16_t(5 + k / 400), uint16_t(5 + k % 7)};
    };
    for (int k = 0; k < COUNT; ++k) store(memo, keyNumber(k), (1 << MEMO_DEPTH_SHIFT) + k % 401);
    // At least two slots per entry: the table must have grown before it was more than half full.
    EXPECT_GE(memo.slots.size(), size_t(2 * COUNT));
    for (int k = 0; k < COUNT; ++k)
        ASSERT_EQ(find(memo, keyNumber(k)), (1 << MEMO_DEPTH_SHIFT) + k % 401) << k;
    // After a clear, older generations never show through, also after growing again.
    memoClear(memo);
    store(memo, keyNumber(1), (2 << MEMO_DEPTH_SHIFT) + 9);
    EXPECT_EQ(find(memo, keyNumber(1)), (2 << MEMO_DEPTH_SHIFT) + 9);
    EXPECT_EQ(find(memo, keyNumber(2)), MEMO_ABSENT);
}

TEST(ThreatMemo, GenerationWrapClearsForReal) {
    ThreatMemo memo;
    store(memo, {20, 30}, (1 << MEMO_DEPTH_SHIFT) + 5);
    memo.generation = 0xFFFFFFFFu; // the entry above now looks stale
    store(memo, {40, 50}, (1 << MEMO_DEPTH_SHIFT) + 6);
    // There is no higher generation to move to, so the count starts again at 1. Without wiping the
    // slots here, an entry stored long ago under generation 1 would become visible again.
    memoClear(memo);
    EXPECT_EQ(memo.generation, 1u);
    EXPECT_EQ(find(memo, {20, 30}), MEMO_ABSENT);
    EXPECT_EQ(find(memo, {40, 50}), MEMO_ABSENT);
}

TEST(ThreatMemo, KeysLongerThanTheSlotsAreNeverKept) {
    ThreatMemo memo;
    // Two more than the capacity, as a path grows by a move and its reply. Such a store is dropped
    // silently and a later find is a plain miss, while a key of exactly the capacity is kept.
    const Chars longKey(MEMO_KEY_CAPACITY + 2, 30);
    store(memo, longKey, (1 << MEMO_DEPTH_SHIFT) + 5);
    EXPECT_EQ(find(memo, longKey), MEMO_ABSENT);
    const Chars fullKey(MEMO_KEY_CAPACITY, 30);
    store(memo, fullKey, (1 << MEMO_DEPTH_SHIFT) + 5);
    EXPECT_EQ(find(memo, fullKey), (1 << MEMO_DEPTH_SHIFT) + 5);
}

} // namespace
