/*
 * Checks how one line of an engine's output is understood: its kind by the first word, then the
 * move, pairs, realtime note, principal variation or figures it carries. The early tests call the
 * parsers directly, with reportFromInfo fed by the pairs that lineInfo found. The later ones pass
 * lines to a LineReader, which remembers INFO lines between calls and gives their report at INFO
 * PV DONE. The order of lines in those later tables is therefore part of the test: a line moved
 * into or out of a block changes what PV DONE yields.
 */
#include "manager/engineLine.h"

#include <gtest/gtest.h>

using namespace manager;

// The first word is compared whole, without regard to case and after leading spaces, so OKAY is
// not OK. A line of coordinates falls to other, while an empty or blank line counts as a notice
// and so is kept apart from possible moves.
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

// The whole line has to be two integers around one comma, with spaces allowed around both. No
// board limits apply at this stage: -1,20 is a well-formed move here, and it takes the game's own
// check to turn it down.
TEST(EngineLine, MoveLines) {
    EXPECT_EQ(parseMoveLine("7,8"), (Move{7, 8}));
    EXPECT_EQ(parseMoveLine(" 7 , 8 "), (Move{7, 8}));
    EXPECT_EQ(parseMoveLine("-1,20"), (Move{-1, 20}));
    // A valid beginning is not enough: 7,8x and 7,8,1 fail for what follows the move. 99999999999
    // does not fit a 32-bit int and has to be rejected, not wrapped into some other column.
    for (const char* junk : {"", "7", "7,", ",8", "7,8,1", "a,b", "7;8", "7,8x", "99999999999,1"})
        EXPECT_FALSE(parseMoveLine(junk)) << junk;
}

TEST(EngineLine, InfoOfMessageLines) {
    const LineInfo info =
        lineInfo("MESSAGE Nodes=275595, Time=506ms, speed=544654, depth=7-10, Evaluation=-5");
    // Keys come out in lower case, so Nodes and nodes are the same key to later code. Values stay
    // text with their units, and turning 506ms into a number is left to reportFromInfo.
    const LineInfo expected = {{"nodes", "275595"},
                               {"time", "506ms"},
                               {"speed", "544654"},
                               {"depth", "7-10"},
                               {"evaluation", "-5"}};
    EXPECT_EQ(info, expected);
    // The key is all the text between MESSAGE and the equals sign, inner space included. That
    // keeps "expected time" distinct from "time", so an announced time is not taken for a time
    // used.
    EXPECT_EQ(lineInfo("MESSAGE Expected time=400ms"), (LineInfo{{"expected time", "400ms"}}));
    EXPECT_TRUE(lineInfo("MESSAGE Here it is!").empty());
    // Pairs are read from message lines, not from errors. In the next check each piece lacks
    // something: a key, both parts, or the equals sign. Such pieces are dropped without an entry.
    EXPECT_TRUE(lineInfo("ERROR a=b").empty());
    EXPECT_TRUE(lineInfo("MESSAGE =5, , x").empty());
    // A cell's comma does not split its value.
    EXPECT_EQ(lineInfo("MESSAGE Depth=8-14, Best=7,8, PV=h8 i9"),
              (LineInfo{{"depth", "8-14"}, {"best", "7,8"}, {"pv", "h8 i9"}}));
}

TEST(EngineLine, IterationLines) {
    const auto r = reportFromInfo(lineInfo("MESSAGE Depth=8-14, Evaluation=35, Nodes=123456, "
                                           "Time=210ms, Speed=587000, Best=7,8, PV=h8 i9 j10"));
    // The assertion ends the test when there is no report, since the lines after it dereference r.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->depth, "8-14");
    EXPECT_EQ(r->eval, 35);
    EXPECT_EQ(r->best, (Move{7, 8}));
    // In a cell such as h8 the letter is x counted from a = 0 and the number is y counted from 1,
    // so h8 is 7,7 and j10 is 9,9. The letter i is counted too, which makes j 9 and not 8.
    EXPECT_EQ(r->pv, (std::vector<Move>{{7, 7}, {8, 8}, {9, 9}}));
    // Keys left out are missing, not zero; a bad cell is no cell.
    const auto partial = reportFromInfo(lineInfo("MESSAGE Depth=3, Best=x"));
    // Depth alone is enough for a report, so an unreadable Best costs its own field and not the
    // whole line.
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->best);
    EXPECT_FALSE(partial->speed);
    EXPECT_TRUE(partial->pv.empty());
}

