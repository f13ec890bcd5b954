// Whole games with the real engine: a person (this test, through the API) against
// pbrain-vorlix, and pbrain-vorlix against itself, under each rule.
#include "boardProcess.h"

#include <gtest/gtest.h>

namespace {

// Both tests run once for each rule name given at the end of the file, each time with a new board.
// They start a game with 300 ms a turn, follow it through an EventListener until it is over, and
// hand the last state to expectFinished for the checks they share.
class VorlixGames : public ::testing::TestWithParam<const char*> {};

// A draw has no winning line to check. Otherwise the line may be longer than five, as freestyle
// lets longer rows win. There must be one time for each move.
void expectFinished(const json& g) {
    EXPECT_EQ(g["status"], "over");
    EXPECT_FALSE(g["reason"].get<std::string>().empty());
    if (g["winner"] != "draw") {
        EXPECT_GE(g["winLine"].size(), 5u) << g["reason"];
    }
    EXPECT_EQ(g["toMove"], nullptr);
    EXPECT_EQ(g["moves"].size(), g["moveMs"].size());
}

} // namespace

TEST_P(VorlixGames, PersonAgainstVorlix) {
    BoardProcess board({engineOption("vorlix", vorlixEngine())});
    ASSERT_TRUE(board.started());
    {
        const char* rule = GetParam();
        const std::string id =
            board.newGame(std::string(R"({"turnMs":300,"rule":")") + rule + "\"}");
        EventListener events(board.port(), id);
        // The person plays the first cell of a scan that the judge accepts.
        json g = board.get("/api/games/" + id).second;
        int cell = 0;
        // 225 is 15 times 15. Cell 17, for example, is x 2, y 1. No cell is tried twice, so the
        // loop ends even if every move is refused.
        while (!gameOver(g) && cell < 225) {
            const std::size_t n = g["moves"].size();
            const std::string move = R"({"x":)" + std::to_string(cell % 15) + R"(,"y":)" +
                                     std::to_string(cell / 15) + "}";
            ++cell;
            const auto [status, answer] = board.post("/api/games/" + id + "/moves", move);
            if (status == 409) continue; // taken or forbidden: the next cell
            ASSERT_EQ(status, 200) << answer.dump();
            // Waits for the person's move and the reply, so from 4 moves to 6, or for an end that
            // leaves no reply.
            const auto next = events.waitForState(
                [n](const json& s) { return s["moves"].size() >= n + 2 || gameOver(s); });
            ASSERT_TRUE(next) << rule;
            g = *next;
        }
        ASSERT_TRUE(gameOver(g)) << rule;
        expectFinished(g);
        EXPECT_EQ(g["winner"], "white") << rule << ": " << g["reason"];
        EXPECT_FALSE(g["reports"].empty());
    }
}

TEST_P(VorlixGames, VorlixAgainstItself) {
    BoardProcess board({engineOption("vorlix", vorlixEngine())});
    ASSERT_TRUE(board.started());
    {
        const char* rule = GetParam();
        const std::string id = board.newGame(std::string(R"({"turnMs":300,"black":"vorlix",)") +
                                             R"("white":"vorlix","rule":")" + rule + "\"}");
        EventListener events(board.port(), id);
        // A full board of 225 moves at 300 ms takes 67.5 s, so 120 s leaves room.
        const auto g = events.waitForState(gameOver, 120s);
        ASSERT_TRUE(g) << rule;
        expectFinished(*g);
        EXPECT_NE((*g)["winner"], nullptr);
        // Neither engine lost by breaking a rule of the board.
        const std::string reason = (*g)["reason"];
        // Such a loss would also end the game with a winner, so only the reason can tell it apart.
        for (const char* fault : {"on time", "crashed", "exited", "illegal", "foul", "not a move"})
            EXPECT_EQ(reason.find(fault), std::string::npos) << rule << ": " << reason;
        EXPECT_GE((*g)["reports"].size(), (*g)["moves"].size() / 2);
    }
    EXPECT_TRUE(board.waitForNoChildren(5s));
}

INSTANTIATE_TEST_SUITE_P(Rules, VorlixGames, ::testing::Values("freestyle", "exact", "renju"));
