/*
 * Exercises the transposition table and its Zobrist keys with Google Test, comparing every answer
 * with expected numbers or with a simple model. The table, the key planes and ctx.positionKey are
 * shared by all tests, so the fixture sets the seed first and then calls newSearchTables, which
 * redraws the keys and empties the table. A key's low word picks the slot, and both words decide
 * whether the entry found there belongs to the position. Early tests pin single rules for probing,
 * storing and clearing; later ones run random operations against the model and let threads race on
 * one slot.
 */
#include "AI/transposition.h"

#include "AI/random.h"
#include "tests/ruleSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint64_t makeKey(uint32_t hi, uint32_t lo) {
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. For
    // example, makeKey(0x11111111, 5) is 0x1111111100000005.
    return uint64_t(hi) << 32 | lo;
}

// Two positions sharing slot 5, and one in another slot.
constexpr uint64_t KEY_A = makeKey(0x11111111u, 0x00000005u);
// Bit 24 lies just above the slot index: 0x01000005 & 0xFFFFFF is 5, so only the check of the low
// word tells this key from KEY_A.
constexpr uint64_t KEY_SAME_SLOT = makeKey(0x11111111u, 0x01000005u);
// The low word equals KEY_A's, so only the high word can tell the two apart.
constexpr uint64_t KEY_OTHER_HI = makeKey(0x22222222u, 0x00000005u);
constexpr uint64_t KEY_B = makeKey(0x33333333u, 0x00000777u);

class TranspositionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The seed must be fixed before newSearchTables, because the keys are drawn inside that
        // call.
        setFixedSeed(7);
        newSearchTables();
    }
    void TearDown() override {
        newSearchTables();
        clearFixedSeed();
        ctx.positionKey = 0;
    }
    // Leaves ctx.positionKey set to the key, as probeAt does, so a test that reads it afterwards
    // sees the last key used.
    static void storeAt(uint64_t key, int depth, int value, uint8_t kind, int16_t move) {
        ctx.positionKey = key;
        storeEntry(ctx.positionKey, depth, value, kind, move);
    }
    static ProbeResult probeAt(uint64_t key, int depth, int alpha, int beta) {
        ctx.positionKey = key;
        return probeEntry(ctx.positionKey, depth, alpha, beta);
    }
};

// The slot of `key` as the search sees it.
bool slotIsZero(uint64_t key) {
    const TTSlot& s = currentSlot(key);
    return s.check == 0 && s.data == 0;
}

} // namespace

// Each key takes five draws of 15 bits, the first one highest: the fifth draw, 32531, is 0x7f13,
// which is the low end of the first key. Two planes of 400 keys give 2 * 400 * 5 = 4000 draws.
TEST_F(TranspositionTest, KeysFollowTheDrawOrderOfBothPlanes) {
    // Seed 7: the first five draws are 19564, 9806, 10868, 22674, 32531.
    EXPECT_EQ(ZobristKeys[0][0], 0xc4c9ca9d2c497f13ull);
    // The last key of plane 0 and the first of plane 1 show that one plane is filled completely
    // before the other starts.
    EXPECT_EQ(ZobristKeys[0][399], 0x69f0c380357b34fdull);
    EXPECT_EQ(ZobristKeys[1][0], 0x0791033eacf2d98eull);
    EXPECT_EQ(ZobristKeys[1][399], 0xa756458454b73673ull);
    // Exactly 4000 draws: the next one is the 4001st of the sequence.
    EXPECT_EQ(drawRandom(), 13056);
}

TEST_F(TranspositionTest, KeysAreRebuiltFromTheSeedOfEachSearch) {
    const uint64_t first = ZobristKeys[1][123];
    setFixedSeed(8);
    newSearchTables();
    EXPECT_NE(ZobristKeys[1][123], first);
    // Going back to seed 7 must restore the old key, which shows that nothing is carried over from
    // the draws made under seed 8.
    setFixedSeed(7);
    newSearchTables();
    EXPECT_EQ(ZobristKeys[1][123], first);
}

