// vorlix-match run as a process, between stand-in engines and pbrain-vorlix.
#include "matchRunner.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Joins command lines from engines and options. The left side is taken by value, so a named list
// such as words is left unchanged and can be used again for a resumed or sharded run.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// run under test opens the file. An existing file is replaced.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Polls every 10 ms. The condition is tested before the clock, so it is tried at least once, even
// with a timeout of zero, and one that holds late but before the next look at the clock still
// counts.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The standings of the first pairing: wins, losses, draws and the pentanomial.
std::vector<long long> counts(const json& summary) {
    const json& s = summary.at("standings").at(0);
    std::vector<long long> c = {s.at("wins").get<long long>(), s.at("losses").get<long long>(),
                                s.at("draws").get<long long>()};
    // The result has eight entries: 0 to 2 are wins, losses and draws, and 3 to 7 are the pairs
    // from two losses to two wins. The tests below index it that way.
    for (const json& p : s.at("pentanomial")) c.push_back(p.get<long long>());
    return c;
}

// A set makes two summaries comparable whatever order their games were written in. The slot is
// part of each entry, so two games with the same moves stay apart, while reasons and timings are
// left out of the comparison.
std::set<std::tuple<int, std::string, std::string>> gamesOf(const json& summary) {
    std::set<std::tuple<int, std::string, std::string>> games;
    for (const json& g : summary.at("games"))
        games.emplace(g.at("slot").get<int>(), g.at("result").get<std::string>(),
                      g.at("moveList").get<std::string>());
    return games;
}

