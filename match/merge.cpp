/*
 * Combines the JSON summaries of several shards into one result. Inputs are parsed and checked
 * first, then their games are gathered in one list, with a map from slot to file that exposes
 * overlaps. The sorted list feeds a Standings, from which both the printed tables and the optional
 * merged summary are made. The output file is opened only after the inputs have passed.
 */
#include "match/merge.h"

#include "manager/standings.h"
#include "match/report.h"
#include "match/run.h"
#include "match/summary.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace match {

namespace {

// Keeps the file's name beside its contents, so that a refusal in the later loops can say which
// file it means.
struct Summary {
    std::string file;
    Json json;
};

} // namespace

int runMerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto bad = [&](const std::string& why) {
        err << "vorlix-match merge: " << why << "\n";
        return EXIT_BAD_COMMAND;
    };
    std::vector<std::string> files;
    std::string jsonOut;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "-json") {
            if (k + 1 == args.size()) return bad("-json needs a file");
            jsonOut = args[++k];
        } else if (args[k].starts_with("-")) {
            return bad("unknown option \"" + args[k] + "\"");
        } else {
            files.push_back(args[k]);
        }
    }
    if (files.empty()) return bad("give the summaries to merge: merge A.json B.json ...");

    std::vector<Summary> summaries;
    for (const std::string& f : files) {
        std::ifstream in(f);
        if (!in) return bad("cannot read " + f);
        // The catch also covers valid JSON whose top level is not an object: value() throws there,
        // and the file is refused like an unparsable one.
        try {
            summaries.push_back({f, Json::parse(in)});
            const Json& j = summaries.back().json;
            if (j.value("program", "") != "vorlix-match" || !j.contains("run") ||
                !j.contains("games"))
                return bad(f + " is not a vorlix-match summary");
        } catch (const Json::exception&) {
            return bad(f + " is not JSON");
        }
    }
    const Json& first = summaries.front().json;
    const std::string run = first.at("run").get<std::string>();
    std::map<int, std::string> owner; // slot -> the summary that holds it
    std::vector<GameEntry> games;
    for (const Summary& s : summaries) {
        if (s.json.at("run").get<std::string>() != run)
            return bad(s.file + " is a summary of another run than " + summaries.front().file);
        for (const Json& g : s.json.at("games")) {
            const auto e = gameFromJson(g);
            if (!e) return bad(s.file + " holds a game that cannot be read");
            // emplace leaves an existing owner in place, so `it` names the summary that had the
            // slot first. Slots count from 0 and the message from 1: slot 6 is called game 7.
            const auto [it, fresh] = owner.emplace(e->slot.slot, s.file);
            if (!fresh)
                return bad("game " + std::to_string(e->slot.slot + 1) + " is in both " +
                           it->second + " and " + s.file);
            games.push_back(*e);
        }
    }
    // Slots are unique by now, so the result no longer depends on the order in which the files
    // were given.
    std::sort(games.begin(), games.end(),
              [](const GameEntry& a, const GameEntry& b) { return a.slot.slot < b.slot.slot; });

    // Names, options and the scheduled count are read from the first summary alone; the others
    // were matched with it only by run.
    const std::vector<std::string> names = first.at("engines").get<std::vector<std::string>>();
    const Json& options = first.at("options");
    const bool pentanomial = options.value("repeat", false);
    SprtOptions sprt;
    if (options.contains("sprt")) {
        const Json& s = options.at("sprt");
        sprt.on = true;
        sprt.p = {s.at("elo0").get<double>(), s.at("elo1").get<double>(),
                  s.at("alpha").get<double>(), s.at("beta").get<double>()};
    }
    manager::Standings standings({});
    for (const GameEntry& e : games) standings.add(e.slot, e.result, e.reason);
    const int scheduled = first.value("scheduledGames", 0);
    out << "Merged " << games.size() << " of " << scheduled << " games from " << summaries.size()
        << " summaries:\n";
    for (const manager::PairStandings& p : standings.pairs())
        out << standingsText(p, names, pentanomial, sprt);
    out << reasonTable(standings.total());

    if (!jsonOut.empty()) {
        Json list = Json::array();
        for (const GameEntry& e : games) list.push_back(gameJson(e, names));
        // Starts as a copy of the first summary, so fields not replaced below, such as its
        // options, stay as that shard wrote them.
        Json merged = first;
        merged["games"] = list;
        merged["standings"] = standingsJson(standings, names, pentanomial, sprt);
        merged["reasons"] = standings.total().reasons;
        merged["merged"] = files;
        merged["stopped"] = "";
        std::ofstream f(jsonOut);
        // The standings are already printed when this refusal comes.
        if (!(f << merged.dump(2) << "\n")) return bad("cannot write " + jsonOut);
    }
    return 0;
}

} // namespace match
