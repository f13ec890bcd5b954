// The command line of vorlix-board: what it parses into, the parser and the help text.
// main reads it once; the server keeps the result.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace board {

constexpr int DEFAULT_PORT = 8080;
constexpr const char* DEFAULT_HOST = "127.0.0.1";
constexpr int DEFAULT_TURN_TOLERANCE_MS = 1000;
constexpr int DEFAULT_IDLE_TIMEOUT_SECONDS = 1800;
constexpr const char* DEFAULT_ENGINE_NAME = "vorlix";

struct EngineSpec {
    std::string name;
    std::string command;   // run as /bin/sh -c "exec COMMAND"
    bool analysis = false; // speaks YXBOARD and YXNBEST (--engine-analysis NAME)
};

struct Options {
    int port = DEFAULT_PORT; // 0: any free port
    std::string host = DEFAULT_HOST;
    std::vector<EngineSpec> engines;          // in the order given; empty: the default engine
    std::vector<std::string> analysisEngines; // --engine-analysis NAME, in the order given
    bool open = false;
    int turnToleranceMs = DEFAULT_TURN_TOLERANCE_MS;
    int idleTimeoutSeconds = DEFAULT_IDLE_TIMEOUT_SECONDS;
    bool help = false;
    bool version = false;
};

// The options of argv, or nothing with a sentence in `error`.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error);

std::string usageText();

// A word for /bin/sh that stands for `text` exactly ('...' quoting).
std::string shellQuoted(const std::string& text);

} // namespace board
