// Reading the bodies of the API's requests: a new game (POST /api/games), a move, a hint and
// an analysis. Every malformed value is refused with a sentence saying why. The server calls
// these.
#pragma once
#include "board/match.h"
#include "board/options.h"
#include "manager/game.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// The board is a front end on the manager core: its games, engines and records.
using namespace manager;

// The page's boards: from MIN_SIZE to this, the engine's own limit.
constexpr int BOARD_MAX_SIZE = 20;

constexpr int DEFAULT_TURN_MS = 5000;
constexpr int MAX_TURN_MS = 24 * 3600 * 1000;
constexpr int MAX_MATCH_MS = 24 * 3600 * 1000; // one day

// The machine's processor count, the most threads an engine may be given (at least 1).
int machineCores();

struct GameRequest {
    MatchSetup setup;
    Game game; // the imported moves already played
};

// The game a POST /api/games body asks for; `engines` are the configured ones, the first is
// the default white player. Nothing with `error` when the body is malformed.
std::optional<GameRequest> parseGameRequest(std::string_view body,
                                            const std::vector<EngineSpec>& engines, int toleranceMs,
                                            std::string& error);

// The hint or analysis a body {"engine": NAME, "ply": N, "ms": 3000, "threads": 1, "lines": 1}
// asks for (ply and lines only for an analysis: ply -1 when not given, for all the moves;
// lines above 1 only of an engine that speaks YXNBEST); every field optional, ms defaulting
// to `defaultMs`, the engine to `defaultEngine`. Nothing with `error` when the body is
// malformed.
std::optional<StudyRequest> parseStudyRequest(std::string_view body, StudyKind kind,
                                              const std::vector<EngineSpec>& engines,
                                              const std::string& defaultEngine, int defaultMs,
                                              std::string& error);

// The cell of a {"x":7,"y":7} body, or nothing with `error`.
std::optional<Move> parseMoveRequest(std::string_view body, std::string& error);

} // namespace board
