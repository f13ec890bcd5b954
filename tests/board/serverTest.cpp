// The HTTP side through real requests: the page, the API's answers to good and bad requests,
// the limits and checks, the event stream, idle closing and the shutdown.
#include "boardProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>

namespace {

// A person against person game and a board with the stand-in as engine "standin".
class ServerTest : public ::testing::Test {
  protected:
    // The fixture builds a new board process for each test, so game numbers start over and a test
    // may take its first game to be number 1. The order of the options matters: the list of
    // engines keeps it, and a new game's white defaults to the first. The 60 s delay of "slow"
    // keeps its turn open far longer than a test lasts.
    BoardProcess board{{engineOption("standin", standIn()), engineOption("other", standIn()),
                        engineOption("slow", standIn("--delay=60000"))}};

    // A fatal failure here makes GoogleTest skip the test body, so no test sends requests to a
    // board that did not start.
    void SetUp() override { ASSERT_TRUE(board.started()); }

    // Drops the HTTP status and returns only the parsed body, so use it where the game is known to
    // exist.
    json game(const std::string& id) { return board.get("/api/games/" + id).second; }
};

// Black's double three at 7,7 under Renju: open threes through it along the row and column.
const char* DOUBLE_THREE_MOVES = "[[5,7],[0,0],[6,7],[0,2],[7,5],[0,4],[7,6],[14,14]]";

} // namespace

TEST_F(ServerTest, ServesTheEnginesAndThePage) {
    const json engines = board.get("/api/engines").second;
    EXPECT_EQ(engines["engines"], json::parse(R"(["standin","other","slow"])"));
    EXPECT_GE(engines["cores"].get<int>(), 1);
    auto c = board.client();
    const auto index = c->Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(index->body.find("<html"), std::string::npos);
    const std::pair<const char*, const char*> files[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/main.js", "text/javascript; charset=utf-8"},
        {"/favicon.svg", "image/svg+xml"},
    };
    for (const auto& [path, type] : files) {
        const auto r = c->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_EQ(r->get_header_value("Content-Type"), type) << path;
        EXPECT_FALSE(r->body.empty()) << path;
    }
    // A known path with the wrong method gives 405, not 404. The next check shows the same for an
    // unknown action under a game's path, even though no game 1 has been made.
    EXPECT_EQ(board.post("/api/engines", "{}").first, 405);
    EXPECT_EQ(board.post("/api/games/1/nothing", "{}").first, 405);
    // The last path tries to climb out of the served files. It must look like any other unknown
    // path: a 404 whose JSON body carries an error text.
    for (const char* path : {"/nothing.js", "/api/nothing", "/../CMakeLists.txt"}) {
        const auto [status, body] = board.get(path);
        EXPECT_EQ(status, 404) << path;
        EXPECT_TRUE(body.is_object() && body["error"].is_string()) << path;
    }
}

TEST_F(ServerTest, NewGameDefaultsAndFields) {
    // An empty body counts as a request for all the defaults, unlike a body that is not JSON,
    // which gets 400.
    const auto [status, g] = board.post("/api/games", "");
    ASSERT_EQ(status, 201);
    EXPECT_EQ(g["size"], 15);
    EXPECT_EQ(g["rule"], "freestyle");
    EXPECT_EQ(g["turnMs"], 5000);
    EXPECT_EQ(g["matchMs"], 0);
    EXPECT_EQ(g["black"], "person");
    EXPECT_EQ(g["white"], "standin");
    EXPECT_EQ(g["toMove"], "black");
    EXPECT_EQ(g["status"], "playing");
    // With matchMs 0 there is no match time to count down, so both clocks are null rather than 0.
    EXPECT_EQ(g["clocks"], json::parse(R"({"black":null,"white":null})"));
    const auto [status2, g2] =
        board.post("/api/games", R"({"size":9,"rule":"renju","black":"person","white":"person",
                          "turnMs":700,"matchMs":60000,"moves":[[4,4],[5,5]]})");
    ASSERT_EQ(status2, 201);
    EXPECT_EQ(g2["size"], 9);
    EXPECT_EQ(g2["rule"], "renju");
    EXPECT_EQ(g2["moves"], json::parse("[[4,4],[5,5]]"));
    // Imported moves cost no time: each gets 0 ms and black's clock still holds the full 60000.
    EXPECT_EQ(g2["moveMs"], json::parse("[0,0]"));
    // The record writes the column as a letter from a and the row from 1, so x 4, y 4 becomes e5
    // and x 5, y 5 becomes f6.
    EXPECT_EQ(g2["record"]["moveList"], "e5f6");
    EXPECT_EQ(g2["clocks"]["black"], 60000);
    EXPECT_NE(g2["id"], g["id"]);
}

