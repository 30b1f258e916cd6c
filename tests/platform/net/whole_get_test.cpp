/*
 * Fetches URLs with HttpGetWhole from small servers run by the tests and checks the bytes returned
 * and the requests that arrived. The function has one way to report failure, an empty byte set,
 * which is also what a successful reply without a body gives. The tests therefore cover statuses,
 * redirects, body framing, size limits and broken connections by looking at the body, and use the
 * server's record of requests to see what was sent.
 */
#include <gtest/gtest.h>

#include <string>

#include "../../support/gzip_body.h"
#include "../../support/raw_server.h"
#include "platform/net/net.h"

namespace {

using test_support::HttpReply;
using test_support::RawServer;

// A 2xx reply gives its body whatever it holds; an error status or a redirect that leads
// nowhere is a failed fetch, the empty byte set.
TEST(HttpGetWhole, GivesTheBodyOfASuccessfulReply) {
  struct Case {
    std::string reply;
    std::string body;
  };
  // The two replies written out by hand differ in how the body ends: the chunked one joins pieces
  // of 3 and 2 bytes into "abcde", and the last has no length, so the closing of the connection
  // ends it.
  const Case cases[] = {
      {HttpReply("1.0"), "1.0"},
      {HttpReply("<!DOCTYPE html><html>1.1</html>"), "<!DOCTYPE html><html>1.1</html>"},
      {HttpReply("<html>gone</html>", "404 Not Found"), ""},
      {HttpReply("<!DOCTYPE html>oops", "500 Internal Server Error"), ""},
      {HttpReply("moved", "302 Found"), ""},
      {HttpReply("moved", "301 Moved Permanently", "Location: \r\n"), ""},
      {HttpReply("", "204 No Content"), ""},
      {HttpReply(""), ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "abcde"},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", "until the end"},
  };
  for (const Case& c : cases) {
    RawServer server = RawServer::Answering(c.reply);
    EXPECT_EQ(BytesToText(HttpGetWhole(server.Url("/tvl/bb.txt"))), c.body) << c.reply;
    // With a start position of 0, rfind can match at the very beginning or not at all, so 0 means
    // the request starts with this line.
    EXPECT_EQ(server.LastRequest().rfind("GET /tvl/bb.txt HTTP/1.1\r\n", 0), 0u);
  }
}

TEST(HttpGetWhole, BlanksAndWideBytesInTheUrlGoOutEscaped) {
  RawServer server = RawServer::Answering(HttpReply("ok"));
  EXPECT_EQ(BytesToText(HttpGetWhole(server.Url("/phone/s?wd=1&t=12 HTTP/1.1"))), "ok");
  // The blank becomes %20, so the " HTTP/1.1" inside the URL stays part of the path and the real
  // version follows it.
  EXPECT_EQ(server.LastRequest().rfind("GET /phone/s?wd=1&t=12%20HTTP/1.1 HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(BytesToText(HttpGetWhole(server.Url("/a\r\nX-Injected: 1\xD6\xD0"))), "ok");
  // Escaping CR and LF keeps the URL on the request line, so it can't start a header of its own.
  // The two wide bytes are escaped one by one as they stand, without a change of charset.
  EXPECT_EQ(server.LastRequest().rfind("GET /a%0D%0AX-Injected:%201%D6%D0 HTTP/1.1\r\n", 0), 0u);
}

TEST(HttpGetWhole, FollowsRedirects) {
  RawServer target = RawServer::Answering(HttpReply("moved here"));
  RawServer server = RawServer::Answering(HttpReply("", "302 Found", "Location: " + target.Url("/new") + "\r\n"));
  EXPECT_EQ(BytesToText(HttpGetWhole(server.Url("/old"))), "moved here");
  RawServer bare = RawServer::Answering("HTTP/1.1 302 Found\nLocation: " + target.Url("/new") + "\nContent-Length: 0\n\n");
  EXPECT_EQ(BytesToText(HttpGetWhole(bare.Url("/old"))), "moved here") << "header lines ending in a bare LF";
  // A relative Location is taken from the address that gave it.
  RawServer relative([](RawServer&, int connection, const std::string& request) {
    const bool old = request.rfind("GET /a/old ", 0) == 0;
    RawServer::WriteAll(connection, old ? HttpReply("", "301 Moved", "Location: new?x=1\r\n") : HttpReply(request.substr(0, 16)));
  });
  // "new?x=1" replaces the last part of /a/old, giving /a/new?x=1. The server answers with the
  // first 16 characters of the request, which end at the H of HTTP.
  EXPECT_EQ(BytesToText(HttpGetWhole(relative.Url("/a/old"))), "GET /a/new?x=1 H");
  // A loop ends after ten hops as a failed fetch.
  RawServer loop([](RawServer& self, int connection, const std::string&) {
    RawServer::WriteAll(connection, HttpReply("", "302 Found", "Location: " + self.Url("/again") + "\r\n"));
  });
  EXPECT_TRUE(HttpGetWhole(loop.Url("/")).empty());
  // The first request plus ten followed redirects make eleven.
  EXPECT_EQ(loop.Requests().size(), 11u);
}

TEST(HttpGetWhole, ADecodedBodyOverTheCapIsRefused) {
  // The zeros travel compressed, so the limit has to count the decoded bytes; the size on the wire
  // would not reach it.
  RawServer server = RawServer::Answering(test_support::GzipChunkedReplyOfZeros(65u << 20));
  EXPECT_TRUE(HttpGetWhole(server.Url("/")).empty());
}

TEST(HttpGetWhole, EmptyWhenNoWholeReplyArrives) {
  EXPECT_TRUE(HttpGetWhole("http://127.0.0.1:" + std::to_string(RawServer::ClosedPort()) + "/").empty());
  // The .invalid top-level name is reserved and doesn't resolve, so this is a failed name lookup.
  EXPECT_TRUE(HttpGetWhole("http://no-such-host.invalid/").empty());
  EXPECT_TRUE(HttpGetWhole("").empty());
  EXPECT_TRUE(HttpGetWhole("file:///etc/passwd").empty());
  // Five of the promised 100 bytes arrive before the end; the partial body must be dropped, not
  // returned.
  RawServer cut = RawServer::Answering("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
  EXPECT_TRUE(HttpGetWhole(cut.Url()).empty());
}

TEST(HttpGetWhole, RefusesABodyOverTheCap) {
  RawServer server([](RawServer&, int connection, const std::string&) {
    const std::size_t size = 65u * 1024u * 1024u;
    // The client may hang up as soon as it sees the length, so a failed write ends the responder.
    // Otherwise 65 pieces of 1 MiB make up the announced size exactly.
    if (!RawServer::WriteAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n"))
      return;
    const std::string chunk(1 << 20, 'z');
    for (std::size_t sent = 0; sent < size; sent += chunk.size())
      if (!RawServer::WriteAll(connection, chunk)) return;
  });
  EXPECT_TRUE(HttpGetWhole(server.Url("/huge")).empty());
}

}  // namespace
