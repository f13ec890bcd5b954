/*
 * Feeds JSON texts to the engine list's parser and checks the entries it returns or the message it
 * leaves in the error string. One well-formed list shows the defaults and how values are stored,
 * and a table of faulty texts fixes the wording of the refusals. The remaining tests cover paths
 * that cannot be read as a file and the quoting of a word for the shell.
 */
#include "manager/engineConfig.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using namespace manager;

// The first engine gives just the two required keys, so it shows the defaults; the second sets all
// seven.
TEST(EngineConfig, ReadsEveryFieldInFileOrder) {
    const std::string text = R"([
        {"name": "vorlix", "command": "./pbrain-vorlix"},
        {"name": "other", "command": "./pbrain-other --quiet", "workingDirectory": "/opt/other",
         "analysis": true, "threads": 4, "memory": 536870912,
         "info": {"caution_factor": 2, "style": "sharp", "pondering": false}}
    ])";
    std::string error;
    const auto entries = parseEngineConfig(text, "engines.json", error);
    // ASSERT rather than EXPECT: the lines below dereference the result and index two entries,
    // which must not happen after a failed parse.
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 2u);
    const EngineEntry& v = (*entries)[0];
    EXPECT_EQ(v.name, "vorlix");
    EXPECT_EQ(v.command, "./pbrain-vorlix");
    EXPECT_TRUE(v.workingDirectory.empty());
    EXPECT_FALSE(v.analysis);
    // Zero here means the key was absent: a file that says "threads": 0 is refused, as the table
    // of faults shows.
    EXPECT_EQ(v.threads, 0);
    EXPECT_EQ(v.memory, 0);
    EXPECT_TRUE(v.info.empty());
    const EngineEntry& o = (*entries)[1];
    EXPECT_EQ(o.workingDirectory, "/opt/other");
    EXPECT_TRUE(o.analysis);
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.memory, 536870912);
    // Info values are kept as text whatever their JSON type: the number 2 becomes "2" and false
    // becomes "0".
    const EngineInfo info = {{"caution_factor", "2"}, {"style", "sharp"}, {"pondering", "0"}};
    EXPECT_EQ(o.info, info);
}

// Each fault is refused with the file, the place and what is wrong.
TEST(EngineConfig, FaultsAreRefusedWithThePlaceAndASentence) {
    struct Case {
        const char* text;
        const char* error; // the whole message, or its start when it ends in "..."
    };
    const Case cases[] = {
        {"", "f.json:1:1: the file is not JSON (syntax error while parsing value - unexpected end "
             "of input..."},
        {"[\n  {\"name\": \"a\",\n   \"command\": }\n]", "f.json:3:15: the file is not JSON (..."},
        {"[{\"name\": \"a\", \"command\": \"x\"},]", "f.json:1:32: the file is not JSON (..."},
        {R"({"name": "a", "command": "x"})", "f.json: the file must hold an array of engines..."},
        {"[]", "f.json: the file lists no engine"},
        {R"(["a"])", "f.json, engine 1: each engine must be an object..."},
        {R"([{"name": "a", "command": "x", "thread": 2}])",
         "f.json, engine 1 (\"a\"): unknown key \"thread\" (the keys are name, command, "
         "workingDirectory, analysis, threads, memory, info)"},
        {R"([{"command": "x"}])", "f.json, engine 1: \"name\" is missing"},
        {R"([{"name": "a"}])", "f.json, engine 1 (\"a\"): \"command\" is missing"},
        {R"([{"name": "", "command": "x"}])",
         "f.json, engine 1 (\"\"): \"name\" must be a text..."},
        {R"([{"name": 5, "command": "x"}])", "f.json, engine 1: \"name\" must be a text..."},
        {R"([{"name": "a", "command": "x\ny"}])",
         "f.json, engine 1 (\"a\"): \"command\" must be..."},
        {R"([{"name": "a", "command": "x", "analysis": "yes"}])",
         "f.json, engine 1 (\"a\"): \"analysis\" must be true or false"},
        {R"([{"name": "a", "command": "x", "threads": 0}])",
         "f.json, engine 1 (\"a\"): \"threads\" must be a whole number from 1 to 1024"},
        {R"([{"name": "a", "command": "x", "threads": 2.5}])",
         "f.json, engine 1 (\"a\"): \"threads\"..."},
        {R"([{"name": "a", "command": "x", "memory": -1}])",
         "f.json, engine 1 (\"a\"): \"memory\" must be a whole number of bytes, 0 for no limit"},
        {R"([{"name": "a", "command": "x", "info": [1]}])",
         "f.json, engine 1 (\"a\"): \"info\" must..."},
        {R"([{"name": "a", "command": "x", "info": {"two words": 1}}])",
         "f.json, engine 1 (\"a\"): \"info\" has the key \"two words\": a key is one word"},
        {R"([{"name": "a", "command": "x", "info": {"k": [1]}}])",
         "f.json, engine 1 (\"a\"): \"info\" gives k a value that is not..."},
        {R"([{"name": "a", "command": "x", "info": {"k": "a\rb"}}])",
         "f.json, engine 1 (\"a\"): \"info\" gives k a value..."},
        {R"([{"name": "a", "command": "x", "info": {"rule": 4}}])",
         "f.json, engine 1 (\"a\"): \"info\" sets rule, which the game's rule sets"},
        {R"([{"name": "a", "command": "x", "info": {"max_memory": 4}}])",
         "f.json, engine 1 (\"a\"): \"info\" sets max_memory, which \"memory\" sets"},
        {R"([{"name": "a", "command": "x"}, {"name": "a", "command": "y"}])",
         "f.json, engine 2 (\"a\"): the name is taken by an engine before it"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseEngineConfig(c.text, "f.json", error)) << c.text;
        const std::string want = c.error;
        // The three dots are cut off and the rest must begin the message, which leaves the JSON
        // library's own wording and long explanations open. Without dots the whole message must
        // match.
        if (want.ends_with("..."))
            EXPECT_TRUE(error.starts_with(want.substr(0, want.size() - 3))) << c.text << "\n"
                                                                            << error;
        else
            EXPECT_EQ(error, want) << c.text;
    }
}

TEST(EngineConfig, AFileThatIsMissingOrAFolderIsRefused) {
    std::string error;
    EXPECT_FALSE(readEngineConfig("/nonexistent/engines.json", error));
    EXPECT_EQ(error, "/nonexistent/engines.json: the file cannot be read");
    // On Linux a folder can be opened for reading and it is the read that fails, so a successful
    // open is not enough to accept the path.
    EXPECT_FALSE(readEngineConfig("/tmp", error));
    EXPECT_EQ(error, "/tmp: the file cannot be read");
}

TEST(EngineConfig, ShellQuoting) {
    EXPECT_EQ(shellQuoted("/a b/c"), "'/a b/c'");
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is added
    // and a new quote is opened: it's becomes 'it'\''s'.
    EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
}
