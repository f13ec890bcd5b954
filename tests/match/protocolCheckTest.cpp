#include "match/protocolCheck.h"

#include "match/checkItems.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct CheckRun {
    int status = -1;
    std::string output;
};

CheckRun check(const std::vector<std::string>& args) {
    std::ostringstream out;
    CheckRun run;
    run.status = match::runProtocolCheck(args, out);
    run.output = out.str();
    return run;
}

// The line that judges `item` ("FAIL TURN: ..."), or "" when the item did not run.
std::string itemLine(const std::string& output, const std::string& item) {
    // Each verdict word with its blank is 5 characters, so the item name ends at 5 + item.size().
    // What follows must be the end of the line or a colon; otherwise an item would also match a
    // longer name that begins with it.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        for (const char* verdict : {"PASS ", "WARN ", "FAIL "})
            if (line.starts_with(verdict + item) &&
                (line.size() == 5 + item.size() || line[5 + item.size()] == ':'))
                return line;
    return "";
}

TEST(ProtocolCheck, BadCommandLinesExitTwoWithASentence) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-engine"},
        {"-engine", "dir=/tmp"},
        {"-engine", "cmd="},
        {"-engine", "cmd=x", "tc=0/1"},
        {"-engine", "cmd"},
        {"-engine", "cmd=a", "-engine", "cmd=b"},
        {"-rule", "4", "-engine", "cmd=x"},
    };
    for (const auto& args : cases) {
        const CheckRun run = check(args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_TRUE(run.output.starts_with("vorlix-match check: ")) << run.output;
        // An empty line for the first item shows that the command was refused before any engine
        // was judged.
        EXPECT_EQ(itemLine(run.output, "START 15"), "") << run.output;
    }
}

TEST(ProtocolCheck, AnEngineThatCannotBeStartedExitsOne) {
    CheckRun run = check({"-engine", "cmd=/nonexistent/pbrain-none"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(itemLine(run.output, "START 15").find("could not be started"), std::string::npos)
        << run.output;
    // When START fails, the check stops, so the later items must have no line at all.
    EXPECT_EQ(itemLine(run.output, "BEGIN"), "") << run.output;

    run = check({"-engine", "cmd=" PBRAIN_VORLIX, "dir=/nonexistent/folder"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("/nonexistent/folder is not a folder"), std::string::npos)
        << run.output;
}

// Run from its folder with a relative command, as an author types it.
TEST(ProtocolCheck, VorlixPassesEveryItem) {
    // The full path is split into folder and file name, so that "./name" can be found only if the
    // check starts the engine in `dir`.
    const std::filesystem::path engine = PBRAIN_VORLIX;
    const CheckRun run = check(
        {"-engine", "cmd=./" + engine.filename().string(), "dir=" + engine.parent_path().string()});
    EXPECT_EQ(run.status, 0) << run.output;
    // Equality demands a bare PASS line with no colon and detail after it. An item missing from
    // the report gives "" and fails as well.
    for (const match::CheckItem& item : match::checkItems())
        EXPECT_EQ(itemLine(run.output, item.name), "PASS " + item.name) << run.output;
}

#ifdef STAND_IN_ENGINE

// The stand-in answers the first empty cell, so that it knows no tactics; with TAKEBACK
// answered it passes every other item but the optional ones it lacks.
const std::string STAND_IN = std::string(STAND_IN_ENGINE) + " --takeback=take";

TEST(ProtocolCheck, TheStandInFailsOnlyTheTacticalItems) {
    const CheckRun run = check({"-engine", "cmd=" + STAND_IN});
    EXPECT_EQ(run.status, 1);
    // Items named in neither list must pass, so an item newly added to checkItems() is expected to
    // pass here until it is listed.
    const std::vector<std::string> failed = {
        "make five (engine first)", "make five (engine second)", "block four", "stop open four"};
    const std::vector<std::string> warned = {"START 4 (unsupported)", "RECTSTART", "ABOUT"};
    for (const match::CheckItem& item : match::checkItems()) {
        const std::string line = itemLine(run.output, item.name);
        const auto in = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), item.name) != names.end();
        };
        const std::string verdict = in(failed) ? "FAIL" : in(warned) ? "WARN" : "PASS";
        EXPECT_TRUE(line.starts_with(verdict)) << item.name << "\n" << run.output;
    }
    // A FAIL shows the exchange: the BOARD sent and the move received.
    EXPECT_NE(run.output.find("    > DONE\n    < 0,0\n"), std::string::npos) << run.output;
}

// One planted misbehaviour and where it must show up. The same flags may appear twice when they
// break two items, as --prefer=7,7 does.
struct Fault {
    const char* flags; // the stand-in's, after --takeback=take
    const char* item;  // the item that must fail
    const char* words; // in its sentence
};

// The first move the check asks for is BEGIN's, the second the TURN item's first.
const Fault FAULTS[] = {
    {"--refuse-start", "START 15", "ERROR unsupported size"},
    {"--offboard=1", "BEGIN", "played 15,0: 15,0 is off the board"},
    {"--occupied=2", "TURN", "7,7 is taken"},
    {"--crash=2", "TURN", "crashed (signal 6"},
    {"--keep-cr", "CR LF", "no move within"},
    {"--takeback=keep", "TAKEBACK", "keep the stones taken back"},
    {"--crash-on=XYZZY", "unknown command", "crashed"},
    {"--think", "match clock", "no move within 2000 ms"},
    {"--prefer=7,7", "renju double three", "double three: forbidden for black"},
    {"--prefer=7,7", "renju double four", "double four: forbidden for black"},
    {"--ignore-end", "END", "still running 2 s after END"},
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; otherwise it would
// show the struct's raw bytes.
void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.flags << " -> " << f.item;
}

class PlantedFault : public testing::TestWithParam<Fault> {};

TEST_P(PlantedFault, FailsItsItem) {
    const Fault& f = GetParam();
    const CheckRun run = check({"-engine", "cmd=" + STAND_IN + " " + f.flags});
    EXPECT_EQ(run.status, 1);
    const std::string line = itemLine(run.output, f.item);
    EXPECT_TRUE(line.starts_with("FAIL ")) << run.output;
    EXPECT_NE(line.find(f.words), std::string::npos) << run.output;
}

// "--crash-on=XYZZY" and "unknown command": CrashOnXYZZY_unknown_command.
std::string faultName(const testing::TestParamInfo<Fault>& info) {
    // GoogleTest needs unique names of letters, digits and underscores, and the item is part of
    // the name because flags can repeat. Other characters are dropped and the next letter is
    // raised, except at the very start; a letter after an underscore is raised too.
    // "--crash-on=XYZZY" with "unknown command" gives crashOnXYZZY_UnknownCommand.
    std::string name;
    bool upper = true;
    for (const char c : std::string(info.param.flags) + "_" + info.param.item) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = c == '_';
        } else {
            upper = !name.empty() && name.back() != '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(StandIn, PlantedFault, testing::ValuesIn(FAULTS), faultName);

#endif

} // namespace
