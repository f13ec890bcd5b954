/*
 * Serves the board over HTTP: the JSON interface for games and series, their event streams, and
 * the web page itself. The constructor sets up the library and registers the routes; bind() must
 * then succeed before run(), which blocks until shutdown() is called from another thread. A
 * request first passes the pre-routing checks of host, origin and declared length, then goes to
 * the first route that matches, which looks up a game or series and answers with its current JSON
 * or an error sentence. Game and series streams share one count of open streams.
 */
#include "board/server.h"

#include "board/gameJson.h"
#include "board/hostCheck.h"
#include "board/seriesRequest.h"
#include "board/webAssets.h"

#include <charconv>
#include <httplib.h>
#include <sys/socket.h>

namespace board {

namespace {

constexpr const char* JSON_TYPE = "application/json";

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(jsonText(body), JSON_TYPE);
}

void answerError(httplib::Response& res, int status, const std::string& why) {
    answer(res, status, errorObject(why));
}

// The object is built after the action, so a client sees the state its own request led to, or a
// later one if an engine has moved meanwhile.
void answerGame(httplib::Response& res, int status, const Match& match) {
    res.status = status;
    res.set_content(match.gameObjectText(), JSON_TYPE);
}

// The 413 sentence states the cap in words, so it has to change together with MAX_BODY_BYTES.
const char* statusSentence(int status) {
    switch (status) {
    case 400:
        return "the request is malformed";
    case 404:
        return "there is nothing at this address";
    case 405:
        return "this method is not allowed here";
    case 413:
        return "the request body is over 64 KiB";
    case 414:
        return "the address is too long";
    default:
        return "the request failed";
    }
}

// The Content-Length a request declares; 0 without one (the library caps chunked bodies).
unsigned long long declaredLength(const httplib::Request& req) {
    const std::string text = req.get_header_value("Content-Length");
    unsigned long long length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    // A number too large for 64 bits counts as the largest one, so that the length check refuses
    // it instead of taking it for 0.
    if (ec == std::errc::result_out_of_range) return ~0ULL;
    // Digits at the start are enough: "100abc" gives 100, while an empty or wordy value gives 0.
    return ec == std::errc() ? length : 0;
}

// Reads a request's body, at most MAX_BODY_BYTES of it; false with the error answered
// (413 beyond the cap) otherwise. The connection is then closed, as the rest is unread.
bool readBody(const httplib::ContentReader& reader, httplib::Response& res, std::string& body) {
    bool tooLong = false;
    const bool read = reader([&](const char* data, std::size_t length) {
        // Tested before appending, so the body never grows beyond the cap; a body of exactly
        // MAX_BODY_BYTES still passes.
        if (body.size() + length > MAX_BODY_BYTES) {
            tooLong = true;
            // Returning false makes the library stop reading and report failure. tooLong then
            // tells this case from a broken connection, which gets 400.
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (read && !tooLong) return true;
    res.set_header("Connection", "close");
    if (tooLong)
        answerError(res, 413, statusSentence(413));
    else
        answerError(res, 400, "the request body could not be read");
    return false;
}

} // namespace

// games_ is built from options_, not from the moved parameter, so options_ has to be declared
// before it in the class.
Server::Server(Options options)
    : options_(std::move(options)), games_(std::chrono::seconds(options_.idleTimeoutSeconds)),
      http_(std::make_unique<httplib::Server>()) {
    // The library takes ownership of the pool. An open event stream holds one of its threads for
    // as long as it lasts, so the pool has to be larger than MAX_EVENT_STREAMS for other requests
    // to be served.
    http_->new_task_queue = [] { return new httplib::ThreadPool(THREAD_POOL_SIZE); };
    http_->set_payload_max_length(MAX_BODY_BYTES);
    // Events are small writes; without this the system may hold them back to join them with later
    // ones.
    http_->set_tcp_nodelay(true);
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, with which a second board
    // would share the port and receive some of the first one's requests.
    http_->set_socket_options([this](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Kept for bind(), which calls listen on the same socket again.
        listenSocket_ = sock;
    });
    // An idle kept-alive connection is polled by the library until this timeout, and the
    // shutdown waits for it: short, as a browser on this machine reconnects in no time.
    http_->set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    http_->set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    addRoutes();
}

// Defined here because deleting what http_ holds needs the complete httplib::Server type.
Server::~Server() = default;

// Returns the port in use, or -1 with `error` set. Port 0 lets the system choose a free one, and
// address() then shows the chosen port, not 0.
int Server::bind(std::string& error) {
    port_ = options_.port == 0
                ? http_->bind_to_any_port(options_.host)
                : (http_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ < 0) {
        error = "cannot listen on " + urlHost(options_.host) + ":" + std::to_string(options_.port) +
                " (is the port in use, or the address not this machine's?)";
        return -1;
    }
    // The library listens with a backlog of 5: connections that come in a burst beyond it
    // (clients reconnecting, a page loading its files) have their SYN dropped and retried a
    // second later. Listening again on the bound socket raises the backlog.
    if (listenSocket_ >= 0) ::listen(listenSocket_, LISTEN_BACKLOG);
    // Needs the final port, so it comes after binding; the pre-routing check reads this list for
    // each request, so it must be filled before run().
    allowedHosts_ = allowedHosts(options_.host, port_);
    return port_;
}

void Server::run() {
    http_->listen_after_bind();
}

// The listening socket closes first, so that a page whose stream ends finds the board
// gone rather than its game; closing the games then ends the streams and the engines.
void Server::shutdown() {
    http_->stop();
    // The series stop before the table of games closes, so that none of them starts another game
    // while the games are being closed.
    series_.stopAll();
    games_.closeAll();
    waitForAllEngines(END_GRACE + std::chrono::seconds(1));
}

std::string Server::address() const {
    return "http://" + urlHost(options_.host) + ":" + std::to_string(port_);
}

void Server::addRoutes() {
    httplib::Server& http = *http_;

    // Runs before routing for every request, page files included. Handled ends the request with
    // the answer given here; Unhandled lets it go on to the routes.
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!hostAllowed(allowedHosts_, req.get_header_value("Host"))) {
            answerError(res, 403, "the Host header does not name this board");
            return httplib::Server::HandlerResponse::Handled;
        }
        const bool write = req.method == "POST" || req.method == "DELETE" || req.method == "PUT" ||
                           req.method == "PATCH";
        // Browsers send Origin with writes from a page, while command line clients usually send
        // none, so a missing header passes. Reads are not checked against it.
        if (write && req.has_header("Origin") &&
            !originAllowed(allowedHosts_, req.get_header_value("Origin"))) {
            answerError(res, 403, "writes from another site are refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Refuses by the declared length, before the body is read. A chunked body declares none
        // and passes here as 0; readBody then counts its bytes.
        if (declaredLength(req) > MAX_BODY_BYTES) {
            answerError(res, 413, statusSentence(413));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Errors that the library answers itself (no route, body too long) get a JSON sentence.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // A route that failed has written its own sentence already; replacing it would lose
            // the exact reason.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            answerError(res, res.status, statusSentence(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));

    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            // The exception's text is left out of the answer.
            answerError(res, 500, "the board failed to answer this request");
        });

    http.Get("/api/engines", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json names = nlohmann::json::array(), details = nlohmann::json::array();
        for (const EngineSpec& e : options_.engines) {
            names.push_back(e.name);
            // threads is null when the engine has no number of its own; a series then gives it 1
            // unless the request says otherwise.
            details.push_back({{"name", e.name},
                               {"analysis", e.analysis},
                               {"threads", e.threads > 0 ? nlohmann::json(e.threads) : nullptr}});
        }
        answer(res, 200, {{"engines", names}, {"details", details}, {"cores", machineCores()}});
    });

    // The id cannot contain a slash, and the whole path must match, so /api/games/7/events does
    // not end up here.
    http.Get(R"(/api/games/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        auto match = games_.find(req.matches[1]);
        if (!match) return answerError(res, 404, "there is no game " + std::string(req.matches[1]));
        answerGame(res, 200, *match);
    });

    // Writes read their body through readBody, which stops at MAX_BODY_BYTES whatever the
    // transfer encoding (the library caps only bodies with a Content-Length).
    using Reader = httplib::ContentReader;
    http.Post("/api/games", [this](const httplib::Request&, httplib::Response& res,
                                   const Reader& reader) {
        std::string body, error;
        if (!readBody(reader, res, body)) return;
        auto request = parseGameRequest(body, options_.engines, options_.turnToleranceMs, error);
        // 400 means the request itself is wrong and will fail again; 503 below means the board
        // cannot take the game now, so the same request may work later.
        if (!request) return answerError(res, 400, error);
        auto match = games_.create(std::move(*request), error);
        if (!match) return answerError(res, 503, error);
        answerGame(res, 201, *match);
    });

    http.Post(R"(/api/games/([^/]+)/moves)", [this](const httplib::Request& req,
                                                    httplib::Response& res, const Reader& reader) {
        std::string body, error;
        // The body is read before the lookup, even if the game turns out not to exist: bytes left
        // unread on a kept-alive connection would be taken for the start of the next request.
        if (!readBody(reader, res, body)) return;
        auto match = games_.find(req.matches[1]);
        if (!match) return answerError(res, 404, "there is no game " + std::string(req.matches[1]));
        const auto move = parseMoveRequest(body, error);
        if (!move) return answerError(res, 400, error);
        const Match::Outcome outcome = match->playPersonMove(*move);
        // The match chooses the HTTP status of a refused move; this handler passes it on with its
        // sentence.
        if (outcome.status != 200) return answerError(res, outcome.status, outcome.error);
        answerGame(res, 200, *match);
    });

    http.Post(R"(/api/games/([^/]+)/undo)", [this](const httplib::Request& req,
                                                   httplib::Response& res, const Reader& reader) {
        std::string body;
        // An undo needs nothing from its body, but it is read all the same to leave the connection
        // clean for the next request.
        if (!readBody(reader, res, body)) return;
        auto match = games_.find(req.matches[1]);
        if (!match) return answerError(res, 404, "there is no game " + std::string(req.matches[1]));
        bool limited = false;
        const Match::Outcome outcome = games_.undo(match, limited);
        if (outcome.status != 200) return answerError(res, outcome.status, outcome.error);
        answerGame(res, 200, *match);
    });

    // A hint (POST, DELETE stops it) and an analysis (POST, DELETE stops it).
    for (StudyKind kind : {StudyKind::hint, StudyKind::analysis}) {
        // Each kind gets its own pair of routes. The handlers copy `kind`, as they run long after
        // this loop has ended.
        const std::string path = std::string(R"(/api/games/([^/]+)/)") + studyName(kind);
        http.Post(path, [this, kind](const httplib::Request& req, httplib::Response& res,
                                     const Reader& reader) {
            std::string body, error;
            if (!readBody(reader, res, body)) return;
            auto match = games_.find(req.matches[1]);
            if (!match)
                return answerError(res, 404, "there is no game " + std::string(req.matches[1]));
            // The engine offered to the parser is the game's own, or the first configured one when
            // the game has none. With no engines at all it stays empty.
            std::string engine = match->gameEngine();
            if (engine.empty() && !options_.engines.empty()) engine = options_.engines.front().name;
            auto request =
                parseStudyRequest(body, kind, options_.engines, engine, match->turnMs(), error);
            if (!request) return answerError(res, 400, error);
            const Match::Outcome outcome = games_.study(match, kind, std::move(*request));
            // Success is 202, not 200: the study has been accepted and goes on after this answer.
            if (outcome.status != 202) return answerError(res, outcome.status, outcome.error);
            answerGame(res, 202, *match);
        });
        http.Delete(path, [this, kind](const httplib::Request& req, httplib::Response& res,
                                       const Reader& reader) {
            std::string body;
            if (!readBody(reader, res, body)) return;
            auto match = games_.find(req.matches[1]);
            if (!match)
                return answerError(res, 404, "there is no game " + std::string(req.matches[1]));
            match->stopStudy(kind);
            // 204 is given whether or not a study of this kind was running, so a repeated DELETE
            // does no harm.
            res.status = 204;
        });
    }

    // A game of a running series is the series' to end: closed here, it would be left out of
    // the series' count.
    http.Delete(R"(/api/games/([^/]+))",
                [this](const httplib::Request& req, httplib::Response& res, const Reader& reader) {
                    std::string body;
                    if (!readBody(reader, res, body)) return;
                    const std::string id = req.matches[1];
                    const auto match = games_.find(id);
                    if (!match) return answerError(res, 404, "there is no game " + id);
                    const std::string seriesId = match->seriesId();
                    // seriesId is empty for a game outside any series. Once its series has ended,
                    // a game may be closed like any other.
                    if (const auto series = seriesId.empty() ? nullptr : series_.find(seriesId);
                        series && series->running())
                        return answerError(res, 409,
                                           "game " + id + " belongs to series " + seriesId +
                                               ": stop the series instead");
                    // The game may have gone since the lookup above, so a failed close is again a
                    // 404.
                    if (!games_.close(id)) return answerError(res, 404, "there is no game " + id);
                    res.status = 204;
                });

    http.Get(R"(/api/games/([^/]+)/events)", [this](const httplib::Request& req,
                                                    httplib::Response& res) {
        auto match = games_.find(req.matches[1]);
        if (!match) return answerError(res, 404, "there is no game " + std::string(req.matches[1]));
        // The stream is counted before the comparison, so a refused one has to take itself out
        // again. An accepted one is taken out by the last callback below.
        if (++openStreams_ > MAX_EVENT_STREAMS) {
            --openStreams_;
            return answerError(res, 503, "too many open event streams");
        }
        res.set_header("Cache-Control", "no-cache");
        // Shared, because the library keeps the provider in a copyable function object and calls
        // it repeatedly; the position in the stream has to survive between calls.
        auto cursor = std::make_shared<Match::StreamCursor>(match->newStreamCursor());
        res.set_chunked_content_provider(
            "text/event-stream",
            [match, cursor](std::size_t, httplib::DataSink& sink) {
                std::string out;
                if (!match->nextEvents(*cursor, out, Clock::now() + STREAM_HEARTBEAT)) {
                    sink.done();
                    return true;
                }
                // A line that starts with a colon is a comment in an event stream, so the page
                // ignores it. Writing it keeps a quiet connection alive and reveals a client that
                // has gone, as the write then fails.
                if (out.empty()) out = ": still here\n\n";
                return sink.write(out.data(), out.size());
            },
            [this](bool) { --openStreams_; });
    });

    // Routes are tried in the order they were added, so these have to come before the patterns
    // below that match every path.
    addSeriesRoutes();

    // Any other write names no resource of the board.
    const auto notAllowed = [](const httplib::Request&, httplib::Response& res,
                               const Reader& reader) {
        std::string body;
        // The body is read first here too; if that fails, readBody has already answered and the
        // 405 is not written over it.
        if (readBody(reader, res, body)) answerError(res, 405, statusSentence(405));
    };
    http.Post(R"(/.*)", notAllowed);
    http.Put(R"(/.*)", notAllowed);
    http.Patch(R"(/.*)", notAllowed);
    http.Delete(R"(/.*)", notAllowed);

    // The page: index.html at /, every other file of board/web at its path.
    http.Get(R"(/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        std::string path = req.matches[1];
        // The name itself is replaced, as contentTypeFor below also needs it to find the type.
        if (path.empty()) path = "index.html";
        const WebAsset* asset = findWebAsset(path);
        // No body is set, so the error handler adds the JSON sentence for 404. An unknown api/
        // address ends here as well.
        if (!asset || path.starts_with("api/")) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_content(asset->bytes.data(), asset->bytes.size(), contentTypeFor(path));
    });
}

