// The command line of vorlix-board: what it parses into, the parser and the help text.
// main reads it once (the engines file then through enginesFile.h); the server keeps the result.
#pragma once
#include "manager/engineConfig.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

constexpr int DEFAULT_PORT = 8080;
constexpr const char* DEFAULT_HOST = "127.0.0.1";
constexpr int DEFAULT_TURN_TOLERANCE_MS = 1000;
constexpr int DEFAULT_IDLE_TIMEOUT_SECONDS = 1800;
constexpr const char* DEFAULT_ENGINE_NAME = "vorlix";

// An engine the board offers: from --engine NAME=COMMAND (the name and command alone) or from
// the engines file.
using EngineSpec = manager::EngineEntry;

struct Options {
    int port = DEFAULT_PORT; // 0: any free port
    std::string host = DEFAULT_HOST;
    std::vector<EngineSpec> engines;          // in the order given; empty: the default engine
    std::string enginesFile;                  // --engines FILE, read by resolveEngines
    std::size_t enginesFileAt = 0;            // where its engines go among the --engine ones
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

// Whether `name` may name an engine: 1 to 64 letters, digits, '-', '_' or '.', not "person".
bool validEngineName(std::string_view name);
extern const char* const ENGINE_NAME_RULE; // the rule in words, for the errors

using manager::shellQuoted;

} // namespace board
