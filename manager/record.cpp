/*
 * Writes a game as a move list or as SGF and reads either form back. parseRecord looks at the
 * first character that is not white space: '(' starts an SgfReader, anything else goes to
 * parseMoveList. The SGF reader walks the text once with one index, k_, collects size, rule and
 * moves from the main line, and checks the cells against the board only at the end. The first
 * error ends the reading and comes back as a sentence with an empty result. Neither reader looks
 * for a cell played twice.
 */
#include "manager/record.h"

#include <cctype>
#include <cstdio>

namespace manager {

namespace {

constexpr int SGF_GAME_GOMOKU = 4;       // GM[4]
constexpr int MAX_VARIATION_DEPTH = 100; // nested '(' of one SGF game
constexpr int MAX_NUMBER_DIGITS = 3;     // a longer move-list number is off every board

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character of the text for an error sentence: 'q', or its byte value when it does not print.
std::string shown(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", unsigned(u));
    return text;
}

// Indexes count from 0, the sentences from 1. The count starts after a byte order mark, which
// parseRecord has removed by then.
std::string at(size_t index) {
    return " at character " + std::to_string(index + 1);
}

std::string unexpected(std::string_view text, size_t index) {
    return "unexpected " + shown(text[index]) + at(index);
}

std::string offBoard(size_t moveNumber, int size) {
    return "move " + std::to_string(moveNumber) + " is off a " + std::to_string(size) + "x" +
           std::to_string(size) + " board";
}

// Letter-number moves: "h8", "H8", white space between moves.
std::optional<ImportedRecord> parseMoveList(std::string_view text, int maxSize,
                                            std::string& error) {
    ImportedRecord record;
    size_t k = 0;
    while (k < text.size()) {
        if (isSpace(text[k])) {
            ++k;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
        if (letter < 'a' || letter > 'z') {
            error = unexpected(text, k);
            return std::nullopt;
        }
        const size_t letterAt = k++;
        if (k == text.size() || !isDigit(text[k])) {
            error = "expected a number after " + shown(text[letterAt]) + at(letterAt);
            return std::nullopt;
        }
        // Digits past the third are counted but not added, so a long number cannot overflow:
        // "h1000" leaves number at 100 and digits at 4, and is refused by the count. "h0" gives y
        // = -1 and is refused too.
        int number = 0, digits = 0;
        for (; k < text.size() && isDigit(text[k]); ++k, ++digits)
            if (digits < MAX_NUMBER_DIGITS) number = number * 10 + (text[k] - '0');
        const Move m{letter - 'a', number - 1};
        if (digits > MAX_NUMBER_DIGITS || m.x >= maxSize || m.y < 0 || m.y >= maxSize) {
            error = offBoard(record.moves.size() + 1, maxSize);
            return std::nullopt;
        }
        record.moves.push_back(m);
    }
    return record;
}

// A reader of one SGF game tree: its main line is the first variation at every branch.
class SgfReader {
  public:
    // Good for one read: k_ and record_ are not reset. text_ is a view, so the caller's text must
    // outlive the reader. What follows the first game's ')' is not looked at.
    SgfReader(std::string_view text, int maxSize) : text_(text), maxSize_(maxSize) {}

    std::optional<ImportedRecord> read(std::string& error) {
        skipSpace();
        if (!gameTree(0, true) || !checkMoves()) {
            error = error_;
            return std::nullopt;
        }
        return record_;
    }

  private:
    struct SgfMove {
        Move move;
        size_t at; // index of the value's '['
    };

    bool fail(std::string sentence) {
        error_ = std::move(sentence);
        return false;
    }

    void skipSpace() {
        while (k_ < text_.size() && isSpace(text_[k_])) ++k_;
    }

    // '(' sequence of nodes, then sub-trees, ')'. Only the first sub-tree continues the main line.
    bool gameTree(int depth, bool mainLine) {
        // The limit bounds the recursion, and with it the stack that a text of many '(' could use
        // up.
        if (depth > MAX_VARIATION_DEPTH) return fail("the SGF variations nest too deep" + at(k_));
        if (k_ >= text_.size() || text_[k_] != '(')
            return k_ >= text_.size() ? fail("the SGF game ends before its '('")
                                      : fail(unexpected(text_, k_));
        const size_t open = k_++;
        skipSpace();
        if (k_ >= text_.size() || text_[k_] != ';')
            return k_ >= text_.size() ? fail(unclosed(open)) : fail(unexpected(text_, k_));
        while (k_ < text_.size() && text_[k_] == ';') {
            ++k_;
            if (!node(mainLine)) return false;
        }
        bool firstChild = true;
        while (true) {
            skipSpace();
            if (k_ >= text_.size()) return fail(unclosed(open));
            if (text_[k_] == ')') break;
            if (text_[k_] != '(') return fail(unexpected(text_, k_));
            // Variations off the main line are parsed as well, to find their closing ')', but
            // their properties are dropped: "(;B[hh](;W[ii])(;W[jj]))" gives hh and ii. A bracket
            // error in any of them still fails the record.
            if (!gameTree(depth + 1, mainLine && firstChild)) return false;
            firstChild = false;
        }
        ++k_;
        return true;
    }

    std::string unclosed(size_t open) const {
        return "the SGF game opened" + at(open) + " is not closed with ')'";
    }

    // Reads the properties after a ';', each an identifier with one or more values. A character
    // that is not a letter ends the node without an error; gameTree then judges it.
    bool node(bool mainLine) {
        while (true) {
            skipSpace();
            if (k_ >= text_.size() || !std::isalpha(static_cast<unsigned char>(text_[k_])))
                return true;
            const size_t identAt = k_;
            while (k_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[k_]))) ++k_;
            const std::string_view ident = text_.substr(identAt, k_ - identAt);
            skipSpace();
            if (k_ >= text_.size() || text_[k_] != '[')
                return k_ >= text_.size()
                           ? fail("property " + std::string(ident) + at(identAt) + " has no value")
                           : fail(unexpected(text_, k_));
            // Each value is handed on by itself, so "B[hh][ii]" counts as two black moves in a row
            // and fails the turn check.
            while (k_ < text_.size() && text_[k_] == '[') {
                const size_t valueAt = k_;
                std::string value;
                if (!propertyValue(value)) return false;
                if (mainLine && !property(ident, value, valueAt)) return false;
                skipSpace();
            }
        }
    }

