/*
 * Turns the listening address into a sorted list of lower-case host:port strings, against which
 * request headers are then compared as whole strings. An Origin is checked by cutting off its
 * scheme and passing the rest through the Host check, so both follow the same list.
 */
#include "board/hostCheck.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

namespace board {

namespace {

std::string lower(std::string_view s) {
    std::string l(s);
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

bool isLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

bool isWildcard(const std::string& host) {
    return host == "0.0.0.0" || host == "::" || host == "[::]" || host == "*";
}

// The addresses of the machine's interfaces, as text.
std::vector<std::string> interfaceAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    // On failure the result is empty and the allowed list merely lacks these addresses.
    if (getifaddrs(&list) != 0) return addresses;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (!a->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                      sizeof text);
            addresses.emplace_back(text);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text,
                      sizeof text);
            addresses.emplace_back(text);
        }
    }
    freeifaddrs(list);
    return addresses;
}

} // namespace

std::string urlHost(const std::string& host) {
    // The brackets keep an IPv6 address's colons apart from the port's: ::1 on port 8080 gives
    // [::1]:8080.
    if (host.find(':') != std::string::npos && !host.starts_with("[")) return "[" + host + "]";
    return host;
}

std::vector<std::string> allowedHosts(const std::string& host, int port) {
    std::vector<std::string> names = {host};
    if (isLoopback(host) || isWildcard(host)) {
        names.insert(names.end(), {"127.0.0.1", "localhost", "::1"});
    }
    if (isWildcard(host)) {
        for (const std::string& a : interfaceAddresses()) names.push_back(a);
        // A truncated name may come back without its ending zero; the last byte, which gethostname
        // is not given, supplies it.
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) == 0 && name[0]) names.emplace_back(name);
    }
    std::vector<std::string> allowed;
    const std::string suffix = ":" + std::to_string(port);
    for (const std::string& n : names) {
        const std::string h = lower(urlHost(n));
        allowed.push_back(h + suffix);
        if (port == 80) allowed.push_back(h); // browsers leave out the default port
    }
    std::sort(allowed.begin(), allowed.end());
    // unique drops only equal neighbours, so the sort must come first. Repeats arise when the host
    // is itself one of the loopback names.
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    return allowed;
}

bool hostAllowed(const std::vector<std::string>& allowed, std::string_view hostHeader) {
    return std::find(allowed.begin(), allowed.end(), lower(hostHeader)) != allowed.end();
}

bool originAllowed(const std::vector<std::string>& allowed, std::string_view origin) {
    constexpr std::string_view SCHEME = "http://";
    const std::string o = lower(origin);
    // An origin naming LocalHost:8080 is looked up as localhost:8080, while an https one fails at
    // the scheme.
    return o.starts_with(SCHEME) && hostAllowed(allowed, std::string_view(o).substr(SCHEME.size()));
}

} // namespace board
