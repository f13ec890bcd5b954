/*
 * Checks which Host and Origin headers a server accepts, given the address and port it listens on.
 * allowedHosts builds the list once, and hostAllowed and originAllowed test a header against it.
 */
#include "board/hostCheck.h"

#include <gtest/gtest.h>

using namespace board;

// The whole text must match, port included and case ignored; a longer name that merely begins like
// an allowed one is refused.
TEST(HostCheck, LoopbackAllowsTheLoopbackNamesWithThePort) {
    const auto allowed = allowedHosts("127.0.0.1", 8080);
    for (const char* host : {"127.0.0.1:8080", "localhost:8080", "LOCALHOST:8080", "[::1]:8080"})
        EXPECT_TRUE(hostAllowed(allowed, host)) << host;
    for (const char* host : {"", "127.0.0.1", "localhost:8081", "evil.example:8080",
                             "localhost.evil.example:8080", "127.0.0.1:8080.evil"})
        EXPECT_FALSE(hostAllowed(allowed, host)) << host;
}

TEST(HostCheck, OtherAddressAllowsOnlyItself) {
    const auto allowed = allowedHosts("192.168.1.5", 9000);
    EXPECT_TRUE(hostAllowed(allowed, "192.168.1.5:9000"));
    EXPECT_FALSE(hostAllowed(allowed, "localhost:9000"));
    EXPECT_FALSE(hostAllowed(allowed, "127.0.0.1:9000"));
}

TEST(HostCheck, Ipv6AndDefaultPort) {
    EXPECT_TRUE(hostAllowed(allowedHosts("::1", 8080), "[::1]:8080"));
    // Port 80 is the default of HTTP, so a host without a port matches there, but not with 8080
    // above.
    EXPECT_TRUE(hostAllowed(allowedHosts("127.0.0.1", 80), "localhost"));
    EXPECT_EQ(urlHost("::1"), "[::1]");
    EXPECT_EQ(urlHost("127.0.0.1"), "127.0.0.1");
}

// An origin needs the http scheme before an allowed host, so "null" and a bare host fail.
TEST(HostCheck, OriginOfWrites) {
    const auto allowed = allowedHosts("127.0.0.1", 8080);
    EXPECT_TRUE(originAllowed(allowed, "http://127.0.0.1:8080"));
    EXPECT_TRUE(originAllowed(allowed, "http://localhost:8080"));
    for (const char* origin : {"null", "https://127.0.0.1:8080", "http://evil.example",
                               "http://127.0.0.1:8081", "127.0.0.1:8080", ""})
        EXPECT_FALSE(originAllowed(allowed, origin)) << origin;
}
