#include "bench/engine/deterministicSearch.h"

#include "protocol/reply.h"

#include <gtest/gtest.h>

// The summed node count of the benchmark's deterministic searches. A change
// of the engine that moves it changes the search, and its commit says why.
constexpr int64_t RECORDED_SIGNATURE = 59922;

TEST(Signature, MatchesTheRecordedNodeCount) {
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    replyStream = sink;
    const int64_t nodes = signatureNodes();
    replyStream = stdout;
    std::fclose(sink);
    resetSettings();
    EXPECT_EQ(nodes, RECORDED_SIGNATURE);
}
