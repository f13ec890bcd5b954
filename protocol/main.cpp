// Process entry: the engine reads commands from standard input until END.
// `pbrain-vorlix --version` prints the version and exits; other arguments are ignored.
// A reader thread owns standard input, so that STOP reaches a running search.
#include "protocol/commandLoop.h"
#include "protocol/inputReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <timeapi.h>
#endif

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "pbrain-vorlix " VORLIX_VERSION "\n";
        return 0;
    }
#ifdef _WIN32
    // The console behaves as on Linux: replies leave byte for byte (no CRLF
    // translation), a CR before LF reaches the command loop, which reads it as
    // a blank, and the watchdog's 1 ms sleeps last about 1 ms instead of a
    // 15.6 ms scheduler tick.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    timeBeginPeriod(1);
#endif
    std::ios::sync_with_stdio(false);
    {
        InputReader reader(std::cin);
        runCommandLoop(reader);
    }
    // After END the reader thread may still be blocked reading standard input.
    // Leaving without the exit handlers means nothing it may hold (a runtime's
    // stream lock, on some systems) is waited for or torn down under it.
    std::fflush(stdout);
    std::_Exit(0);
}
