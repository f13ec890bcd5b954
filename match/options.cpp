/*
 * Turns the command line into checked MatchOptions. One pass over the words stores plain options
 * at once but keeps the words of -engine and -each as raw pairs, because what they mean depends on
 * options that may come later. A second step builds the engines from those pairs, and the checks
 * that involve several options come last. Helpers report a bad word by throwing Bad, which
 * parseOptions turns into the error sentence. Helpers that take `k` by reference move it over the
 * words they use.
 */
#include "match/options.h"

#include "manager/engineConfig.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace match {

namespace {

using manager::SeriesEngine;

// A failed check: the sentence for the person.
struct Bad {
    std::string why;
};

// Only the first character and the presence of "=" count: "-x=1" is taken for an option, while
// "=5" is a pair with an empty key, which the option's own key check then refuses.
bool isKeyValue(const std::string& word) {
    return !word.starts_with('-') && word.find('=') != std::string::npos;
}

// The whole text must be the number, so "", "12x" and "+5" give nothing, and so does a value too
// large for T. With an unsigned T, "-1" gives nothing either.
template <class T> std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Both bounds are allowed values. Callers that cast the result to int pass a `max` that fits in
// one, so the cast loses nothing.
long long integer(const std::string& option, const std::string& text, long long min,
                  long long max) {
    const auto v = number<long long>(text);
    if (!v || *v < min || *v > max)
        throw Bad{option + " takes a whole number from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", not \"" + text + "\""};
    return *v;
}

double decimal(const std::string& option, const std::string& text) {
    const auto v = number<double>(text);
    // from_chars reads "inf" and "nan" as doubles, hence the test for a finite value.
    if (!v || !std::isfinite(*v)) throw Bad{option + " takes a number, not \"" + text + "\""};
    return *v;
}

// Takes seconds and returns milliseconds, rounded to the nearest: "0.5" gives 500 and "0.0004"
// gives 0. The upper limit of 1e7 seconds is 1e10 ms, which needs more than 32 bits.
long long seconds(const std::string& option, const std::string& text) {
    const double s = decimal(option, text);
    if (s < 0 || s > 1e7) throw Bad{option + " takes seconds from 0, not \"" + text + "\""};
    return std::llround(s * 1000);
}

// tc=MATCH/TURN in seconds; tc=MATCH alone gives a match clock without a turn limit of
// its own.
void timeControl(SeriesEngine& e, const std::string& text) {
    const std::size_t slash = text.find('/');
    // "300/5" gives 300000 and 5000 ms, and "60" gives 60000 and 0. An empty half, as in "/5", is
    // refused by seconds().
    e.matchMs = seconds("tc", text.substr(0, slash));
    e.turnMs = slash == std::string::npos ? 0 : seconds("tc", text.substr(slash + 1));
    // Tested after rounding, so a tiny limit such as "0/0.0001" is refused as well.
    if (e.matchMs == 0 && e.turnMs == 0)
        throw Bad{"tc=" + text + " gives no time: write tc=MATCH/TURN in seconds, e.g. tc=0/1"};
}

// Sets one key of an engine. It runs for the -each pairs and then for the engine's own, so a later
// call overwrites an earlier value; only option.KEY adds to a list instead.
void engineKey(SeriesEngine& e, const std::string& key, const std::string& value) {
    if (key == "conf") return; // the engines file's entry, applied before every other word
    if (key == "cmd")
        e.command = value;
    else if (key == "name")
        e.name = value;
    else if (key == "dir")
        e.dir = value;
    else if (key == "tc")
        timeControl(e, value);
    else if (key == "thread")
        e.threads = static_cast<int>(integer("thread", value, 1, 1024));
    else if (key == "maxmemory")
        e.maxMemory = integer("maxmemory", value, 0, 1LL << 50);
    else if (key == "depth")
        e.depth = static_cast<int>(integer("depth", value, 1, 1000));
    else if (key == "nodes")
        e.nodes = integer("nodes", value, 1, 1LL << 60);
    else if (key == "tolerance")
        e.toleranceMs = seconds("tolerance", value);
    else if (key.starts_with("option.") && key.size() > 7) {
        // 7 is the length of "option.", so "option.hash" has the key "hash", and a bare "option."
        // falls through to the refusal below.
        if (value.find_first_of("\r\n") != std::string::npos)
            throw Bad{"option." + key.substr(7) + " holds a line end"};
        // Appended without looking for the same key, so a repeated key stays in the list twice,
        // the engine's own value after the one from -each.
        e.options.emplace_back(key.substr(7), value);
    } else
        throw Bad{"-engine has no key \"" + key +
                  "\" (conf, cmd, name, dir, tc, thread, maxmemory, "
                  "depth, nodes, tolerance, option.KEY)"};
}

// An engines file's entry as the words of an -engine: its command, folder, threads, memory
// and INFO lines.
void applyEntry(SeriesEngine& e, const manager::EngineEntry& entry) {
    // These assignments replace whole fields, the option list included, so the entry must be
    // applied before any key=value pair. Time limits are not touched and keep the defaults set by
    // parse().
    e.name = entry.name;
    e.command = entry.command;
    e.dir = entry.workingDirectory;
    e.threads = entry.threads;
    e.maxMemory = entry.memory;
    e.options = entry.info;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The value of conf=NAME among an engine's words, "" without one.
std::string confName(const Pairs& own) {
    std::string name;
    // No early exit: when conf is repeated, the last one counts.
    for (const auto& [key, v] : own)
        if (key == "conf") name = v;
    return name;
}

// Returns a reference into `entries`, which must outlive its use. The first entry with the name
// wins; the names passed on the way are collected for the refusal, which is reached only after all
// of them.
const manager::EngineEntry& entryNamed(const std::vector<manager::EngineEntry>& entries,
                                       const std::string& file, const std::string& name) {
    std::string known;
    for (const manager::EngineEntry& entry : entries) {
        if (entry.name == name) return entry;
        known += (known.empty() ? "" : ", ") + entry.name;
    }
    throw Bad{"the engines file " + file + " has no engine \"" + name + "\" (it has " + known +
              ")"};
}

// The key=value words after an option, from `k`; `k` ends on the last one taken.
Pairs keyValues(const std::vector<std::string>& words, std::size_t& k) {
    Pairs pairs;
    while (k + 1 < words.size() && isKeyValue(words[k + 1])) {
        const std::string& w = words[++k];
        // Splits at the first "=" only, so "cmd=./engine --level=3" keeps "./engine --level=3" as
        // its value.
        const std::size_t eq = w.find('=');
        pairs.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
    return pairs;
}

// Advances `k` to the value and returns a reference into `words`. A word with a leading dash
// counts as the next option, so "-games -5" is reported as a missing value.
const std::string& value(const std::vector<std::string>& words, std::size_t& k) {
    if (k + 1 >= words.size() || words[k + 1].starts_with("-"))
        throw Bad{words[k] + " needs a value"};
    return words[++k];
}

void sprtOptions(SprtOptions& s, const Pairs& pairs) {
    s.on = true;
    for (const auto& [key, v] : pairs) {
        if (key == "elo0")
            s.p.elo0 = decimal("elo0", v);
        else if (key == "elo1")
            s.p.elo1 = decimal("elo1", v);
        else if (key == "alpha")
            s.p.alpha = decimal("alpha", v);
        else if (key == "beta")
            s.p.beta = decimal("beta", v);
        else
            throw Bad{"-sprt has no key \"" + key + "\" (elo0, elo1, alpha, beta)"};
    }
    // Checked once after the loop, since the parameters are judged together and the keys may come
    // in any order. A bare -sprt reaches this with the defaults.
    const std::string why = manager::sprtParametersError(s.p);
    if (!why.empty()) throw Bad{"-sprt: " + why};
}

void openingOptions(MatchOptions& o, const Pairs& pairs) {
    for (const auto& [key, v] : pairs) {
        if (key == "file")
            o.openingsFile = v;
        else if (key == "type") {
            const auto type = manager::openingTypeFromName(v);
            if (!type) throw Bad{"-openings type is offset or pos, not \"" + v + "\""};
            o.openingType = *type;
        } else if (key == "order") {
            if (v != "sequential" && v != "random")
                throw Bad{"-openings order is sequential or random, not \"" + v + "\""};
            o.randomOrder = v == "random";
        } else if (key == "srand") {
            const auto seed = number<std::uint64_t>(v);
            if (!seed) throw Bad{"-openings srand takes a whole number from 0, not \"" + v + "\""};
            // The seed is optional, so srand=0 stays distinct from no srand at all.
            o.seed = *seed;
        } else
            throw Bad{"-openings has no key \"" + key + "\" (file, type, order, srand)"};
    }
    // Looks at the stored name, so a second -openings may leave out file= when an earlier one gave
    // it.
    if (o.openingsFile.empty()) throw Bad{"-openings needs file=FILE"};
}

manager::Rule ruleOf(const std::string& text) {
    if (text == "0") return manager::Rule::freestyle;
    if (text == "1") return manager::Rule::exact;
    if (text == "4") return manager::Rule::renju;
    throw Bad{"-rule is 0 (freestyle), 1 (exact five) or 4 (Renju), not \"" + text + "\""};
}

MatchOptions parse(const std::vector<std::string>& words, int cores) {
    MatchOptions o;
    o.words = words;
    // One list of pairs for each -engine, in the order given.
    std::vector<Pairs> engines;
    Pairs each;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& w = words[k];
        if (w == "-engine") {
            engines.push_back(keyValues(words, k));
        } else if (w == "-engines") {
            o.enginesFile = value(words, k);
        } else if (w == "-each") {
            const Pairs p = keyValues(words, k);
            // Several -each add up in one list; for the same key the later one wins.
            each.insert(each.end(), p.begin(), p.end());
        } else if (w == "-rule") {
            o.rule = ruleOf(value(words, k));
        } else if (w == "-boardsize") {
            o.boardSize = static_cast<int>(integer(w, value(words, k), MIN_BOARD, MAX_BOARD));
        } else if (w == "-games") {
            o.games = static_cast<int>(integer(w, value(words, k), 1, 100000000));
        } else if (w == "-rounds") {
            o.rounds = static_cast<int>(integer(w, value(words, k), 1, 100000000));
        } else if (w == "-repeat") {
            o.repeat = true;
        } else if (w == "-gauntlet") {
            o.gauntlet = true;
        } else if (w == "-concurrency") {
            o.concurrency = static_cast<int>(integer(w, value(words, k), 1, 4096));
        } else if (w == "-force") {
            o.force = true;
        } else if (w == "-drawafter") {
            o.drawAfter = static_cast<int>(integer(w, value(words, k), 0, MAX_BOARD * MAX_BOARD));
        } else if (w == "-openings") {
            openingOptions(o, keyValues(words, k));
        } else if (w == "-transform") {
            o.transform = true;
        } else if (w == "-sgf") {
            o.sgfFile = value(words, k);
        } else if (w == "-msg") {
            o.msgFile = value(words, k);
        } else if (w == "-json") {
            o.jsonFile = value(words, k);
        } else if (w == "-sprt") {
            sprtOptions(o.sprt, keyValues(words, k));
        } else if (w == "-resume") {
            o.resume = true;
            // The path is optional: "-resume -force" leaves it empty and goes on with -force as
            // the next option.
            if (k + 1 < words.size() && !words[k + 1].starts_with("-")) o.resumePath = words[++k];
        } else if (w == "-shard") {
            const std::string& text = value(words, k);
            const auto shard = manager::parseShard(text);
            if (!shard) throw Bad{"-shard is K/N with 1 <= K <= N, not \"" + text + "\""};
            o.shard = *shard;
        } else if (isKeyValue(w)) {
            throw Bad{"\"" + w + "\" follows no option that takes key=value words"};
        } else {
            throw Bad{"unknown option \"" + w + "\""};
        }
    }
    // On this path o.engines is empty and none of the checks below has run.
    if (o.resume && !o.resumePath.empty() && engines.empty()) return o; // all from the state

    std::vector<manager::EngineEntry> entries;
    if (!o.enginesFile.empty()) {
        std::string why;
        auto read = manager::readEngineConfig(o.enginesFile, why);
        if (!read) throw Bad{why};
        entries = std::move(*read);
    }
    std::set<std::string> names;
    for (const Pairs& own : engines) {
        SeriesEngine e;
        // Defaults go in first, so that a key given later replaces them: tc=60 sets the turn limit
        // to 0, not to this default.
        e.turnMs = DEFAULT_TURN_MS;
        e.toleranceMs = DEFAULT_TOLERANCE_MS;
        // conf=NAME first, so that every other word overrides the file.
        if (const std::string conf = confName(own); !conf.empty()) {
            if (o.enginesFile.empty()) throw Bad{"conf=" + conf + " needs -engines FILE"};
            applyEntry(e, entryNamed(entries, o.enginesFile, conf));
        }
        // -each first, so that the engine's own words win (its options are sent after).
        for (const auto& [key, v] : each) engineKey(e, key, v);
        for (const auto& [key, v] : own) engineKey(e, key, v);
        // Tested only now, because the command may also come from the conf entry or from -each.
        if (e.command.empty()) throw Bad{"-engine needs cmd=COMMAND"};
        if (e.name.empty()) {
            // The name becomes the program's file name: "./bin/foo --fast" is cut to "./bin/foo"
            // and then to "foo". Without a slash, npos + 1 is 0 and the whole word stays.
            const std::string first = e.command.substr(0, e.command.find(' '));
            e.name = first.substr(first.find_last_of('/') + 1);
        }
        // Derived names count too, so the same program given twice without name= is refused.
        if (!names.insert(e.name).second)
            throw Bad{"two engines are named \"" + e.name + "\": give each its own name=NAME"};
        o.engines.push_back(std::move(e));
    }
    if (o.engines.size() < 2) throw Bad{"a match needs at least two -engine cmd=COMMAND"};
    if (o.engines.size() > static_cast<std::size_t>(MAX_ENGINES))
        throw Bad{"a match takes at most " + std::to_string(MAX_ENGINES) + " engines"};
    // Waits until the pass is over, because -rule and -boardsize may come in either order.
    if (const std::string why = manager::sizeRefusal(o.boardSize, o.rule); !why.empty())
        throw Bad{why + " (-rule 4 needs -boardsize " + std::to_string(MIN_BOARD) + " to " +
                  std::to_string(manager::MAX_RENJU_SIZE) + ")"};
    if (o.concurrency > cores && !o.force)
        throw Bad{"-concurrency " + std::to_string(o.concurrency) + " is above the " +
                  std::to_string(cores) + " cores of this machine (add -force to run anyway)"};
    if (o.sprt.on && o.engines.size() != 2) throw Bad{"-sprt needs exactly two engines"};
    // Tests whether a seed was given, not its value, so srand=0 is enough.
    if (o.shard.count > 1 && !o.seed && (o.randomOrder || o.transform))
        throw Bad{"-shard with order=random or -transform needs -openings srand=N, so that "
                  "every shard computes the same schedule"};
    return o;
}

} // namespace

std::optional<MatchOptions> parseOptions(const std::vector<std::string>& words, int cores,
                                         std::string& error) {
    error.clear();
    try {
        // Only Bad is caught here; any other exception goes on to the caller.
        return parse(words, cores);
    } catch (const Bad& bad) {
        error = bad.why;
        return std::nullopt;
    }
}

} // namespace match
