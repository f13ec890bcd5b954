// Where the command loop takes its lines from. StreamInput reads on the
// caller's thread, so nothing is read while a search runs (in-process tests,
// the fuzzer); InputReader is a thread that owns the stream and goes on
// reading during a search: STOP becomes a stop request, every other line is
// held in a queue for the loop, in order. main runs the loop on an InputReader.
#pragma once
#include "protocol/lineParsing.h"

#include <istream>
#include <memory>
#include <string_view>
#include <thread>

// Lines the reader holds at most; past it the reader waits for the loop to
// take some, so that a flood of input cannot use up memory.
constexpr int HELD_LINES_CAPACITY = 4096;

// True when the command word is STOP or YXSTOP, in any letter case.
bool isStopCommand(std::string_view line);

class CommandInput {
  public:
    virtual ~CommandInput() = default;
    // The next line; false once the input has ended and every line was taken.
    virtual bool next(InputLine& line) = 0;
    // Around one move request: a STOP read between the two (or held before
    // the first, behind the command that asked for the move) stops its search.
    virtual void searchBegins() {}
    virtual void searchEnds() {}
};

class StreamInput final : public CommandInput {
  public:
    explicit StreamInput(std::istream& input) : input_(input) {}
    bool next(InputLine& line) override { return readLine(input_, line); }

  private:
    std::istream& input_;
};

class InputReader final : public CommandInput {
  public:
    // Starts the reader thread on `input`, which it alone reads from then on.
    explicit InputReader(std::istream& input);
    // Joins the thread once the input has ended. Otherwise the thread may be
    // blocked in a read that nothing can interrupt: it is left detached with
    // the state it needs, and the process may exit under it; `input` must then
    // live as long as the process (standard input does).
    ~InputReader() override;
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    bool next(InputLine& line) override;
    void searchBegins() override;
    void searchEnds() override;

    struct Shared; // the queue and flags, shared with the thread

  private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::istream* direct_ = nullptr; // the stream, read here, when no thread could start
};