// Every case stores one entry with move 17 at KEY_A and probes once. A different position gives no
// value and hint -1, a matching entry that cannot answer gives hint 17, and a usable value comes
// with hint -1.
TEST_F(TranspositionTest, ProbeFollowsTheStoredKindAndDepth) {
    struct Case {
        const char* what;
        uint8_t kind;
        int storedDepth, storedValue;
        uint64_t probedKey;
        int depth, alpha, beta;
        ProbeResult expected;
    };
    // Bounds count when they touch the window edge: an upper bound of -50 answers at alpha -50 but
    // not at -51, and a lower bound of 200 answers at beta 200 but not at 201. Exact values are
    // returned even outside the window, and 999997 comes back without adjustment.
    const Case cases[] = {
        {"other low word", EXACT, 3, 40, KEY_SAME_SLOT, 0, -100, 100, {TT_NO_VALUE, -1}},
        {"other high word", EXACT, 3, 40, KEY_OTHER_HI, 0, -100, 100, {TT_NO_VALUE, -1}},
        {"too shallow", EXACT, 3, 40, KEY_A, 4, -100, 100, {TT_NO_VALUE, 17}},
        {"exact at same depth", EXACT, 3, 40, KEY_A, 3, -100, 100, {40, -1}},
        {"exact, value outside window", EXACT, 3, 4000, KEY_A, 1, -100, 100, {4000, -1}},
        {"upper bound at alpha", UPPER_BOUND, 3, -50, KEY_A, 3, -50, 100, {-50, -1}},
        {"upper bound above alpha", UPPER_BOUND, 3, -50, KEY_A, 3, -51, 100, {TT_NO_VALUE, 17}},
        {"lower bound at beta", LOWER_BOUND, 3, 200, KEY_A, 2, -100, 200, {200, -1}},
        {"lower bound below beta", LOWER_BOUND, 3, 200, KEY_A, 2, -100, 201, {TT_NO_VALUE, 17}},
        {"win distance kept", EXACT, 0, 999997, KEY_A, 0, -100, 100, {999997, -1}},
        {"negative depths, deeper stored", EXACT, -1, 7, KEY_A, -2, -100, 100, {7, -1}},
        {"negative depths, shallower stored",
         EXACT,
         -3,
         7,
         KEY_A,
         -2,
         -100,
         100,
         {TT_NO_VALUE, 17}},
        {"negative stored, probed at 0", EXACT, -1, 7, KEY_A, 0, -100, 100, {TT_NO_VALUE, 17}},
    };
    for (const Case& c : cases) {
        // Without a fresh table, the depth 3 entry of an earlier case would block the later stores
        // at depth 0 and below.
        newSearchTables();
        storeAt(KEY_A, c.storedDepth, c.storedValue, c.kind, 17);
        const ProbeResult r = probeAt(c.probedKey, c.depth, c.alpha, c.beta);
        EXPECT_EQ(r.value, c.expected.value) << c.what;
        EXPECT_EQ(r.hint, c.expected.hint) << c.what;
    }
}

