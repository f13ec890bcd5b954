/*
 * Checks that the reader hands over lines in order while a stop command that comes during a search
 * sets engineControl.stopRequested instead of waiting its turn. The tests play the part of the
 * command loop: they take lines with next() and mark a search with searchBegins and searchEnds.
 * Fixed input comes from a string stream; where the moment of arrival matters, FeedBuffer hands
 * bytes over on demand. The stop flag is global, so the fixture clears it around each test.
 */
#include "protocol/inputReader.h"

#include "AI/searchControl.h"
#include "protocol/moveRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stream whose bytes arrive when the test feeds them, as from a pipe: a read
// waits until there is a byte or the test has ended the input.
class FeedBuffer : public std::streambuf {
  public:
    void feed(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        pending_ += bytes;
        arrived_.notify_all();
    }
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        arrived_.notify_all();
    }

  protected:
    // Called when the reader has used up current_. Bytes still pending are handed over before the
    // end is reported, so finish() right after feed() loses nothing.
    int_type underflow() override {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return !pending_.empty() || finished_; });
        if (pending_.empty()) return traits_type::eof();
        // The stream reads straight from current_, so feed() must not touch that string: it
        // appends to pending_, which may move its storage while the reader is still in the old
        // bytes.
        current_ = pending_;
        pending_.clear();
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string pending_, current_;
    bool finished_ = false;
};

// Uses EXPECT because ASSERT can't be used in a function that returns a value; at end of input the
// test is marked failed and goes on.
std::string nextText(CommandInput& input) {
    InputLine line;
    EXPECT_TRUE(input.next(line));
    return std::string(line.view());
}

// Polls because the flag is set while this thread waits; after 5 seconds it gives up, so a lost
// stop fails the test instead of hanging it.
bool waitForStopRequest() {
    const int64_t start = tickMs();
    while (!engineControl.stopRequested.load() && tickMs() - start < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return engineControl.stopRequested.load();
}

class InputReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { clearStopRequest(engineControl); }
    void TearDown() override { clearStopRequest(engineControl); }
};

// The first word must match as a whole: leading spaces are skipped and a space or carriage return
// ends it, so "  STOP now" matches but "STOPS" and "ST OP" don't.
TEST(StopCommand, WordMatchesStopAndYxStopInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"STOP", true},   {"stop", true},   {"YxStOp", true},    {"  STOP now", true},
        {"STOP\r", true}, {"YXSTOP", true}, {"STOPS", false},    {"XSTOP", false},
        {"", false},      {"   ", false},   {"TURN 7,7", false}, {"ST OP", false},
    };
    for (const auto& [line, stop] : cases) EXPECT_EQ(isStopCommand(line), stop) << line;
}

TEST_F(InputReaderTest, LinesComeInOrderAndStopOutsideASearchIsALine) {
    std::istringstream in("START 15\nSTOP\n\n" + std::string(120, 'x') + "\nEND");
    InputReader reader(in);
    EXPECT_EQ(nextText(reader), "START 15");
    EXPECT_EQ(nextText(reader), "STOP");
    EXPECT_EQ(nextText(reader), "");
    // The 120 characters are cut to the capacity, and the rest does not turn up as a line of its
    // own, since END is next.
    EXPECT_EQ(nextText(reader), std::string(INPUT_LINE_CAPACITY, 'x'));
    // The last line counts although no line feed ends it.
    EXPECT_EQ(nextText(reader), "END");
    InputLine line;
    EXPECT_FALSE(reader.next(line));
    // Asked twice because the end of input must be reported again on later calls.
    EXPECT_FALSE(reader.next(line));
    EXPECT_FALSE(engineControl.stopRequested.load());
}

TEST_F(InputReaderTest, StopAfterTheRequestStopsItAndOtherLinesWait) {
    // Whether the reader has the lines before the search begins or reads
    // them during it, the STOP stops it and the rest comes after, in order.
    std::istringstream in("TURN 7,7\nABOUT\nyxstop\nINFO timeout_turn 5\nEND\n");
    InputReader reader(in);
    EXPECT_EQ(nextText(reader), "TURN 7,7");
    reader.searchBegins();
    // Must come before searchEnds: only during a search is "yxstop" taken as a stop and left out
    // of the lines that follow.
    EXPECT_TRUE(waitForStopRequest());
    reader.searchEnds();
    EXPECT_EQ(nextText(reader), "ABOUT");
    EXPECT_EQ(nextText(reader), "INFO timeout_turn 5");
    EXPECT_EQ(nextText(reader), "END");
    InputLine line;
    EXPECT_FALSE(reader.next(line));
}

TEST_F(InputReaderTest, StopDuringASearchOnlyThenAndStaleRequestsAreCleared) {
    FeedBuffer buffer;
    std::istream in(&buffer);
    InputReader reader(in);
    requestStop(engineControl); // left over from an earlier request
    reader.searchBegins();
    EXPECT_FALSE(engineControl.stopRequested.load());
    buffer.feed("ABOUT\n");
    // Taking this line proves that the reader has handled it, so the flag check below is not made
    // too early.
    EXPECT_EQ(nextText(reader), "ABOUT");
    EXPECT_FALSE(engineControl.stopRequested.load());
    buffer.feed("Stop\n");
    EXPECT_TRUE(waitForStopRequest());
    // The search has to end before the next STOP is fed, or that one would be taken as a stop too
    // and nextText would wait for a line.
    reader.searchEnds();
    buffer.feed("STOP\n");
    EXPECT_EQ(nextText(reader), "STOP"); // outside a search: a line for the loop
    buffer.finish();
    InputLine line;
    EXPECT_FALSE(reader.next(line));
}

TEST_F(InputReaderTest, FloodBeyondTheHeldCapacityLosesNoLine) {
    // More than twice what can be held, so the reader must wait for space again and again while
    // the lines are taken.
    const int count = HELD_LINES_CAPACITY * 2 + 7;
    std::string text;
    for (int k = 0; k < count; ++k) text += std::to_string(k) + "\n";
    std::istringstream in(text);
    InputReader reader(in);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the reader fills its queue
    for (int k = 0; k < count; ++k) ASSERT_EQ(nextText(reader), std::to_string(k));
    InputLine line;
    EXPECT_FALSE(reader.next(line));
}

} // namespace