    // '[' text ']' with '\' escaping the next character.
    bool propertyValue(std::string& value) {
        // Entered with k_ on the '['; on success k_ is just past the ']'. The backslash is dropped
        // and the character after it taken as it is, so a\]b in the text gives a]b.
        const size_t open = k_++;
        while (k_ < text_.size() && text_[k_] != ']') {
            if (text_[k_] == '\\' && k_ + 1 < text_.size()) ++k_;
            value += text_[k_++];
        }
        if (k_ >= text_.size()) return fail("the SGF value opened" + at(open) + " has no ']'");
        ++k_;
        return true;
    }

    // Plain digits only, at most three, so n stays below 1000; a sign, a blank or "15:15" gives
    // nothing.
    static std::optional<int> number(const std::string& value) {
        if (value.empty() || value.size() > MAX_NUMBER_DIGITS) return std::nullopt;
        int n = 0;
        for (char c : value) {
            if (!isDigit(c)) return std::nullopt;
            n = n * 10 + (c - '0');
        }
        return n;
    }

    bool property(std::string_view ident, const std::string& value, size_t valueAt) {
        const std::string shownProperty = std::string(ident) + "[" + value + "]";
        if (ident == "GM") {
            // An empty optional differs from 4 as well, so a GM that is not a number is refused
            // here. A game without GM passes.
            if (number(value) != SGF_GAME_GOMOKU)
                return fail(shownProperty + " is not a Gomoku record (GM[4])");
        } else if (ident == "SZ") {
            const std::optional<int> size = number(value);
            if (!size || *size < MIN_SIZE || *size > maxSize_)
                return fail(shownProperty + " is not a board size from " +
                            std::to_string(MIN_SIZE) + " to " + std::to_string(maxSize_));
            record_.size = size;
        } else if (ident == "RU") {
            const std::optional<int> code = number(value);
            // Cleared first, so that a later RU replaces an earlier one and an unknown code leaves
            // nothing behind for the test below.
            record_.rule.reset();
            for (Rule rule : {Rule::freestyle, Rule::exact, Rule::renju})
                if (code == protocolRuleValue(rule)) record_.rule = rule;
            if (!record_.rule)
                return fail(shownProperty + " is not a rule of this board (RU[0] freestyle, "
                                            "RU[1] exact five, RU[4] Renju)");
        } else if (ident == "B" || ident == "W") {
            // The turn comes from the count of moves so far: an even count means black, so after
            // one move only W is accepted.
            const size_t number = record_.moves.size() + 1;
            const char expected = record_.moves.size() % 2 == 0 ? 'B' : 'W';
            if (ident[0] != expected)
                return fail("move " + std::to_string(number) + ", " + shownProperty + at(valueAt) +
                            ", is " + (expected == 'B' ? "white's" : "black's") + " but " +
                            (expected == 'B' ? "black" : "white") + " is to move");
            // An empty value, as SGF writes a pass, fails here. "hi" becomes 7,8, the cell a move
            // list calls h9; "tt" becomes 19,19, which checkMoves refuses on a 15x15 board.
            if (value.size() != 2 || value[0] < 'a' || value[0] > 'z' || value[1] < 'a' ||
                value[1] > 'z')
                return fail("move " + std::to_string(number) + ", " + shownProperty + at(valueAt) +
                            ", is not a cell (two letters from 'a', x then y)");
            moves_.push_back({Move{value[0] - 'a', value[1] - 'a'}, valueAt});
            record_.moves.push_back(moves_.back().move);
        } else if (ident == "AB" || ident == "AW" || ident == "AE") {
            return fail(std::string(ident) + at(valueAt - ident.size()) +
                        ": stones set up without moves are not supported");
        }
        return true;
    }

