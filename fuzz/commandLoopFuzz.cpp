// libFuzzer target: runs the real command loop in process on arbitrary bytes.
// Every input starts from the start-up settings; move budgets are held to a few
// milliseconds so that each search ends quickly. Beyond the sanitizers' checks,
// every reply must be a protocol line and the game record must stay a set of
// distinct cells on the board.
#include "protocol/commandLoop.h"
#include "protocol/reply.h"
#include "protocol/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <streambuf>
#include <string_view>

namespace {

// timeout_turn at most this: a budget of at most 10 ms per move.
constexpr int FUZZ_TIMEOUT_TURN = 110;

// An unbuffered view of the fuzz input. The command loop reads it one byte at a
// time, so every INFO line the input holds has been executed before the next
// byte is taken; holding the turn timeout down on every read therefore caps the
// budget of every move request, whatever the input sends, without any hook in
// the engine.
class CappedInput : public std::streambuf {
  public:
    CappedInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  protected:
    int_type underflow() override {
        capBudget();
        return pos_ < size_ ? traits_type::to_int_type(static_cast<char>(data_[pos_]))
                            : traits_type::eof();
    }
    int_type uflow() override {
        capBudget();
        return pos_ < size_ ? traits_type::to_int_type(static_cast<char>(data_[pos_++]))
                            : traits_type::eof();
    }

  private:
    static void capBudget() { timeoutTurn = std::min(timeoutTurn, FUZZ_TIMEOUT_TURN); }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "fuzz invariant broken: %s: \"%.*s\"\n", what,
                 static_cast<int>(line.size()), line.data());
    std::abort();
}

// A plain decimal number without a sign or leading zeros, taken from the front.
bool takeNumber(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    if (n == 0 || (n > 1 && text[0] == '0')) return false;
    text.remove_prefix(n);
    return true;
}

bool isMoveLine(std::string_view line) {
    if (!takeNumber(line) || line.empty() || line[0] != ',') return false;
    line.remove_prefix(1);
    return takeNumber(line) && line.empty();
}

void checkReplies(std::string_view out) {
    while (!out.empty()) {
        const size_t end = out.find('\n');
        if (end == std::string_view::npos) fail("reply without a line end", out);
        const std::string_view line = out.substr(0, end);
        out.remove_prefix(end + 1);
        if (line == "OK" || line == "ERROR" || line == "ERROR message" || line == READY_LINE ||
            line == ABOUT_LINE || isMoveLine(line) || line.substr(0, 8) == "MESSAGE ")
            continue;
        fail("not a protocol line", line);
    }
}

void checkRecord() {
    if (gameRecord.count < 0 || gameRecord.count > RECORD_CAPACITY) fail("record count", "");
    bool taken[CELL_STRIDE * CELL_STRIDE] = {};
    for (int t = 0; t < gameRecord.count; ++t) {
        const int cell = gameRecord.moves[t];
        if (cell < 0 || cellX(cell) >= boardSize || cellY(cell) >= boardSize)
            fail("record cell off the board", "");
        if (taken[cell]) fail("record cell given twice", "");
        taken[cell] = true;
    }
}

// Replies of one input, kept in memory for the line check.
char* replyText = nullptr;
size_t replySize = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetSettings();
    timeoutTurn = FUZZ_TIMEOUT_TURN;
    replyStream = open_memstream(&replyText, &replySize);
    if (!replyStream) std::abort();
    CappedInput buffer(data, size);
    std::istream input(&buffer);
    runCommandLoop(input);
    std::fclose(replyStream);
    replyStream = stdout;
    checkReplies(std::string_view(replyText, replySize));
    std::free(replyText);
    replyText = nullptr;
    checkRecord();
    return 0;
}
