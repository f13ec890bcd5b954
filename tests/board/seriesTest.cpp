// Series through real requests with stand-in engines: a short series to its end (standings,
// its games on the board, the SGF of every game and the runner's JSON summary), a stop that
// ends every engine, its games closed only by that stop while it runs, the series' share of the
// limit of games with engines, and the bodies refused with a sentence.
#include "boardProcess.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

class SeriesTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each has its own board, with no series or
    // games left from another. The engines a and b wait 5 ms before an answer, so their games end
    // quickly; slow and slower wait 60 s, so theirs stay open while a test looks at them.
    BoardProcess board{{engineOption("a", standIn("--stride --delay=5")),
                        engineOption("b", standIn("--delay=5")),
                        engineOption("slow", standIn("--delay=60000")),
                        engineOption("slower", standIn("--delay=60000"))}};

    void SetUp() override { ASSERT_TRUE(board.started()); }

    // The series once `want` holds, or the last one seen after 20 s.
    json waitForSeries(const std::string& id, const std::function<bool(const json&)>& want) {
        json s;
        for (int k = 0; k < 400; ++k) {
            s = board.get("/api/series/" + id).second;
            if (want(s)) break;
            std::this_thread::sleep_for(50ms);
        }
        // Running out of tries is no failure here, so callers must check again for the state they
        // waited for.
        return s;
    }

    std::string body(const std::string& path) {
        const auto r = board.client()->Get(path.c_str());
        // A failed request gives an empty text, which the caller's check then rejects, instead of
        // dereferencing an empty result.
        return r ? r->body : "";
    }
};

std::size_t count(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

} // namespace

TEST_F(SeriesTest, AShortSeriesPlaysToItsEndWithStandingsAndDownloads) {
    // Two openings, each played twice, fill the 4 games; the line starting with # is not an
    // opening.
    const auto [status, created] = board.post(
        "/api/series", R"({"engines":["a","b"],"games":4,"concurrency":2,"size":9,"turnMs":5000,
                          "openings":{"name":"book.txt","text":"# two openings\ne5\ne5f6\n"}})");
    ASSERT_EQ(status, 201) << created.dump();
    const std::string id = created["id"];
    EXPECT_EQ(created["scheduled"], 4);
    EXPECT_EQ(created["openings"], "book.txt");

    auto events = board.client();
    std::string first;
    // The receiver returns false once a blank line closes the first event, which cancels the
    // request instead of following the stream further. The result is ignored because a cancelled
    // request counts as failed.
    events->Get(("/api/series/" + id + "/events").c_str(), [&](const char* data, std::size_t n) {
        first.append(data, n);
        return first.find("\n\n") == std::string::npos;
    });
    EXPECT_TRUE(first.starts_with("event: state\ndata: {")) << first;

    // Waiting for anything but running lets a series that stopped early fail at the next line at
    // once, not after 20 s.
    const json s = waitForSeries(id, [](const json& s) { return s["status"] != "running"; });
    ASSERT_EQ(s["status"], "done") << s.dump();
    EXPECT_EQ(s["stopped"], "");
    EXPECT_EQ(s["running"], json::array());
    ASSERT_EQ(s["finished"].size(), 4u);
    const json& p = s["standings"][0];
    EXPECT_EQ(p["first"], "a");
    EXPECT_EQ(p["games"], 4);
    EXPECT_EQ(p["wins"].get<int>() + p["losses"].get<int>() + p["draws"].get<int>(), 4);
    EXPECT_EQ(p["pentanomial"].size(), 5u);
    for (const json& g : s["finished"]) {
        // A finished game stays readable on the board, and its own record must agree with the
        // series' entry for it.
        const json game = board.get("/api/games/" + g["game"].get<std::string>()).second;
        EXPECT_EQ(game["status"], "over");
        EXPECT_EQ(game["series"], id);
        EXPECT_EQ(game["black"], g["black"]);
        EXPECT_EQ(game["moves"].size(), g["moves"].get<std::size_t>());
        EXPECT_EQ(game["reason"], g["reasonText"]);
    }

    const std::string sgf = body("/api/series/" + id + "/sgf");
    EXPECT_EQ(count(sgf, "(;FF[4]GM[4]"), 4u);
    EXPECT_EQ(count(sgf, "C[opening move]"), 6u); // 1 + 2 stones, each opening twice
    // With exceptions turned off, a body that isn't JSON becomes a discarded value, which
    // is_object() refuses.
    const json summary = json::parse(body("/api/series/" + id + "/summary"), nullptr, false);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary["program"], "vorlix-board");
    EXPECT_EQ(summary["games"].size(), 4u);
    EXPECT_EQ(summary["standings"][0]["wins"], p["wins"]);
    EXPECT_EQ(summary["options"]["openings"]["file"], "book.txt");
    EXPECT_EQ(summary["stopped"], "");
    EXPECT_TRUE(board.waitForNoChildren(5s)) << "engines outlived the series";
}

