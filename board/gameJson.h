// The JSON the API answers with: the game object, a search object and the line object, and
// the text of any JSON value with engines' bytes that are not UTF-8 replaced. The match and
// the server call it.
#pragma once
#include "board/match.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

namespace board {

// The game object as JSON text, in parts that change at their own pace, so that the match
// writes each once for a version of what it shows, however many streams and requests send it:
// gameStateText writes the members that change only with the state and leaves the object
// open; appendGameSearches adds the searches from their objects' texts (searchObject's, in the
// order of SEARCH_NAMES), appendGameLines the lines from each line's own text, and
// appendGameTiming the members that count with the time, as of `now`, closing the object.
std::string gameStateText(const MatchRecord& record);
void appendGameSearches(std::string& text, const std::array<std::string, SEARCHES>& searches);
void appendGameLines(std::string& text, const MatchRecord& record);
void appendGameTiming(std::string& text, const MatchRecord& record, Clock::time_point now);
nlohmann::json lineObject(const EngineLine& line);
// A search as the game object shows it under live, hint or analysis (null when there is none).
nlohmann::json searchObject(const std::optional<LiveSearch>& live);
nlohmann::json errorObject(const std::string& why); // {"error": why}
nlohmann::json winnerValue(Result r); // "black", "white", "draw", or null while playing

// Compact text; invalid UTF-8 (an engine may write anything) becomes U+FFFD.
std::string jsonText(const nlohmann::json& value);

} // namespace board
