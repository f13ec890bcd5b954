/*
 * Feeds command lines to the option parser and compares the resulting settings, or the exact
 * sentence with which a line is refused. One long line touches most options at once, a table goes
 * through the refusals, and the last tests cover -force, -resume and the engines file. The lines
 * are written as single strings and split into words first, and the core count is passed in as a
 * constant. The parser returns an empty optional on refusal and puts the reason in `error`.
 */
#include "match/options.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Splits at whitespace and knows no quoting, so a value in these test lines cannot hold a blank.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Given to the parser in place of the real machine's count, so that the -concurrency cases come
// out the same everywhere.
constexpr int CORES = 8;
// The shortest valid pair of engines. The blank at the end lets a case append its own option
// directly.
const std::string TWO = "-engine cmd=a name=A -engine cmd=b name=B ";

TEST(Options, ReadsACGomokuCliCommandLine) {
    std::string error;
    // The first engine has its own tc while the second has none, which shows both sides of -each:
    // X keeps 10/0.5, and pbrain-y receives 0/1. Times are written in seconds and stored in
    // milliseconds, so 0.5 becomes 500 and a tolerance of 0.2 becomes 200.
    const auto o = match::parseOptions(
        words("-engine cmd=./pbrain-x name=X tc=10/0.5 thread=2 maxmemory=350000000 "
              "option.strength=3 -engine cmd=pbrain-y tolerance=0.2 depth=9 nodes=1000000 "
              "-each tc=0/1 option.hash=64 -rule 4 -boardsize 20 -games 400 -rounds 2 -repeat "
              "-concurrency 8 -drawafter 225 -openings file=book.txt type=pos order=random "
              "srand=7 -transform -sgf g.sgf -msg m.txt -json s.json -sprt elo1=10 alpha=0.1 "
              "-shard 2/5"),
        CORES, error);
    // The checks below dereference the result and index two engines, so a refusal or a wrong count
    // has to end the test here.
    ASSERT_TRUE(o) << error;
    ASSERT_EQ(o->engines.size(), 2u);
    const manager::SeriesEngine &x = o->engines[0], &y = o->engines[1];
    EXPECT_EQ(x.name, "X");
    EXPECT_EQ(y.name, "pbrain-y"); // from the command when no name is given
    EXPECT_EQ(x.matchMs, 10000);   // the engine's own tc wins over -each's
    EXPECT_EQ(x.turnMs, 500);
    EXPECT_EQ(y.matchMs, 0);
    EXPECT_EQ(y.turnMs, 1000);
    EXPECT_EQ(x.threads, 2);
    EXPECT_EQ(x.maxMemory, 350000000);
    EXPECT_EQ(y.toleranceMs, 200);
    EXPECT_EQ(y.depth, 9);
    EXPECT_EQ(y.nodes, 1000000);
    // The order matters in this comparison: hash, which comes from -each, stands before the
    // engine's own strength.
    const std::vector<std::pair<std::string, std::string>> xOptions = {{"hash", "64"},
                                                                       {"strength", "3"}};
    EXPECT_EQ(x.options, xOptions);
    EXPECT_EQ(o->rule, manager::Rule::renju);
    EXPECT_EQ(o->boardSize, 20);
    EXPECT_EQ(o->games, 400);
    EXPECT_EQ(o->rounds, 2);
    EXPECT_TRUE(o->repeat);
    EXPECT_EQ(o->concurrency, 8);
    EXPECT_EQ(o->drawAfter, 225);
    EXPECT_EQ(o->openingsFile, "book.txt");
    EXPECT_EQ(o->openingType, manager::OpeningType::pos);
    EXPECT_TRUE(o->randomOrder);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_TRUE(o->transform);
    EXPECT_EQ(o->sgfFile, "g.sgf");
    EXPECT_EQ(o->msgFile, "m.txt");
    EXPECT_EQ(o->jsonFile, "s.json");
    EXPECT_TRUE(o->sprt.on);
    // The line sets just elo1 and alpha, so the 0 here and the 0.05 for beta are the defaults.
    EXPECT_EQ(o->sprt.p.elo0, 0);
    EXPECT_EQ(o->sprt.p.elo1, 10);
    EXPECT_EQ(o->sprt.p.alpha, 0.1);
    EXPECT_EQ(o->sprt.p.beta, 0.05);
    EXPECT_EQ(o->shard.index, 2);
    EXPECT_EQ(o->shard.count, 5);
}

