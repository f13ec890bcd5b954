// Which Host and Origin headers the board accepts: the address it serves, and the loopback
// names when it serves on loopback, so that a page of another site cannot reach it through
// DNS rebinding nor write to it from the browser. The server checks every request with these.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace board {

// The host:port forms a request may name in its Host header, for a board listening on
// `host` (as given to --host) and `port`. A wildcard address (0.0.0.0, ::) allows the
// machine's own addresses and name.
std::vector<std::string> allowedHosts(const std::string& host, int port);

// Host header check; letter case is ignored.
bool hostAllowed(const std::vector<std::string>& allowed, std::string_view hostHeader);

// An Origin header of a write: "http://" and an allowed host.
bool originAllowed(const std::vector<std::string>& allowed, std::string_view origin);

// "[::1]" for an IPv6 literal, the host itself otherwise (for URLs and Host headers).
std::string urlHost(const std::string& host);

} // namespace board