    // The size may come after the moves, so cells are checked once the game is read.
    bool checkMoves() {
        // Without SZ the largest allowed board is the limit, and record_.size stays empty for the
        // caller to see.
        const int size = record_.size.value_or(maxSize_);
        for (size_t n = 0; n < moves_.size(); ++n) {
            const Move m = moves_[n].move;
            if (m.x >= size || m.y >= size) return fail(offBoard(n + 1, size));
        }
        return true;
    }

    std::string_view text_;
    int maxSize_;
    size_t k_ = 0;
    ImportedRecord record_;
    std::vector<SgfMove> moves_;
    std::string error_;
};

// The reverse of propertyValue: without the backslash, a name holding ']' would close its value
// early. The name a]b is written as [a\]b].
void appendSgfValue(std::string& out, std::string_view value) {
    out += '[';
    for (char c : value) {
        if (c == ']' || c == '\\') out += '\\';
        out += c;
    }
    out += ']';
}

} // namespace

// No separator is needed, since each letter starts a new move: 7,7 then 8,8 gives "h8i9". x must
// be below 26 to stay a letter.
std::string moveListText(const std::vector<Move>& moves) {
    std::string text;
    for (const Move& m : moves) {
        text += static_cast<char>('a' + m.x);
        text += std::to_string(m.y + 1);
    }
    return text;
}

std::string sgfText(const Game& g, std::string_view blackName, std::string_view whiteName) {
    std::string out = "(;FF[4]GM[4]SZ[" + std::to_string(g.size) + "]RU[" +
                      std::to_string(protocolRuleValue(g.rule)) + "]PB";
    appendSgfValue(out, blackName);
    out += "PW";
    appendSgfValue(out, whiteName);
    switch (g.result) {
    case Result::blackWins:
        out += "RE[B+1]";
        break;
    case Result::whiteWins:
        out += "RE[W+1]";
        break;
    case Result::draw:
        out += "RE[0]";
        break;
    case Result::none:
        break;
    }
    for (size_t k = 0; k < g.moves.size(); ++k) {
        out += k % 2 == 0 ? ";B[" : ";W[";
        out += static_cast<char>('a' + g.moves[k].x);
        out += static_cast<char>('a' + g.moves[k].y);
        out += ']';
    }
    out += ')';
    return out;
}

std::optional<ImportedRecord> parseRecord(std::string_view text, std::string& error, int maxSize) {
    error.clear();
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // Left in place, the mark would be taken for the first character, hide the '(' and send an SGF
    // text to the move list reader.
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    if (first == text.size()) {
        error = "the record is empty";
        return std::nullopt;
    }
    if (text[first] == '(') return SgfReader(text, maxSize).read(error);
    return parseMoveList(text, maxSize, error);
}

} // namespace manager
