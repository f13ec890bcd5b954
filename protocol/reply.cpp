/*
 * Sends length-counted lines to one stream, each flushed at once.
 */
#include "protocol/reply.h"

std::FILE* replyStream = stdout;

void sendLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), replyStream);
    std::fputc('\n', replyStream);
    std::fflush(replyStream);
}
