#include "protocol/inputReader.h"

#include "protocol/moveRequest.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace {

bool wordIs(std::string_view word, std::string_view upperName) {
    if (word.size() != upperName.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        const char c =
            word[k] >= 'a' && word[k] <= 'z' ? static_cast<char>(word[k] - 'a' + 'A') : word[k];
        if (c != upperName[k]) return false;
    }
    return true;
}

} // namespace

bool isStopCommand(std::string_view line) {
    const std::string_view word = firstWord(line);
    return wordIs(word, "STOP") || wordIs(word, "YXSTOP");
}

struct InputReader::Shared {
    std::mutex mutex;
    std::condition_variable changed; // a line held or taken, or the input ended
    std::deque<InputLine> held;
    bool searching = false; // between searchBegins and searchEnds
    bool ended = false;     // the thread has read the end of the input
};

namespace {

using Shared = InputReader::Shared;

void readUntilTheEnd(std::istream& input, const std::shared_ptr<Shared>& shared) {
    InputLine line;
    for (;;) {
        const bool got = readLine(input, line);
        std::unique_lock lock(shared->mutex);
        if (!got) {
            shared->ended = true;
            shared->changed.notify_all();
            return;
        }
        shared->changed.wait(
            lock, [&] { return shared->held.size() < static_cast<size_t>(HELD_LINES_CAPACITY); });
        // Decided under the lock, so that a search cannot begin between the
        // test and the push and miss this line.
        if (shared->searching && isStopCommand(line.view())) {
            requestStop(engineControl);
            continue;
        }
        shared->held.push_back(line);
        shared->changed.notify_all();
    }
}

} // namespace

InputReader::InputReader(std::istream& input) : shared_(std::make_shared<Shared>()) {
    try {
        thread_ = std::thread(readUntilTheEnd, std::ref(input), shared_);
    } catch (const std::system_error&) {
        // Without a thread nothing is read during a search: the lines are
        // read here, one at a time, as the loop asks for them.
        direct_ = &input;
    }
}

InputReader::~InputReader() {
    if (!thread_.joinable()) return;
    bool ended;
    {
        std::lock_guard lock(shared_->mutex);
        ended = shared_->ended;
    }
    if (ended)
        thread_.join();
    else
        thread_.detach(); // it keeps its own reference to the shared state
}

bool InputReader::next(InputLine& line) {
    if (direct_) return readLine(*direct_, line);
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return !shared_->held.empty() || shared_->ended; });
    if (shared_->held.empty()) return false;
    line = shared_->held.front();
    shared_->held.pop_front();
    shared_->changed.notify_all();
    return true;
}

void InputReader::searchBegins() {
    std::lock_guard lock(shared_->mutex);
    shared_->searching = true;
    clearStopRequest(engineControl);
    // A STOP already held was sent after the command that asked for this
    // move: it stops this search exactly as if it had come a moment later.
    std::deque<InputLine>& held = shared_->held;
    const auto kept = std::remove_if(held.begin(), held.end(),
                                     [](const InputLine& l) { return isStopCommand(l.view()); });
    if (kept != held.end()) {
        held.erase(kept, held.end());
        requestStop(engineControl);
        shared_->changed.notify_all();
    }
}

void InputReader::searchEnds() {
    std::lock_guard lock(shared_->mutex);
    shared_->searching = false;
}
