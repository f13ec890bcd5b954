// The board's HTTP side: the JSON API over the game table and the series, the event stream of
// each game and series,
// the embedded page, and the checks every request passes first (Host, Origin on writes,
// body size). main owns the one Server and runs it on its own thread.
#pragma once
#include "board/games.h"
#include "board/options.h"
#include "board/series.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace board {

constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;
constexpr int THREAD_POOL_SIZE = 96;  // each open event stream holds one thread
constexpr int MAX_EVENT_STREAMS = 64; // the rest stay free for the API
constexpr auto STREAM_HEARTBEAT = std::chrono::seconds(15); // finds streams whose client left
constexpr int KEEP_ALIVE_SECONDS = 1;
constexpr int KEEP_ALIVE_REQUESTS = 1000; // on one connection before the board closes it
constexpr int LISTEN_BACKLOG = 1024;      // connections waiting to be accepted

class Server {
  public:
    explicit Server(Options options);
    ~Server();

    // Binds the listening socket; the port (the one picked for --port 0), or -1 with `error`.
    int bind(std::string& error);
    // Serves until shutdown(); call after bind().
    void run();
    // Stops listening, closes every game (its engines get END, its streams end) and waits
    // for the engines to be reaped; run() returns once the open requests are done.
    void shutdown();

    // "http://127.0.0.1:8080"
    std::string address() const;

  private:
    void addRoutes();
    void addSeriesRoutes();

    Options options_;
    int port_ = -1;
    std::vector<std::string> allowedHosts_;
    Games games_;
    SeriesTable series_{games_}; // after the games: its series end first
    std::unique_ptr<httplib::Server> http_;
    std::atomic<int> openStreams_{0};
    int listenSocket_ = -1;
};

} // namespace board