TEST_F(ServerTest, MalformedNewGamesAreRefusedWith400) {
    // Each body breaks one rule while the rest stays at its default: not JSON, not an object, a
    // value out of range, a wrong type, an unknown name. On the default board of 15 the columns
    // run from 0 to 14, so [15,0] is just outside. The last body gives both moves and a record,
    // which is refused even though the move list is empty.
    const char* bodies[] = {
        "not json",
        "[1,2]",
        R"({"size":4})",
        R"({"size":21})",
        R"({"size":"15"})",
        R"({"rule":"gomoku"})",
        R"({"rule":4})",
        R"({"black":"nobody"})",
        R"({"white":7})",
        R"({"turnMs":0})",
        R"({"turnMs":1.5})",
        R"({"matchMs":-1})",
        R"({"moves":[[7]]})",
        R"({"moves":"h8"})",
        R"({"moves":[[7,7],[7,7]]})",
        R"({"moves":[[15,0]]})",
        R"({"record":"not a record"})",
        R"({"record":5})",
        R"({"moves":[],"record":"h8"})",
    };
    for (const char* body : bodies) {
        const auto [status, answer] = board.post("/api/games", body);
        EXPECT_EQ(status, 400) << body;
        ASSERT_TRUE(answer.is_object()) << body;
        EXPECT_TRUE(answer["error"].is_string() && !answer["error"].get<std::string>().empty())
            << body;
    }
    EXPECT_EQ(board.get("/api/games/1").first, 404); // none of them made a game
}

TEST_F(ServerTest, UnknownGamesAre404) {
    auto c = board.client();
    EXPECT_EQ(board.get("/api/games/77").first, 404);
    EXPECT_EQ(board.post("/api/games/77/moves", R"({"x":1,"y":1})").first, 404);
    EXPECT_EQ(board.post("/api/games/77/undo", "").first, 404);
    EXPECT_EQ(c->Delete("/api/games/77")->status, 404);
    EXPECT_EQ(c->Get("/api/games/77/events")->status, 404);
    // An id that is not a number is treated as an unknown game, not as a malformed request, and
    // the message repeats it as it was sent.
    const auto [status, body] = board.get("/api/games/x");
    EXPECT_EQ(status, 404);
    EXPECT_EQ(body["error"], "there is no game x");
}

TEST_F(ServerTest, RefusedMovesLeaveTheGameUnchanged) {
    const std::string id = board.newGame(R"({"black":"person","white":"person","size":15})");
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const json before = game(id);
    // A move that can be read but breaks the game's rules gets 409 with an exact message. A body
    // that does not describe a cell gets 400, and a null text here means that any error string
    // will do.
    const std::pair<const char*, std::pair<int, const char*>> cases[] = {
        {R"({"x":7,"y":7})", {409, "7,7 is taken"}},
        {R"({"x":15,"y":0})", {409, "15,0 is off the board"}},
        {R"({"x":-1,"y":3})", {409, "-1,3 is off the board"}},
        {R"({"x":"7","y":7})", {400, nullptr}},
        {R"({"x":7})", {400, nullptr}},
        {"junk", {400, nullptr}},
    };
    for (const auto& [body, expected] : cases) {
        const auto [status, answer] = board.post("/api/games/" + id + "/moves", body);
        EXPECT_EQ(status, expected.first) << body;
        if (expected.second) {
            EXPECT_EQ(answer["error"], expected.second) << body;
        } else {
            EXPECT_TRUE(answer["error"].is_string()) << body;
        }
    }
    // Only the stone at 7,7 may be there after the six refusals, so it is still white's turn.
    EXPECT_EQ(game(id)["moves"], before["moves"]);
    EXPECT_EQ(game(id)["toMove"], "white");
}

