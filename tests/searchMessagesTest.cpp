/*
 * Pins down the exact text a search sends to the user, first from the formatting functions with
 * fixed inputs, then through the listener that writes those lines out. The format tests print into
 * a local buffer and compare whole strings, so a changed space or letter case fails. The listener
 * test points the global reply stream at a temporary file, makes the calls, puts the stream back
 * and reads the file line by line.
 */
#include "protocol/searchMessages.h"

#include "protocol/reply.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(SearchMessagesFormat, ReportLineFollowsTheFixedFormat) {
    struct Case {
        SearchReport report;
        const char* expected;
    };
    // Speed is nodes * 1000 / time, rounded down: 52340 * 1000 / 2113 gives 24770. A zero or
    // negative time gives speed 0 instead of a division, and 2000000000 nodes in 3 ms needs 64-bit
    // arithmetic. The flag set in the last case shortens the depth to a single 0.
    const Case cases[] = {
        {{SearchEnd::Reported, 0, 52340, 2113, false, 7, 11, -35},
         "MESSAGE Nodes=52340, Time=2113ms, speed=24770, depth=7-11, Evaluation=-35"},
        {{SearchEnd::Reported, 0, 1000, 0, false, 1, 0, -100000000},
         "MESSAGE Nodes=1000, Time=0ms, speed=0, depth=1-0, Evaluation=-100000000"},
        {{SearchEnd::Reported, 0, 5, -3, false, 3, 4, 999996},
         "MESSAGE Nodes=5, Time=-3ms, speed=0, depth=3-4, Evaluation=999996"},
        {{SearchEnd::Reported, 0, 2000000000, 3, false, 15, 40, 12},
         "MESSAGE Nodes=2000000000, Time=3ms, speed=666666666666, depth=15-40, Evaluation=12"},
        {{SearchEnd::Reported, 0, 0, 12, true, 0, 0, 0},
         "MESSAGE Nodes=0, Time=12ms, speed=0, depth=0, Evaluation=0"},
    };
    for (const Case& c : cases) {
        char line[REPORT_LINE_CAPACITY];
        formatReportLine(line, sizeof line, c.report);
        EXPECT_STREQ(line, c.expected);
    }
}

TEST(SearchMessagesFormat, RealtimeAndIterationLines) {
    char line[DETAIL_LINE_CAPACITY];
    const std::pair<RootMoveEvent, const char*> events[] = {
        {RootMoveEvent::Searching, "MESSAGE REALTIME POS 7,4"},
        {RootMoveEvent::Done, "MESSAGE REALTIME DONE 7,4"},
        {RootMoveEvent::Lost, "MESSAGE REALTIME LOST 7,4"},
        {RootMoveEvent::Best, "MESSAGE REALTIME BEST 7,4"},
    };
    for (const auto& [event, expected] : events) {
        formatRealtimeLine(line, sizeof line, event, BoardCell{7, 4});
        EXPECT_STREQ(line, expected);
    }

    struct Case {
        IterationReport iteration;
        std::vector<BoardCell> pv;
        const char* expected;
    };
    // Best keeps the raw coordinates, while PV turns x into a letter and counts y from one, so the
    // cell 7,8 appears as h9. An empty PV still prints its label, and the last case fills the PV
    // to its capacity with two-digit rows.
    const Case cases[] = {
        {{9, 14, 35, 123456, 210, {7, 8}, 0, {}},
         {{7, 8}, {8, 9}, {9, 10}},
         "MESSAGE Depth=9-14, Evaluation=35, Nodes=123456, Time=210ms, Speed=587885, Best=7,8, "
         "PV=h9 i10 j11"},
        {{1, 0, -100000000, 0, 0, {7, 4}, 0, {}},
         {},
         "MESSAGE Depth=1-0, Evaluation=-100000000, Nodes=0, Time=0ms, Speed=0, Best=7,4, PV="},
        {{15, 40, 999990, 2000000000, 1, {19, 19}, 0, {}},
         std::vector<BoardCell>(PV_CAPACITY, BoardCell{19, 19}),
         "MESSAGE Depth=15-40, Evaluation=999990, Nodes=2000000000, Time=1ms, "
         "Speed=2000000000000, Best=19,19, PV=t20 t20 t20 t20 t20 t20 t20 t20 t20 t20 t20 t20 "
         "t20 t20 t20 t20 t20 t20 t20 t20"},
    };
    for (const Case& c : cases) {
        IterationReport iteration = c.iteration;
        // The length comes from the vector, so the 0 in the table is a placeholder. A vector
        // longer than PV_CAPACITY would overrun the array in the next loop.
        iteration.pvLength = static_cast<int>(c.pv.size());
        for (int k = 0; k < iteration.pvLength; ++k) iteration.pv[k] = c.pv[k];
        formatIterationLine(line, sizeof line, iteration);
        EXPECT_STREQ(line, c.expected);
    }
}

// Every call is one line on the reply stream, in order; the ends without
// figures write nothing of their own.
TEST(SearchMessages, EachCallIsOneLineOnTheReplyStream) {
    std::FILE* out = std::tmpfile();
    // Checked before the stream is swapped, so a failure here leaves the global untouched.
    ASSERT_NE(out, nullptr);
    std::FILE* saved = replyStream;
    replyStream = out;
    SearchMessages messages;
    SearchListener& listener = messages;
    listener.onExpectedTime(-100);
    listener.onForcedWin();
    listener.onNoCandidate();
    listener.onRefresh();
    listener.onRootMove(RootMoveEvent::Best, BoardCell{0, 19});
    // These ends carry a node count of 10, yet no line for them appears in the expected list.
    for (SearchEnd end : {SearchEnd::Fallback, SearchEnd::ThreatWin, SearchEnd::NoCandidate})
        listener.onSearchEnd({end, 3, 10, 0, false, 0, 0, 0});
    listener.onSearchEnd({SearchEnd::Reported, 3, 10, 5, false, 3, 4, 12});
    IterationReport iteration{3, 4, 12, 10, 5, {1, 2}, 1, {}};
    iteration.pv[0] = BoardCell{1, 2};
    listener.onIteration(iteration);
    // Restored before the file is read and checked, so later tests never write to a closed file.
    replyStream = saved;

    std::vector<std::string> lines;
    // C requires repositioning between writing and reading the same stream; this also returns to
    // the first line.
    std::rewind(out);
    char buffer[DETAIL_LINE_CAPACITY];
    while (std::fgets(buffer, sizeof buffer, out)) lines.push_back(buffer);
    std::fclose(out);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "MESSAGE Expected time=-100ms\n", "MESSAGE Here it is!\n", "MESSAGE Er...\n",
                  "MESSAGE REALTIME REFRESH\n", "MESSAGE REALTIME BEST 0,19\n",
                  "MESSAGE Nodes=10, Time=5ms, speed=2000, depth=3-4, Evaluation=12\n",
                  "MESSAGE Depth=3-4, Evaluation=12, Nodes=10, Time=5ms, Speed=2000, Best=1,2, "
                  "PV=b3\n"}));
}

} // namespace
