// vorlix-board: serves the page on which people play engines, and manages the engines.
// Prints its address, serves until SIGINT or SIGTERM, then ends every engine and exits.
#include "board/browserLauncher.h"
#include "board/enginesFile.h"
#include "board/options.h"
#include "board/server.h"
#include "vorlixVersion.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

// The folder of this program, where pbrain-vorlix is built too.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<std::size_t>(n));
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = board::parseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "vorlix-board: " << error << "\n"
                  << "Try vorlix-board --help.\n";
        return 2;
    }
    if (options->help) {
        std::cout << board::usageText();
        return 0;
    }
    if (options->version) {
        std::cout << "vorlix-board " VORLIX_VERSION "\n";
        return 0;
    }
    if (!board::resolveEngines(*options, error)) {
        std::cerr << "vorlix-board: " << error << "\n";
        return 2;
    }
    if (options->engines.empty()) {
        board::EngineSpec vorlix;
        vorlix.name = board::DEFAULT_ENGINE_NAME;
        vorlix.command = board::shellQuoted(programFolder() + "/pbrain-vorlix");
        options->engines.push_back(std::move(vorlix));
    }

    // A write to an engine that has gone must not end the board; SIGINT and SIGTERM are
    // taken by sigwait below, so every thread started from here on blocks them.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    board::Server server(*options);
    if (server.bind(error) < 0) {
        std::cerr << "vorlix-board: " << error << "\n";
        return 1;
    }
    std::printf("Vorlix board on %s\n", server.address().c_str());
    std::fflush(stdout);
    std::thread serving([&] { server.run(); });
    if (options->open) board::openInBrowser(server.address() + "/");

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.shutdown();
    serving.join();
    return 0;
}
