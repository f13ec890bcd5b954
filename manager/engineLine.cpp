/*
 * Turns one line of engine output into typed values. LineReader::read classes the line by its
 * first word, in upper or lower case, then hands the rest to the reader for that kind: a move, a
 * realtime mark, a list of pairs that becomes a Report, or one step of an INFO block. Only the
 * INFO path has memory: infoLine gathers fields in the reader's block members until PV DONE, so
 * lines must arrive in order. The other functions depend on their arguments alone, and text that
 * cannot be read gives an empty optional or an empty list, not an exception.
 */
#include "manager/engineLine.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace manager {

namespace {

// The result is a view into the caller's text, so it must not outlive it. The casts matter:
// std::isspace is undefined for a negative char, which a byte above 127 can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Gives an empty view for a blank line. The word's size is an offset into the trimmed line only,
// so callers that cut the word off trim first.
std::string_view firstWord(std::string_view line) {
    line = trim(line);
    std::size_t end = 0;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(0, end);
}

std::optional<int> parseInt(std::string_view s) {
    s = trim(s);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be the number: "12" is read, "12ms" is not. from_chars takes a leading
    // '-' but no '+', so "+5" gives nothing too.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

// The text after a line's first word, trimmed.
std::string_view afterFirstWord(std::string_view line) {
    line = trim(line);
    return trim(line.substr(firstWord(line).size()));
}

std::string lower(std::string_view s) {
    std::string l(s);
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

std::size_t wordCount(std::string_view text) {
    std::size_t n = 0;
    // Each pass cuts one word off; trimming before the test means firstWord is never empty here,
    // so the loop ends.
    for (text = trim(text); !text.empty(); text = trim(text.substr(firstWord(text).size()))) ++n;
    return n;
}

// A piece made of moves alone: a variation.
bool allMoves(std::string_view piece) {
    const std::size_t words = wordCount(piece);
    // parsePv stops at the first word that is no move, so equal counts mean no word was refused:
    // "J7 G8" gives 2 of 2, "Depth 21-43" 0 of 2. The min matches parsePv's own cap, without which
    // a very long variation would fail the test.
    return words > 0 && parsePv(piece).size() == std::min(words, MAX_PV_MOVES);
}

// "+M9" -> 9, "-M2" -> -2, "M5" -> 5: a forced result in so many moves.
std::optional<int> parseMate(std::string_view s) {
    s = trim(s);
    int sign = 1;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        sign = s.front() == '-' ? -1 : 1;
        s.remove_prefix(1);
    }
    if (s.empty() || (s.front() != 'M' && s.front() != 'm')) return std::nullopt;
    const auto moves = parseInt(s.substr(1));
    // parseInt accepts a minus sign, so this refuses a second sign, as in "+M-3".
    if (!moves || *moves < 0) return std::nullopt;
    return sign * *moves;
}

// "0.964838" -> 0.964838, "96.5%" -> 0.965; nothing outside 0..1.
std::optional<double> parseRate(std::string_view s) {
    s = trim(s);
    const bool percent = !s.empty() && s.back() == '%';
    if (percent) s.remove_suffix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data()) return std::nullopt;
    if (percent) value /= 100;
    // Written as a negation so that NaN, which from_chars can read and which fails both
    // comparisons, is refused as well. "96.5" without its percent sign is out of range.
    if (!(value >= 0 && value <= 1)) return std::nullopt;
    return value;
}

// An evaluation into the report: a mate score or a number.
void readEval(std::string_view text, Report& r) {
    if (const auto mate = parseMate(text)) {
        r.mate = mate;
        // A number read earlier into the same report must not stand beside the mate.
        r.eval.reset();
    } else {
        r.eval = parseFigure(text);
    }
}

// The pairs of a MESSAGE line's text after MESSAGE in key=value form.
LineInfo keyValueInfo(std::string_view rest) {
    LineInfo info;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            // Text before the first pair has no value to join and is dropped. For "Best=7,8" the
            // piece "8" turns the stored "7" into "7,8", which parseMoveLine can read.
            if (!info.empty() && !trim(piece).empty()) {
                info.back().second += ',';
                info.back().second += trim(piece);
            }
            continue;
        }
        std::string key = lower(trim(piece.substr(0, eq)));
        if (key.empty()) continue;
        info.emplace_back(std::move(key), std::string(trim(piece.substr(eq + 1))));
    }
    return info;
}