TEST(Options, RefusesABadLineWithASentence) {
    // `line` is a std::string because most cases are joined to TWO at run time. Several values sit
    // right at a limit: board size 4 is one below the smallest, and 9 games at once is one above
    // CORES. Size 21 is within the general range of 5 to 22 and is refused just because Renju
    // stops at 20, so that case reaches a check that looks at two options together.
    const struct {
        std::string line;
        const char* error;
    } cases[] = {
        {"-engine cmd=a", "a match needs at least two -engine cmd=COMMAND"},
        {"-engine name=A -engine cmd=b", "-engine needs cmd=COMMAND"},
        {"-engine cmd=a name=A -engine cmd=b name=A",
         "two engines are named \"A\": give each its own name=NAME"},
        {TWO + "-games", "-games needs a value"},
        {TWO + "-games 0", "-games takes a whole number from 1 to 100000000, not \"0\""},
        {TWO + "-boardsize 4", "-boardsize takes a whole number from 5 to 22, not \"4\""},
        {TWO + "-rule 2", "-rule is 0 (freestyle), 1 (exact five) or 4 (Renju), not \"2\""},
        {TWO + "-boardsize 21 -rule 4",
         "Renju is judged on boards up to 20x20, not 21x21 (-rule 4 needs -boardsize 5 to 20)"},
        {TWO + "-concurrency 9",
         "-concurrency 9 is above the 8 cores of this machine (add -force to run anyway)"},
        {TWO + "-openings type=pos", "-openings needs file=FILE"},
        {TWO + "-openings file=b type=x", "-openings type is offset or pos, not \"x\""},
        {TWO + "-openings file=b order=shuffled",
         "-openings order is sequential or random, not \"shuffled\""},
        {TWO + "-openings file=b srand=-1",
         "-openings srand takes a whole number from 0, not \"-1\""},
        {TWO + "-sprt elo0=5 elo1=5", "-sprt: elo0 must be below elo1"},
        {TWO + "-sprt gamma=1", "-sprt has no key \"gamma\" (elo0, elo1, alpha, beta)"},
        {TWO + "-engine cmd=c -sprt", "-sprt needs exactly two engines"},
        {TWO + "-shard 3/2", "-shard is K/N with 1 <= K <= N, not \"3/2\""},
        {TWO + "-shard 1/2 -openings file=b order=random",
         "-shard with order=random or -transform needs -openings srand=N, so that every shard "
         "computes the same schedule"},
        {TWO + "-frobnicate", "unknown option \"-frobnicate\""},
        {TWO + "-games 3 depth=3", "\"depth=3\" follows no option that takes key=value words"},
        {"-engine cmd=a colour=red -engine cmd=b",
         "-engine has no key \"colour\" (conf, cmd, name, dir, tc, thread, maxmemory, depth, "
         "nodes, tolerance, option.KEY)"},
        {"-engine conf=vorlix -engine cmd=b", "conf=vorlix needs -engines FILE"},
        {"-engine cmd=a tc=0/0 -engine cmd=b",
         "tc=0/0 gives no time: write tc=MATCH/TURN in seconds, e.g. tc=0/1"},
        {"-engine cmd=a tc=1/x -engine cmd=b", "tc takes a number, not \"x\""},
        {"-engine cmd=a thread=0 -engine cmd=b",
         "thread takes a whole number from 1 to 1024, not \"0\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(match::parseOptions(words(c.line), CORES, error)) << c.line;
        // The whole sentence is compared, so a change of wording in the parser has to be made in
        // this table too.
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(Options, ForceAllowsMoreGamesAtOnceThanCoresAndResumeNeedsNoEngines) {
    std::string error;
    // The refusal table holds the same line without -force, where 9 games on 8 cores are rejected.
    EXPECT_TRUE(match::parseOptions(words(TWO + "-concurrency 9 -force"), CORES, error)) << error;
    // No -engine is given here, although a new match needs two: with -resume that demand is
    // dropped and the engine list stays empty.
    const auto o = match::parseOptions(words("-resume runs/"), CORES, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->resume);
    EXPECT_EQ(o->resumePath, "runs/");
    EXPECT_TRUE(o->engines.empty());
}

// The engines file the board reads: conf=NAME takes an entry, and the engine's other words
// (and -each's) override it.
TEST(Options, ConfTakesAnEntryOfTheEnginesFile) {
    const auto file = std::filesystem::temp_directory_path() / "vorlix-match-engines.json";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the parser opens it.
    std::ofstream(file) << R"([{"name": "vorlix", "command": "pbrain-vorlix",
        "workingDirectory": "/opt", "threads": 4, "memory": 1000, "info": {"hash": "64"}},
        {"name": "other", "command": "pbrain-other"}])";
    const std::string books = "-engines " + file.string() + " ";
    std::string error;
    // The first engine mixes both sources: thread=2 replaces the entry's 4, the memory of 1000
    // stays, and option.style=1 is added after hash from the entry's info. The second takes its
    // command from the entry, but name=O replaces "other".
    const auto o = match::parseOptions(
        words(books + "-engine conf=vorlix thread=2 option.style=1 -engine conf=other name=O"),
        CORES, error);
    ASSERT_TRUE(o) << error;
    const manager::SeriesEngine &v = o->engines[0], &other = o->engines[1];
    EXPECT_EQ(v.name, "vorlix");
    EXPECT_EQ(v.command, "pbrain-vorlix");
    EXPECT_EQ(v.dir, "/opt");
    EXPECT_EQ(v.threads, 2); // the command line's word wins
    EXPECT_EQ(v.maxMemory, 1000);
    const std::vector<std::pair<std::string, std::string>> options = {{"hash", "64"},
                                                                      {"style", "1"}};
    EXPECT_EQ(v.options, options);
    EXPECT_EQ(other.name, "O");
    EXPECT_EQ(other.command, "pbrain-other");

    // An unknown entry is refused with a list of the names the file does have, in file order.
    EXPECT_FALSE(match::parseOptions(words(books + "-engine conf=x -engine cmd=b"), CORES, error));
    EXPECT_EQ(error,
              "the engines file " + file.string() + " has no engine \"x\" (it has vorlix, other)");
    // The same line is parsed again with the file gone, and must still be refused.
    std::filesystem::remove(file);
    EXPECT_FALSE(match::parseOptions(words(books + "-engine conf=x -engine cmd=b"), CORES, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

} // namespace
