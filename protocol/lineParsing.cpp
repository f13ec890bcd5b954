/*
 * Cuts the input into bounded lines and takes words and numbers out of them. The scanners share a
 * position passed by reference and move it past what they read, so each line parser is a chain of
 * scans that stops at the first failure. A failed parse may already have written its earlier
 * outputs, so they count only when it returns true. Text after the last number is ignored.
 */
#include "protocol/lineParsing.h"

#include <climits>
#include <string>

bool readLine(std::istream& input, InputLine& line) {
    line.length = 0;
    if (!input.good()) return false;
    std::streambuf* buffer = input.rdbuf();
    using Traits = std::char_traits<char>;
    bool any = false;
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            // Remember the end so that a terminal is not read again after it.
            input.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        const char ch = Traits::to_char_type(c);
        if (ch == '\n') return true;
        // Bytes past the capacity are still consumed, so the tail of a long line is not taken for
        // the next command.
        if (line.length < INPUT_LINE_CAPACITY) line.text[line.length++] = ch == '\r' ? ' ' : ch;
    }
}

bool isBlankLine(std::string_view line) {
    for (char c : line)
        if (!isBlank(c)) return false;
    return true;
}

std::string_view firstWord(std::string_view line) {
    size_t pos = 0;
    std::string_view word;
    return scanWord(line, pos, word) ? word : std::string_view{};
}

bool scanWord(std::string_view line, size_t& pos, std::string_view& word) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    const size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    // The word is a view into the line's own characters and lives no longer than they do.
    word = line.substr(start, pos - start);
    return pos > start;
}

bool scanInt(std::string_view line, size_t& pos, int& value) {
    // Scanning on a copy leaves pos and value untouched on failure.
    size_t p = pos;
    while (p < line.size() && isBlank(line[p])) ++p;
    bool negative = false;
    if (p < line.size() && (line[p] == '+' || line[p] == '-')) negative = line[p++] == '-';
    if (p >= line.size() || line[p] < '0' || line[p] > '9') return false;
    // Accumulate the magnitude with a cap just past the int range, so that
    // any number of digits is read without overflow.
    constexpr long long CAP = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') {
        magnitude = magnitude * 10 + (line[p] - '0');
        // Capped after each digit, the product stays near 21474836489 at most, far inside long
        // long.
        if (magnitude > CAP) magnitude = CAP;
        ++p;
    }
    if (negative)
        value = static_cast<int>(-magnitude); // -CAP is INT_MIN
    else
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    pos = p;
    return true;
}

namespace {

// Blanks are not skipped before the comma, while scanInt skips them after it: "3, 4" parses and "3
// ,4" does not.
bool scanComma(std::string_view line, size_t& pos) {
    if (pos >= line.size() || line[pos] != ',') return false;
    ++pos;
    return true;
}

} // namespace

bool parseOneNumber(std::string_view line, int& a) {
    size_t pos = 0;
    std::string_view word;
    return scanWord(line, pos, word) && scanInt(line, pos, a);
}

bool parseTwoNumbers(std::string_view line, int& a, int& b) {
    size_t pos = 0;
    std::string_view word;
    return scanWord(line, pos, word) && scanInt(line, pos, a) && scanComma(line, pos) &&
           scanInt(line, pos, b);
}

bool parseStoneLine(std::string_view line, int& x, int& y, int& who) {
    size_t pos = 0;
    return scanInt(line, pos, x) && scanComma(line, pos) && scanInt(line, pos, y) &&
           scanComma(line, pos) && scanInt(line, pos, who);
}