TEST_F(ServerTest, MovesOutOfTurnAndAfterTheEndAre409) {
    // Black is the engine that waits 60 s, so it is surely still on turn when the person's move
    // arrives.
    const std::string engineGame = board.newGame(R"({"black":"slow","white":"person"})");
    const auto [status, answer] =
        board.post("/api/games/" + engineGame + "/moves", R"({"x":9,"y":9})");
    EXPECT_EQ(status, 409);
    EXPECT_EQ(answer["error"], "it is slow (black)'s turn");
    EXPECT_EQ(game(engineGame)["moves"], json::array());
    // A won game: black's five in the first row, imported.
    const std::string won = board.newGame(
        R"({"black":"person","white":"person","moves":[[0,0],[0,1],[1,0],[1,1],[2,0],[2,1],[3,0],[3,1],[4,0]]})");
    // The colours alternate from black, so black holds 0,0 to 4,0 with its fifth stone as the
    // ninth move, while white has only four. Importing the moves must detect the win just as
    // playing them would.
    const json g = game(won);
    EXPECT_EQ(g["status"], "over");
    EXPECT_EQ(g["winner"], "black");
    EXPECT_EQ(g["winLine"].size(), 5u);
    // The cell 9,9 is empty and on the board, so only the end of the game can be the reason for
    // the refusal.
    const auto [status2, answer2] = board.post("/api/games/" + won + "/moves", R"({"x":9,"y":9})");
    EXPECT_EQ(status2, 409);
    EXPECT_EQ(answer2["error"], "the game is over");
}

TEST_F(ServerTest, RenjuForbiddenCellsAreShownAndRefused) {
    // Black has 5,7 and 6,7 in the row and 7,5 and 7,6 in the column, and white's four stones
    // stand far away on the edge. After eight moves black is on turn, and a stone at 7,7 would
    // make three in both lines at once.
    const std::string id = board.newGame(
        std::string(R"({"rule":"renju","white":"person","moves":)") + DOUBLE_THREE_MOVES + "}");
    const json g = game(id);
    bool listed = false;
    // The flag stays false when 7,7 is not listed and also when it is listed for another reason,
    // so one check covers both.
    for (const json& f : g["forbidden"])
        if (f["x"] == 7 && f["y"] == 7) listed = f["reason"] == "double three";
    EXPECT_TRUE(listed) << g["forbidden"].dump();
    const auto [status, answer] = board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})");
    EXPECT_EQ(status, 409);
    EXPECT_EQ(answer["error"], "double three: forbidden for black");
    EXPECT_EQ(game(id)["moves"].size(), 8u);
}

TEST_F(ServerTest, UndoTakesBackThePersonsMoves) {
    const std::string id = board.newGame(R"({"black":"person","white":"person"})");
    for (const char* move : {R"({"x":7,"y":7})", R"({"x":8,"y":8})"})
        ASSERT_EQ(board.post("/api/games/" + id + "/moves", move).first, 200);
    // Between two persons each undo takes back one move, so it needs two calls to get from two
    // moves to none. The third finds nothing and gets 409. The binding is not const because
    // std::tie assigns the later answers to the same two variables.
    auto [status, g] = board.post("/api/games/" + id + "/undo", "");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(g["moves"], json::parse("[[7,7]]"));
    EXPECT_EQ(g["toMove"], "white");
    std::tie(status, g) = board.post("/api/games/" + id + "/undo", "");
    EXPECT_EQ(g["moves"], json::array());
    EXPECT_FALSE(g["canUndo"].get<bool>());
    std::tie(status, g) = board.post("/api/games/" + id + "/undo", "");
    EXPECT_EQ(status, 409);
    EXPECT_EQ(g["error"], "there is no move of a person to take back");

    // The imported move belongs to an engine's side, so a game without a person has nothing to
    // undo even though its move list is not empty.
    const std::string engines =
        board.newGame(R"({"black":"standin","white":"other","moves":[[1,1]]})");
    std::tie(status, g) = board.post("/api/games/" + engines + "/undo", "");
    EXPECT_EQ(status, 409);
}

TEST_F(ServerTest, BodiesOver64KiBAre413) {
    // The filler is 71680 bytes, over the limit of 65536. The smaller body below has 61440 plus 13
    // bytes of JSON around it, so it passes the size check and fails only because its text is no
    // record.
    const std::string big = R"({"record":")" + std::string(70 * 1024, 'a') + R"("})";
    const auto [status, answer] = board.post("/api/games", big);
    EXPECT_EQ(status, 413);
    EXPECT_TRUE(answer["error"].is_string());
    // Just under the cap is read (and refused for what it says).
    const std::string fits = R"({"record":")" + std::string(60 * 1024, 'a') + R"("})";
    EXPECT_EQ(board.post("/api/games", fits).first, 400);
}

