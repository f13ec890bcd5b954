/*
 * Plays a match from its options to an exit status and can pick up an interrupted one. runMatch
 * settles the options, seed and run id first, then cuts the output files back to their saved
 * sizes, and only then opens them for appending. Each finished game goes through onGameEnd, which
 * appends to the files, replaces the state and prints, in that order. The state's byte counts must
 * never run ahead of the files, or a resume would look for games that are not there. StopSwitch
 * ends the series from another thread, and the final table is still written then.
 */
#include "match/run.h"

#include "manager/gameFiles.h"
#include "manager/openings.h"
#include "manager/schedule.h"
#include "match/report.h"
#include "match/runState.h"
#include "match/summary.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace match {

namespace fs = std::filesystem;

// Keeps the first signal, so a second one does not change the exit status. It takes a mutex, so it
// belongs in an ordinary thread and not in a signal handler. The lock is held during
// series_->stop(), which makes detach() wait until that call is over.
void StopSwitch::stop(int sig) {
    std::lock_guard lock(mutex_);
    if (signal_ == 0) signal_ = sig;
    if (series_) series_->stop();
}

// A stop that came before the series existed is passed on here; otherwise a signal during the
// set-up would be lost. With null, later stops are only recorded.
void StopSwitch::attach(manager::Series* s) {
    std::lock_guard lock(mutex_);
    series_ = s;
    if (s && signal_ != 0) s->stop();
}

namespace {

// A file the runner appends to, from `bytes` on.
class Appender {
  public:
    // An empty path is an output nobody asked for: open succeeds, file_ stays null and append then
    // accepts text without writing it.
    bool open(const std::string& path, std::string& error) {
        if (path.empty()) return true;
        file_ = std::fopen(path.c_str(), "ab");
        if (!file_) error = "cannot write " + path;
        return file_ != nullptr;
    }
    ~Appender() {
        if (file_) std::fclose(file_);
    }
    // The bytes are in the file (not in a buffer) when this returns true.
    bool append(const std::string& text) {
        if (!file_) return true;
        return std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
               std::fflush(file_) == 0;
    }

  private:
    FILE* file_ = nullptr;
};

// Binary mode matters because the book's exact bytes go into the run id. An empty file gives an
// empty string and true.
bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// The temporary file lies in the same folder, so the rename stays within one file system. fclose
// comes first in its condition to close the file even after a short write, and its own result
// counts because it flushes the last bytes.
bool writeAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::string> namesOf(const MatchOptions& o) {
    std::vector<std::string> names;
    for (const auto& e : o.engines) names.push_back(e.name);
    return names;
}

} // namespace