// An entry in use survives only if it is strictly deeper than the new one. Whose position it holds
// plays no part, so an equally deep store for another position replaces it.
TEST_F(TranspositionTest, StoreKeepsOnlyStrictlyDeeperEntriesInUse) {
    struct Case {
        const char* what;
        int firstDepth;
        uint64_t secondKey;
        int secondDepth;
        bool replaced;
    };
    const Case cases[] = {
        {"shallower, same position", 3, KEY_A, 2, false},
        {"shallower, other position", 3, KEY_SAME_SLOT, 2, false},
        {"same depth, same position", 3, KEY_A, 3, true},
        {"same depth, other position", 3, KEY_SAME_SLOT, 3, true},
        {"deeper, other position", 3, KEY_OTHER_HI, 9, true},
        {"negative below negative", -2, KEY_A, -3, false},
        {"zero over negative", -2, KEY_A, 0, true},
        {"negative below zero", 0, KEY_SAME_SLOT, -1, false},
        {"saturated depths compare equal", -300, KEY_A, -250, true},
    };
    for (const Case& c : cases) {
        newSearchTables();
        // The two stores differ in value, kind and move, so an entry that was only partly replaced
        // would show up in the checks below.
        storeAt(KEY_A, c.firstDepth, 11, LOWER_BOUND, 3);
        storeAt(c.secondKey, c.secondDepth, 22, EXACT, 4);
        // All second keys share KEY_A's slot, so this one index shows whichever entry survived.
        const TTEntry e = loadSlot(TranspositionTable[keyLo(KEY_A) & TT_INDEX_MASK]);
        const uint64_t expectedKey = c.replaced ? c.secondKey : KEY_A;
        EXPECT_EQ(e.keyLo, keyLo(expectedKey)) << c.what;
        EXPECT_EQ(e.keyHi, keyHi(expectedKey)) << c.what;
        EXPECT_EQ(e.value, c.replaced ? 22 : 11) << c.what;
        EXPECT_EQ(e.kind, c.replaced ? EXACT : LOWER_BOUND) << c.what;
        // Stored depths are clamped from below, hence the maximum with TT_MIN_DEPTH in the
        // expected value.
        EXPECT_EQ(decodeDepth(e.depth),
                  std::max(c.replaced ? c.secondDepth : c.firstDepth, TT_MIN_DEPTH))
            << c.what;
        EXPECT_EQ(e.bestMove, c.replaced ? 4 : 3) << c.what;
    }
}

// Since the encoding is strictly increasing, encoded depths can be compared directly, negative
// ones included, without decoding them first.
TEST_F(TranspositionTest, DepthEncodingOrdersDeeperSearchesHigher) {
    for (int d = TT_MIN_DEPTH; d < TT_MAX_DEPTH; ++d) {
        ASSERT_LT(encodeDepth(d), encodeDepth(d + 1));
        ASSERT_EQ(decodeDepth(encodeDepth(d)), d);
    }
    // Depths out of range must saturate. If they wrapped, a very shallow search could pass for a
    // very deep one and block later stores.
    EXPECT_EQ(encodeDepth(TT_MIN_DEPTH - 100), encodeDepth(TT_MIN_DEPTH));
    EXPECT_EQ(encodeDepth(TT_MAX_DEPTH + 100), encodeDepth(TT_MAX_DEPTH));
    EXPECT_GE(TT_MAX_DEPTH, 15); // the root entry of the deepest iteration
}

TEST_F(TranspositionTest, NewSearchTablesEmptiesEverySlotUsed) {
    storeAt(KEY_A, 5, 1, EXACT, 2);
    storeAt(KEY_B, -4, 1, UPPER_BOUND, 2);
    ctx.positionKey = makeKey(0x5u, 0x123456u);
    // This entry bypasses storeEntry, so clearing must also reach slots that were written through
    // the reference from currentSlot.
    writeSlot(currentSlot(ctx.positionKey), TTEntry{keyLo(ctx.positionKey), keyHi(ctx.positionKey),
                                                    9, EXACT, encodeDepth(15), 7});
    newSearchTables();
    // The list copies ctx.positionKey before the loop starts, so probeAt overwriting it does not
    // change the third key.
    for (uint64_t key : {KEY_A, KEY_B, ctx.positionKey}) {
        EXPECT_TRUE(slotIsZero(key));
        // The most permissive probe possible: the lowest depth, an alpha that accepts any upper
        // bound and a beta near the minimum for lower bounds. An entry that survived would
        // therefore give its value.
        const ProbeResult r = probeAt(key, TT_MIN_DEPTH, INT32_MAX, INT32_MIN + 1);
        EXPECT_EQ(r.value, TT_NO_VALUE);
        EXPECT_EQ(r.hint, -1);
    }
}

