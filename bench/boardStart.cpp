/*
 * Forks and execs the program with its stdout on a pipe, then reads that pipe up to the first
 * newline and takes the port from the text.
 */
#include "bench/boardStart.h"

#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int ADDRESS_WAIT_MS = 10000; // for the board's first line

} // namespace

StartedBoard startBoard(const std::string& program, const std::vector<std::string>& arguments) {
    StartedBoard board;
    int out[2];
    if (pipe(out) != 0) return board;
    std::vector<std::string> words = {program, "--port", "0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers reach into the strings of words, so words must not change before execv.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    board.pid = fork();
    if (board.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execv(program.c_str(), argv.data());
        // A failed exec ends the child without running the parent's exit handlers; the parent
        // reads end of file and returns a pid with port -1.
        _exit(127);
    }
    // While the parent held this end open, read could not report end of file after the child's
    // exit.
    close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char buffer[256];
    while (board.pid > 0 && line.find('\n') == std::string::npos &&
           poll(&p, 1, ADDRESS_WAIT_MS) > 0) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // The last colon counts: "a:b:4321\n" gives 4321, as atoi stops at the newline.
    const std::size_t colon = line.rfind(':');
    if (colon != std::string::npos) board.port = std::atoi(line.c_str() + colon + 1);
    return board;
}
