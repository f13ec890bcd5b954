// vorlix-match: matches between pbrain engines from the command line, with Elo, SPRT,
// resume and shards. `vorlix-match [run] OPTIONS`, `vorlix-match check ...`,
// `vorlix-match merge A.json B.json ...`. SIGINT and SIGTERM stop the run and save it.
#include "manager/engineProcess.h"
#include "manager/seriesPlayer.h"
#include "match/merge.h"
#include "match/options.h"
#include "match/protocolCheck.h"
#include "match/run.h"
#include "vorlixVersion.h"

#include <csignal>
#include <iostream>
#include <thread>

namespace {

constexpr auto ENGINES_END_WAIT = manager::END_GRACE + std::chrono::seconds(1);

const char* USAGE =
    "usage: vorlix-match [run] -engine cmd=COMMAND name=NAME [key=value...] -engine ... "
    "[options]\n"
    "       vorlix-match check -engine cmd=COMMAND\n"
    "       vorlix-match merge A.json B.json ... [-json OUT]\n"
    "Engine keys: cmd name dir tc=MATCH/TURN thread maxmemory depth nodes tolerance "
    "option.KEY=VALUE conf=NAME\n"
    "Options: -engines FILE -each key=value... -rule 0|1|4 -boardsize N -games N -rounds N -repeat "
    "-gauntlet\n"
    "  -concurrency N [-force] -drawafter N -openings file=F [type=offset|pos]\n"
    "  [order=sequential|random] [srand=N] -transform -sgf FILE -msg FILE -json FILE\n"
    "  -sprt [elo0=E0] elo1=E1 [alpha=A] [beta=B] -resume [DIR] -shard K/N\n"
    "See man vorlix-match.\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && (words[0] == "--version" || words[0] == "-version")) {
        std::cout << "vorlix-match " VORLIX_VERSION "\n";
        return 0;
    }
    if (!words.empty() && (words[0] == "--help" || words[0] == "-help" || words[0] == "-h")) {
        std::cout << USAGE;
        return 0;
    }
    // A write to an engine that has gone must not end the runner.
    std::signal(SIGPIPE, SIG_IGN);
    if (!words.empty() && words[0] == "check")
        return match::runProtocolCheck({words.begin() + 1, words.end()}, std::cout);
    if (!words.empty() && words[0] == "merge")
        return match::runMerge({words.begin() + 1, words.end()}, std::cout, std::cerr);
    if (!words.empty() && words[0] == "run") words.erase(words.begin());

    std::string error;
    const auto options =
        match::parseOptions(words, static_cast<int>(std::thread::hardware_concurrency()), error);
    if (!options) {
        std::cerr << "vorlix-match: " << error << "\n" << USAGE;
        return match::EXIT_BAD_COMMAND;
    }

    // SIGINT and SIGTERM are taken by the signal thread; every thread started after this
    // blocks them (the engines get the default mask back).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    match::StopSwitch stopSwitch;
    std::thread([&] {
        for (;;) {
            int signal = 0;
            if (sigwait(&stopSignals, &signal) == 0) stopSwitch.stop(signal);
        }
    }).detach();

    const auto makePlayer = [](const std::vector<manager::SeriesEngine>& engines) {
        return manager::makeSeriesPlayer(engines);
    };
    const int status = match::runMatch(*options, makePlayer, std::cout, std::cerr, stopSwitch);
    manager::waitForAllEngines(ENGINES_END_WAIT);
    std::cout.flush();
    // The signal thread still waits: leave without destroying what it uses.
    std::_Exit(status);
}
