/*
 * Turns the command line into an Options value, or into nothing and a sentence saying what is
 * wrong. The parser walks the arguments from left to right, splits off an attached value or takes
 * the next argument, and checks it before storing it. It gives up at the first mistake, so a
 * caller gets complete options or none. The help text states its defaults in words, so they have
 * to be kept in step with the constants in the header.
 */
#include "board/options.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace board {

namespace {

// The whole text must be one number within low and high. "80x", "+80" and the empty text fail, and
// a number too large for int fails through ec.
std::optional<int> number(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

// Keep these words in step with validEngineName, since the error messages quote them.
const char* const ENGINE_NAME_RULE =
    "the name of letters, digits, '-', '_' or '.' (and not \"person\")";

bool validEngineName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name == "person") return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error) {
    Options options;
    for (int k = 1; k < argc; ++k) {
        std::string_view arg = argv[k];
        std::string_view value;
        bool hasValue = false;
        // Only the first '=' splits, so "--engine=a=./b -x=1" becomes "--engine" with the value
        // "a=./b -x=1".
        if (const std::size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Moves k on when the value is the next argument, so that the loop does not read it as an
        // option. An attached empty value, as in "--port=", counts as given and is left to the
        // option's own check.
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (k + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            value = argv[++k];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version" && !hasValue) {
            options.version = true;
        } else if (arg == "--open" && !hasValue) {
            // With a value attached, as in "--open=1", this branch is passed over and the argument
            // ends as an unknown option.
            options.open = true;
        } else if (arg == "--port") {
            if (!takeValue()) return std::nullopt;
            const auto port = number(value, 0, 65535);
            if (!port) {
                error = "--port needs a number from 0 to 65535, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            options.port = *port;
        } else if (arg == "--host") {
            if (!takeValue()) return std::nullopt;
            if (value.empty()) {
                error = "--host needs an address";
                return std::nullopt;
            }
            options.host = value;
        } else if (arg == "--engine") {
            if (!takeValue()) return std::nullopt;
            // The command may contain further '=' signs: "a=./b -x=1" gives the name "a" and the
            // command "./b -x=1". Without any '=' the name is the whole value, and the next check
            // refuses it.
            const std::size_t eq = value.find('=');
            const std::string_view name = value.substr(0, eq);
            if (eq == std::string_view::npos || eq + 1 == value.size() || !validEngineName(name)) {
                error = std::string("--engine needs NAME=COMMAND, ") + ENGINE_NAME_RULE +
                        ", not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            // Only the --engine names given so far are compared; the names in an engines file are
            // not known here.
            for (const EngineSpec& e : options.engines)
                if (e.name == name) {
                    error = "--engine " + std::string(name) + " is given twice";
                    return std::nullopt;
                }
            EngineSpec engine;
            engine.name = name;
            engine.command = value.substr(eq + 1);
            options.engines.push_back(std::move(engine));
        } else if (arg == "--engines") {
            if (!takeValue()) return std::nullopt;
            if (value.empty() || !options.enginesFile.empty()) {
                error = value.empty() ? "--engines needs a file" : "--engines is given twice";
                return std::nullopt;
            }
            options.enginesFile = value;
            // The count so far marks the place for the file's engines. For "--engine a=x --engines
            // f --engine b=y" it is 1, between a and b.
            options.enginesFileAt = options.engines.size();
        } else if (arg == "--engine-analysis") {
            if (!takeValue()) return std::nullopt;
            if (!validEngineName(value)) {
                error = std::string("--engine-analysis needs the NAME of an engine, ") +
                        ENGINE_NAME_RULE;
                return std::nullopt;
            }
            // The name is not looked up, because its engine may be given later or come from the
            // engines file.
            options.analysisEngines.emplace_back(value);
        } else if (arg == "--turn-tolerance") {
            if (!takeValue()) return std::nullopt;
            const auto ms = number(value, 0, 600000);
            if (!ms) {
                error = "--turn-tolerance needs milliseconds from 0 to 600000";
                return std::nullopt;
            }
            options.turnToleranceMs = *ms;
        } else if (arg == "--idle-timeout") {
            if (!takeValue()) return std::nullopt;
            // Seven days are 604800 seconds, the figure the error repeats; zero is refused.
            const auto seconds = number(value, 1, 7 * 24 * 3600);
            if (!seconds) {
                error = "--idle-timeout needs seconds from 1 to 604800";
                return std::nullopt;
            }
            options.idleTimeoutSeconds = *seconds;
        } else {
            // Quotes argv[k] because arg has lost any attached value. No value was taken on this
            // path, so k still points at the option.
            error = "unknown option \"" + std::string(argv[k]) + "\"";
            return std::nullopt;
        }
    }
    return options;
}

std::string usageText() {
    return "Usage: vorlix-board [options]\n"
           "Serves a page on which to play Gomoku and Renju against pbrain engines.\n"
           "\n"
           "  --port N              port to listen on (default 8080; 0 picks a free one)\n"
           "  --host ADDR           address to listen on (default 127.0.0.1)\n"
           "  --engine NAME=COMMAND an engine to offer, started as /bin/sh -c \"exec COMMAND\";\n"
           "                        repeatable (default: vorlix=the pbrain-vorlix beside this "
           "program)\n"
           "  --engines FILE        the engines listed in FILE (JSON), offered in its order\n"
           "                        beside the --engine ones\n"
           "  --engine-analysis NAME  NAME speaks YXBOARD and YXNBEST (several best moves)\n"
           "  --open                open the page in the browser\n"
           "  --turn-tolerance MS   time an engine may exceed its turn time by (default 1000)\n"
           "  --idle-timeout S      close a game nobody touched for S seconds (default 1800)\n"
           "  --version             print the version and exit\n"
           "  --help                show this help\n";
}

} // namespace board
