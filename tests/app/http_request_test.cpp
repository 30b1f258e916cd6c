/*
 * Checks the exact bytes that HttpRequest sends and what it returns, against raw servers on this
 * machine. A server is made with one fixed reply, the request is sent, and the text the server
 * recorded is compared with one built from the header constants. Further tests cover long, cut-off
 * and missing replies, and a table checks how a URL is split into host, port and path.
 */
#include "app/http_request.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/raw_server.h"

namespace {

using test_support::HttpReply;
using test_support::RawServer;

// These are whole header lines with their line ends, so expected requests are built by joining
// them in the order sent; a change of order or of one blank fails the tests.
const std::string kAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";
const std::string kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

// The port belongs in the line because it is whatever the server got, so the text has to be built
// for each server.
std::string HostLine(const RawServer& server) { return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"; }

TEST(HttpRequest, GetSendsTheDefaultHeaders) {
  RawServer server = RawServer::Answering(HttpReply("reply body"));
  const Text url = server.Url("/query?id=1");
  EXPECT_EQ(HttpRequest(url), "reply body");
  // With no Referer from the caller, the requested URL itself is sent as one.
  EXPECT_EQ(server.LastRequest(), "GET /query?id=1 HTTP/1.1\r\n" + HostLine(server) + kAgentLine + kAcceptLine +
                                      "Referer: " + url + "\r\nAccept-Language: zh-cn\r\n\r\n");
}

TEST(HttpRequest, MethodsAndBodies) {
  struct Case {
    const char* method;
    const char* body;
    std::string request_line;
    std::string tail;  // what follows Accept-Language
  };
  // POST is recognised in either case but sent as it was written, so "post" stays small. Another
  // method such as PUT turns into GET and its body is dropped. A POST with an empty body gets no
  // Content headers; otherwise Content-Length counts the body's bytes, 7 for "a=1&b=2".
  const Case cases[] = {
      {"POST", "a=1&b=2", "POST / HTTP/1.1\r\n",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\na=1&b=2"},
      {"post", "a=1", "post / HTTP/1.1\r\n",
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1"},
      {"POST", "", "POST / HTTP/1.1\r\n", "\r\n"},
      {"PUT", "ignored=1", "GET / HTTP/1.1\r\n", "\r\n"},
      {"", "", "GET / HTTP/1.1\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    RawServer server = RawServer::Answering(HttpReply("ok"));
    const Text url = server.Url("/");
    EXPECT_EQ(HttpRequest(url, Text(c.method), {}, {}, Text(c.body)), "ok") << c.method;
    EXPECT_EQ(server.LastRequest(), c.request_line + HostLine(server) + kAgentLine + kAcceptLine + "Referer: " +
                                        url + "\r\nAccept-Language: zh-cn\r\n" + c.tail)
        << c.method;
  }
}

TEST(HttpRequest, CallerHeadersKeepTheirMarkers) {
  RawServer server = RawServer::Answering(HttpReply("ok"));
  // A default header is left out when the caller gives the same one in whatever case: "accept:"
  // replaces Accept and "Referer:" replaces the URL. Only Accept-Language is then added, after the
  // caller's lines.
  const Text headers = "accept: text/html\r\nReferer: http://elsewhere/\r\nX-Own: 1\r\n";
  HttpRequest(server.Url("/"), {}, {}, headers);
  EXPECT_EQ(server.LastRequest(), "GET / HTTP/1.1\r\n" + HostLine(server) + kAgentLine + headers +
                                      "Accept-Language: zh-cn\r\n\r\n");
  // "Accept-Language:" must not be taken for "Accept:", so the default Accept line is still sent
  // here.
  HttpRequest(server.Url("/"), {}, {}, Text("REFERER: x\r\nAccept-Language: en\r\n"));
  EXPECT_EQ(server.LastRequest(), "GET / HTTP/1.1\r\n" + HostLine(server) + kAgentLine +
                                      "REFERER: x\r\nAccept-Language: en\r\n" + kAcceptLine + "\r\n");
}

TEST(HttpRequest, ReadsLongBodiesAndRawHeaders) {
  const std::string body(5000, 'q');
  RawServer server = RawServer::Answering(HttpReply(body, "200 OK", "X-Id: 7\r\n"));
  Text raw;
  EXPECT_EQ(HttpRequest(server.Url("/"), {}, {}, {}, {}, &raw), body);
  // The raw headers come back whole, from the status line to the blank line that ends them,
  // without the body.
  EXPECT_EQ(raw, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nX-Id: 7\r\nConnection: close\r\n\r\n");
}

TEST(HttpRequest, RawHeadersTooLongForTheBufferGiveTheEmptyText) {
  RawServer server = RawServer::Answering(HttpReply("body", "200 OK", "X-Long: " + std::string(2000, 'l') + "\r\n"));
  // The old content shows that the variable is emptied, not left alone, when the headers do not
  // fit; the body is returned all the same.
  Text raw = "stale";
  EXPECT_EQ(HttpRequest(server.Url("/"), {}, {}, {}, {}, &raw), "body");
  EXPECT_EQ(raw, "");
}

TEST(HttpRequest, ABodyCutOffMidwayGivesWhatWasRead) {
  // The header promises 9000 bytes but only 1500 follow, so reading ends early and the part
  // received is kept.
  RawServer server = RawServer::Answering("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + std::string(1500, 'c'));
  EXPECT_EQ(HttpRequest(server.Url("/")), std::string(1500, 'c'));
}

TEST(HttpRequest, ThroughAProxy) {
  RawServer proxy = RawServer::Answering(HttpReply("proxied"));
  // Names under .invalid never resolve, so this reply can only have come through the proxy.
  EXPECT_EQ(HttpRequest("http://Target.Invalid:81/p", {}, Text("127.0.0.1:" + std::to_string(proxy.Port()))),
            "proxied");
  // A proxy needs the full URL in the request line; the host is in small letters there. Searching
  // back from position 0 makes this a test of the beginning only.
  EXPECT_EQ(proxy.LastRequest().rfind("GET http://target.invalid:81/p HTTP/1.1\r\n", 0), 0u);
}

TEST(HttpRequest, NoServerGivesTheEmptyText) {
  EXPECT_EQ(HttpRequest("http://127.0.0.1:" + std::to_string(RawServer::ClosedPort()) + "/"), "");
  // 70000 is above 65535, the highest port there is.
  EXPECT_EQ(HttpRequest("http://127.0.0.1:70000/"), "");
  EXPECT_EQ(HttpRequest(""), "");
}

TEST(UrlParts, Table) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* path;
  };
  // The host is put in small letters while the path keeps its case. Port text counts up to its
  // first non-digit, so "8080.9" gives 8080 and "abc" gives 0; only a missing port gives 80.
  const Case cases[] = {
      {"HTTP://WWW.Example.COM:8080/a/b?c=D", "www.example.com", 8080, "/a/b?c=D"},
      {"http://host.cn", "host.cn", 80, "/"},
      {"http://host.cn/", "host.cn", 80, "/"},
      {"host.cn/x", "host.cn", 80, "/x"},
      {"Host.cn:81", "host.cn", 81, "/"},
      {"http://h:abc/p", "h", 0, "/p"},
      {"http://h:8080.9/p", "h", 8080, "/p"},
      {"http://h/p/host", "h", 80, "/p/host"},
      {"", "", 80, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
    EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
  }
}

}  // namespace
