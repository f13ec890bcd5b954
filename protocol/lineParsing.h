// Reading protocol lines and taking them apart: the bounded line reader, the
// command word, and number scanning with the manager's "%d" rules. Used by the
// command loop; holds no state.
#pragma once
#include <istream>
#include <string_view>

constexpr int INPUT_LINE_CAPACITY = 98; // characters of one input line that are kept
constexpr int INFO_KEY_CAPACITY = 77;   // longer INFO keys are ignored

// One input line without its line feed; carriage returns are stored as blanks.
struct InputLine {
    char text[INPUT_LINE_CAPACITY];
    int length;
    std::string_view view() const { return {text, static_cast<size_t>(length)}; }
};

// Blanks as the manager's number format skips them; a carriage return is one.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// Reads up to the next line feed, keeping the first INPUT_LINE_CAPACITY characters and
// discarding the rest of the line. A last line without a line feed still counts.
// Returns false once the input has ended.
bool readLine(std::istream& input, InputLine& line);

// True when the line holds nothing but blanks.
bool isBlankLine(std::string_view line);

// The first run of non-blank characters (empty if there is none).
std::string_view firstWord(std::string_view line);

// Reads a word at `pos` after leading blanks ("%s"); false if there is none.
bool scanWord(std::string_view line, size_t& pos, std::string_view& word);

// Reads an integer at `pos` like "%d": leading blanks, an optional sign, at
// least one digit. Values beyond the int range saturate to INT_MIN or INT_MAX.
bool scanInt(std::string_view line, size_t& pos, int& value);

// "%s %d": the command word, then one number.
bool parseOneNumber(std::string_view line, int& a);

// "%s %d,%d": the command word, a number, a comma right after it, a number.
bool parseTwoNumbers(std::string_view line, int& a, int& b);

// "%d,%d,%d": a position line of BOARD (x, y, who).
bool parseStoneLine(std::string_view line, int& x, int& y, int& who);