TEST_F(SeriesTest, ASeriesHoldsItsGamesAndItsShareOfTheLimitUntilDeleteEndsIt) {
    // The engines' delay of 60 s is below the turn limit of 100 s, so no game should be lost on
    // time during the checks.
    const auto [status, created] =
        board.post("/api/series",
                   R"({"engines":["slow","slower"],"games":10,"concurrency":3,"turnMs":100000})");
    ASSERT_EQ(status, 201) << created.dump();
    const std::string id = created["id"];
    const json running = waitForSeries(id, [](const json& s) { return s["running"].size() == 3; });
    ASSERT_EQ(running["running"].size(), 3u) << running.dump();
    const std::string own = running["running"][0]["game"];
    // Its games are the series' to end while it runs: closed alone, it would be one short.
    auto c = board.client();
    const auto refused = c->Delete(("/api/games/" + own).c_str());
    EXPECT_EQ(refused->status, 409);
    EXPECT_EQ(json::parse(refused->body)["error"],
              "game " + own + " belongs to series " + id + ": stop the series instead");
    EXPECT_EQ(board.get("/api/games/" + own).second["status"], "playing");
    std::vector<std::string> games;
    // Three running series games and these five make eight games with engines. After that a single
    // game and another series are both refused with 503.
    for (int k = 0; k < 5; ++k) games.push_back(board.newGame(R"({"white":"a"})"));
    const auto [full, why] = board.post("/api/games", R"({"white":"a"})");
    EXPECT_EQ(full, 503);
    EXPECT_EQ(board.post("/api/series", R"({"engines":["a","b"]})").first, 503);

    EXPECT_EQ(c->Delete(("/api/series/" + id).c_str())->status, 204);
    // The status is polled, so the test doesn't depend on the stop being complete when the 204
    // comes.
    const json s = waitForSeries(id, [](const json& s) { return s["status"] != "running"; });
    EXPECT_EQ(s["status"], "stopped");
    EXPECT_EQ(s["stopped"], "stopped");
    // Games cut short by the stop don't appear as results.
    EXPECT_EQ(s["finished"], json::array());
    EXPECT_EQ(json::parse(body("/api/series/" + id + "/summary"))["stopped"], "stopped");
    EXPECT_EQ(c->Delete(("/api/games/" + own).c_str())->status, 204); // as any game now
    // These five have engines of their own, so they must be closed before the wait for no children
    // can succeed. The new game below then shows that there is room again.
    for (const std::string& g : games) c->Delete(("/api/games/" + g).c_str());
    EXPECT_TRUE(board.waitForNoChildren(5s)) << "engines outlived the stop";
    EXPECT_EQ(board.post("/api/games", R"({"white":"a"})").first, 201);
    for (const char* path : {"/api/series/9", "/api/series/9/sgf", "/api/series/9/summary"})
        EXPECT_EQ(board.get(path).first, 404) << path;
    EXPECT_EQ(c->Delete("/api/series/9")->status, 404);
}

TEST_F(SeriesTest, MalformedSeriesAreRefusedWith400) {
    // The upper limit depends on the machine, so it is read from the board. The concurrency case
    // appends the digit 1 to it, which gives a number above it: 8 cores become 81.
    const std::string cores = std::to_string(board.get("/api/engines").second["cores"].get<int>());
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "the body must be a JSON object"},
        {R"({"engines":["a"]})", "engines must be a list of 2 to 8 engine names"},
        {R"({"engines":["a","nope"]})", "there is no engine \"nope\""},
        {R"({"engines":["a","a"]})", "the engine \"a\" is named twice"},
        {R"({"engines":["a","b"],"concurrency":)" + cores + "1}",
         "concurrency must be a whole number from 1 to " + cores},
        {R"({"engines":["a","b"],"games":0})", "games must be a whole number from 1 to 1000"},
        {R"({"engines":["a","b","slow"],"games":400})", "a series holds at most 1000 games"},
        {R"({"engines":["a","b"],"openings":{"name":"book.txt","text":"h8\nz99\n"}})",
         "book.txt:2:"},
        {R"({"engines":["a","b"],"openings":{"name":"book.txt","text":"h8h8\n"}})", "book.txt:1:"},
        {R"({"engines":["a","b"],"openings":"h8"})", "openings must be"},
        {R"({"engines":["a","b","slow"],"sprt":{}})", "an SPRT needs a series of two engines"},
        {R"({"engines":["a","b"],"sprt":{"elo0":5,"elo1":0}})", "sprt: elo0 must be below elo1"},
        {R"({"engines":["a","b"],"sprt":{"elo":5}})", "sprt has no key \"elo\""},
    };
    for (const auto& [request, sentence] : cases) {
        const auto [status, answer] = board.post("/api/series", request);
        EXPECT_EQ(status, 400) << request;
        EXPECT_NE(answer["error"].get<std::string>().find(sentence), std::string::npos)
            << request << ": " << answer.dump();
    }
    // Several of the refused bodies name real engines, and none of those may be running now.
    EXPECT_TRUE(board.children().empty());
}
