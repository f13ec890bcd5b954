#include "manager/engineLine.h"

#include <gtest/gtest.h>

using namespace manager;

TEST(EngineLine, KindsByFirstWord) {
    const std::pair<const char*, LineKind> cases[] = {
        {"OK", LineKind::ok},
        {"ok", LineKind::ok},
        {"MESSAGE Nodes=5", LineKind::message},
        {"  message hello", LineKind::message},
        {"ERROR unsupported size", LineKind::error},
        {"DEBUG x", LineKind::notice},
        {"UNKNOWN command", LineKind::notice},
        {"INFO PV 0", LineKind::notice},
        {"info bestline 7,7 8,8", LineKind::notice},
        {"MESSAGE REALTIME BEST 7,8", LineKind::message},
        {"7,7", LineKind::other},
        {"OKAY", LineKind::other},
        {"", LineKind::notice},
        {"   ", LineKind::notice},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(lineKind(line), kind) << line;
}

TEST(EngineLine, MoveLines) {
    EXPECT_EQ(parseMoveLine("7,8"), (Move{7, 8}));
    EXPECT_EQ(parseMoveLine(" 7 , 8 "), (Move{7, 8}));
    EXPECT_EQ(parseMoveLine("-1,20"), (Move{-1, 20}));
    for (const char* junk : {"", "7", "7,", ",8", "7,8,1", "a,b", "7;8", "7,8x", "99999999999,1"})
        EXPECT_FALSE(parseMoveLine(junk)) << junk;
}

TEST(EngineLine, InfoOfMessageLines) {
    const LineInfo info =
        lineInfo("MESSAGE Nodes=275595, Time=506ms, speed=544654, depth=7-10, Evaluation=-5");
    const LineInfo expected = {{"nodes", "275595"},
                               {"time", "506ms"},
                               {"speed", "544654"},
                               {"depth", "7-10"},
                               {"evaluation", "-5"}};
    EXPECT_EQ(info, expected);
    EXPECT_EQ(lineInfo("MESSAGE Expected time=400ms"), (LineInfo{{"expected time", "400ms"}}));
    EXPECT_TRUE(lineInfo("MESSAGE Here it is!").empty());
    EXPECT_TRUE(lineInfo("ERROR a=b").empty());
    EXPECT_TRUE(lineInfo("MESSAGE =5, , x").empty());
    // A cell's comma does not split its value.
    EXPECT_EQ(lineInfo("MESSAGE Depth=8-14, Best=7,8, PV=h8 i9"),
              (LineInfo{{"depth", "8-14"}, {"best", "7,8"}, {"pv", "h8 i9"}}));
}

TEST(EngineLine, IterationLines) {
    const auto r = reportFromInfo(lineInfo("MESSAGE Depth=8-14, Evaluation=35, Nodes=123456, "
                                           "Time=210ms, Speed=587000, Best=7,8, PV=h8 i9 j10"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->depth, "8-14");
    EXPECT_EQ(r->eval, 35);
    EXPECT_EQ(r->best, (Move{7, 8}));
    EXPECT_EQ(r->pv, (std::vector<Move>{{7, 7}, {8, 8}, {9, 9}}));
    // Keys left out are missing, not zero; a bad cell is no cell.
    const auto partial = reportFromInfo(lineInfo("MESSAGE Depth=3, Best=x"));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->best);
    EXPECT_FALSE(partial->speed);
    EXPECT_TRUE(partial->pv.empty());
}

TEST(EngineLine, PrincipalVariations) {
    const std::pair<const char*, std::vector<Move>> cases[] = {
        {"h8 i9 j10", {{7, 7}, {8, 8}, {9, 9}}},
        {"  A1   t20 ", {{0, 0}, {19, 19}}},
        {"7,7 8,8", {{7, 7}, {8, 8}}},
        {"h8 ?? i9", {{7, 7}}}, // reading stops at a word that is no move
        {"h", {}},
        {"", {}},
        {"h99999999999", {}},
    };
    for (const auto& [text, moves] : cases) EXPECT_EQ(parsePv(text), moves) << text;
    std::string longPv;
    for (int k = 0; k < 1000; ++k) longPv += "a1 ";
    EXPECT_EQ(parsePv(longPv).size(), MAX_PV_MOVES);
}

TEST(EngineLine, RealtimeLines) {
    struct Case {
        const char* line;
        std::optional<RealtimeKind> kind;
        Move cell;
    };
    const Case cases[] = {
        {"MESSAGE REALTIME POS 7,8", RealtimeKind::pos, {7, 8}},
        {"MESSAGE REALTIME DONE 7,8", RealtimeKind::done, {7, 8}},
        {"message realtime best 0, 14", RealtimeKind::best, {0, 14}},
        {"MESSAGE  REALTIME LOST 3,4", RealtimeKind::lost, {3, 4}},
        {"MESSAGE REALTIME REFRESH", RealtimeKind::refresh, {}},
        {"MESSAGE REALTIME BEST", std::nullopt, {}},
        {"MESSAGE REALTIME BEST x,y", std::nullopt, {}},
        {"MESSAGE REALTIME JUMP 1,1", std::nullopt, {}},
        {"MESSAGE BEST 1,1", std::nullopt, {}},
        {"INFO REALTIME BEST 1,1", std::nullopt, {}},
        {"7,8", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto r = parseRealtime(c.line);
        ASSERT_EQ(r.has_value(), c.kind.has_value()) << c.line;
        if (!r) continue;
        EXPECT_EQ(r->kind, *c.kind) << c.line;
        if (r->kind != RealtimeKind::refresh) {
            EXPECT_EQ(r->cell, c.cell) << c.line;
        }
    }
}

TEST(EngineLine, ReportFromStatistics) {
    const auto r = reportFromInfo(
        lineInfo("MESSAGE Nodes=275595, Time=506ms, speed=544654, depth=7-10, Evaluation=-5"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nodes, 275595);
    EXPECT_EQ(r->timeMs, 506);
    EXPECT_EQ(r->speed, 544654);
    EXPECT_EQ(r->depth, "7-10");
    EXPECT_EQ(r->eval, -5);
    const auto partial = reportFromInfo(lineInfo("MESSAGE eval=abc, depth=3"));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->eval);
    EXPECT_FALSE(partial->nodes);
    EXPECT_FALSE(reportFromInfo(lineInfo("MESSAGE Expected time=400ms")));
}
