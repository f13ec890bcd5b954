// The engines file: a JSON array naming the engines a front end may start, each with its
// command and settings. The board (--engines) and the match runner (-engine conf=NAME) read
// it with these functions; they hold no state.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace manager {

constexpr int MAX_ENGINE_THREADS = 1024;
constexpr std::size_t MAX_ENGINES_FILE_BYTES = 1 << 20;

// INFO lines sent to an engine before each game, as key and value: {"caution_factor", "2"}.
using EngineInfo = std::vector<std::pair<std::string, std::string>>;

struct EngineEntry {
    std::string name;
    std::string command;          // run as /bin/sh -c "exec COMMAND"
    std::string workingDirectory; // empty: the front end's own
    bool analysis = false;        // speaks YXBOARD and YXNBEST
    int threads = 0;              // INFO thread_num unless a game asks otherwise; 0: not given
    long long memory = 0;         // INFO max_memory in bytes; 0: no limit
    EngineInfo info;              // in the file's order
};

// The entries of an engines file's text, in file order; `file` names it in the errors. Nothing,
// with `error` ("engines.json:3:7: ..." or "engines.json, engine 2 (\"x\"): ..."), when the
// text is not JSON, is not an array of objects, names an unknown key, gives a value of the
// wrong kind, repeats a name, or lists no engine.
std::optional<std::vector<EngineEntry>>
parseEngineConfig(std::string_view text, const std::string& file, std::string& error);

// The same, read from the file at `path` (at most MAX_ENGINES_FILE_BYTES).
std::optional<std::vector<EngineEntry>> readEngineConfig(const std::string& path,
                                                         std::string& error);

// A word for /bin/sh that stands for `text` exactly ('...' quoting).
std::string shellQuoted(const std::string& text);

} // namespace manager
