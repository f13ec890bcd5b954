// The board's engines from --engine, --engines FILE and --engine-analysis: their order, the
// refusals, and a board that runs a file's engine with its settings.
#include "board/enginesFile.h"

#include "boardProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace board;

namespace {

// A folder of its own for each test, with an engines file in it, removed at the end.
class EnginesFileTest : public ::testing::Test {
  protected:
    std::filesystem::path folder;
    std::string file;

    // mkdtemp writes the unique suffix over the six X characters, so the template has to be a
    // writable array and not a string literal. The fatal assertion keeps the test body from
    // running without a folder.
    void SetUp() override {
        char name[] = "/tmp/vorlix-engines-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        file = (folder / "engines.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // board reads it. Opening it truncates the file, so a second call replaces the text of the
    // first.
    void write(const std::string& text) const { std::ofstream(file) << text; }

    // Runs the same two steps for each test: parseOptions reads the arguments, then resolveEngines
    // completes the options in place. A failure in either gives nullopt, with the reason left in
    // error. The pointers in argv point into args, which is taken by value and outlives both
    // calls.
    std::optional<Options> resolved(std::vector<std::string> args, std::string& error) const {
        std::vector<const char*> argv = {"vorlix-board"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        auto options = parseOptions(static_cast<int>(argv.size()), argv.data(), error);
        if (options && !resolveEngines(*options, error)) return std::nullopt;
        return options;
    }
};

// Flattens the engines to one comparable list in their order, with a star on those marked for
// analysis: a marked "d" becomes "d*".
std::vector<std::string> names(const Options& o) {
    std::vector<std::string> n;
    for (const EngineSpec& e : o.engines) n.push_back(e.name + (e.analysis ? "*" : ""));
    return n;
}

} // namespace

TEST_F(EnginesFileTest, TheFilesEnginesComeWhereTheOptionStandsAndAnalysisIsMarked) {
    write(R"([{"name": "c", "command": "x"}, {"name": "d", "command": "y", "analysis": true}])");
    std::string error;
    // The file stands between a and b, so c and d must land between them. The mark on a comes from
    // the command line and the one on d from the file. "--engine=b=2" also shows that the first
    // equals sign ends the option's name and the second ends the engine's.
    const auto o = resolved(
        {"--engine", "a=1", "--engines", file, "--engine=b=2", "--engine-analysis", "a"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(names(*o), (std::vector<std::string>{"a*", "c", "d*", "b"}));
    const auto alone = resolved({"--engines=" + file}, error);
    ASSERT_TRUE(alone) << error;
    EXPECT_EQ(names(*alone), (std::vector<std::string>{"c", "d*"}));
}

TEST_F(EnginesFileTest, EnginesTheBoardCannotOfferAreRefused) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::string error;
    };
    // Nothing creates this path in the test's new folder, so it cannot be a folder.
    const std::string other = (folder / "none").string();
    // Each error is a fragment to be found in the full message. In the JSON case the stray comma
    // is column 44, and the error points at column 45, the brace where another key should have
    // begun.
    const std::vector<Case> cases = {
        {R"([{"name": "a b", "command": "x"}])", {}, "engine 1 (\"a b\"): the board needs"},
        {R"([{"name": "person", "command": "x"}])", {}, "engine 1 (\"person\"): the board needs"},
        {R"([{"name": "a", "command": "x"}])", {"--engine=a=y"}, "an --engine option gives"},
        {R"([{"name": "a", "command": "x", "workingDirectory": ")" + other + "\"}]",
         {},
         "engine 1 (\"a\"): the workingDirectory \"" + other + "\" is not a folder"},
        {R"([{"name": "a", "command": "x"}])", {"--engine-analysis=b"}, "--engine-analysis b: no"},
        {R"([{"name": "a", "command": "x", "threads": 2,}])",
         {},
         "engines.json:1:45: the file is not JSON"},
        {R"([{"name": "a", "command": "x"}])", {"--engines=" + file}, "--engines is given twice"},
    };
    for (const Case& c : cases) {
        write(c.text);
        std::vector<std::string> args = c.args;
        // The file's option goes in front of the case's own arguments, so the last case, which
        // names the file again, gives the option twice.
        args.insert(args.begin(), "--engines=" + file);
        std::string error;
        EXPECT_FALSE(resolved(args, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n" << error;
    }
    std::string error;
    EXPECT_FALSE(resolved({"--engines", (folder / "missing.json").string()}, error));
    EXPECT_NE(error.find("missing.json: the file cannot be read"), std::string::npos) << error;
}

TEST_F(EnginesFileTest, ABadFileStopsTheBoardWithStatusTwo) {
    write(R"([{"name": "a", "command": "x", "threads": 2, "colour": "red"}])");
    const RunResult r = runBoard({"--port", "0", "--engines", file});
    // WEXITSTATUS has a meaning only for a process that exited by itself, so this is asserted
    // first.
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    // The message has to lead to the entry: the file, the engine's number counted from 1, its name
    // and the key. The valid "threads" before it draws no complaint.
    EXPECT_NE(r.err.find(file + ", engine 1 (\"a\"): unknown key \"colour\""), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
}

// The engine runs in its folder (its relative log lands there), gets its memory limit, its
// threads and its INFO lines after the board's own.
TEST_F(EnginesFileTest, TheBoardRunsAFilesEngineWithItsSettings) {
    std::filesystem::create_directory(folder / "other");
    // The log's path is relative, so it lands in "other" only if the engine is started with that
    // working directory. The first engine has no settings and serves as the contrast.
    write(R"([{"name": "first", "command": ")" + standIn() + R"("},
              {"name": "other", "command": ")" +
          standIn("--log=input.log") + R"(",
               "workingDirectory": ")" +
          (folder / "other").string() + R"(", "threads": 2,
               "memory": 1048576, "info": {"caution_factor": 3, "style": "sharp"}}])");
    BoardProcess board({"--engines", file});
    ASSERT_TRUE(board.started());
    const json engines = board.get("/api/engines").second;
    EXPECT_EQ(engines["engines"], json::parse(R"(["first","other"])"));
    EXPECT_EQ(engines["details"][1],
              json::parse(R"({"name": "other", "analysis": false, "threads": 2})"));
    // An engine whose entry gives no threads is reported with null, not with a default number.
    EXPECT_TRUE(engines["details"][0]["threads"].is_null());
    const std::string id = board.newGame(R"({"white":"other","black":"person"})");
    EXPECT_EQ(board.get("/api/games/" + id).second["threads"]["white"], 2);
    EXPECT_EQ(board.post("/api/games/" + id + "/moves", R"({"x":7,"y":7})").first, 200);
    EventListener events(board.port(), id);
    ASSERT_TRUE(events.waitForState(movesAtLeast(2)));
    // A hint from it runs in the same folder, with the same settings.
    EXPECT_EQ(board.post("/api/games/" + id + "/hint", R"({"engine":"other","ms":200})").first,
              202);
    // The log is read only after the hint has stopped running, so that the INFO lines of both the
    // game and the hint are in it.
    ASSERT_TRUE(events.waitForState(
        [](const json& g) { return g["hint"].is_object() && !g["hint"]["running"].get<bool>(); }));
    const auto infos = [&] {
        std::vector<std::string> lines;
        std::ifstream log(folder / "other" / "input.log");
        for (std::string line; std::getline(log, line);)
            if (line.starts_with("INFO ")) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> settings = {"INFO max_memory 1048576", "INFO rule 0",
                                               "INFO thread_num 2",       "INFO show_detail 3",
                                               "INFO caution_factor 3",   "INFO style sharp"};
    // The game was made without turnMs and gets 5000 ms a turn, while the hint gets the 200 ms of
    // its request. The six settings must follow each pair of time limits, which makes 16 INFO
    // lines in all.
    std::vector<std::string> expected = {"INFO timeout_turn 5000", "INFO timeout_match 0"};
    expected.insert(expected.end(), settings.begin(), settings.end());
    expected.insert(expected.end(), {"INFO timeout_turn 200", "INFO timeout_match 0"});
    expected.insert(expected.end(), settings.begin(), settings.end());
    EXPECT_EQ(infos(), expected);
}
