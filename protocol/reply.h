// The one way out to the manager: every reply and MESSAGE line is written
// whole, ended and flushed at once. Tests and the fuzzer may redirect it.
#pragma once
#include <cstdio>
#include <string_view>

extern std::FILE* replyStream; // standard output unless redirected

void sendLine(std::string_view line);