TEST(MatchRun, PlaysAShortMatchWithItsScoreLineSummarySgfAndMessages) {
    TempFolder dir;
    // The second line gives offsets from the centre. On the 15x15 board 0,0 is h8 and 1,-1 is one
    // column right and one row down, i7, so this opening appears below as h8i7.
    writeFile(dir.file("book.txt"), "h8i9\n0,0 1,-1\nj10\n");
    const auto r =
        runMatch(standInEngine("A", "") + standInEngine("B", "--stride --report") +
                     std::vector<std::string>{"-each", "tc=0/1", "-games", "6", "-repeat",
                                              "-openings", "file=book.txt", "-json", "s.json",
                                              "-sgf", "g.sgf", "-msg", "m.txt"},
                 dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex score(R"(Score of A vs B: (\d+) - (\d+) - (\d+) \[(\d\.\d{3})\] (\d+)\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), score),
                            std::sregex_iterator()),
              7) // after each game and in the final standings
        << r.out;
    // Black is named first. With -repeat each opening is played twice with the colours exchanged,
    // so the even-numbered games have B as black.
    EXPECT_NE(r.out.find("Finished game 6 (B vs A): "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ptnml(0-2): ["), std::string::npos);
    EXPECT_NE(r.out.find("Elo difference: "), std::string::npos);

    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->at("games").size(), 6u);
    const char* openings[] = {"h8i9", "h8i9", "h8i7", "h8i7", "j10", "j10"};
    // Slots count from 0 and pair up: slots 0 and 1 share the first opening, 2 and 3 the second, 4
    // and 5 the third, with A black in the even slot of each pair.
    for (int k = 0; k < 6; ++k) {
        const json& g = s->at("games").at(k);
        EXPECT_EQ(g.at("slot"), k);
        EXPECT_EQ(g.at("opening"), openings[k]);
        EXPECT_EQ(g.at("black"), k % 2 == 0 ? "A" : "B");
        EXPECT_TRUE(g.at("moveList").get<std::string>().starts_with(openings[k]));
    }
    const auto c = counts(*s);
    // Six games make three pairs, so the result counts must add up to 6 and the pentanomial to 3.
    EXPECT_EQ(c[0] + c[1] + c[2], 6);
    EXPECT_EQ(c[3] + c[4] + c[5] + c[6] + c[7], 3);
    // The last line printed holds the figures the summary has.
    const std::string last = "Score of A vs B: " + std::to_string(c[0]) + " - " +
                             std::to_string(c[1]) + " - " + std::to_string(c[2]);
    EXPECT_NE(r.out.rfind(last), std::string::npos);

    const std::string sgf = readText(dir.file("g.sgf"));
    EXPECT_EQ(count(sgf, "(;FF[4]GM[4]"), 6);
    // Two openings of two moves and one of a single move, each played twice: (2 + 2 + 1) * 2 = 10
    // marked moves.
    EXPECT_EQ(count(sgf, "C[opening move]"), 10);
    EXPECT_EQ(count(sgf, "PB[A]PW[B]"), 3);
    EXPECT_NE(sgf.find("TE["), std::string::npos);
    // A move chosen by an engine carries its thinking time as the comment, where an opening move
    // carries the words counted above. The letters a to o are the 15 columns and rows.
    EXPECT_TRUE(std::regex_search(sgf, std::regex(R"(;[BW]\[[a-o]{2}\]C\[\d+ms\])")));
    const std::string messages = readText(dir.file("m.txt"));
    EXPECT_EQ(count(messages, "Game "), 6);
    // Only B was started with --report. More than six messages in six games shows that they are
    // recorded throughout a game and not once for each.
    EXPECT_GT(count(messages, "B: MESSAGE Nodes=1200"), 6);
}

// An engine is sent the INFO lines of its words, in order, and no show_detail unless asked.
TEST(MatchRun, EngineWordsBecomeTheirInfoLines) {
    // Words after an engine belong to that engine until the next -engine or -each, so A and B get
    // different settings here while -rule and -boardsize reach both.
    TempFolder dir;
    const auto r = runMatch(
        standInEngine("A", "--log=" + dir.file("a.log")) +
            std::vector<std::string>{"tc=10/0.5", "thread=3", "maxmemory=1000000", "depth=7",
                                     "nodes=5000", "option.hash=64", "dir=" + dir.path()} +
            standInEngine("B", "--log=" + dir.file("b.log")) +
            std::vector<std::string>{"option.show_detail=3", "-each", "tolerance=2", "-rule", "1",
                                     "-boardsize", "12"},
        dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // tc=10/0.5 means 10 seconds for the game and 0.5 for a move, sent in milliseconds as 10000
    // and 500. The prefix pins the order as well as the values, and option.hash arrives under its
    // bare name after the named settings.
    const std::string a = readText(dir.file("a.log"));
    EXPECT_TRUE(a.starts_with("START 12\nINFO timeout_turn 500\nINFO timeout_match 10000\n"
                              "INFO max_memory 1000000\nINFO rule 1\nINFO thread_num 3\n"
                              "INFO max_depth 7\nINFO max_node 5000\nINFO hash 64\n"))
        << a;
    EXPECT_EQ(a.find("show_detail"), std::string::npos) << a;
    // B has no tc, thread or memory word, so these lines pin the defaults: 5000 ms a move, 0 for
    // match time and memory, one thread. The tolerance from -each does not show up among them.
    const std::string b = readText(dir.file("b.log"));
    EXPECT_TRUE(b.starts_with("START 12\nINFO timeout_turn 5000\nINFO timeout_match 0\n"
                              "INFO max_memory 0\nINFO rule 1\nINFO thread_num 1\n"
                              "INFO show_detail 3\n"))
        << b;
}

TEST(MatchRun, TheSprtStopsTheRunOnceABoundIsReached) {
    TempFolder dir;
    // The stand-in that answers the first empty cell beats the scattered one in every game.
    const auto r = runMatch(standInEngine("A", "") + standInEngine("B", "--stride") +
                                std::vector<std::string>{"-games", "400", "-repeat", "-sprt",
                                                         "elo0=0", "elo1=20", "-json", "s.json"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" - H1 was accepted\n"), std::string::npos) << r.out;
    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->at("stopped"), "sprt");
    // With wins only, each counted pair adds log(s1 / s0), about 0.056 for 20 Elo against 0. A
    // bound of 2.944 is then reached after 53 pairs, or 106 games, well short of 400.
    EXPECT_LT(s->at("games").size(), 400u);
    const json& sprt = s->at("standings").at(0).at("sprt");
    EXPECT_EQ(sprt.at("decision"), "H1");
    EXPECT_GE(sprt.at("llr").get<double>(), sprt.at("upper").get<double>());
}

TEST(MatchRun, MisbehavingEnginesLoseWithTheRightReasonAndTheRunGoesOn) {
    TempFolder dir;
    const struct {
        const char* name;
        const char* arguments;
        const char* reason; // of both of its games
    } bad[] = {
        {"crash", "--crash=2", "crash"},         {"junk", "--junk=1", "protocol"},
        {"hang", "--delay=3000", "time"},        {"taken", "--occupied=2", "illegal move"},
        {"off", "--offboard=1", "illegal move"}, {"refuses", "--refuse-start", "refused start"},
        {"exits", "--exit=2", "crash"},
    };
    std::vector<std::string> words = standInEngine("good", "--stride");
    // The engines are numbered in the order given, so good is 0 and bad[k] is k + 1. The
    // subtraction in the loop below relies on this.
    for (const auto& b : bad) words = words + standInEngine(b.name, b.arguments);
    // The limit of 0.3 s plus a tolerance of 0.1 s is far below the 3000 ms that hang is told to
    // wait, so its loss on time does not hang on how busy the machine is.
    words = words + std::vector<std::string>{
                        "-gauntlet",     "-games", "2",      "-each",        "tc=0/0.3",
                        "tolerance=0.1", "-json",  "s.json", "-concurrency", "2"};
    const auto r = runMatch(words, dir.path());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    // In a gauntlet only the first engine meets the others: 7 opponents at 2 games each make 14,
    // where a full round robin would play many more.
    ASSERT_EQ(s->at("games").size(), 14u);
    for (const json& g : s->at("games")) {
        const int opponent = g.at("pairing").at(1).get<int>() - 1;
        // The result is written from black's side, so 1-0 means that white lost. None of these
        // games may be drawn, because a draw would be read here as a loss for black.
        const std::string loser = g.at("result") == "1-0" ? g.at("white") : g.at("black");
        EXPECT_EQ(loser, bad[opponent].name) << g.dump();
        EXPECT_EQ(g.at("reason"), bad[opponent].reason) << g.dump();
    }
    EXPECT_NE(r.out.find("Game ends:"), std::string::npos);
    // Reasons are totalled over all pairings: taken and off lose two games each as illegal moves,
    // crash and exits two each as crashes, and refuses alone gives the 2 refused starts.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  illegal move +4\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  crash +4\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  refused start +2\n)"))) << r.out;
}

TEST(MatchRun, ResumesAfterAKillWithoutLosingOrRepeatingAGame) {
    TempFolder dir;
    // Each engine names the folder in its command line, so that the test finds its processes.
    const std::string log = "--log=" + dir.file("engine.log");
    // The delay on each move keeps the 40 games going long enough for the kill to land in the
    // middle of the run, with up to three games in progress.
    const auto words = standInEngine("A", "--delay=15 " + log) +
                       standInEngine("B", "--stride --delay=15 " + log) +
                       std::vector<std::string>{"-games", "40",    "-repeat", "-concurrency", "3",
                                                "-sgf",   "g.sgf", "-json",   "s.json"};
    {
        MatchProcess first(words, dir.path());
        ASSERT_TRUE(waitFor([&] { return count(first.out(), "Finished game") >= 8; }, 60s));
        // SIGKILL cannot be caught, so the runner gets no chance to save or to stop its engines.
        // What the resumed run needs must already be on disk, and the engines must end by
        // themselves.
        first.signal(SIGKILL);
        // wait gives -1 here because the process was ended by the signal and has no exit status of
        // its own.
        EXPECT_EQ(first.wait(), -1);
        EXPECT_TRUE(waitFor([&] { return processesNaming(dir.path()).empty(); }, 2s))
            << "an engine outlived the killed runner";
    }
    // Resumed from the folder alone: the command line comes from the saved run.
    const auto r = runMatch({"-resume", "."}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch resumed;
    ASSERT_TRUE(
        std::regex_search(r.out, resumed, std::regex(R"(Resuming \S+: (\d+) games finished)")))
        << r.out;
    // At least eight games had been announced before the kill, so a count below 8 would mean that
    // a game was printed as finished but not saved.
    EXPECT_GE(std::stoi(resumed[1]), 8);
    // Each game is either taken from the saved run or played now: if 9 were saved, exactly 31 more
    // are announced.
    EXPECT_EQ(std::stoi(resumed[1]) + count(r.out, "Finished game"), 40);

    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    // The size of the list alone could hide a lost game behind a repeated one; 40 games in 40
    // different slots rule out both.
    std::set<int> slots;
    for (const json& g : s->at("games")) slots.insert(g.at("slot").get<int>());
    EXPECT_EQ(s->at("games").size(), 40u);
    EXPECT_EQ(slots.size(), 40u);
    const auto c = counts(*s);
    EXPECT_EQ(c[0] + c[1] + c[2], 40);
    EXPECT_EQ(c[3] + c[4] + c[5] + c[6] + c[7], 20);
    const std::string sgf = readText(dir.file("g.sgf"));
    EXPECT_EQ(count(sgf, "(;FF[4]"), 40);
    // The kill may come between saving a game and writing its SGF. Every game number must still
    // occur exactly once, neither dropped nor written again on resuming.
    for (int k = 1; k <= 40; ++k)
        EXPECT_EQ(count(sgf, "GN[" + std::to_string(k) + "]"), 1) << "game " << k;

    // The same command line with -resume finds the run complete.
    const auto again = runMatch(words + std::vector<std::string>{"-resume"}, dir.path());
    // Resuming a complete run is no error: it plays nothing, and the SGF file keeps its 40 games
    // without a second copy.
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("40 games finished, 0 to play"), std::string::npos) << again.out;
    EXPECT_EQ(count(readText(dir.file("g.sgf")), "(;FF[4]"), 40);
}

TEST(MatchRun, ASignalStopsTheRunEndsItsEnginesAndSavesIt) {
    TempFolder dir;
    const std::string log = "--log=" + dir.file("engine.log");
    // A is run with --ignore-end, so the runner cannot count on its engines leaving when they are
    // told to.
    const auto words = standInEngine("A", "--delay=15 --ignore-end " + log) +
                       standInEngine("B", "--stride --delay=15 " + log) +
                       std::vector<std::string>{"-games", "30", "-json", "s.json"};
    MatchProcess p(words, dir.path());
    ASSERT_TRUE(waitFor([&] { return count(p.out(), "Finished game") >= 3; }, 60s));
    p.signal(SIGTERM);
    // A shell reports a process ended by a signal as 128 plus its number, here 128 + 15 = 143. The
    // runner returns that status itself after an orderly stop.
    EXPECT_EQ(p.wait(10s), 128 + SIGTERM) << p.err();
    // There is no waiting here, unlike after the SIGKILL above: the runner must have ended its
    // engines before it exits.
    EXPECT_TRUE(processesNaming(dir.path()).empty()) << "an engine outlived the runner";
    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->at("stopped"), "signal");
    const auto done = s->at("games").size();
    EXPECT_GE(done, 3u);
    // Fewer than 30 games proves that the signal cut the run short. Otherwise the resumed run
    // below would have nothing to add and would show nothing.
    EXPECT_LT(done, 30u);
    const auto r = runMatch(words + std::vector<std::string>{"-resume"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readJson(dir.file("s.json"))->at("games").size(), 30u);
}

TEST(MatchRun, ThreeShardsMergedGiveTheStandingsOfOneRun) {
    TempFolder dir;
    writeFile(dir.file("book.txt"), "h8i9\n0,0 1,-1\nj10k11\nd4\n");
    // The fixed srand makes the random order and the transformations the same in every process, so
    // each shard picks the openings that the whole run has in the same slots.
    const auto words = standInEngine("A", "") + standInEngine("B", "--stride") +
                       std::vector<std::string>{"-games",       "18",        "-repeat",
                                                "-transform",   "-openings", "file=book.txt",
                                                "order=random", "srand=5"};
    ASSERT_EQ(runMatch(words + std::vector<std::string>{"-json", "whole.json"}, dir.path()).status,
              0);
    std::vector<std::string> parts;
    for (int k = 1; k <= 3; ++k) {
        const std::string part = "shard" + std::to_string(k) + ".json";
        const auto r = runMatch(
            words + std::vector<std::string>{"-shard", std::to_string(k) + "/3", "-json", part},
            dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        // 18 games are 9 pairs, and each of the 3 shards gets 3 whole pairs, which is 6 games. A
        // pair split between shards could not be scored by either.
        EXPECT_EQ(readJson(dir.file(part))->at("games").size(), 6u);
        parts.push_back(part);
    }
    const auto merged = runMatch(std::vector<std::string>{"merge"} + parts +
                                     std::vector<std::string>{"-json", "merged.json"},
                                 dir.path());
    ASSERT_EQ(merged.status, 0) << merged.err;
    const auto whole = readJson(dir.file("whole.json"));
    const auto m = readJson(dir.file("merged.json"));
    ASSERT_TRUE(whole && m);
    EXPECT_EQ(counts(*m), counts(*whole));
    EXPECT_EQ(gamesOf(*m), gamesOf(*whole));
    EXPECT_EQ(m->at("standings").at(0).at("elo"), whole->at("standings").at(0).at("elo"));
    // The printed standings are those of the whole run too.
    const std::string wholeScore = readJson(dir.file("whole.json"))->at("standings").dump();
    EXPECT_NE(merged.out.find("Score of A vs B: " + std::to_string(counts(*whole)[0]) + " - "),
              std::string::npos);

    // Adding a shard twice would count its games double, so merge refuses it with status 2. The
    // message names the same file twice because that file was given twice.
    const auto twice = runMatch({"merge", parts[0], parts[1], parts[0]}, dir.path());
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("is in both shard1.json and shard1.json"), std::string::npos)
        << twice.err;
    // This run has other arguments for B and another number of games, so its summary must not be
    // mixed with the shards.
    ASSERT_EQ(runMatch(standInEngine("A", "") + standInEngine("B", "") +
                           std::vector<std::string>{"-games", "2", "-json", "other.json"},
                       dir.path())
                  .status,
              0);
    const auto other = runMatch({"merge", parts[0], "other.json"}, dir.path());
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("other.json is a summary of another run than shard1.json"),
              std::string::npos)
        << other.err;

    // A book played in order draws nothing from the seed: its shards need no srand to merge.
    const auto plain =
        standInEngine("A", "") + standInEngine("B", "--stride") +
        std::vector<std::string>{"-games", "4", "-repeat", "-openings", "file=book.txt"};
    // The first character of the shard word names the file, so 1/2 writes plain1.json and 2/2
    // writes plain2.json.
    for (const char* k : {"1/2", "2/2"})
        ASSERT_EQ(runMatch(plain + std::vector<std::string>{"-shard", k, "-json",
                                                            std::string("plain") + k[0] + ".json"},
                           dir.path())
                      .status,
                  0);
    const auto plainMerged = runMatch({"merge", "plain1.json", "plain2.json"}, dir.path());
    EXPECT_EQ(plainMerged.status, 0) << plainMerged.err;
}

TEST(MatchRun, TheExitStatusSaysWhatWentWrong) {
    TempFolder dir;
    // The second line plays h8 twice. The message expected below gives the file, the line and the
    // number of the move, and writes the cell as 7,7 because columns and rows count from 0 there.
    writeFile(dir.file("bad.txt"), "h8\nh8h8\n");
    const struct {
        std::vector<std::string> words;
        int status;
        const char* error;
    } cases[] = {
        {standInEngine("A", "") + std::vector<std::string>{"-games", "2"}, 2,
         "vorlix-match: a match needs at least two -engine cmd=COMMAND"},
        {standInEngine("A", "") + standInEngine("B", "") +
             std::vector<std::string>{"-openings", "file=bad.txt"},
         2, "vorlix-match: bad.txt:2: move 2, 7,7: 7,7 is taken"},
        {standInEngine("A", "") +
             std::vector<std::string>{"-engine", "cmd=/no/such/engine", "name=B"},
         1, "could not be started"},
        {std::vector<std::string>{"-resume", "nowhere"}, 2,
         "vorlix-match: there is no saved run at nowhere"},
    };
    // Status 2 stands for a command line, book or saved run that cannot be used, and 1 for an
    // engine that does not start. In each case the run must end before any game is finished.
    for (const auto& c : cases) {
        const auto r = runMatch(c.words, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(count(r.out, "Finished game"), 0);
    }
}

// Boards above 20x20 are played and judged to their far edge, openings and SGF included.
TEST(MatchRun, PlaysOnBoardsOf21And22) {
    for (const int size : {21, 22}) {
        SCOPED_TRACE(size);
        // Each size gets a folder of its own, so nothing saved by the run on 21 is there when 22
        // is played.
        TempFolder dir;
        // For 21 this is 'a' + 20, giving u21, and for 22 it is v22. Together with a1 the opening
        // touches both ends of the board.
        const std::string far = std::string(1, static_cast<char>('a' + size - 1)) +
                                std::to_string(size); // the last cell, as a move
        writeFile(dir.file("book.txt"), "a1" + far + "\n");
        const auto r = runMatch(
            standInEngine("A", "--log=" + dir.file("a.log")) + standInEngine("B", "--stride") +
                std::vector<std::string>{"-rule", "1", "-boardsize", std::to_string(size), "-games",
                                         "2", "-repeat", "-openings", "file=book.txt", "-json",
                                         "s.json", "-sgf", "g.sgf"},
            dir.path());
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(readText(dir.file("a.log")).find("START " + std::to_string(size) + "\n"),
                  std::string::npos);
        const auto s = readJson(dir.file("s.json"));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->at("games").size(), 2u);
        for (const json& g : s->at("games")) {
            // An ending by five shows that play went on normally after the corner moves; a misread
            // far cell would end in an illegal move or a protocol loss.
            EXPECT_EQ(g.at("reason"), "five") << g.dump();
            EXPECT_TRUE(g.at("moveList").get<std::string>().starts_with("a1" + far)) << g.dump();
        }
        EXPECT_EQ(count(readText(dir.file("g.sgf")), "SZ[" + std::to_string(size) + "]"), 2);
    }
}

// pbrain-vorlix plays boards up to 20x20: it answers START 21 with ERROR and loses each game
// with that reason, and the run goes on to its end.
TEST(MatchRun, AnEngineThatRefusesTheBoardSizeLosesEachGame) {
    TempFolder dir;
    const std::string vorlix = PBRAIN_VORLIX;
    const auto r = runMatch(std::vector<std::string>{"-engine", "cmd=" + vorlix, "name=vorlix"} +
                                standInEngine("A", "") +
                                std::vector<std::string>{"-boardsize", "21", "-games", "2",
                                                         "-repeat", "-json", "s.json"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->at("games").size(), 2u);
    for (const json& g : s->at("games")) {
        EXPECT_EQ(g.at("reason"), "refused start") << g.dump();
        // The loser must be vorlix whichever colour it has: 0-1 when it is black and 1-0 when it
        // is white.
        EXPECT_EQ(g.at("result"), g.at("black") == "vorlix" ? "0-1" : "1-0") << g.dump();
        const std::string why = g.at("reasonText");
        EXPECT_TRUE(why.starts_with("vorlix (")) << why;
        // The reason text quotes the engine's own ERROR reply, so a reader of the summary learns
        // why the game was never started.
        EXPECT_NE(why.find("refused START 21: \"ERROR "), std::string::npos) << why;
        EXPECT_NE(why.find("does not take the board size 21"), std::string::npos) << why;
    }
    EXPECT_NE(r.out.find("Score of vorlix vs A: 0 - 2 - 0"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  refused start +2\n)"))) << r.out;
}

TEST(MatchRun, VorlixPlaysItselfWithTwoThreads) {
    TempFolder dir;
    const std::string vorlix = PBRAIN_VORLIX;
    // The book is written by the lambda in the last argument. Arguments are evaluated before the
    // call begins, so the file is there when the runner starts, even though it is named earlier in
    // the list.
    const auto r = runMatch({"-engine",
                             "cmd=" + vorlix,
                             "name=vorlix-a",
                             "thread=2",
                             "-engine",
                             "cmd=" + vorlix,
                             "name=vorlix-b",
                             "thread=2",
                             "-each",
                             "tc=0/0.1",
                             "-games",
                             "2",
                             "-repeat",
                             "-drawafter",
                             "60",
                             "-concurrency",
                             "2",
                             "-openings",
                             "file=book.txt",
                             "-json",
                             "s.json"},
                            [&] {
                                writeFile(dir.file("book.txt"), "h8i9j8\n");
                                return dir.path();
                            }());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto s = readJson(dir.file("s.json"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->at("games").size(), 2u);
    // The moves of a search with two threads can differ from run to run, so only the kind of
    // ending is checked. Any loss on time, by a crash or by an illegal move fails the test.
    for (const json& g : s->at("games")) {
        const std::string reason = g.at("reason");
        EXPECT_TRUE(reason == "five" || reason == "draw") << g.dump();
    }
    EXPECT_NE(r.out.find("Score of vorlix-a vs vorlix-b: "), std::string::npos);
}

} // namespace
