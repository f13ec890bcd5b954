/*
 * Runs the protocol check's items in turn against one engine and prints a verdict for each item it
 * runs. The command line gives the engine's command and folder, and a single CheckSession carries
 * the process from item to item, starting a new one when the last has exited. The verdicts are
 * counted for the summary line and the exit status.
 */
#include "match/protocolCheck.h"

#include "match/checkItems.h"
#include "match/checkSession.h"

#include <csignal>
#include <filesystem>
#include <optional>

namespace match {

namespace {

// Status 1 also covers a folder that does not exist and an engine that cannot be started; warnings
// alone leave the status at 0.
constexpr int EXIT_PASSED = 0, EXIT_FAILED = 1, EXIT_USAGE = 2;
constexpr const char* USAGE = "usage: vorlix-match check -engine cmd=COMMAND [dir=DIR]";

struct CheckOptions {
    std::string cmd, dir, name;
};

// The options, or nothing with `error` saying why.
std::optional<CheckOptions> parseCheckOptions(const std::vector<std::string>& args,
                                              std::string& error) {
    CheckOptions o;
    bool engine = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] != "-engine") {
            error = "check takes only -engine, not " + args[k];
            return std::nullopt;
        }
        if (engine) {
            error = "check takes one engine, and -engine is given twice";
            return std::nullopt;
        }
        engine = true;
        // Looks one word ahead, so `k` ends on the last word taken and the outer loop's ++k moves
        // to the next option.
        for (; k + 1 < args.size() && !args[k + 1].starts_with("-"); ++k) {
            const std::string& word = args[k + 1];
            const std::size_t eq = word.find('=');
            const std::string key = word.substr(0, eq);
            // Without the test, npos + 1 would wrap to 0 and the value would be the whole word.
            const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
            if (eq == std::string::npos) {
                error = "-engine takes key=value words, and " + word + " is not one";
                return std::nullopt;
            }
            if (key == "cmd")
                o.cmd = value;
            else if (key == "dir")
                o.dir = value;
            else if (key == "name")
                o.name = value;
            else {
                error = "check knows the engine options cmd, dir and name, not " + key;
                return std::nullopt;
            }
        }
    }
    // Catches an empty command line, an -engine without words and an empty cmd= alike.
    if (o.cmd.empty()) {
        error = "check needs the engine's command: -engine cmd=COMMAND";
        return std::nullopt;
    }
    return o;
}

const char* verdictWord(Verdict v) {
    switch (v) {
    case Verdict::pass:
        return "PASS";
    case Verdict::warn:
        return "WARN";
    default:
        return "FAIL";
    }
}

// A line of the exchange, with a CR the check sent written out.
std::string shown(const std::string& line) {
    // A raw CR would send a terminal's cursor back to the start of the line and let the rest
    // overwrite it.
    std::string text;
    for (const char c : line) text += c == '\r' ? std::string("\\r") : std::string(1, c);
    return text;
}

void printExchange(const std::vector<std::string>& exchange, std::ostream& out) {
    // Keeps the newest lines: with a limit of 20, an exchange of 23 starts at index 3. The
    // comparison comes first because the unsigned subtraction would wrap on a short exchange.
    const std::size_t from =
        exchange.size() > FAILED_EXCHANGE_LINES ? exchange.size() - FAILED_EXCHANGE_LINES : 0;
    if (from > 0) out << "    ... " << from << " lines before\n";
    for (std::size_t k = from; k < exchange.size(); ++k)
        out << "    " << shown(exchange[k]) << "\n";
}

} // namespace

int runProtocolCheck(const std::vector<std::string>& args, std::ostream& out) {
    std::string error;
    const auto options = parseCheckOptions(args, error);
    if (!options) {
        out << "vorlix-match check: " << error << "\n" << USAGE << "\n";
        return EXIT_USAGE;
    }
    std::signal(SIGPIPE, SIG_IGN); // an engine that is gone makes writes fail, not the check
    std::error_code ec;
    // The overload with an error code returns false instead of throwing, so a missing folder gets
    // the same sentence as a plain file.
    if (!options->dir.empty() && !std::filesystem::is_directory(options->dir, ec)) {
        out << "vorlix-match check: cannot run the engine: " << options->dir
            << " is not a folder\n";
        return EXIT_FAILED;
    }
    out << "Checking " << (options->name.empty() ? options->cmd : options->name) << "\n";
    // Its destructor ends a process still running, whichever return below is taken.
    CheckSession session(options->cmd, options->dir);
    // Indexed by the verdict's numeric value; the summary line relies on pass, warn and fail being
    // 0, 1 and 2.
    int counts[3] = {0, 0, 0};
    for (const CheckItem& item : checkItems()) {
        if (!session.running() && !session.launch()) {
            out << "FAIL " << item.name << ": the engine could not be started\n";
            return EXIT_FAILED;
        }
        session.clearExchange();
        // Must follow clearExchange(): late lines then appear in this item's exchange, and they
        // are off the queue before the item reads its own answers.
        session.drain(); // lines written after the last item was judged
        const ItemResult r = item.run(session);
        ++counts[static_cast<int>(r.verdict)];
        out << verdictWord(r.verdict) << " " << item.name;
        if (r.verdict != Verdict::pass) {
            // "BEGIN: BEGIN: played..." reads "BEGIN: played...".
            const bool named = r.sentence.starts_with(item.name + ": ");
            out << ": " << (named ? r.sentence.substr(item.name.size() + 2) : r.sentence);
        }
        out << "\n";
        if (r.verdict == Verdict::fail) printExchange(session.exchange(), out);
        out.flush();
        // The remaining items are neither run nor counted, so the summary can add up to fewer than
        // the full list.
        if (r.stop) break;
    }
    out << "Summary: " << counts[0] << " PASS, " << counts[1] << " WARN, " << counts[2]
        << " FAIL\n";
    return counts[static_cast<int>(Verdict::fail)] > 0 ? EXIT_FAILED : EXIT_PASSED;
}

} // namespace match
