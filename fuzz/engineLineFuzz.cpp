// libFuzzer target: the reader of engine lines on arbitrary bytes, cut into lines as the engine
// process cuts them. Beyond the sanitizers' checks, every value must hold together: a move only
// on an answer, a realtime mark only on a MESSAGE line, nothing of INFO taken as an answer, and
// every PV within its bound.
#include "manager/engineLine.h"
#include "manager/engineProcess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace manager;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LineReader reader;
    LineSplitter splitter;
    const auto read = [&](std::string line) {
        const LineValue v = reader.read(line);
        check(v.kind == lineKind(line));
        check(!v.move || v.kind == LineKind::other);
        check(!v.realtime || v.kind == LineKind::message);
        check(!v.report || v.kind == LineKind::message || v.kind == LineKind::notice);
        if (v.report) {
            check(v.report->pv.size() <= MAX_PV_MOVES);
            check(v.report->rank >= 0);
            check(!v.report->winRate || (*v.report->winRate >= 0 && *v.report->winRate <= 1));
            check(!(v.report->eval && v.report->mate));
        }
        parseFigure(line);
        check(parsePv(line).size() <= MAX_PV_MOVES);
    };
    splitter.feed(std::string_view(reinterpret_cast<const char*>(data), size), read);
    splitter.finish(read);
    return 0;
}
