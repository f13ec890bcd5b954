/*
 * Reads a book of openings, either SGF games or one opening a line, into absolute board moves. The
 * first character that is not blank decides: '(' sends the text through the bracket scanner,
 * anything else is cut into lines for the offset or the record parser. Each parsed opening must
 * then pass a replay under the judge, and the first bad one rejects the whole file with its name
 * and line. Separately, moves can be mapped through the board's symmetries.
 */
#include "manager/openings.h"

#include "manager/record.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace manager {

namespace {

// The carriage return counts as blank, so CRLF files, which are read in binary, need no other
// handling.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// "0,0 1,-1": integers in pairs, relative to the centre.
std::optional<std::vector<Move>> parseOffsets(std::string_view line, int size, std::string& error) {
    std::vector<int> numbers;
    std::size_t k = 0;
    // A sign starts a new number even without a separator, so "1-2" reads as 1 and -2.
    while (k < line.size()) {
        const char c = line[k];
        if (isBlank(c) || c == ',') {
            ++k;
            continue;
        }
        const std::size_t start = k;
        if (c == '-' || c == '+') ++k;
        // Digits after the third are consumed but not added, which keeps value from overflowing:
        // 12345 gives 123.
        int value = 0, digits = 0;
        for (; k < line.size() && std::isdigit(static_cast<unsigned char>(line[k])); ++k)
            if (++digits <= 3) value = value * 10 + (line[k] - '0');
        // After a sign at the very end, k is past the text, so the sign itself is reported: "1,-"
        // names '-' at character 3, counted in the trimmed line.
        if (digits == 0) {
            error = std::string("unexpected '") + line[k < line.size() ? k : start] +
                    "' at character " + std::to_string((k < line.size() ? k : start) + 1);
            return std::nullopt;
        }
        numbers.push_back(c == '-' ? -value : value);
    }
    if (numbers.size() % 2 != 0) {
        error = "an odd count of numbers: offsets go in pairs x,y";
        return std::nullopt;
    }
    // On a 15 board the centre is 7, so "0,0 1,-1" becomes 7,7 and 8,6.
    const int centre = size / 2;
    std::vector<Move> moves;
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        moves.push_back({centre + numbers[i], centre + numbers[i + 1]});
    return moves;
}

bool hasLetter(std::string_view line) {
    for (const char c : line)
        if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return false;
}

// The moves are checked as a game from the empty board: on it, on empty cells, legal for
// black under Renju, and not already over.
bool checkOnBoard(const std::vector<Move>& moves, int size, Rule rule, std::string& error) {
    if (moves.empty()) {
        error = "the opening holds no move";
        return false;
    }
    for (std::size_t i = 0; i < moves.size(); ++i)
        if (moves[i].x < 0 || moves[i].y < 0 || moves[i].x >= size || moves[i].y >= size) {
            error = "move " + std::to_string(i + 1) + " is off the " + std::to_string(size) + "x" +
                    std::to_string(size) + " board";
            return false;
        }
    // Replay already refuses any move after the end of the game, so the isOver check below catches
    // an opening whose last move ends it.
    const Game g = replay(size, rule, moves, error);
    if (!error.empty()) return false;
    if (isOver(g)) {
        error = "the opening ends the game (" + g.reason + ")";
        return false;
    }
    return true;
}

int lineOf(std::string_view text, std::size_t index) {
    int line = 1;
    for (std::size_t k = 0; k < index && k < text.size(); ++k) line += text[k] == '\n';
    return line;
}

// The games of an SGF file, each from its '(' to the matching ')', with the index where it
// starts; brackets inside property values do not count.
std::vector<std::pair<std::size_t, std::string_view>> sgfGames(std::string_view text,
                                                               std::string& error) {
    std::vector<std::pair<std::size_t, std::string_view>> games;
    int depth = 0;
    bool inValue = false;
    std::size_t start = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (inValue) {
            // Skipping the character after a backslash keeps an escaped ']' from closing the
            // value.
            if (c == '\\')
                ++k;
            else if (c == ']')
                inValue = false;
        } else if (c == '[') {
            inValue = true;
        } else if (c == '(') {
            // Only the outermost '(' sets the start, so variations stay inside their game:
            // "(a(b))(c)" gives two views, starting at 0 and 6.
            if (depth++ == 0) start = k;
        } else if (c == ')') {
            if (depth == 0) {
                error = "line " + std::to_string(lineOf(text, k)) + ": ')' closes no game";
                return {};
            }
            if (--depth == 0) games.emplace_back(start, text.substr(start, k + 1 - start));
        }
    }
    if (depth != 0 || inValue) {
        error = "line " + std::to_string(lineOf(text, start)) + ": the game is not closed";
        return {};
    }
    return games;
}

} // namespace

