#include "AI/searchContext.h"

#include "AI/threats/threatSearch.h"
#include "tests/searchFixture.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Contexts of the tests beside the fixture's, in static storage.
SearchContext helper;
SearchContext second;

class SearchContextTest : public DriverFixture {};

// A context made a copy of the root after another search of its own (its
// tables full of that search) searches the same request exactly as the
// original: same move, same node count, and it leaves the original's Board alone.
TEST_F(SearchContextTest, ACopiedRootSearchesAsTheOriginal) {
    RandomPositions random(41);
    int searched = 0; // positions not ended by the threat search
    for (int t = 0; t < 6; ++t) {
        const int n = t % 3 == 2 ? 9 : 15;
        const int rule = t % 3;
        SCOPED_TRACE(::testing::Message() << "position " << t << ", rule " << rule);
        load(random.next(n, 6 + random.draw(20)), (rule + 1) % 3);
        maxDepth = 2;
        copyRootState(helper, ctx);
        chooseMove(helper, request(), control, recorder); // its tables now hold another search

        load(random.next(n, 6 + random.draw(20)), rule);
        maxDepth = 4;
        const Board root = ctx.board;
        const SearchRequest asked = request();
        const int move = chooseMove(ctx, asked, control, recorder);
        const int nodes = recorder.report.nodes;
        searched += nodes > 0;

        copyRootState(helper, ctx);
        EXPECT_EQ(std::memcmp(&helper.board, &root, sizeof root), 0);
        EXPECT_EQ(helper.positionKey, ctx.positionKey);
        EXPECT_EQ(helper.rules.searchWindow.side, n);
        EXPECT_EQ(helper.search.nodeCount, 0);
        EXPECT_EQ(chooseMove(helper, asked, control, recorder), move);
        EXPECT_EQ(recorder.report.nodes, nodes);
        EXPECT_EQ(std::memcmp(&ctx.board, &root, sizeof root), 0);
        EXPECT_EQ(helper.control, &NEVER_STOPPED); // the search's control ends with it
    }
    EXPECT_GE(searched, 3);
}

// What one context computes for a position: its candidate scores, its
// evaluation and the threat search's answer for the side to move.
struct Answers {
    int32_t scores[2][BOARD_CELLS];
    int evaluation;
    int threat;
};

void answer(SearchContext& c, Answers& out) {
    clearSearchTables(c);
    scoreCandidates(c.candidates, c.rules, c.board);
    std::memcpy(out.scores, c.candidates.candidateScores, sizeof out.scores);
    out.evaluation = evaluate(c.evaluation, c.rules, c.board, 1, 0);
    out.threat = threatSearch(c, c.board, 1, colourToMove(c.board), OWN_THREAT_DEPTH);
}

// Two contexts share nothing but the constant tables: searched at once on two
// threads, under different rules and window sides, each gives the answers it
// gives alone.
TEST_F(SearchContextTest, TwoContextsSearchAtOnceAsAlone) {
    RandomPositions random(5);
    static Answers alone[2], together[2];
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(::testing::Message() << "position " << t);
        load(random.next(20, 30 + random.draw(30)), RENJU);
        copyRootState(helper, ctx);
        load(random.next(9, 10 + random.draw(20)), EXACT_FIVE);
        copyRootState(second, ctx);

        answer(helper, alone[0]);
        answer(second, alone[1]);
        std::thread first([&] { answer(helper, together[0]); });
        answer(second, together[1]);
        first.join();
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(std::memcmp(alone[k].scores, together[k].scores, sizeof alone[k].scores), 0);
            EXPECT_EQ(alone[k].evaluation, together[k].evaluation);
            EXPECT_EQ(alone[k].threat, together[k].threat);
        }
    }
}

} // namespace
