/*
 * Completes the parsed options in place, first splicing the engines of a file into the engine
 * list, then marking those named for analysis. Marking has to come second, because a marked name
 * may belong to an engine that only the file gives. The file's entries are all checked before one
 * is inserted, so a refused file leaves the list as it was.
 */
#include "board/enginesFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace board {

namespace {

// A path that stat cannot reach counts as no folder, whatever the cause; a symbolic link to a
// folder passes, since stat follows links.
bool isFolder(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

} // namespace

bool resolveEngines(Options& options, std::string& error) {
    if (!options.enginesFile.empty()) {
        const std::string& file = options.enginesFile;
        auto entries = manager::readEngineConfig(file, error);
        if (!entries) return false;
        for (std::size_t k = 0; k < entries->size(); ++k) {
            const EngineSpec& e = (*entries)[k];
            const std::string place =
                file + ", engine " + std::to_string(k + 1) + " (\"" + e.name + "\"): ";
            if (!validEngineName(e.name)) {
                error = place + "the board needs " + ENGINE_NAME_RULE + ", 64 at most";
                return false;
            }
            // The file's entries join the list only after this loop, so a match here comes from
            // the list as it stood before.
            const bool given = std::any_of(options.engines.begin(), options.engines.end(),
                                           [&](const EngineSpec& o) { return o.name == e.name; });
            if (given) {
                error = place + "an --engine option gives the same name";
                return false;
            }
            if (!e.workingDirectory.empty() && !isFolder(e.workingDirectory)) {
                error =
                    place + "the workingDirectory \"" + e.workingDirectory + "\" is not a folder";
                return false;
            }
        }
        // enginesFileAt must not exceed the list's size: with A, B and position 1, a file of X, Y
        // gives A, X, Y, B.
        options.engines.insert(options.engines.begin() +
                                   static_cast<std::ptrdiff_t>(options.enginesFileAt),
                               entries->begin(), entries->end());
    }
    for (const std::string& name : options.analysisEngines) {
        auto it = std::find_if(options.engines.begin(), options.engines.end(),
                               [&](const EngineSpec& e) { return e.name == name; });
        if (it == options.engines.end()) {
            error = "--engine-analysis " + name + ": no engine of that name is given";
            return false;
        }
        it->analysis = true;
    }
    return true;
}

} // namespace board