TEST_F(TranspositionTest, EntriesOfEarlierSearchesStayHiddenOverManySearches) {
    // Many searches in a row: no entry of an earlier search ever comes back,
    // neither one rewritten at most searches nor one written once (KEY_C).
    constexpr uint64_t KEY_C = makeKey(0x44444444u, 0x00abcdefu);
    // Written at the greatest depth and never again, so its age grows with each pass of the loop.
    ctx.positionKey = KEY_C;
    storeEntry(ctx.positionKey, TT_MAX_DEPTH, 1, EXACT, 1);
    for (int search = 0; search < 600; ++search) {
        newSearchTables();
        ctx.positionKey = KEY_C;
        ASSERT_EQ(probeRootHint(ctx.positionKey), -1) << search;
        ctx.positionKey = KEY_A;
        ASSERT_EQ(probeRootHint(ctx.positionKey), -1) << search;
        ASSERT_EQ(probeEntry(ctx.positionKey, TT_MIN_DEPTH, INT32_MAX, INT32_MIN + 1).value,
                  TT_NO_VALUE)
            << search;
        // Searches 3, 10, 17 and so on skip this store, so the next search finds a slot that was
        // last written two searches back.
        if (search % 7 != 3)
            storeEntry(ctx.positionKey, TT_MAX_DEPTH, search, EXACT, int16_t(search));
        // An entry of an earlier search never blocks a shallower store.
        ctx.positionKey = KEY_B;
        // The previous pass left a TT_MAX_DEPTH entry in this slot. If it still counted as in use,
        // this store at the lowest depth would be refused.
        storeEntry(ctx.positionKey, TT_MIN_DEPTH, search, UPPER_BOUND, 1);
        ASSERT_EQ(probeEntry(ctx.positionKey, TT_MIN_DEPTH, INT32_MAX, 0).value, search) << search;
        // Leaves the deepest possible entry behind as the obstacle for the next pass.
        storeEntry(ctx.positionKey, TT_MAX_DEPTH, search, UPPER_BOUND, 1);
    }
}

TEST_F(TranspositionTest, NewSearchTablesEmptiesTheTableWhenManySlotsWereUsed) {
    // More slots than the list of used slots holds: the whole table is cleared.
    constexpr uint32_t used = TT_LISTED_SLOTS + 1000;
    for (uint32_t k = 0; k < used; ++k) storeAt(makeKey(k, k * 8u + 3u), 1, 1, EXACT, 1);
    newSearchTables();
    // Samples every 997th slot. The last one is checked separately below, since the stride may
    // miss it and it lies beyond what the list can hold.
    for (uint32_t k = 0; k < used; k += 997) ASSERT_TRUE(slotIsZero(makeKey(k, k * 8u + 3u)));
    ASSERT_TRUE(slotIsZero(makeKey(used - 1, (used - 1) * 8u + 3u)));
}

TEST_F(TranspositionTest, UnusedSlotReadsAsZero) {
    // A zero slot matches the key 0 of the empty position: no value, hint 0.
    const ProbeResult r = probeAt(0, 0, -100, 100);
    EXPECT_EQ(r.value, TT_NO_VALUE);
    EXPECT_EQ(r.hint, 0);
    EXPECT_EQ(probeRootHint(ctx.positionKey), 0);
    // Any deeper or shallower store takes an unused slot.
    storeAt(KEY_A, TT_MIN_DEPTH, 5, UPPER_BOUND, 6);
    // The upper bound 5 equals alpha 5, so it answers and proves that even the lowest depth was
    // stored.
    EXPECT_EQ(probeAt(KEY_A, TT_MIN_DEPTH, 5, 100).value, 5);
}

