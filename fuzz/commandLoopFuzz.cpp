// libFuzzer target: runs the real command loop in process on arbitrary bytes,
// with the replies thrown away. Every input starts from the start-up settings;
// move budgets are held to a few milliseconds so that each search ends quickly.
#include "protocol/commandLoop.h"
#include "protocol/reply.h"
#include "protocol/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <streambuf>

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    replyStream = std::fopen("/dev/null", "w");
    return replyStream ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetSettings();
    timeoutTurn = FUZZ_TIMEOUT_TURN;
    CappedInput buffer(data, size);
    std::istream input(&buffer);
    runCommandLoop(input);
    return 0;
}
