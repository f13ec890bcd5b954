/*
 * Finds, reads and replaces the small JSON state of a run, and reads the journal back up to the
 * byte count held in that state. The count has the last word: readJournal stops at it, and cutFile
 * removes what lies beyond before more is appended. Failures come back as false or nullopt with a
 * sentence in `error`, and JSON exceptions raised while reading are turned into the same form.
 */
#include "match/runState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace match {

namespace fs = std::filesystem;

// The suffix is added to the full name: -sgf games.sgf without -json gives games.sgf.state.
std::string statePath(const MatchOptions& o) {
    for (const std::string* out : {&o.jsonFile, &o.sgfFile, &o.msgFile})
        if (!out->empty()) return *out + STATE_SUFFIX;
    return std::string(DEFAULT_STATE_BASE) + STATE_SUFFIX;
}

// games.sgf.state gives games.sgf.games. A state file without the suffix, which findState accepts
// when named directly, just gets JOURNAL_SUFFIX added: old gives old.games.
std::string journalPath(const std::string& state) {
    const std::string suffix = STATE_SUFFIX;
    const std::string base =
        state.ends_with(suffix) ? state.substr(0, state.size() - suffix.size()) : state;
    return base + JOURNAL_SUFFIX;
}

std::optional<std::string> findState(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        if (fs::is_regular_file(path, ec)) return path;
        error = "there is no saved run at " + path;
        return std::nullopt;
    }
    std::vector<std::string> found;
    // An unreadable folder yields no entries here and is reported as having no saved run. A
    // leftover x.state.new has the extension .new and is passed over.
    for (const auto& entry : fs::directory_iterator(path, ec))
        if (entry.is_regular_file() && entry.path().extension() == STATE_SUFFIX)
            found.push_back(entry.path().string());
    if (found.size() == 1) return found.front();
    if (found.empty())
        error = "there is no saved run (*" + std::string(STATE_SUFFIX) + ") in " + path;
    else
        error = "there are " + std::to_string(found.size()) + " saved runs in " + path +
                ": name one of their " + STATE_SUFFIX + " files";
    return std::nullopt;
}

std::optional<SavedRun> readState(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the saved run " + path;
        return std::nullopt;
    }
    // at() throws on a missing key and get() on a wrong type, so a state with a damaged field is
    // refused whole and never half filled.
    try {
        const Json j = Json::parse(in);
        SavedRun r;
        r.id = j.at("run").get<std::string>();
        r.words = j.at("words").get<std::vector<std::string>>();
        r.folder = j.at("folder").get<std::string>();
        r.seed = j.at("seed").get<std::uint64_t>();
        r.journalBytes = j.at("journalBytes").get<long long>();
        r.sgfBytes = j.at("sgfBytes").get<long long>();
        r.msgBytes = j.at("msgBytes").get<long long>();
        r.finished = j.at("finished").get<int>();
        r.complete = j.at("complete").get<bool>();
        return r;
    } catch (const Json::exception& e) {
        error = "the saved run " + path + " cannot be read: " + e.what();
        return std::nullopt;
    }
}

bool writeState(const std::string& path, const SavedRun& r, std::string& error) {
    const Json j{{"program", "vorlix-match"},
                 {"run", r.id},
                 {"words", r.words},
                 {"folder", r.folder},
                 {"seed", r.seed},
                 {"journalBytes", r.journalBytes},
                 {"sgfBytes", r.sgfBytes},
                 {"msgBytes", r.msgBytes},
                 {"finished", r.finished},
                 {"complete", r.complete}};
    const std::string text = j.dump() + "\n";
    const std::string temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    // fclose is checked too, because it flushes the last buffered bytes and a full disk may show
    // only there. Until the rename, the old state is untouched.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // rename() replaces the old state at once: a kill leaves the old one or the new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<std::vector<GameEntry>> readJournal(const std::string& path, long long bytes,
                                                  std::string& error) {
    std::vector<GameEntry> games;
    // With nothing saved the journal need not even exist.
    if (bytes == 0) return games;
    // Read line by line: the journal of a long run is large, its entries are all that is kept.
    std::ifstream in(path, std::ios::binary);
    if (!in || fileBytes(path) < bytes) {
        error = "the journal " + path + " is shorter than its saved run says";
        return std::nullopt;
    }
    std::string line;
    long long left = bytes;
    for (int number = 1; left > 0 && std::getline(in, line); ++number) {
        // A line beyond the saved bytes is cut to them, as reading only those bytes would.
        const long long taken = static_cast<long long>(line.size()) + (in.eof() ? 0 : 1);
        // `taken` includes the newline. With 10 bytes left, a line of 7 characters takes 8 and
        // leaves 2; a next line of 30 is then cut to 2 characters, `left` goes negative and the
        // loop ends. A line with only its newline beyond the count keeps all its characters.
        if (taken > left) line.resize(static_cast<std::size_t>(left));
        left -= taken;
        std::optional<GameEntry> e;
        // A line that does not parse leaves `e` empty and so gets the same numbered error as JSON
        // that is not a game.
        try {
            e = gameFromJson(Json::parse(line));
        } catch (const Json::exception&) {
        }
        if (!e) {
            error = path + ":" + std::to_string(number) + ": not a finished game";
            return std::nullopt;
        }
        games.push_back(std::move(*e));
    }
    return games;
}

// Any failure to get the size counts as 0, not just a missing file.
long long fileBytes(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : static_cast<long long>(n);
}

// Only ever shortens. A file already shorter than `bytes` is left as it is and returns true; for
// the journal, readJournal reports that case.
bool cutFile(const std::string& path, long long bytes, std::string& error) {
    if (path.empty() || fileBytes(path) <= bytes) return true;
    if (truncate(path.c_str(), bytes) != 0) {
        error = "cannot cut " + path + " back to its saved games: " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace match