// A chunked body has no length up front: the board must stop reading it at the cap.
TEST_F(ServerTest, ChunkedBodiesOver64KiBAre413) {
    // A plain socket lets the test send chunk after chunk and watch for an early answer in
    // between.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(board.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The Host line must name the board itself, or the answer would be 403 and the size limit
    // would not be tested. The head ends with an empty line, after which only chunks follow.
    const std::string head =
        "POST /api/games HTTP/1.1\r\nHost: " + board.hostPort() +
        "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // The chunk size is in hexadecimal: 4000 is 16384 bytes, so four chunks reach 64 KiB exactly
    // and the fifth goes over it.
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
    // Up to 16 MiB, until the board answers.
    pollfd p{fd, POLLIN, 0};
    // With a timeout of 0, poll returns 0 as long as there is nothing to read, so sending stops
    // once an answer or a hang-up shows. MSG_NOSIGNAL turns a write to a closed connection into an
    // error; without it SIGPIPE would end the test program.
    for (int k = 0; k < 1024 && poll(&p, 1, 0) == 0; ++k)
        if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
    std::string answer;
    char buffer[4096];
    // The answer may come in pieces, so reading goes on until the board closes the connection or
    // stays silent for 5 s.
    while (poll(&p, 1, 5000) > 0) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("the request body is over 64 KiB"), std::string::npos);
    EXPECT_EQ(board.get("/api/games/1").first, 404);
}

TEST_F(ServerTest, WrongHostHeaderIs403) {
    auto c = board.client();
    const std::pair<std::string, int> cases[] = {
        {"evil.example:" + std::to_string(board.port()), 403},
        {"127.0.0.1:1", 403},
        {"localhost:" + std::to_string(board.port()), 200},
        {"[::1]:" + std::to_string(board.port()), 200},
        {board.hostPort(), 200},
    };
    for (const auto& [host, expected] : cases) {
        const auto r = c->Get("/api/engines", {{"Host", host}});
        ASSERT_TRUE(r) << host;
        EXPECT_EQ(r->status, expected) << host;
    }
}

TEST_F(ServerTest, CrossOriginWritesAre403) {
    auto c = board.client();
    const std::string self = "http://" + board.hostPort();
    const auto refused =
        c->Post("/api/games", {{"Origin", "http://evil.example"}}, "{}", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(board.get("/api/games/1").first, 404);
    // Browsers send the word null as Origin when a page has no origin of its own, and it must not
    // pass as if the header were absent.
    const auto nullOrigin = c->Post("/api/games", {{"Origin", "null"}}, "{}", "application/json");
    EXPECT_EQ(nullOrigin->status, 403);
    const auto own = c->Post("/api/games", {{"Origin", self}}, "{}", "application/json");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 201);
    const std::string id = json::parse(own->body)["id"];
    // The foreign DELETE must leave the game in place. The GET after it proves that, and also that
    // reading is allowed from another origin.
    EXPECT_EQ(c->Delete(("/api/games/" + id).c_str(), {{"Origin", "http://evil.example"}}, "", "")
                  ->status,
              403);
    EXPECT_EQ(c->Get(("/api/games/" + id).c_str(), {{"Origin", "http://evil.example"}})->status,
              200);
    // Without an Origin header a write is accepted, as from a client that is not a browser.
    EXPECT_EQ(c->Delete(("/api/games/" + id).c_str())->status, 204);
    EXPECT_EQ(board.get("/api/games/" + id).first, 404);
}

TEST_F(ServerTest, NinthGameWithEnginesIs503) {
    std::vector<std::string> ids;
    // Black defaults to a person, so each of these games has one engine, and eight of them fill
    // the limit.
    for (int k = 0; k < 8; ++k) ids.push_back(board.newGame(R"({"white":"standin"})"));
    const auto [status, answer] =
        board.post("/api/games", R"({"black":"standin","white":"person"})");
    EXPECT_EQ(status, 503);
    EXPECT_NE(answer["error"].get<std::string>().find("8 games with engines"), std::string::npos);
    // The limit counts only games with engines, so a game between two persons still fits. Deleting
    // an engine game then makes room for exactly one more.
    EXPECT_EQ(board.post("/api/games", R"({"white":"person"})").first, 201);
    EXPECT_EQ(board.client()->Delete(("/api/games/" + ids[3]).c_str())->status, 204);
    EXPECT_EQ(board.post("/api/games", R"({"white":"standin"})").first, 201);
}

