/*
 * Runs small shell commands in place of an engine to check how CheckSession launches, talks to and
 * reaps its process.
 */
#include "match/checkSession.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

TEST(CheckSession, RunsTheCommandInItsFolderWhateverTheFolderIsCalled) {
    // Spaces, single quotes and a dollar sign would each break or change the path if a shell saw
    // it unquoted.
    const auto folder = std::filesystem::temp_directory_path() / "vorlix check 'folder' $x";
    std::filesystem::create_directories(folder);
    match::CheckSession s("pwd", folder);
    ASSERT_TRUE(s.launch());
    const auto deadline = match::Clock::now() + std::chrono::seconds(5);
    const auto first = s.next(deadline);
    ASSERT_TRUE(first);
    // The path is resolved first because the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(std::filesystem::path(first->text), std::filesystem::canonical(folder));
    EXPECT_TRUE(s.waitExit(deadline));
    std::filesystem::remove_all(folder);
}

TEST(CheckSession, RecordsTheExchangeAndReportsTheExit) {
    match::CheckSession s("sh -c 'read line; echo \"got $line\"; exit 3'", "");
    ASSERT_TRUE(s.launch());
    s.send("START 15");
    const auto deadline = match::Clock::now() + std::chrono::seconds(5);
    const auto reply = s.next(deadline);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "got START 15");
    EXPECT_FALSE(s.next(deadline)); // the engine exited: nothing more, at once
    EXPECT_TRUE(s.exited());
    EXPECT_FALSE(s.running());
    // exitStatus is the raw status from wait, so it needs WEXITSTATUS to yield the 3.
    EXPECT_EQ(WEXITSTATUS(s.exitStatus()), 3);
    EXPECT_EQ(s.exchange(), (std::vector<std::string>{"> START 15", "< got START 15"}));
}

} // namespace
