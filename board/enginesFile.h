// The board's engines from the command line made whole: the engines of --engines FILE (read
// with the manager's engines file reader) where the option stood, and the --engine-analysis
// marks. main calls it once, after parseOptions.
#pragma once
#include "board/options.h"

#include <string>

namespace board {

// Adds the file's engines to `options.engines` and marks the analysis engines; false with a
// sentence in `error` (the file, the place, what is wrong) when the file cannot be read or
// parsed, names an engine the board cannot offer (a bad name, one given twice, a working
// folder that is not there), or --engine-analysis names no engine.
bool resolveEngines(Options& options, std::string& error);

} // namespace board