TEST_F(ServerTest, GamesHeldAtOnceAreLimited) {
    auto c = board.client();
    // One connection serves the thousand and more requests, which spares opening a new one for
    // each.
    c->set_keep_alive(true);
    int created = 0;
    // The bound allows 1001 attempts, so a board without the limit would end the loop with created
    // at 1001 and fail the check below rather than run forever. Games between persons are used
    // because engine games would hit their own limit of eight first.
    while (created <= 1000) {
        const auto r = c->Post("/api/games", R"({"white":"person"})", "application/json");
        ASSERT_TRUE(r);
        if (r->status != 201) {
            EXPECT_EQ(r->status, 503);
            EXPECT_EQ(json::parse(r->body)["error"],
                      "the board holds 1000 games; close some first");
            break;
        }
        ++created;
    }
    EXPECT_EQ(created, 1000);
    EXPECT_EQ(c->Delete("/api/games/1")->status, 204);
    EXPECT_EQ(c->Post("/api/games", "{}", "application/json")->status, 201);
}

TEST_F(ServerTest, EventStreamSendsStatesAndLines) {
    const std::string id = board.newGame(R"({"white":"standin"})");
    // The listener must be connected before the move is posted, or the engine's quick answer could
    // pass unseen. A new stream begins with the current state, which the first wait picks up.
    EventListener events(board.port(), id);
    const auto first = events.waitForState([](const json& g) { return g.is_object(); });
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["id"], id);
    ASSERT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    const auto line = events.waitForLine([](const json& l) { return l["text"] == "0,0"; });
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)["side"], "white");
    EXPECT_EQ((*line)["ply"], 1);
    EXPECT_EQ((*line)["info"], json::object());
    // The person's move alone already gives a state with one move, so the test waits for the
    // second move before it compares the board.
    const auto moved = events.waitForState(movesAtLeast(2));
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)["moves"], json::parse("[[7,7],[0,0]]"));
    EXPECT_EQ((*moved)["toMove"], "black");
    EXPECT_EQ((*moved)["thinking"], nullptr);
    // DELETE ends the stream.
    EXPECT_EQ(board.client()->Delete(("/api/games/" + id).c_str())->status, 204);
    EXPECT_TRUE(events.waitForEnd(5s));
}

TEST(ServerStart, APortInUseIsRefused) {
    BoardProcess first({});
    ASSERT_TRUE(first.started());
    const RunResult second = runBoard({"--port", std::to_string(first.port())});
    // WIFEXITED must hold before WEXITSTATUS means anything, and it tells a refusal with code 1
    // from a crash by a signal.
    ASSERT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(WEXITSTATUS(second.status), 1);
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(second.out.empty());
}

TEST(ServerIdle, UntouchedGamesAreClosedAndTheirEnginesEnded) {
    BoardProcess board({engineOption("standin", standIn()), "--idle-timeout", "1"});
    ASSERT_TRUE(board.started());
    const std::string id = board.newGame(R"({"white":"standin"})");
    // The open event stream does not count as use of the game: the game is still closed, and that
    // ends the stream.
    EventListener events(board.port(), id);
    EXPECT_FALSE(board.children().empty());
    EXPECT_TRUE(events.waitForEnd(10s));
    EXPECT_EQ(board.get("/api/games/" + id).first, 404);
    // The engine may need a moment to exit after the stream has ended, so this waits instead of
    // checking once.
    EXPECT_TRUE(board.waitForNoChildren(5s));
}

TEST(ServerShutdown, StopSignalsEndEveryEngineAndLeaveNoChild) {
    for (int signal : {SIGTERM, SIGINT}) {
        BoardProcess board({engineOption("standin", standIn()),
                            engineOption("stubborn", standIn("--ignore-end --delay=60000"))});
        ASSERT_TRUE(board.started());
        board.newGame(R"({"white":"standin"})");
        board.newGame(R"({"white":"stubborn"})");
        // This game starts two engines and the two before it one each, which makes the four
        // expected below. The stubborn engine is on turn with 60 s to move, so the signal arrives
        // while it is busy, and it ignores both END and the end of its input.
        board.newGame(R"({"black":"stubborn","white":"standin","turnMs":60000})");
        // The process ids are taken before the stop, because the exited board can no longer be
        // asked for its children.
        const std::vector<pid_t> engines = board.children();
        EXPECT_EQ(engines.size(), 4u);
        const auto status = board.stop(signal, 6s);
        ASSERT_TRUE(status) << "the board did not exit";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        // Signal 0 sends nothing and only tests whether the process exists, so a result other than
        // 0 means it is gone. An engine that has ended but was not yet waited for would still
        // count as existing.
        for (pid_t pid : engines)
            EXPECT_NE(kill(pid, 0), 0) << "engine " << pid << " outlived the board";
    }
}