// The root hint is the stored move whatever the entry's depth or kind, and -1 when the slot holds
// another position.
TEST_F(TranspositionTest, RootHintAndRootStore) {
    ctx.positionKey = KEY_A;
    EXPECT_EQ(probeRootHint(ctx.positionKey), -1);
    storeEntry(ctx.positionKey, 0 + 1, -35, UPPER_BOUND, 112);
    EXPECT_EQ(probeRootHint(ctx.positionKey), 112);
    // Depth 3 replaces depth 1, so the hint moves from 112 to 98.
    storeEntry(ctx.positionKey, 2 + 1, 60, EXACT, 98);
    EXPECT_EQ(probeRootHint(ctx.positionKey), 98);
    ctx.positionKey = KEY_SAME_SLOT;
    EXPECT_EQ(probeRootHint(ctx.positionKey), -1);
    // A slot read through currentSlot shows the same entry.
    ctx.positionKey = KEY_A;
    const TTEntry e = loadSlot(currentSlot(ctx.positionKey));
    EXPECT_EQ(e.value, 60);
    EXPECT_EQ(decodeDepth(e.depth), 3);
}

TEST_F(TranspositionTest, PositionKeyIsTheXorOfItsStones) {
    rules.searchWindow.side = 15;
    Board board{};
    const int stones[] = {moveNumber(rules, 7, 7), moveNumber(rules, 7, 8), moveNumber(rules, 8, 8),
                          moveNumber(rules, 6, 9), moveNumber(rules, 0, 14)};
    // Place in play order, keeping the key by XOR as the search does.
    ctx.positionKey = 0;
    for (int m : stones) {
        // The key must be taken before the stone is placed and counted, because the board tells
        // stoneKey which colour is to move and so which plane to use.
        ctx.positionKey ^= stoneKey(board, m);
        board.cells[moveToBoardIndex(rules, m)] = colourToMove(board);
        ++board.count;
    }
    EXPECT_EQ(ctx.positionKey, boardKey(rules, board));
    const uint64_t before = ctx.positionKey;
    // XOR with the same key twice cancels out, so taking a stone back is the same operation as
    // placing it. The board stays unchanged in between, so both calls give the same key.
    ctx.positionKey ^= stoneKey(board, moveNumber(rules, 3, 3));
    EXPECT_NE(ctx.positionKey, before);
    ctx.positionKey ^= stoneKey(board, moveNumber(rules, 3, 3));
    EXPECT_EQ(ctx.positionKey, before);

    // The same stones placed in another order give the same key.
    uint64_t reordered = 0;
    // Each stone keeps the plane of its original turn, k % 2, and only the order of the XORs
    // changes.
    for (int k : {4, 1, 2, 3, 0}) reordered ^= ZobristKeys[k % 2][stones[k]];
    EXPECT_EQ(reordered, before);
    EXPECT_EQ(boardKey(rules, Board{}), 0u);
}

namespace {

// The table as the rules read on a table whose every byte is zeroed at each
// new search: a slot not written since then is all zero.
struct PlainTable {
    // Holds only slots written since the last clear, so clearing the map stands for a new search.
    std::unordered_map<uint32_t, TTEntry> written;

    TTEntry slot(uint64_t key) const {
        const auto it = written.find(keyLo(key) & 0xFFFFFFu);
        return it == written.end() ? TTEntry{} : it->second;
    }
    // The order of the checks matters: identity comes first, so another position's move never
    // leaks out as a hint, and depth comes before kind, so a shallow entry still offers its move.
    ProbeResult probe(uint64_t key, int depth, int alpha, int beta) const {
        const TTEntry e = slot(key);
        if (e.keyLo != keyLo(key) || e.keyHi != keyHi(key)) return {TT_NO_VALUE, -1};
        if (e.depth < encodeDepth(depth)) return {TT_NO_VALUE, e.bestMove};
        if (e.kind == EXACT) return {e.value, -1};
        if (e.kind == UPPER_BOUND && e.value <= alpha) return {e.value, -1};
        if (e.kind == LOWER_BOUND && e.value >= beta) return {e.value, -1};
        return {TT_NO_VALUE, e.bestMove};
    }
    void store(uint64_t key, int depth, int value, uint8_t kind, int16_t move) {
        const TTEntry e = slot(key);
        // Kind 0 marks an empty slot, whose depth must not be compared. With a stored depth of 5,
        // a store at 4 is dropped and one at 5 replaces it.
        if (e.kind != 0 && e.depth > encodeDepth(depth)) return;
        written[keyLo(key) & 0xFFFFFFu] =
            TTEntry{keyLo(key), keyHi(key), value, kind, encodeDepth(depth), move};
    }
};

} // namespace