// A series: POST starts one, GET shows it, DELETE stops it, its event stream, and the
// downloads of its games as one SGF file and of the runner's JSON summary.
void Server::addSeriesRoutes() {
    httplib::Server& http = *http_;
    using Reader = httplib::ContentReader;
    http.Post("/api/series", [this](const httplib::Request&, httplib::Response& res,
                                    const Reader& reader) {
        std::string body, error;
        // The openings book travels inside this body, so its text has to fit within MAX_BODY_BYTES
        // along with the other fields.
        if (!readBody(reader, res, body)) return;
        auto settings = parseSeriesRequest(body, options_.engines, options_.turnToleranceMs, error);
        if (!settings) return answerError(res, 400, error);
        const auto series = series_.create(std::move(*settings), error);
        if (!series) return answerError(res, 503, error);
        res.status = 201;
        res.set_content(series->objectText(), JSON_TYPE);
    });

    // Answers 404 itself when the id is unknown and returns null, so a caller has nothing left to
    // do but return. The handlers capture it by copy, as this local is gone when they run.
    const auto found = [this](const httplib::Request& req, httplib::Response& res) {
        auto series = series_.find(req.matches[1]);
        if (!series) answerError(res, 404, "there is no series " + std::string(req.matches[1]));
        return series;
    };
    http.Get(R"(/api/series/([^/]+))",
             [found](const httplib::Request& req, httplib::Response& res) {
                 if (const auto series = found(req, res))
                     res.set_content(series->objectText(), JSON_TYPE);
             });
    http.Delete(R"(/api/series/([^/]+))",
                [found](const httplib::Request& req, httplib::Response& res, const Reader& reader) {
                    std::string body;
                    if (!readBody(reader, res, body)) return;
                    if (const auto series = found(req, res)) {
                        // Asks the series to stop without joining its thread, so the 204 may
                        // arrive while its last games are still ending. Its object or event stream
                        // shows when it is over.
                        series->stop();
                        res.status = 204;
                    }
                });
    http.Get(R"(/api/series/([^/]+)/sgf)",
             [found](const httplib::Request& req, httplib::Response& res) {
                 const auto series = found(req, res);
                 if (!series) return;
                 // The browser saves the answer as a file under this name. The id goes into the
                 // header after the lookup has found it, so it is one the table gave out.
                 res.set_header("Content-Disposition", "attachment; filename=\"series-" +
                                                           std::string(req.matches[1]) + ".sgf\"");
                 res.set_content(series->sgfText(), "application/x-go-sgf");
             });
    http.Get(R"(/api/series/([^/]+)/summary)",
             [found](const httplib::Request& req, httplib::Response& res) {
                 const auto series = found(req, res);
                 if (!series) return;
                 res.set_header("Content-Disposition", "attachment; filename=\"series-" +
                                                           std::string(req.matches[1]) + ".json\"");
                 res.set_content(series->summaryText(), JSON_TYPE);
             });
    http.Get(R"(/api/series/([^/]+)/events)",
             [this, found](const httplib::Request& req, httplib::Response& res) {
                 const auto series = found(req, res);
                 if (!series) return;
                 // Counts against the same limit as the streams of single games.
                 if (++openStreams_ > MAX_EVENT_STREAMS) {
                     --openStreams_;
                     return answerError(res, 503, "too many open event streams");
                 }
                 res.set_header("Cache-Control", "no-cache");
                 // A new cursor stands at version 0 while a series starts at state version 1, so
                 // the first event is the whole series object. Its zero send times keep the
                 // intervals from delaying it.
                 auto cursor = std::make_shared<BoardSeries::StreamCursor>();
                 res.set_chunked_content_provider(
                     "text/event-stream",
                     [series, cursor](std::size_t, httplib::DataSink& sink) {
                         std::string out;
                         if (!series->nextEvents(*cursor, out, Clock::now() + STREAM_HEARTBEAT)) {
                             sink.done();
                             return true;
                         }
                         if (out.empty()) out = ": still here\n\n";
                         return sink.write(out.data(), out.size());
                     },
                     [this](bool) { --openStreams_; });
             });
}

} // namespace board
