// The JSON the API answers with: the game object, a search object and the line object, and
// the text of any JSON value with engines' bytes that are not UTF-8 replaced. The match and
// the server call it.
#pragma once
#include "board/match.h"

#include <nlohmann/json.hpp>
#include <string>

namespace board {

// The game object as JSON text. Its lines are copied from each line's own text, so that a
// game with thousands of lines is written quickly for every state event.
std::string gameObjectText(const MatchRecord& record, Clock::time_point now);
nlohmann::json lineObject(const EngineLine& line);
// A search as the game object shows it under live, hint or analysis (null when there is none).
nlohmann::json searchObject(const std::optional<LiveSearch>& live);
nlohmann::json errorObject(const std::string& why); // {"error": why}

// Compact text; invalid UTF-8 (an engine may write anything) becomes U+FFFD.
std::string jsonText(const nlohmann::json& value);

} // namespace board