// Stores, direct writes through currentSlot under the same rule (as the
// driver's root entry), probes and new searches in random order, one search
// filling more slots than the list of used slots holds: every answer and
// every slot's bytes are those of a table zeroed at each new search.
TEST_F(TranspositionTest, BehavesAsATableZeroedAtEverySearch) {
    std::mt19937 rng(5);
    // Few slots, each shared by positions differing in either key word; key 0
    // is the empty window's.
    std::vector<uint64_t> keys = {0, makeKey(0x1u, 0x0u), makeKey(0x0u, 0x1000000u)};
    // The low 24 bits take nine values, (k % 9) * 0x10101, so all 48 keys crowd into nine slots.
    // Bits 24 and 25 and the high word vary above that to make the positions collide.
    for (uint32_t k = 0; keys.size() < 48; ++k)
        keys.push_back(makeKey(rng() % 3, (rng() % 4) << 24 | (k % 9) * 0x10101u));
    static PlainTable plain;
    plain.written.clear();
    newSearchTables();
    for (int step = 0; step < 60000; ++step) {
        const uint64_t key = keys[rng() % keys.size()];
        // Depths run from -24 to 15.
        const int depth = int(rng() % 40) - 24;
        // Of 100 values, 0 and 1 start a new search, 2 to 29 call storeEntry, 30 to 39 write
        // directly and the remaining 60 probe.
        const int op = int(rng() % 100);
        ctx.positionKey = key;
        if (step == 30000) {
            // A search that used more slots than can be listed, then a new one.
            for (uint32_t k = 0; k < TT_LISTED_SLOTS + 100; ++k) {
                ctx.positionKey = makeKey(k, k * 31u);
                storeEntry(ctx.positionKey, 1, 1, EXACT, 1);
            }
            newSearchTables();
            plain.written.clear();
            for (uint32_t k = 0; k < TT_LISTED_SLOTS + 100; k += 101)
                ASSERT_TRUE(slotIsZero(makeKey(k, k * 31u))) << k;
            // The filling loop moved ctx.positionKey, so it is put back for the operation that
            // follows.
            ctx.positionKey = key;
        }
        if (op < 2) {
            newSearchTables();
            plain.written.clear();
        } else if (op < 40) {
            const int value = int(rng() % 2001) - 1000;
            // Kinds run from 1 to 3, never the 0 that marks an empty slot.
            const uint8_t kind = uint8_t(1 + rng() % 3);
            const int16_t move = int16_t(int(rng() % 401) - 1);
            if (op < 30) {
                storeEntry(ctx.positionKey, depth, value, kind, move);
            } else {
                TTSlot& s = currentSlot(ctx.positionKey);
                const TTEntry e = loadSlot(s);
                if (!(e.kind != KIND_UNUSED && e.depth > encodeDepth(depth)))
                    writeSlot(
                        s, TTEntry{keyLo(key), keyHi(key), value, kind, encodeDepth(depth), move});
            }
            plain.store(key, depth, value, kind, move);
        } else {
            const int alpha = int(rng() % 2001) - 1000, beta = alpha + int(rng() % 500);
            const ProbeResult expected = plain.probe(key, depth, alpha, beta);
            const ProbeResult r = probeEntry(ctx.positionKey, depth, alpha, beta);
            ASSERT_EQ(r.value, expected.value) << step;
            ASSERT_EQ(r.hint, expected.hint) << step;
            // Asking the model for depth 100, above any depth stored here, leaves it only the move
            // or -1 to return, which is what a root hint is. This relies on TT_MAX_DEPTH being
            // above 15, as encoded depths saturate there.
            ASSERT_EQ(probeRootHint(ctx.positionKey), plain.probe(key, 100, 0, 0).hint) << step;
        }
        const TTEntry slot = plain.slot(key);
        // Reads the array itself, not through currentSlot. After a new-search step nothing else
        // has touched this slot, so newSearchTables must have zeroed it before returning.
        const TTEntry stored = loadSlot(TranspositionTable[keyLo(key) & TT_INDEX_MASK]);
        ASSERT_EQ(std::memcmp(&stored, &slot, sizeof slot), 0) << step;
    }
    for (const auto& [index, entry] : plain.written) {
        const TTEntry stored = loadSlot(TranspositionTable[index]);
        ASSERT_EQ(std::memcmp(&stored, &entry, sizeof entry), 0) << index;
    }
}