// The pairs of the analysis GUIs' form: "Depth 21-43 | Eval 552 | Time 819ms | J7 G8", or by
// position "(2) 680 | 22-30 | J8 G8 G10".
LineInfo pipeInfo(std::string_view rest) {
    LineInfo info;
    bool byPosition = false;
    bool first = true;
    while (!rest.empty() || first) {
        const std::size_t bar = rest.find('|');
        const std::string_view piece = trim(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        const bool atStart = first;
        // Cleared before the empty test, so a leading '|' uses up the start: a "(2)" after it is
        // not taken as a rank.
        first = false;
        if (piece.empty()) continue;
        // "(2) 680 | 22-30 | J8 G8 G10" gives rank 2 and eval 680 here; byPosition then makes
        // "22-30" the depth, and the moves become the pv.
        if (atStart && piece.front() == '(') {
            const std::size_t close = piece.find(')');
            if (close != std::string_view::npos) {
                byPosition = true;
                info.emplace_back("rank", std::string(trim(piece.substr(1, close - 1))));
                const std::string_view eval = trim(piece.substr(close + 1));
                if (!eval.empty()) info.emplace_back("eval", std::string(eval));
                continue;
            }
        }
        // Tested before the other forms, or "J7 G8" would be stored under the key "j7", or as a
        // depth in a line read by position.
        if (allMoves(piece)) {
            info.emplace_back("pv", std::string(piece));
        } else if (byPosition) {
            info.emplace_back("depth", std::string(piece));
        } else {
            std::string key = lower(firstWord(piece));
            if (key == "node") key = "nodes";
            const std::string_view value = afterFirstWord(piece);
            if (!value.empty()) info.emplace_back(std::move(key), std::string(value));
        }
    }
    return info;
}

// A single '=' anywhere makes the line key=value, even when it also holds a '|'.
bool pipeForm(std::string_view rest) {
    return rest.find('=') == std::string_view::npos && rest.find('|') != std::string_view::npos;
}

std::optional<Realtime> realtimeOf(std::string_view rest) {
    if (upper(firstWord(rest)) != "REALTIME") return std::nullopt;
    rest = afterFirstWord(rest);
    const std::string word = upper(firstWord(rest));
    if (word == "REFRESH") return Realtime{};
    constexpr std::pair<const char*, RealtimeKind> KINDS[] = {{"POS", RealtimeKind::pos},
                                                              {"DONE", RealtimeKind::done},
                                                              {"BEST", RealtimeKind::best},
                                                              {"LOST", RealtimeKind::lost}};
    for (const auto& [name, kind] : KINDS)
        if (word == name) {
            // The offset holds because rest is already trimmed and upper keeps the length: "POS
            // 7,7" leaves " 7,7", whose blank parseInt trims.
            const auto cell = parseMoveLine(rest.substr(word.size()));
            if (!cell) return std::nullopt;
            return Realtime{kind, *cell};
        }
    return std::nullopt;
}

// The first of duplicate keys wins. The pointer leads into info and is valid only while info is
// unchanged.
const std::string* findValue(const LineInfo& info, std::string_view key) {
    for (const auto& [k, v] : info)
        if (k == key) return &v;
    return nullptr;
}

} // namespace

LineKind lineKind(std::string_view line) {
    const std::string word = upper(firstWord(line));
    if (word == "OK") return LineKind::ok;
    if (word == "MESSAGE") return LineKind::message;
    if (word == "ERROR") return LineKind::error;
    if (word.empty() || word == "DEBUG" || word == "UNKNOWN" || word == "SUGGEST" || word == "INFO")
        return LineKind::notice;
    return LineKind::other;
}

// Splits at the first comma, so "7,8,9" fails on "8,9". The numbers are not compared with the
// board size here.
std::optional<Move> parseMoveLine(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = parseInt(line.substr(0, comma));
    const auto y = parseInt(line.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Move{*x, *y};
}

LineInfo lineInfo(std::string_view line) {
    if (lineKind(line) != LineKind::message) return {};
    const std::string_view rest = afterFirstWord(line);
    return pipeForm(rest) ? pipeInfo(rest) : keyValueInfo(rest);
}

std::optional<Report> reportFromInfo(const LineInfo& info) {
    const std::string* nodes = findValue(info, "nodes");
    const std::string* depth = findValue(info, "depth");
    const std::string* eval = findValue(info, "evaluation");
    if (!eval) eval = findValue(info, "eval");
    // The test is for the keys, not for readable values: "depth" alone is enough, and a figure
    // that cannot be read leaves its field empty.
    if (!nodes && !depth && !eval) return std::nullopt;
    Report r;
    if (eval) readEval(*eval, r);
    if (nodes) r.nodes = parseFigure(*nodes);
    if (depth) r.depth = *depth;
    if (const std::string* speed = findValue(info, "speed")) r.speed = parseFigure(*speed);
    if (const std::string* time = findValue(info, "time")) r.timeMs = parseFigure(*time);
    if (const std::string* rate = findValue(info, "winrate")) r.winRate = parseRate(*rate);
    if (const std::string* rank = findValue(info, "rank"))
        if (const auto k = parseInt(*rank); k && *k >= 1) r.rank = *k - 1;
    if (const std::string* best = findValue(info, "best")) r.best = parseMoveLine(*best);
    if (const std::string* pv = findValue(info, "pv")) r.pv = parsePv(*pv);
    return r;
}

std::vector<Move> parsePv(std::string_view text) {
    std::vector<Move> moves;
    text = trim(text);
    while (!text.empty()) {
        const std::string_view word = firstWord(text);
        text = trim(text.substr(word.size()));
        std::optional<Move> m;
        // The letter may be in either case: "h8" and "H8" both give x 7, y 7. A word such as "h0"
        // is no move and ends the reading.
        if (std::isalpha(static_cast<unsigned char>(word.front()))) {
            const auto row = parseInt(word.substr(1));
            if (row && *row >= 1) // rows count from 1
                m = Move{std::tolower(static_cast<unsigned char>(word.front())) - 'a', *row - 1};
        } else {
            m = parseMoveLine(word);
        }
        if (!m || moves.size() >= MAX_PV_MOVES) break;
        moves.push_back(*m);
    }
    return moves;
}

std::optional<Realtime> parseRealtime(std::string_view line) {
    if (lineKind(line) != LineKind::message) return std::nullopt;
    return realtimeOf(afterFirstWord(line));
}

std::optional<long long> parseFigure(std::string_view s) {
    s = trim(s);
    // from_chars takes no '+', so it is removed, but only before a digit, or "+-5" would be read
    // as -5.
    if (s.size() > 1 && s.front() == '+' && std::isdigit(static_cast<unsigned char>(s[1])))
        s.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data()) return std::nullopt;
    // A K or M right after the number, and not the start of a word such as "ms", multiplies.
    const std::size_t at = static_cast<std::size_t>(end - s.data());
    if (at < s.size() &&
        (at + 1 == s.size() || !std::isalpha(static_cast<unsigned char>(s[at + 1])))) {
        long long scale = 1;
        if (s[at] == 'K' || s[at] == 'k') scale = 1000;
        if (s[at] == 'M') scale = 1000000;
        // Checked before multiplying, because signed overflow is undefined. For "1426K" the scale
        // is 1000 and the result 1426000.
        if (value > std::numeric_limits<long long>::max() / scale ||
            value < std::numeric_limits<long long>::min() / scale)
            return std::nullopt;
        value *= scale;
    }
    return value;
}

