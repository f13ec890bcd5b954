// An analysis of several best moves through a real board and the stand-in's YXNBEST search:
// what the engine is sent, the ranked lines the game object shows, the stop, and the refusal
// of several lines for an engine not declared to speak YXNBEST.
#include "boardProcess.h"

#include <gtest/gtest.h>

namespace {

class SeveralLinesTest : public ::testing::Test {
  protected:
    InputLog log;
    BoardProcess board{{engineOption("lines", standIn("--log=" + log.path())), "--engine-analysis",
                        "lines", engineOption("plain", standIn())}};

    void SetUp() override { ASSERT_TRUE(board.started()); }
    void TearDown() override { EXPECT_TRUE(board.waitForNoChildren(5s)) << "an engine is left"; }

    std::string personGame() {
        return board.newGame(R"({"black":"person","white":"person","moves":[[7,7],[8,8]]})");
    }
};

} // namespace

TEST_F(SeveralLinesTest, ThreeLinesAreRankedUntilStopped) {
    const auto [listed, engines] = board.get("/api/engines");
    ASSERT_EQ(listed, 200);
    EXPECT_EQ(engines["details"], json::parse(R"([{"name":"lines","analysis":true,"threads":null},
                                                  {"name":"plain","analysis":false,"threads":null}])"));
    const std::string id = personGame();
    EventListener events(board.port(), id);
    const auto [status, g] =
        board.post("/api/games/" + id + "/analysis", R"({"engine":"lines","ms":0,"lines":3})");
    ASSERT_EQ(status, 202) << g.dump();
    EXPECT_EQ(g["analysis"]["lines"], 3);
    const auto ranked = events.waitForState([](const json& game) {
        const json& a = game["analysis"];
        return a.is_object() && a["running"].get<bool>() && a["ranked"].size() == 3 &&
               a["ranked"][2]["depth"] == "2-6";
    });
    ASSERT_TRUE(ranked);
    // The lines go out in the analysis's own search events, not only in whole game objects.
    EXPECT_TRUE(events.waitForSearch([](const json& search) {
        return search["search"] == "analysis" && search["lines"] == 3 &&
               search["ranked"].size() == 3;
    }));
    const json& a = (*ranked)["analysis"];
    // Line k begins with the k-th empty cell; the two cells after them end every line. The
    // INFO block and the MESSAGE (k) line of one depth add up.
    for (int k = 0; k < 3; ++k) {
        const json& line = a["ranked"][k];
        EXPECT_EQ(line["rank"], k);
        EXPECT_EQ(line["eval"], 100 - 40 * k);
        EXPECT_EQ(line["winRate"], 0.6);
        EXPECT_TRUE(line["nodes"].is_number()) << line.dump();
        EXPECT_EQ(line["pv"], json::array({{k, 0}, {3, 0}, {4, 0}})) << line.dump();
    }
    EXPECT_EQ(a["best"], json::parse(R"({"x":0,"y":0})"));
    EXPECT_EQ(a["eval"], 100);

    EXPECT_EQ(board.client()->Delete("/api/games/" + id + "/analysis")->status, 204);
    const auto stopped = events.waitForState([](const json& game) {
        return game["analysis"].is_object() && !game["analysis"]["running"].get<bool>();
    });
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)["analysis"]["note"], "");
    EXPECT_EQ((*stopped)["analysis"]["best"], json::parse(R"({"x":0,"y":0})"));
    EXPECT_EQ((*stopped)["analysis"]["ranked"].size(), 3u);
    EXPECT_TRUE(board.waitForNoChildren(5s));
    // The position as YXBOARD, black to move (its stones are 1), then the search of 3 lines.
    const std::vector<std::string> sent = log.lines();
    const auto from = std::find(sent.begin(), sent.end(), "YXBOARD");
    ASSERT_NE(from, sent.end());
    EXPECT_EQ(std::vector(from, sent.end()),
              (std::vector<std::string>{"YXBOARD", "7,7,1", "8,8,2", "DONE", "YXNBEST 3", "YXSTOP",
                                        "END"}));
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "BOARD"), sent.end());
}

TEST_F(SeveralLinesTest, SeveralLinesOnlyFromAnEngineThatSpeaksThem) {
    const std::string id = personGame();
    struct Case {
        std::string body;
        std::string error; // "" for any sentence
    };
    const std::vector<Case> cases = {
        {R"({"engine":"plain","lines":2})",
         "lines above 1 need an engine that speaks YXNBEST, and plain is not declared so "
         "(--engine-analysis plain, or \"analysis\": true in the engines file)"},
        {R"({"engine":"lines","lines":0})", "lines must be a whole number from 1 to 10"},
        {R"({"engine":"lines","lines":11})", "lines must be a whole number from 1 to 10"},
        {R"({"engine":"lines","lines":"3"})", ""},
    };
    for (const Case& c : cases) {
        const auto [status, answer] = board.post("/api/games/" + id + "/analysis", c.body);
        EXPECT_EQ(status, 400) << c.body;
        ASSERT_TRUE(answer["error"].is_string()) << c.body;
        if (!c.error.empty()) {
            EXPECT_EQ(answer["error"], c.error) << c.body;
        }
    }
    EXPECT_EQ(board.get("/api/games/" + id).second["analysis"], nullptr);
}