// A slot read while two threads write it may hold the check word of one entry
// and the data of another; such a slot is no entry of either position.
TEST_F(TranspositionTest, TornSlotIsNeverAHit) {
    const TTEntry entries[2] = {
        {keyLo(KEY_A), keyHi(KEY_A), 111, EXACT, encodeDepth(4), 5},
        {keyLo(KEY_SAME_SLOT), keyHi(KEY_SAME_SLOT), -222, LOWER_BOUND, encodeDepth(9), 7},
    };
    TTSlot written[2];
    // Encoding both entries into local slots first yields genuine check and data words to cross
    // over.
    for (int k = 0; k < 2; ++k) writeSlot(written[k], entries[k]);
    for (int k = 0; k < 2; ++k) {
        TTSlot& slot = currentSlot(KEY_A);
        slot = TTSlot{written[k].check, written[1 - k].data};
        for (uint64_t key : {KEY_A, KEY_SAME_SLOT}) {
            // The depths lie around the stored 4 and 9. At 12 neither entry could give a value, so
            // there a wrongly accepted slot would betray itself by its hint.
            for (int depth : {0, 4, 9, 12}) {
                const ProbeResult r = probeAt(key, depth, -1000, 1000);
                EXPECT_EQ(r.value, TT_NO_VALUE) << k << " " << depth;
                EXPECT_EQ(r.hint, -1) << k << " " << depth;
            }
            EXPECT_EQ(probeRootHint(key), -1);
        }
    }
}

// Two threads write entries of two positions into one slot while a third
// probes both: every hit carries the value of the position probed.
TEST_F(TranspositionTest, ConcurrentWritesOfOneSlotGiveOnlyWholeEntries) {
    constexpr int ROUNDS = 2000000;
    struct Writer {
        uint64_t key;
        int value;
        int16_t move;
    };
    const Writer writers[2] = {{KEY_A, 111, 5}, {KEY_SAME_SLOT, -222, 7}};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (const Writer& w : writers) {
        // The writer is copied into the thread while go is shared by reference, so go must outlive
        // the threads; the join below ensures that.
        threads.emplace_back([&go, w] {
            while (!go.load()) {
            }
            // Depth and value alternate together, giving 111 or 112 for one position and -222 or
            // -221 for the other. A depth 0 store is dropped while a depth 1 entry holds the slot.
            for (int k = 0; k < ROUNDS; ++k)
                storeEntry(w.key, k % 2, w.value + k % 2, EXACT, w.move);
        });
    }
    int wrong = 0, hits = 0;
    go.store(true);
    for (int k = 0; k < ROUNDS; ++k) {
        const Writer& w = writers[k % 2];
        const ProbeResult r = probeEntry(w.key, 0, -1000, 1000);
        if (r.value != TT_NO_VALUE) {
            ++hits;
            wrong += r.value != w.value && r.value != w.value + 1;
        } else {
            // A probe without a value may still give a hint, but it must be this position's own
            // move.
            wrong += r.hint != -1 && r.hint != w.move;
        }
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, 0) << hits << " hits";
}
