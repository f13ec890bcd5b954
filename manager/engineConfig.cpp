/*
 * Reads the JSON list of engines into EngineEntry values and quotes text for a shell command line.
 * readEngineConfig loads the file up to a size limit and passes the text to parseEngineConfig,
 * which has readEntry check and fill one entry per array element. The first problem stops the
 * whole read: the result is empty and the error text names the file and, where it can, the
 * position or the engine. readEntry reports only the reason, and its caller puts the place in
 * front.
 */
#include "manager/engineConfig.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace manager {

namespace {

// Ordered, so that the INFO pairs keep the file's order.
using json = nlohmann::ordered_json;

// Used only in the message about an unknown key; the keys accepted are those of the branches in
// readEntry, so a new branch needs its name added here as well.
constexpr const char* KNOWN_KEYS =
    "name, command, workingDirectory, analysis, threads, memory, info";

// INFO keys the front ends send themselves, from the game or from the entry's other fields.
struct OwnInfo {
    const char* key;
    const char* instead;
};
// The second text completes the message in readEntry, as in: "info" sets rule, which the game's
// rule sets.
constexpr OwnInfo OWN_INFO[] = {
    {"timeout_turn", "the game's time per move"},
    {"timeout_match", "the game's match time"},
    {"time_left", "the match clock"},
    {"rule", "the game's rule"},
    {"max_memory", "\"memory\""},
    {"thread_num", "\"threads\""},
    {"show_detail", "the front end"},
};

bool hasControl(std::string_view text) {
    // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative
    // there and count as control characters. Tab and line breaks do count.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// "not JSON at line 3, column 7: ..." from the library's message, as "3:7: ...".
std::string syntaxError(const std::string& file, const json::parse_error& e,
                        std::string_view text) {
    std::size_t line = 1, column = 1;
    const std::size_t upTo = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (std::size_t k = 0; k < upTo; ++k) {
        if (text[k] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::string what = e.what();
    // Drops the library's own prefix up to the first ": "; a message without one is kept whole.
    if (const std::size_t colon = what.find(": "); colon != std::string::npos)
        what = what.substr(colon + 2);
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) +
           ": the file is not JSON (" + what + ")";
}

// One entry from its object; false with `why` (without the place) otherwise.
bool readEntry(const json& object, EngineEntry& entry, std::string& why) {
    if (!object.is_object()) {
        why = "each engine must be an object {\"name\": ..., \"command\": ...}";
        return false;
    }
    for (const auto& [key, value] : object.items()) {
        if (key == "name" || key == "command" || key == "workingDirectory") {
            // The type test has to come first, because get<std::string>() throws on a value that
            // is not a string.
            if (!value.is_string() || value.get<std::string>().empty() ||
                hasControl(value.get<std::string>())) {
                why = "\"" + key + "\" must be a text of one line, not empty";
                return false;
            }
            std::string& field = key == "name"      ? entry.name
                                 : key == "command" ? entry.command
                                                    : entry.workingDirectory;
            field = value.get<std::string>();
        } else if (key == "analysis") {
            if (!value.is_boolean()) {
                why = "\"analysis\" must be true or false";
                return false;
            }
            entry.analysis = value.get<bool>();
        } else if (key == "threads") {
            // The range is tested as long long before the value is narrowed to int; otherwise
            // 4294967297 could be cut to 1 and pass.
            if (!value.is_number_integer() || value.get<long long>() < 1 ||
                value.get<long long>() > MAX_ENGINE_THREADS) {
                why = "\"threads\" must be a whole number from 1 to " +
                      std::to_string(MAX_ENGINE_THREADS);
                return false;
            }
            entry.threads = value.get<int>();
        } else if (key == "memory") {
            if (!value.is_number_integer() || value.get<long long>() < 0) {
                why = "\"memory\" must be a whole number of bytes, 0 for no limit";
                return false;
            }
            entry.memory = value.get<long long>();
        } else if (key == "info") {
            if (!value.is_object()) {
                why = "\"info\" must be an object of INFO keys and their values";
                return false;
            }
            for (const auto& [infoKey, infoValue] : value.items()) {
                // A key must be a single word, while a value may contain spaces.
                if (infoKey.empty() || hasControl(infoKey) ||
                    infoKey.find(' ') != std::string::npos) {
                    why = "\"info\" has the key \"" + infoKey + "\": a key is one word";
                    return false;
                }
                for (const OwnInfo& own : OWN_INFO)
                    if (infoKey == own.key) {
                        why = "\"info\" sets " + infoKey + ", which " + own.instead + " sets";
                        return false;
                    }
                std::string text;
                // Strings are taken as they are, 5 becomes "5" and true becomes "1". Any other
                // type, such as 1.5, null or an array, leaves the text empty, which the next test
                // uses to refuse it.
                if (infoValue.is_string())
                    text = infoValue.get<std::string>();
                else if (infoValue.is_number_integer())
                    text = std::to_string(infoValue.get<long long>());
                else if (infoValue.is_boolean())
                    text = infoValue.get<bool>() ? "1" : "0";
                // An empty text is refused only when it did not come from a string, so "" is a
                // valid value.
                if ((!infoValue.is_string() && text.empty()) || hasControl(text)) {
                    why = "\"info\" gives " + infoKey +
                          " a value that is not a text of one line, a whole number or true/false";
                    return false;
                }
                entry.info.emplace_back(infoKey, std::move(text));
            }
        } else {
            why = "unknown key \"" + key + "\" (the keys are " + KNOWN_KEYS + ")";
            return false;
        }
    }
    // An empty field here means the key was absent, since empty texts were refused above. The
    // other keys are optional and leave the entry's defaults in place.
    if (entry.name.empty() || entry.command.empty()) {
        why = entry.name.empty() ? "\"name\" is missing" : "\"command\" is missing";
        return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<EngineEntry>>
parseEngineConfig(std::string_view text, const std::string& file, std::string& error) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        error = syntaxError(file, e, text);
        return std::nullopt;
    }
    if (!document.is_array()) {
        error = file + ": the file must hold an array of engines, [{\"name\": ..., \"command\": "
                       "...}, ...]";
        return std::nullopt;
    }
    if (document.empty()) {
        error = file + ": the file lists no engine";
        return std::nullopt;
    }
    std::vector<EngineEntry> entries;
    for (std::size_t k = 0; k < document.size(); ++k) {
        const json& object = document[k];
        // Engines are counted from 1 in messages. The name is added when there is one to show, and
        // this runs before readEntry has checked anything, so the type and presence tests are
        // needed: reading an absent key of a const object is not allowed.
        std::string place = file + ", engine " + std::to_string(k + 1);
        if (object.is_object() && object.contains("name") && object["name"].is_string())
            place += " (\"" + object["name"].get<std::string>() + "\")";
        EngineEntry entry;
        std::string why;
        if (!readEntry(object, entry, why)) {
            error = place + ": " + why;
            return std::nullopt;
        }
        // Runs before the entry is added, so it is compared only with earlier ones. Names must
        // match exactly to count as taken.
        for (const EngineEntry& before : entries)
            if (before.name == entry.name) {
                error = place + ": the name is taken by an engine before it";
                return std::nullopt;
            }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::vector<EngineEntry>> readEngineConfig(const std::string& path,
                                                         std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": the file cannot be read";
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so a file of exactly the limit passes, while a
    // larger one fills the buffer and is caught below without being read to its end.
    std::string text(MAX_ENGINES_FILE_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case, so only
    // bad() counts as a read error.
    if (in.bad()) {
        error = path + ": the file cannot be read";
        return std::nullopt;
    }
    // Cuts off the zero bytes that the read did not overwrite; they would otherwise reach the
    // parser.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MAX_ENGINES_FILE_BYTES) {
        error = path + ": the file is over 1 MiB";
        return std::nullopt;
    }
    return parseEngineConfig(text, path, error);
}

// Inside single quotes a POSIX shell takes every character literally except the quote itself. Each
// quote therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Empty text gives '', which is still one argument.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace manager
