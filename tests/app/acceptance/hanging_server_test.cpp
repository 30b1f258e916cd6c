// A server that takes the request and never answers: every request routine the pages use
// gives up by its own time-out and gives the empty reply, so no page freezes for ever.
#include <gtest/gtest.h>

#include <chrono>

#include "../../support/raw_server.h"
#include "app/xml_http.h"
#include "platform/net/net.h"

namespace {

using test_support::RawServer;
using Clock = std::chrono::steady_clock;

RawServer Silent() {
  return RawServer([](RawServer& server, int, const std::string&) { server.WaitUntilStopped(); });
}

TEST(HangingServer, EveryRequestRoutineEndsByItsTimeOut) {
  // The whole-URL GET of the home and mobile pages: 10 s without a byte.
  {
    RawServer server = Silent();
    const auto begin = Clock::now();
    EXPECT_TRUE(HttpGetWhole(server.Url("/tvl/bb.txt")).empty());
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(16));
  }
  // The IP page's XMLHTTP GET sets no time-out of its own; the transport's 18 s apply.
  {
    RawServer server = Silent();
    const auto begin = Clock::now();
    EXPECT_EQ(XmlHttpRequest(server.Url("/ips.asp?ip=1.1.1.1")), "");
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(26));
  }
}

}  // namespace