std::optional<OpeningType> openingTypeFromName(std::string_view name) {
    if (name == "offset") return OpeningType::offset;
    if (name == "pos") return OpeningType::pos;
    return std::nullopt;
}

std::optional<std::vector<Opening>> parseOpenings(std::string_view text,
                                                  const std::string& fileName, OpeningType type,
                                                  int size, Rule rule, std::string& error) {
    error.clear();
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // Left in place, the mark would hide a leading '(' and SGF would be read as plain lines.
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    std::vector<Opening> book;
    const auto refuse = [&](int line, const std::string& why) {
        error = fileName + ":" + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    // SGF is recognised whatever type was asked for. Scanning the untrimmed text keeps line
    // numbers right when blank lines come first.
    if (trimmed(text).starts_with('(')) {
        std::string why;
        const auto games = sgfGames(text, why);
        if (!why.empty()) {
            error = fileName + ": " + why;
            return std::nullopt;
        }
        for (const auto& [start, game] : games) {
            const int line = lineOf(text, start);
            const auto record = parseRecord(game, why);
            if (!record) return refuse(line, why);
            if (!checkOnBoard(record->moves, size, rule, why)) return refuse(line, why);
            book.push_back({record->moves, fileName + ":" + std::to_string(line)});
        }
    } else {
        std::size_t begin = 0;
        // The last line sets begin to size + 1, which ends the loop. Skipped lines still count, so
        // reported numbers match the file.
        for (int line = 1; begin <= text.size(); ++line) {
            std::size_t end = text.find('\n', begin);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view words = trimmed(text.substr(begin, end - begin));
            begin = end + 1;
            if (words.empty() || words.front() == '#') continue;
            // With any, the choice is made for each line, so one file may mix both forms; "0,0
            // 1,-1" has no letter and is read as offsets.
            const bool pos =
                type == OpeningType::pos || (type == OpeningType::any && hasLetter(words));
            std::string why;
            std::vector<Move> moves;
            if (pos) {
                const auto record = parseRecord(words, why);
                if (!record) return refuse(line, why);
                moves = record->moves;
            } else {
                const auto offsets = parseOffsets(words, size, why);
                if (!offsets) return refuse(line, why);
                moves = *offsets;
            }
            if (!checkOnBoard(moves, size, rule, why)) return refuse(line, why);
            book.push_back({std::move(moves), fileName + ":" + std::to_string(line)});
        }
    }
    if (book.empty()) {
        error = fileName + ": the file holds no opening";
        return std::nullopt;
    }
    return book;
}

std::optional<std::vector<Opening>> loadOpenings(const std::string& path, OpeningType type,
                                                 int size, Rule rule, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the openings file " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseOpenings(text.str(), path, type, size, rule, error);
}

// Bit 4 swaps the axes, then bits 1 and 2 mirror x and y, so 0 to 7 give the eight symmetries and
// 0 changes nothing. The order matters: on a 15 board symmetry 5 takes 3,5 to 5,3 and then to 9,3,
// while mirroring first would give 5,11.
Move transformed(Move m, int symmetry, int size) {
    if (symmetry & 4) std::swap(m.x, m.y);
    if (symmetry & 1) m.x = size - 1 - m.x;
    if (symmetry & 2) m.y = size - 1 - m.y;
    return m;
}

// Play order is kept, and with it each stone's colour, which follows from the index.
std::vector<Move> transformed(const std::vector<Move>& moves, int symmetry, int size) {
    std::vector<Move> out;
    out.reserve(moves.size());
    for (const Move m : moves) out.push_back(transformed(m, symmetry, size));
    return out;
}

} // namespace manager
