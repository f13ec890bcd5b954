/*
 * Checks that a byte stream gives the same lines wherever its pieces end, and that a wait status
 * becomes a readable sentence. The split helper feeds the pieces in order to one splitter, then
 * calls finish, which hands over a last line that had no newline.
 */
#include "manager/engineProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace manager;

namespace {

std::vector<std::string> split(const std::vector<std::string>& pieces) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    const auto emit = [&](std::string line) { lines.push_back(std::move(line)); };
    for (const std::string& p : pieces) splitter.feed(p, emit);
    splitter.finish(emit);
    return lines;
}

} // namespace

TEST(LineSplitter, LinesAcrossPieces) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(split({"OK\n7,7\n"}), (Lines{"OK", "7,7"}));
    // A carriage return is dropped when a newline follows, even in the next piece, but kept inside
    // a line. The final 7,7 comes from finish.
    EXPECT_EQ(split({"O", "K\r", "\n7,", "7"}), (Lines{"OK", "7,7"}));
    EXPECT_EQ(split({"\n\r\n"}), (Lines{"", ""}));
    EXPECT_EQ(split({"a\rb\n"}), (Lines{"a\rb"}));
}

TEST(LineSplitter, LongLinesAreCutOnceAndTheRestDropped) {
    const std::string longLine = "MESSAGE " + std::string(5000, 'x');
    const auto lines = split({longLine.substr(0, 700), longLine.substr(700), "\n7,7\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine.substr(0, MAX_LINE_BYTES) + CUT_MARK);
    EXPECT_EQ(lines[1], "7,7");
    // Exactly at the limit nothing is cut.
    const std::string atLimit(MAX_LINE_BYTES, 'y');
    EXPECT_EQ(split({atLimit + "\n"}), std::vector<std::string>{atLimit});
    // A line without an end, cut, adds nothing at the finish.
    EXPECT_EQ(split({std::string(3 * MAX_LINE_BYTES, 'z')}).size(), 1u);
}

TEST(EngineProcess, ExitDescriptions) {
    EXPECT_EQ(exitDescription(0), "exited with status 0");
    // The exit code sits in the status's second byte, so 3 << 8 is exit 3; a bare signal number
    // means death by that signal.
    EXPECT_EQ(exitDescription(3 << 8), "exited with status 3");
    EXPECT_EQ(exitDescription(127 << 8),
              "could not be started (the shell's status 127: command not found)");
    EXPECT_EQ(exitDescription(SIGABRT), "crashed (signal 6, Aborted)");
}
