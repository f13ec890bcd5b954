/*
 * Pins down how a single line of engine output is read: its kind, a move, the key and value pairs
 * of a MESSAGE line, and the report built from those pairs. No process is started; the report
 * tests pass lineInfo's result straight to reportFromInfo.
 */
#include "board/engineLine.h"

#include <gtest/gtest.h>

using namespace board;

TEST(EngineLine, KindsByFirstWord) {
    // Case and leading blanks don't matter, but the whole word must match: "OKAY" is not "OK".
    const std::pair<const char*, LineKind> cases[] = {
        {"OK", LineKind::ok},
        {"ok", LineKind::ok},
        {"MESSAGE Nodes=5", LineKind::message},
        {"  message hello", LineKind::message},
        {"ERROR unsupported size", LineKind::error},
        {"DEBUG x", LineKind::notice},
        {"UNKNOWN command", LineKind::notice},
        {"7,7", LineKind::other},
        {"OKAY", LineKind::other},
        {"", LineKind::other},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(lineKind(line), kind) << line;
}

TEST(EngineLine, MoveLines) {
    EXPECT_EQ(parseMoveLine("7,8"), (Move{7, 8}));
    EXPECT_EQ(parseMoveLine(" 7 , 8 "), (Move{7, 8}));
    // Coordinates off any board still parse; only the form is checked, and that each number fits.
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
    // Keys are lower-cased and may contain a blank.
    EXPECT_EQ(lineInfo("MESSAGE Expected time=400ms"), (LineInfo{{"expected time", "400ms"}}));
    EXPECT_TRUE(lineInfo("MESSAGE Here it is!").empty());
    EXPECT_TRUE(lineInfo("ERROR a=b").empty());
    // An empty key or a piece without '=' adds no pair.
    EXPECT_TRUE(lineInfo("MESSAGE =5, , x").empty());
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
    // An unreadable value leaves only its own field empty; depth alone is enough for a report.
    const auto partial = reportFromInfo(lineInfo("MESSAGE eval=abc, depth=3"));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->eval);
    EXPECT_FALSE(partial->nodes);
    // "expected time" is a different key from "time", so nothing is left to report.
    EXPECT_FALSE(reportFromInfo(lineInfo("MESSAGE Expected time=400ms")));
}