LineValue LineReader::read(std::string_view line) {
    LineValue v;
    v.kind = lineKind(line);
    const std::string_view rest = afterFirstWord(line);
    switch (v.kind) {
    case LineKind::other:
        v.move = parseMoveLine(line);
        break;
    case LineKind::message:
        // The assignment is the test: a realtime mark leaves info and report empty, while a
        // REALTIME line that cannot be read goes on to be read as pairs.
        if ((v.realtime = realtimeOf(rest))) break;
        v.info = pipeForm(rest) ? pipeInfo(rest) : keyValueInfo(rest);
        v.report = reportFromInfo(v.info);
        // The dialect's best line begins with its best move.
        if (v.report && pipeForm(rest) && v.report->rank == 0 && !v.report->best &&
            !v.report->pv.empty())
            v.report->best = v.report->pv.front();
        break;
    case LineKind::notice:
        // Other notices do not touch the block, so a DEBUG line may come between its lines.
        if (upper(firstWord(line)) == "INFO")
            infoLine(upper(firstWord(rest)), afterFirstWord(rest), v);
        break;
    case LineKind::ok:
    case LineKind::error:
        break;
    }
    return v;
}

// One line of an INFO block; INFO PV DONE hands the block over as a report.
void LineReader::infoLine(std::string_view key, std::string_view value, LineValue& out) {
    if (key == "PV") {
        if (upper(value) == "DONE") {
            // A copy, since block_ is reset below: "DONE" is no number, so it falls through and
            // starts an empty block of rank 0.
            Report r = block_;
            r.depth = blockDepth_;
            if (!blockDepth_.empty() && !blockSelDepth_.empty()) r.depth += "-" + blockSelDepth_;
            // The total is preferred to the block's own NODES count, whichever came first.
            r.nodes = blockTotalNodes_ ? blockTotalNodes_ : blockNodes_;
            if (r.rank == 0 && !r.pv.empty()) r.best = r.pv.front();
            if (!r.depth.empty() || r.eval || r.mate || r.nodes) out.report = std::move(r);
        }
        const auto rank = parseInt(value);
        // Any PV line starts afresh, so a block not closed by DONE is discarded when the next one
        // begins. Unlike the "rank" pair, k is kept as written, from 0.
        block_ = Report{};
        block_.rank = rank && *rank >= 0 ? *rank : 0;
        blockNodes_.reset();
        blockTotalNodes_.reset();
        blockDepth_.clear();
        blockSelDepth_.clear();
    } else if (key == "DEPTH") {
        // parseInt only checks the value; the text itself is kept, to be joined as in "22-27".
        if (parseInt(value)) blockDepth_ = value;
    } else if (key == "SELDEPTH") {
        if (parseInt(value)) blockSelDepth_ = value;
    } else if (key == "NODES") {
        blockNodes_ = parseFigure(value);
    } else if (key == "TOTALNODES") {
        blockTotalNodes_ = parseFigure(value);
    } else if (key == "TOTALTIME") {
        block_.timeMs = parseFigure(value);
    } else if (key == "SPEED") {
        block_.speed = parseFigure(value);
    } else if (key == "EVAL") {
        readEval(value, block_);
    } else if (key == "WINRATE") {
        block_.winRate = parseRate(value);
    } else if (key == "BESTLINE") {
        block_.pv = parsePv(value);
    }
}

} // namespace manager