TEST(EngineLine, PrincipalVariations) {
    // Both notations are accepted, letter and number or x,y, with letters in either case and extra
    // spaces between words. A letter without a number, or with a number too large to hold, ends
    // the reading like any other word that is no move.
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
    // The same cell 1000 times still fills the list up to MAX_PV_MOVES, so repeated cells are not
    // removed, and a very long line cannot make the list grow past that limit.
    std::string longPv;
    for (int k = 0; k < 1000; ++k) longPv += "a1 ";
    EXPECT_EQ(parsePv(longPv).size(), MAX_PV_MOVES);
}

TEST(EngineLine, RealtimeLines) {
    struct Case {
        const char* line;
        // Without a value the line must not count as a realtime note, and cell is then left out of
        // the comparison.
        std::optional<RealtimeKind> kind;
        Move cell;
    };
    // BEST without a readable cell gives nothing at all, not a note with a default cell, while
    // REFRESH stands without one. An unknown word such as JUMP gives nothing either, and the
    // REALTIME word counts after MESSAGE but not after INFO.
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
        // Once both sides agree on having a value, the continue below also guards *c.kind, which
        // would be undefined for the rows without a kind.
        ASSERT_EQ(r.has_value(), c.kind.has_value()) << c.line;
        if (!r) continue;
        EXPECT_EQ(r->kind, *c.kind) << c.line;
        // A REFRESH line names no cell, so nothing is demanded of the cell found in its result.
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
    // The unit is cut off on the way from the pairs to the report: 506ms becomes 506. Depth stays
    // text because 7-10 is a range, not one number.
    EXPECT_EQ(r->timeMs, 506);
    EXPECT_EQ(r->speed, 544654);
    EXPECT_EQ(r->depth, "7-10");
    EXPECT_EQ(r->eval, -5);
    // A value that is no number leaves its field missing, as if the key had not been there, and
    // depth still makes a report of the line.
    const auto partial = reportFromInfo(lineInfo("MESSAGE eval=abc, depth=3"));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->eval);
    EXPECT_FALSE(partial->nodes);
    // The one key here is "expected time", which is no field of a report, so there is no report at
    // all rather than one with its fields empty.
    EXPECT_FALSE(reportFromInfo(lineInfo("MESSAGE Expected time=400ms")));
}

TEST(EngineLine, Figures) {
    // A number may have a sign, and a K or M in either case that ends the word multiplies it by
    // 1000 or 1000000: 1426K is 1426000. Other text after the digits is ignored, so the m of 506ms
    // is no million and 7Mx is just 7. 9223372036854775807 is the largest long long; it fits, but
    // times 1000 it does not, and the result is no value instead of an overflow.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"506ms", 506},      {"+35", 35},        {"-35", -35},
        {"1426K", 1426000},  {"1573k", 1573000}, {"2M", 2000000},
        {"12 ms", 12},       {"7Mx", 7},         {"9223372036854775807K", std::nullopt},
        {"K", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseFigure(text), value) << text;
}

