#include "manager/engineLine.h"

#include <cctype>
#include <charconv>

namespace manager {

namespace {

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
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

// The leading integer of a value such as "506ms", "-35" or "+35", or nothing.
std::optional<long long> leadingNumber(std::string_view s) {
    if (s.size() > 1 && s.front() == '+' && std::isdigit(static_cast<unsigned char>(s[1])))
        s.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data()) return std::nullopt;
    return value;
}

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

std::optional<Move> parseMoveLine(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = parseInt(line.substr(0, comma));
    const auto y = parseInt(line.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Move{*x, *y};
}

LineInfo lineInfo(std::string_view line) {
    LineInfo info;
    line = trim(line);
    if (lineKind(line) != LineKind::message) return info;
    std::string_view rest = line.substr(firstWord(line).size());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            if (!info.empty() && !trim(piece).empty()) {
                info.back().second += ',';
                info.back().second += trim(piece);
            }
            continue;
        }
        std::string key(trim(piece.substr(0, eq)));
        if (key.empty()) continue;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        info.emplace_back(std::move(key), std::string(trim(piece.substr(eq + 1))));
    }
    return info;
}

std::optional<Report> reportFromInfo(const LineInfo& info) {
    const std::string* nodes = findValue(info, "nodes");
    const std::string* depth = findValue(info, "depth");
    const std::string* eval = findValue(info, "evaluation");
    if (!eval) eval = findValue(info, "eval");
    if (!nodes && !depth && !eval) return std::nullopt;
    Report r;
    if (eval) r.eval = leadingNumber(*eval);
    if (nodes) r.nodes = leadingNumber(*nodes);
    if (depth) r.depth = *depth;
    if (const std::string* speed = findValue(info, "speed")) r.speed = leadingNumber(*speed);
    if (const std::string* time = findValue(info, "time")) r.timeMs = leadingNumber(*time);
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
        if (std::isalpha(static_cast<unsigned char>(word.front()))) {
            const auto row = parseInt(word.substr(1));
            if (row)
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
    line = trim(line);
    if (lineKind(line) != LineKind::message) return std::nullopt;
    std::string_view rest = trim(line.substr(firstWord(line).size()));
    if (upper(firstWord(rest)) != "REALTIME") return std::nullopt;
    rest = trim(rest.substr(firstWord(rest).size()));
    const std::string word = upper(firstWord(rest));
    if (word == "REFRESH") return Realtime{};
    constexpr std::pair<const char*, RealtimeKind> KINDS[] = {{"POS", RealtimeKind::pos},
                                                              {"DONE", RealtimeKind::done},
                                                              {"BEST", RealtimeKind::best},
                                                              {"LOST", RealtimeKind::lost}};
    for (const auto& [name, kind] : KINDS)
        if (word == name) {
            const auto cell = parseMoveLine(rest.substr(word.size()));
            if (!cell) return std::nullopt;
            return Realtime{kind, *cell};
        }
    return std::nullopt;
}

} // namespace manager
