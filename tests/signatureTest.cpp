#include "bench/engine/deterministicSearch.h"

#include <gtest/gtest.h>

// The summed node count of the benchmark's deterministic searches. A change
// of the engine that moves it changes the search, and its commit says why.
constexpr int64_t RECORDED_SIGNATURE = 59922;

TEST(Signature, MatchesTheRecordedNodeCount) {
    const int64_t nodes = signatureNodes();
    EXPECT_EQ(nodes, RECORDED_SIGNATURE);
}