// The lines of one engine read in order, as its process reads them: what each one says.
TEST(EngineLine, ReaderOfEveryDialect) {
    struct Case {
        const char* line;
        LineKind kind;
        // report and realtime say whether the line gives one, not what is in it; the contents are
        // checked in other tests.
        bool report = false, realtime = false;
        std::optional<Move> move = std::nullopt;
    };
    // The INFO rows form one block: PV 0 opens it, NUMPV and DEPTH give no report yet, and PV DONE
    // gives it. The OptiTime row has pairs but none that belongs in a report, so it gives none,
    // although its neighbour with Depth and Eval does.
    const Case cases[] = {
        {"OK", LineKind::ok},
        {"7,8", LineKind::other, false, false, Move{7, 8}},
        {"I think so", LineKind::other},
        {"MESSAGE REALTIME BEST 10,10", LineKind::message, false, true},
        {"MESSAGE REALTIME REFRESH", LineKind::message, false, true},
        {"MESSAGE Nodes=500, depth=9-15, Evaluation=-6500", LineKind::message, true},
        {"MESSAGE OptiTime 1477ms | MaxTime 1970ms", LineKind::message},
        {"MESSAGE Depth 21-43 | Eval 552 | Time 819ms | J7 G8 G6 H7", LineKind::message, true},
        {"INFO PV 0", LineKind::notice},
        {"INFO NUMPV 1", LineKind::notice},
        {"INFO DEPTH 22", LineKind::notice},
        {"INFO PV DONE", LineKind::notice, true},
        {"INFO 7,7", LineKind::notice}, // never an answer
        {"ERROR unsupported size", LineKind::error},
        {"MESSAGE hello", LineKind::message},
    };
    // One reader serves the whole table, because the PV DONE row depends on the DEPTH row read
    // before it.
    LineReader reader;
    for (const Case& c : cases) {
        const LineValue v = reader.read(c.line);
        EXPECT_EQ(v.kind, c.kind) << c.line;
        EXPECT_EQ(v.report.has_value(), c.report) << c.line;
        EXPECT_EQ(v.realtime.has_value(), c.realtime) << c.line;
        EXPECT_EQ(v.move, c.move) << c.line;
    }
    // Pairs are handed on even when the line makes no report. In this form a bar separates the
    // pieces and a space, not an equals sign, separates key from value.
    EXPECT_EQ(reader.read("MESSAGE OptiTime 1477ms | MaxTime 1970ms").info,
              (LineInfo{{"optitime", "1477ms"}, {"maxtime", "1970ms"}}));
}

// The analysis GUIs' lines, verbatim from a real run, and the report each gives.
TEST(EngineLine, AnalysisDialectReports) {
    struct Case {
        std::vector<const char*> lines; // the report comes with the last
        Report expected;
    };
    // Builds an expected report from its fields in a fixed order; several neighbours share a type,
    // so swapped arguments would still compile.
    const auto report = [](int rank, std::optional<long long> eval, std::optional<int> mate,
                           std::string depth, std::optional<long long> nodes,
                           std::optional<long long> speed, std::optional<long long> timeMs,
                           std::optional<double> winRate, std::vector<Move> pv) {
        Report r;
        r.rank = rank;
        r.eval = eval;
        r.mate = mate;
        r.depth = std::move(depth);
        r.nodes = nodes;
        r.speed = speed;
        r.timeMs = timeMs;
        r.winRate = winRate;
        r.pv = std::move(pv);
        // In these dialects the first move of the variation is the best move, but just for rank 0.
        // Reports of lower-ranked lines are expected to have no best, though their pv is filled.
        if (rank == 0 && !r.pv.empty()) r.best = r.pv.front();
        return r;
    };
    // Depth and selective depth are joined as 22-27. When both node counts are present TOTALNODES
    // wins over NODES, so the report has 1409083 and not 388651.
    const std::vector<const char*> block = {"INFO PV 0",
                                            "INFO NUMPV 1",
                                            "INFO DEPTH 22",
                                            "INFO SELDEPTH 27",
                                            "INFO NODES 388651",
                                            "INFO TOTALNODES 1409083",
                                            "INFO TOTALTIME 977",
                                            "INFO SPEED 1442254",
                                            "INFO EVAL 828",
                                            "INFO WINRATE 0.964838",
                                            "INFO BESTLINE 10,10 11,11 7,9 9,7",
                                            "INFO PV DONE"};
    // INFO PV counts ranks from 0 and the bracketed form from 1, so PV 2 is rank 2 but (2) is rank
    // 1. A mate score such as -M2 fills mate with -2 and leaves eval missing, so that it cannot be
    // mistaken for a small evaluation. Without a variation, as in the Speed row, both pv and best
    // stay empty.
    const Case cases[] = {
        {block, report(0, 828, std::nullopt, "22-27", 1409083, 1442254, 977, 0.964838,
                       {{10, 10}, {11, 11}, {7, 9}, {9, 7}})},
        {{"INFO PV 2", "INFO DEPTH 18", "INFO EVAL -M2", "INFO BESTLINE 3,4", "INFO PV DONE"},
         report(2, std::nullopt, -2, "18", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                {{3, 4}})},
        {{"MESSAGE Depth 21-43 | Eval 552 | Time 819ms | J7 G8 G6 H7"},
         report(0, 552, std::nullopt, "21-43", std::nullopt, std::nullopt, 819, std::nullopt,
                {{9, 6}, {6, 7}, {6, 5}, {7, 6}})},
        {{"MESSAGE (2) 680 | 22-30 | J8 G8 G10"},
         report(1, 680, std::nullopt, "22-30", std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, {{9, 7}, {6, 7}, {6, 9}})},
        {{"MESSAGE Speed 1426K | Depth 22-27 | Eval 828 | Node 1573K | Time 1103ms"},
         report(0, 828, std::nullopt, "22-27", 1573000, 1426000, 1103, std::nullopt, {})},
        {{"MESSAGE Depth 30-41 | Eval +M9 | Time 2210ms | H8 J10"},
         report(0, std::nullopt, 9, "30-41", std::nullopt, std::nullopt, 2210, std::nullopt,
                {{7, 7}, {9, 9}})},
    };
    for (const Case& c : cases) {
        // A new reader for each case keeps one case's INFO block from leaking into the next.
        LineReader reader;
        std::optional<Report> got;
        for (const char* line : c.lines) {
            // Checked before each read, so a report from any line but the last stops the test at
            // the line after it.
            ASSERT_FALSE(got) << line; // only the last line gives it
            got = reader.read(line).report;
        }
        ASSERT_TRUE(got) << c.lines.back();
        const Report& e = c.expected;
        EXPECT_EQ(got->rank, e.rank) << c.lines.back();
        EXPECT_EQ(got->eval, e.eval) << c.lines.back();
        EXPECT_EQ(got->mate, e.mate) << c.lines.back();
        EXPECT_EQ(got->depth, e.depth) << c.lines.back();
        EXPECT_EQ(got->nodes, e.nodes) << c.lines.back();
        EXPECT_EQ(got->speed, e.speed) << c.lines.back();
        EXPECT_EQ(got->timeMs, e.timeMs) << c.lines.back();
        // This compares doubles exactly, so the parser has to reach the same nearest double to
        // 0.964838 as the compiler does for the literal.
        EXPECT_EQ(got->winRate, e.winRate) << c.lines.back();
        EXPECT_EQ(got->pv, e.pv) << c.lines.back();
        EXPECT_EQ(got->best, e.best) << c.lines.back();
    }
}

