/*
 * Checks how command-line arguments become the board's Options, or a refusal with an error text.
 * The parsing cases stay in this process and go through one helper, while the last test starts the
 * real program and looks at its exit status and output. Quoting a word for a shell is checked on
 * its own.
 */
#include "board/options.h"

#include "boardProcess.h"
#include "vorlixVersion.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace board;

namespace {

// Puts a program name in front, since parseOptions takes argc and argv as main gets them. The list
// is a copy, so the insert leaves the caller's arguments alone.
std::optional<Options> parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "vorlix-board");
    return parseOptions(static_cast<int>(args.size()), args.data(), error);
}

} // namespace

TEST(Options, Defaults) {
    std::string error;
    const auto o = parse({}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->port, 8080);
    EXPECT_EQ(o->host, "127.0.0.1");
    EXPECT_TRUE(o->engines.empty());
    EXPECT_FALSE(o->open);
    EXPECT_EQ(o->turnToleranceMs, 1000);
    EXPECT_EQ(o->idleTimeoutSeconds, 1800);
}

TEST(Options, EveryOptionInBothForms) {
    std::string error;
    // An engine's value is split at its first = only: a=./pbrain-a --x=1 gives the name a and the
    // command ./pbrain-a --x=1.
    const auto o =
        parse({"--port", "0", "--host=::1", "--engine", "a=./pbrain-a --x=1", "--engine=b=b",
               "--engine-analysis", "b", "--open", "--turn-tolerance=50", "--idle-timeout", "2"},
              error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->host, "::1");
    ASSERT_EQ(o->engines.size(), 2u);
    EXPECT_EQ(o->engines[0].name, "a");
    EXPECT_EQ(o->engines[0].command, "./pbrain-a --x=1");
    EXPECT_EQ(o->engines[1].name, "b");
    EXPECT_EQ(o->analysisEngines, std::vector<std::string>{"b"}); // marked by resolveEngines
    EXPECT_TRUE(o->open);
    EXPECT_EQ(o->turnToleranceMs, 50);
    EXPECT_EQ(o->idleTimeoutSeconds, 2);
}

TEST(Options, BadOptionsAreRefusedWithASentence) {
    // Among these are a port above 65535, one engine name given twice, and person, the word game
    // requests use for a human side.
    const std::vector<std::vector<const char*>> cases = {
        {"--port"},
        {"--port", "x"},
        {"--port", "70000"},
        {"--port", "-1"},
        {"--engine", "novalue"},
        {"--engine", "=cmd"},
        {"--engine", "a="},
        {"--engine", "person=x"},
        {"--engine", "a b=x"},
        {"--engine=a=x", "--engine=a=y"},
        {"--idle-timeout", "0"},
        {"--turn-tolerance", "-5"},
        {"--what"},
        {"--open=yes"},
        {"--engine-analysis"},
        {"--engines"},
        {"--engines="},
        {"--engine-analysis", "a b"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(Options, ShellQuoting) {
    EXPECT_EQ(shellQuoted("/a b/c"), "'/a b/c'");
    // A single quote can't stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened.
    EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
}

TEST(Options, ProgramExitsWithStatusTwoOnABadOption) {
    const RunResult r = runBoard({"--port", "nope"});
    // WEXITSTATUS means something only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    EXPECT_NE(r.err.find("--port"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    const RunResult help = runBoard({"--help"});
    EXPECT_EQ(WEXITSTATUS(help.status), 0);
    EXPECT_NE(help.out.find("--engine NAME=COMMAND"), std::string::npos);
    const RunResult version = runBoard({"--version"});
    EXPECT_EQ(WEXITSTATUS(version.status), 0);
    EXPECT_EQ(version.out, "vorlix-board " VORLIX_VERSION "\n");
}
