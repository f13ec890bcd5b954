// Starting a vorlix-board for the board's benchmarks: the program on a free port with the
// arguments given, and the port read from the address line it prints first. The latency and
// load benchmarks call it; the caller owns the process and ends it.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct StartedBoard {
    pid_t pid = -1; // -1 when it could not be started
    int port = -1;  // -1 when it printed no address within the wait
};

StartedBoard startBoard(const std::string& program, const std::vector<std::string>& arguments);
