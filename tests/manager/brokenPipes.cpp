// The front ends ignore SIGPIPE, so that a write to an engine that is gone fails instead of
// ending the manager; the tests of the core, which start engines in their own process, do
// the same before any test runs (the match runner's tests link this file too).
#include <csignal>

namespace {

const bool brokenPipesIgnored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

} // namespace