// What goes wrong before the first game returns EXIT_BAD_COMMAND through `bad`. Once the series
// has run, failures still get the final table before their exit status. Resuming without engines
// on the command line also changes the working folder of the whole process.
int runMatch(const MatchOptions& given, const MakeGamePlayer& makePlayer, std::ostream& out,
             std::ostream& err, StopSwitch& stopSwitch) {
    MatchOptions o = given;
    std::string error;
    const auto bad = [&](const std::string& why) {
        err << "vorlix-match: " << why << "\n";
        return EXIT_BAD_COMMAND;
    };

    // The saved run to go on with, if any.
    std::string state = statePath(o);
    std::optional<SavedRun> saved;
    if (o.resume) {
        if (!o.resumePath.empty()) {
            const auto found = findState(o.resumePath, error);
            if (!found) return bad(error);
            state = *found;
        }
        // A bare -resume may find no state and start afresh, but a path the user named must hold a
        // readable one.
        if (fileBytes(state) > 0 || !o.resumePath.empty()) {
            saved = readState(state, error);
            if (!saved) return bad(error);
            // Without engines the saved words supply all the options. With engines the given
            // options stay, and the run id check below decides whether they fit the saved run.
            if (o.engines.empty()) {
                // The saved command line's paths start from the run's own folder.
                std::error_code ec;
                // Made absolute before the folder changes, since a relative path would point
                // elsewhere afterwards.
                const std::string stateFromHere = fs::absolute(state, ec).string();
                fs::current_path(saved->folder, ec);
                if (ec) return bad("cannot enter the run's folder " + saved->folder);
                state = stateFromHere;
                std::vector<std::string> words = saved->words;
                const auto parsed = parseOptions(
                    words, static_cast<int>(std::thread::hardware_concurrency()), error);
                if (!parsed) return bad("the saved run's command line: " + error);
                o = *parsed;
                o.force = true; // the saved concurrency was accepted when the run began
            }
        } else {
            out << "No saved run at " << state << ": the run starts from its first game.\n";
        }
    }

    std::string bookBytes;
    std::vector<manager::Opening> book;
    if (!o.openingsFile.empty()) {
        if (!readFile(o.openingsFile, bookBytes))
            return bad("cannot read the openings file " + o.openingsFile);
        const auto parsed = manager::parseOpenings(bookBytes, o.openingsFile, o.openingType,
                                                   o.boardSize, o.rule, error);
        if (!parsed) return bad(error);
        book = *parsed;
    }

    // A schedule that draws nothing from the seed (the book in order, no symmetries) keeps a
    // fixed one without srand=N, so that its shards, started alike, are parts of one run.
    const bool drawsFromSeed = o.randomOrder || o.transform;
    // The saved seed comes first, because the finished slots only make sense in the schedule it
    // produced. An explicit seed is next, then the fixed 0, then a random draw mixed with the
    // clock.
    const std::uint64_t seed =
        saved            ? saved->seed
        : o.seed         ? *o.seed
        : !drawsFromSeed ? 0
                         : (std::random_device{}() ^
                            static_cast<std::uint64_t>(
                                std::chrono::system_clock::now().time_since_epoch().count()));
    RunInfo run{runId(o, seed, bookBytes), seed, 0, namesOf(o)};
    // The journal stores slot numbers, which would name different games under another command
    // line, seed or book, so a differing id ends the resume.
    if (saved && saved->id != run.id)
        return bad("the command line is not the one of the saved run " + state);

    manager::ScheduleOptions so;
    so.engines = static_cast<int>(o.engines.size());
    so.gauntlet = o.gauntlet;
    so.rounds = o.rounds;
    so.games = o.games;
    so.repeat = o.repeat;
    so.openings = static_cast<int>(book.size());
    so.randomOrder = o.randomOrder;
    so.transform = o.transform;
    so.seed = seed;
    const std::vector<manager::ScheduledGame> schedule = manager::makeSchedule(so);
    // Counts the whole schedule, while part.size() counts this shard's games and decides when the
    // run is complete.
    run.scheduledGames = static_cast<int>(schedule.size());
    const std::vector<manager::ScheduledGame> part = manager::shardOf(schedule, o.shard);

    // The files: cut back to the saved games when resuming, appended to otherwise.
    const std::string journal = journalPath(state);
    std::error_code ec;
    // The values follow SavedRun's field order. A new run keeps what the SGF and -msg files
    // already hold: with 500 bytes there and a first game of 300, sgfBytes becomes 800, and a
    // resume does not cut into the old 500.
    SavedRun now{run.id,
                 o.words,
                 fs::current_path(ec).string(),
                 seed,
                 0,
                 fileBytes(o.sgfFile),
                 fileBytes(o.msgFile),
                 0,
                 false};
    std::vector<GameEntry> earlier;
    if (saved) {
        now = *saved;
        // Cutting must precede the appending below. A game that was written but not counted is
        // played again, and its leftover bytes would put it in the files twice.
        if (!cutFile(journal, saved->journalBytes, error) ||
            !cutFile(o.sgfFile, saved->sgfBytes, error) ||
            !cutFile(o.msgFile, saved->msgBytes, error))
            return bad(error);
        const auto games = readJournal(journal, saved->journalBytes, error);
        if (!games) return bad(error);
        earlier = *games;
    } else if (!cutFile(journal, 0, error)) {
        return bad(error);
    }
    Appender journalFile, sgfFile, msgFile;
    if (!journalFile.open(journal, error) || !sgfFile.open(o.sgfFile, error) ||
        !msgFile.open(o.msgFile, error))
        return bad(error);

    std::set<int> done;
    for (const GameEntry& e : earlier) done.insert(e.slot.slot);
    std::vector<manager::ScheduledGame> toPlay;
    for (const manager::ScheduledGame& g : part)
        if (!done.contains(g.slot)) toPlay.push_back(g);
    if (saved)
        out << "Resuming " << state << ": " << earlier.size() << " games finished, "
            << (now.complete ? 0 : toPlay.size()) << " to play\n";
    // An SPRT decision can complete a run with games of the shard still unplayed, so those are
    // dropped here.
    if (now.complete) toPlay.clear();

    bool sprtDecided = false;
    std::string writeError;
    // Returns true while play may go on, false after a write error or an SPRT decision. The reason
    // stays in writeError or sprtDecided for the code after the series.
    const auto onGameEnd = [&](const manager::ScheduledGame& g, const manager::PlayedGame& played,
                               const manager::Standings& standings) {
        const GameEntry entry = gameEntry(g, played);
        const std::string line = gameJson(entry, run.names).dump() + "\n";
        const std::string sgf = manager::sgfGame(g, run.names, played, manager::sgfDateTime());
        const std::string messages =
            o.msgFile.empty() ? "" : manager::messageBlock(g, run.names, played);
        // On a failure `now` is left unchanged, so the state on disk still describes the previous
        // game and a resume cuts off whatever part of this one was written.
        if (!journalFile.append(line) || !sgfFile.append(sgf) || !msgFile.append(messages)) {
            writeError = "cannot write the outputs (disk full?)";
            return false;
        }
        now.journalBytes += static_cast<long long>(line.size());
        // The SGF text is built even without a file, so its size counts only when there is one.
        // The messages are already empty in that case.
        now.sgfBytes += o.sgfFile.empty() ? 0 : static_cast<long long>(sgf.size());
        now.msgBytes += static_cast<long long>(messages.size());
        ++now.finished;
        const manager::PairStandings* p = standings.find(g.first, g.second);
        bool go = true;
        // A decision in one pairing completes the whole run, not just that pairing.
        if (o.sprt.on &&
            pairFigures(*p, o.repeat, o.sprt).sprt.decision != manager::SprtDecision::continuing) {
            sprtDecided = true;
            go = false;
        }
        // now.finished includes the games from before a resume. A shard of 50 games is complete at
        // 50, or at 31 if the SPRT is decided there.
        now.complete = sprtDecided || now.finished == static_cast<int>(part.size());
        std::string why;
        // Written after the outputs, so its byte counts cover only data already handed to the
        // files. If this fails, the game is still printed but the result is false.
        if (!writeState(state, now, why)) {
            writeError = why;
            go = false;
        }
        out << gameLine(g, run.names, entry.result, entry.reasonText, entry.moves) << "\n"
            << standingsText(*p, run.names, o.repeat, o.sprt) << std::flush;
        return go;
    };

    const auto makeRequest = [&](const manager::ScheduledGame& g) {
        manager::SeriesGame r;
        r.slot = g.slot;
        r.size = o.boardSize;
        r.rule = o.rule;
        r.drawAfter = o.drawAfter;
        r.black = g.black;
        r.white = g.white;
        r.keepMessages = !o.msgFile.empty();
        // A negative index means no book opening, and r.opening keeps its default.
        if (g.opening >= 0)
            r.opening = manager::transformed(book[static_cast<std::size_t>(g.opening)].moves,
                                             g.symmetry, o.boardSize);
        return r;
    };
    manager::Series series(
        schedule, toPlay, o.concurrency, [&] { return makePlayer(o.engines); }, makeRequest,
        onGameEnd);
    // Earlier results go in before run(), so that the standings the SPRT is tested on cover the
    // whole run.
    for (const GameEntry& e : earlier) series.addFinished(e.slot, e.result, e.reason);
    // Saving before the first game keeps the seed, so even a run killed during that game can be
    // resumed.
    if (!writeState(state, now, error)) return bad(error);

    stopSwitch.attach(&series);
    series.run();
    // Detached as soon as play ends, so that a late signal no longer reaches the series, which is
    // destroyed when this function returns.
    stopSwitch.detach();

    const std::string fatal = series.fatal();
    const int signal = stopSwitch.signal();
    // The first cause that holds wins. A signal that arrives when the run is already complete is
    // ignored, since nothing is left to resume.
    std::string stopped = !fatal.empty()                 ? "engine"
                          : !writeError.empty()          ? "error"
                          : signal != 0 && !now.complete ? "signal"
                          : sprtDecided                  ? "sprt"
                                                         : "";

    // The final standings from every saved game (this run's and the resumed ones).
    const auto all = readJournal(journal, now.journalBytes, error);
    manager::Standings standings(schedule);
    // The journal is the source here; if it cannot be read back, the entries loaded at the start
    // are used instead.
    for (const GameEntry& e : all ? *all : earlier) standings.add(e.slot, e.result, e.reason);
    out << "\nFinal standings (" << now.finished << " of " << part.size() << " games";
    if (o.shard.count > 1) out << ", shard " << o.shard.index << "/" << o.shard.count;
    out << "):\n";
    for (const manager::PairStandings& p : standings.pairs())
        if (manager::games(p.board.games) > 0) out << standingsText(p, run.names, o.repeat, o.sprt);
    out << reasonTable(standings.total()) << std::flush;

    // A summary that cannot be written is reported but leaves the exit status alone, as the games
    // themselves are in the journal.
    if (!o.jsonFile.empty()) {
        const Json summary = summaryJson(o, run, all ? *all : earlier, standings, stopped);
        if (!writeAtomically(o.jsonFile, summary.dump(2) + "\n"))
            err << "vorlix-match: cannot write " << o.jsonFile << "\n";
    }
    if (!fatal.empty()) {
        err << "vorlix-match: " << fatal << "\n";
        return EXIT_ENGINE_FAILED;
    }
    if (!writeError.empty()) {
        err << "vorlix-match: " << writeError << "\n";
        return EXIT_ENGINE_FAILED;
    }
    if (stopped == "signal") {
        out << "Stopped by signal " << signal << ": resume with -resume " << state << "\n";
        // SIGINT, number 2, gives 130, as shells report it.
        return EXIT_SIGNAL_BASE + signal;
    }
    return EXIT_DONE;
}

} // namespace match