// Vorlix's own lines read as they always were: key=value pairs, Best and PV.
TEST(EngineLine, VorlixLinesThroughTheReader) {
    LineReader reader;
    const LineValue v = reader.read("MESSAGE Depth=8-14, Evaluation=35, Nodes=123456, Time=210ms, "
                                    "Speed=587000, Best=7,8, PV=h8 i9 j10");
    ASSERT_TRUE(v.report);
    // The reader has to pass on the same pairs as lineInfo. The comma inside Best=7,8 is the risk:
    // cut there, Best would hold just 7.
    EXPECT_EQ(v.info, lineInfo("MESSAGE Depth=8-14, Evaluation=35, Nodes=123456, Time=210ms, "
                               "Speed=587000, Best=7,8, PV=h8 i9 j10"));
    EXPECT_EQ(v.report->best, (Move{7, 8}));
    EXPECT_EQ(v.report->speed, 587000);
    EXPECT_EQ(v.report->rank, 0);
    // A PV without Best gives no best move in Vorlix's form.
    EXPECT_FALSE(reader.read("MESSAGE depth=3, PV=h8 i9").report->best);
    // An INFO block broken off by a new one starts again; a lone PV DONE says nothing.
    for (const char* line : {"INFO PV 0", "INFO DEPTH 9", "INFO PV 1", "INFO EVAL 5"})
        EXPECT_FALSE(reader.read(line).report) << line;
    // DEPTH 9 belonged to the block that PV 1 replaced, so it must not show up under rank 1. EVAL
    // 5 came after PV 1, and it is what gives this report something to say.
    const auto second = reader.read("INFO PV DONE").report;
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rank, 1);
    EXPECT_TRUE(second->depth.empty());
    EXPECT_FALSE(reader.read("INFO PV DONE").report);
}
