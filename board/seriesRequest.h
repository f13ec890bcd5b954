// Reading the body of POST /api/series: the engines of a series, its games, board, times,
// threads, concurrency, openings book (a file's text in any form the match runner reads) and
// SPRT bounds, each malformed value refused with a sentence. The server calls it; no state.
#pragma once
#include "board/options.h"
#include "manager/game.h"
#include "manager/openings.h"
#include "manager/pairFigures.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

constexpr int MAX_SERIES_GAMES = 1000; // games of one series, every pairing together
constexpr int MAX_SERIES_ENGINES = 8;

struct SeriesSettings {
    std::vector<EngineSpec> engines; // two or more, every pair plays
    int games = 2;                   // per pairing
    bool repeat = true;              // each opening twice, colours swapped: game pairs
    int size = 15;
    manager::Rule rule = manager::Rule::freestyle;
    int turnMs = 5000;
    int matchMs = 0;                    // 0: no match clock
    std::vector<int> threads;           // by engine: INFO thread_num
    int concurrency = 1;                // games at once
    std::string openingsName;           // the book's file name; "" without a book
    std::string openingsText;           // its bytes
    std::vector<manager::Opening> book; // its openings, checked for the board and rule
    manager::SprtOptions sprt;          // on for two engines only
    int toleranceMs = 1000;             // the board's turn tolerance
};

// The series a body asks for:
//   {"engines": ["a", "b"], "games": 10, "repeat": true, "size": 15, "rule": "freestyle",
//    "turnMs": 5000, "matchMs": 0, "threads": 1, "concurrency": 2,
//    "openings": {"name": "book.txt", "text": "h8i9\n..."},
//    "sprt": {"elo0": 0, "elo1": 5, "alpha": 0.05, "beta": 0.05}}
// with every field but engines optional (threads: each engine's own from the engines file,
// else 1; no openings: every game from the empty board; no sprt: every game is played).
// Nothing with `error` when the body is malformed.
std::optional<SeriesSettings> parseSeriesRequest(std::string_view body,
                                                 const std::vector<EngineSpec>& engines,
                                                 int toleranceMs, std::string& error);

} // namespace board
