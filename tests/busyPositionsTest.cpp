#include "AI/busyPositions.h"

#include <gtest/gtest.h>

// A marked position is busy until cleared; two positions in one slot: the
// later mark holds the slot, and clearing the earlier one leaves it alone.
TEST(BusyPositions, MarksHoldUntilClearedAndASharedSlotKeepsTheLaterMark) {
    const uint64_t a = 0x123456789ABCDEF1ull;
    const uint64_t sameSlot = a ^ 0x5ull; // differs below the slot bits
    const uint64_t otherSlot = a ^ (1ull << 63);
    ASSERT_EQ(&busySlot(a), &busySlot(sameSlot));
    ASSERT_NE(&busySlot(a), &busySlot(otherSlot));

    EXPECT_FALSE(positionBusy(a));
    markBusy(a);
    markBusy(otherSlot);
    EXPECT_TRUE(positionBusy(a));
    EXPECT_FALSE(positionBusy(sameSlot)); // the whole key is compared

    markBusy(sameSlot);
    EXPECT_FALSE(positionBusy(a));
    clearBusy(a);
    EXPECT_TRUE(positionBusy(sameSlot));
    clearBusy(sameSlot);
    EXPECT_FALSE(positionBusy(sameSlot));
    EXPECT_TRUE(positionBusy(otherSlot));
    clearBusy(otherSlot);
    EXPECT_FALSE(positionBusy(otherSlot));
}
