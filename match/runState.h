// The state of a run on disk, so that a killed run goes on where it stopped: a small state
// file, replaced atomically (written beside, then renamed) after every finished game, that
// says how many bytes of the journal (one JSON line per finished game), of the SGF file and
// of the -msg file hold finished games; what lies beyond is a game that was not saved and is
// cut off on resume. The runner owns both files, named after its first output.
#pragma once
#include "match/options.h"
#include "match/summary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace match {

constexpr const char* STATE_SUFFIX = ".state";
constexpr const char* JOURNAL_SUFFIX = ".games";
constexpr const char* DEFAULT_STATE_BASE = "vorlix-match"; // in the working folder

struct SavedRun {
    std::string id;
    std::vector<std::string> words; // the command line of the run
    std::string folder;             // its working folder, where relative paths start
    std::uint64_t seed = 0;
    long long journalBytes = 0, sgfBytes = 0, msgBytes = 0;
    int finished = 0;
    bool complete = false; // every game of the shard played, or the SPRT decided
};

// The state file of a command line: beside -json, else -sgf, else -msg, else in the working
// folder; the journal is the same name with JOURNAL_SUFFIX for STATE_SUFFIX.
std::string statePath(const MatchOptions& o);
std::string journalPath(const std::string& statePath);

// The state file `path` names: the file itself, or the one *.state file of a folder.
std::optional<std::string> findState(const std::string& path, std::string& error);

std::optional<SavedRun> readState(const std::string& path, std::string& error);
bool writeState(const std::string& path, const SavedRun& run, std::string& error);

// The games of the journal's first `bytes` bytes.
std::optional<std::vector<GameEntry>> readJournal(const std::string& path, long long bytes,
                                                  std::string& error);

// The size of a file, 0 when there is none.
long long fileBytes(const std::string& path);
// Cuts `path` to `bytes` when it is longer; false and `error` when that fails.
bool cutFile(const std::string& path, long long bytes, std::string& error);

} // namespace match
