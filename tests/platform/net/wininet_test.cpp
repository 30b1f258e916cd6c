/*
 * Runs the WinInet calls against small local servers and compares what was sent and what comes
 * back. Most tests start a RawServer with a canned reply or a responder, build a Session on its
 * port, send the request and read the body through it. What the server received is then checked
 * with LastRequest, byte for byte or by its parts. A request has to be sent before its headers or
 * body are read, and failures are told apart from a normal end by the result of InternetReadFile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../../support/gzip_body.h"
#include "../../support/raw_server.h"
#include "platform/net/wininet.h"

namespace {

using test_support::HttpReply;
using test_support::RawServer;

// Open, connect and open the request in one go; closes everything at the end.
struct Session {
  HINTERNET open = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  // The three results are not checked here; a handle that could not be opened shows up as a failed
  // send in the test. The defaults give a direct connection to the local machine.
  Session(int port, const char* method, const char* path, DWORD access = INTERNET_OPEN_TYPE_DIRECT,
          const char* proxy = nullptr, const char* host = "127.0.0.1", DWORD flags = INTERNET_FLAG_RELOAD) {
    open = InternetOpenA("TestAgent/1.0", access, proxy, nullptr, 0);
    connection = InternetConnectA(open, host, static_cast<INTERNET_PORT>(port), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    request = HttpOpenRequestA(connection, method, path, "HTTP/1.1", "", nullptr, flags, 0);
  }
  // The session handle goes first, before the two opened under it. A test may have closed it
  // already; the second close then just returns FALSE, which is ignored.
  ~Session() {
    InternetCloseHandle(open);
    InternetCloseHandle(connection);
    InternetCloseHandle(request);
  }
  // The options are set on the request handle, so this must come before HttpSendRequestA to have
  // an effect on that exchange.
  void SetTimeouts(DWORD milliseconds) {
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT,
                         INTERNET_OPTION_CONTROL_SEND_TIMEOUT})
      InternetSetOptionA(request, option, &milliseconds, sizeof(milliseconds));
  }
  // The piece must not exceed the 4096 bytes of the buffer. The loop stops both at the end of the
  // body and on a failed read, so the result alone cannot tell a complete body from a broken one;
  // tests that care call InternetReadFile themselves.
  std::string ReadBody(DWORD piece = 512) {
    std::string body;
    char buffer[4096];
    DWORD read = 0;
    while (InternetReadFile(request, buffer, piece, &read) && read > 0) body.append(buffer, read);
    return body;
  }
};

TEST(WinInet, RequestReachesTheServerExactlyAsComposed) {
  RawServer server = RawServer::Answering(HttpReply("done"));
  Session session(server.Port(), "POST", "/a/b?x=1&y=%20");
  const std::string headers = "Zeta: 1\r\nAccept: text/plain\r\nalpha: 2\r\n";
  std::string body = "k=v&w=z";
  ASSERT_TRUE(HttpSendRequestA(session.request, headers.c_str(), static_cast<DWORD>(headers.size()), body.data(),
                               static_cast<DWORD>(body.size())));
  EXPECT_EQ(session.ReadBody(), "done");
  // Host and User-Agent come first, then the caller's lines in the caller's order and spelling,
  // then a computed Content-Length: "k=v&w=z" is 7 bytes. The escaped %20 in the path goes out
  // unchanged. Comparing the whole text also catches any extra header.
  const std::string expected = "POST /a/b?x=1&y=%20 HTTP/1.1\r\n"
                               "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"
                               "User-Agent: TestAgent/1.0\r\n"
                               "Zeta: 1\r\n"
                               "Accept: text/plain\r\n"
                               "alpha: 2\r\n"
                               "Content-Length: 7\r\n"
                               "\r\n"
                               "k=v&w=z";
  EXPECT_EQ(server.LastRequest(), expected);
}

TEST(WinInet, GetSendsNoDefaultsOfItsOwn) {
  RawServer server = RawServer::Answering(HttpReply("x"));
  Session session(server.Port(), "GET", "/p");
  ASSERT_TRUE(HttpSendRequestA(session.request, "", 0, nullptr, 0));
  // With no caller headers and no body, the request is the request line, Host and User-Agent, with
  // neither an Accept nor a Content-Length line.
  EXPECT_EQ(server.LastRequest(), "GET /p HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                      "\r\nUser-Agent: TestAgent/1.0\r\n\r\n");
}

TEST(WinInet, ReadsInPiecesAndQueriesHeaders) {
  const std::string body(1300, 'b');
  RawServer server = RawServer::Answering(HttpReply(body, "404 Not Found", "X-Tag: t\r\n"));
  Session session(server.Port(), "GET", "/");
  ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
  char buffer[512];
  DWORD read = 0;
  ASSERT_TRUE(InternetReadFile(session.request, buffer, 512, &read));
  EXPECT_EQ(read, 512u);
  // The first read took 512 of the 1300 bytes, so 788 remain, fetched as 512 and then 276.
  EXPECT_EQ(session.ReadBody(), std::string(1300 - 512, 'b'));
  // A read past the end succeeds with a count of zero. That is how a normal end differs from a
  // broken transfer, where the call returns FALSE.
  EXPECT_TRUE(InternetReadFile(session.request, buffer, 512, &read));
  EXPECT_EQ(read, 0u);

  char text[1024];
  DWORD length = sizeof(text);
  ASSERT_TRUE(HttpQueryInfoA(session.request, HTTP_QUERY_RAW_HEADERS_CRLF, text, &length, nullptr));
  EXPECT_EQ(std::string(text), "HTTP/1.1 404 Not Found\r\nContent-Length: 1300\r\nX-Tag: t\r\nConnection: close\r\n\r\n");
  // On success the length excludes the terminating zero.
  EXPECT_EQ(length, std::string(text).size());

  DWORD short_length = 10;
  EXPECT_FALSE(HttpQueryInfoA(session.request, HTTP_QUERY_RAW_HEADERS_CRLF, text, &short_length, nullptr));
  // When the buffer is too small the call fails and the length becomes the size needed, this time
  // counting the terminating zero, hence one more than above.
  EXPECT_EQ(short_length, length + 1);

  DWORD status = 0;
  // The length is both input and output, so it must be set to the size of the buffer before each
  // query.
  length = sizeof(status);
  ASSERT_TRUE(HttpQueryInfoA(session.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                             nullptr));
  EXPECT_EQ(status, 404u);
  length = sizeof(text);
  ASSERT_TRUE(HttpQueryInfoA(session.request, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
  EXPECT_EQ(std::string(text), "404");
}

TEST(WinInet, RedirectsAreFollowedUnlessTheRequestSaysNot) {
  RawServer target = RawServer::Answering(HttpReply("arrived"));
  RawServer server = RawServer::Answering(HttpReply("moved", "302 Found", "Location: " + target.Url("/t") + "\r\n"));
  // Both rounds use the same pair of servers. Following the redirect yields the target's body;
  // with the no-redirect flag the 302 reply itself is the result, including its own body.
  for (DWORD flags : {DWORD{INTERNET_FLAG_RELOAD}, DWORD{INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT}}) {
    Session session(server.Port(), "GET", "/", INTERNET_OPEN_TYPE_DIRECT, nullptr, "127.0.0.1", flags);
    ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(session.ReadBody(), (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) ? "moved" : "arrived");
  }
}

// The caller's own Content-Type and Content-Length lines go with the body: a redirect that
// turns the POST into a GET drops all three, one that keeps the method keeps them.
TEST(WinInet, RedirectedPostIsSentAsABrowserSendsIt) {
  // The length of 15 matches the body "idc=1&action=do", so keeping the line is right when the
  // POST is repeated and wrong once the body is dropped.
  const std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 15\r\nX-Keep: 1\r\n";
  std::string body = "idc=1&action=do";
  struct Case {
    const char* status;
    bool keeps_post;
  } cases[] = {{"301 Moved Permanently", false}, {"302 Found", false}, {"303 See Other", false},
               {"307 Temporary Redirect", true}, {"308 Permanent Redirect", true}};
  for (const Case& c : cases) {
    // New servers for each case make sure LastRequest shows the request of that case and not one
    // left from the case before.
    RawServer target = RawServer::Answering(HttpReply("arrived"));
    RawServer server = RawServer::Answering(HttpReply("", c.status, "Location: " + target.Url("/t") + "\r\n"));
    Session session(server.Port(), "POST", "/card.php");
    // A repeated request that promised a body without sending it could leave both sides waiting;
    // the time-out turns that into a failed assertion.
    session.SetTimeouts(3000);
    ASSERT_TRUE(HttpSendRequestA(session.request, headers.c_str(), static_cast<DWORD>(headers.size()), body.data(),
                                 static_cast<DWORD>(body.size())))
        << c.status;
    EXPECT_EQ(session.ReadBody(), "arrived") << c.status;
    const std::string sent = target.LastRequest();
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test on the request line.
    EXPECT_EQ(sent.rfind(c.keeps_post ? "POST /t HTTP/1.1\r\n" : "GET /t HTTP/1.1\r\n", 0), 0u) << sent;
    // X-Keep describes neither the body nor its type, so it must survive every one of these
    // redirects, even when the method changes.
    EXPECT_NE(sent.find("\r\nX-Keep: 1\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Content-Length:") != std::string::npos, c.keeps_post) << sent;
    EXPECT_EQ(sent.find("Content-Type:") != std::string::npos, c.keeps_post) << sent;
    // The body must directly follow the blank line when the POST is kept; a GET that still carried
    // it would fail here.
    EXPECT_EQ(sent.ends_with("\r\n\r\n" + body), c.keeps_post) << sent;
  }
}

// 303 asks for a GET of the new place, except that a HEAD stays a HEAD; 301 and 302
// change only a POST.
TEST(WinInet, ARedirectKeepsOrChangesTheMethodAsABrowserDoes) {
  struct Case {
    const char* method;
    const char* status;
    const char* then;
  } cases[] = {{"HEAD", "303 See Other", "HEAD"}, {"HEAD", "302 Found", "HEAD"},
               {"GET", "303 See Other", "GET"},   {"DELETE", "303 See Other", "GET"},
               {"DELETE", "302 Found", "DELETE"}, {"HEAD", "307 Temporary Redirect", "HEAD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " answered " + c.status);
    RawServer target = RawServer::Answering(HttpReply("arrived"));
    RawServer server = RawServer::Answering(HttpReply("", c.status, "Location: " + target.Url("/t") + "\r\n"));
    Session session(server.Port(), c.method, "/");
    session.SetTimeouts(3000);
    ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
    // The body is read but not compared, because the reply to a HEAD carries none whatever the
    // server was set up to answer.
    session.ReadBody();
    // Checks the first request as well, so that a method changed before the redirect is not
    // mistaken for one changed by it.
    EXPECT_EQ(server.LastRequest().rfind(std::string(c.method) + " / HTTP/1.1\r\n", 0), 0u) << server.LastRequest();
    EXPECT_EQ(target.LastRequest().rfind(std::string(c.then) + " /t HTTP/1.1\r\n", 0), 0u) << target.LastRequest();
  }
}

// 40 MB inflated from a few kilobytes arrive at once; reading them 512 bytes at a time
// must cost no more than reading them at all.
TEST(WinInet, ADecodedBodyIsReadInSmallPiecesToTheEnd) {
  // That is 41,943,040 bytes, or 81,920 reads of 512. If each read moved the remaining bytes
  // forward in memory, the cost would grow with the square of the size.
  const std::size_t size = 40u << 20;
  RawServer server = RawServer::Answering(test_support::GzipChunkedReplyOfZeros(size));
  Session session(server.Port(), "GET", "/");
  ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
  const std::string body = session.ReadBody(512);
  EXPECT_EQ(body.size(), size);
  EXPECT_EQ(body.find_first_not_of('\0'), std::string::npos);
}

TEST(WinInet, ADecodedBodyOverTheCapEndsWithAFailedRead) {
  // The reply inflates to 65 MB, one more than the 64 MB checked below. The send itself still
  // succeeds, and the failure appears while reading.
  RawServer server = RawServer::Answering(test_support::GzipChunkedReplyOfZeros(65u << 20));
  Session session(server.Port(), "GET", "/");
  ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
  std::vector<char> buffer(1 << 16);
  DWORD read = 0;
  std::size_t total = 0;
  BOOL ok = TRUE;
  // The loop ends on a failed read or on a count of zero, and ok keeps the two apart: it would
  // still be TRUE if the body had simply come to its end.
  while ((ok = InternetReadFile(session.request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) && read > 0)
    total += read;
  EXPECT_FALSE(ok);
  EXPECT_LE(total, 64u << 20);
}

TEST(WinInet, HandlesAreChecked) {
  HINTERNET open = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(open, nullptr);
  // A session handle is not a connection.
  EXPECT_EQ(HttpOpenRequestA(open, "GET", "/", "HTTP/1.1", "", nullptr, 0, 0), nullptr);
  EXPECT_TRUE(InternetCloseHandle(open));
  // A closed handle is no longer known, so closing it again fails, and so do the connect and the
  // read that are tried with the same value.
  EXPECT_FALSE(InternetCloseHandle(open));
  EXPECT_EQ(InternetConnectA(open, "127.0.0.1", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  DWORD read = 0;
  char buffer[4];
  EXPECT_FALSE(InternetReadFile(open, buffer, 4, &read));
  EXPECT_FALSE(InternetCloseHandle(nullptr));
  // An arbitrary value that was never handed out must be refused by looking it up, not by
  // following it as a pointer.
  EXPECT_FALSE(InternetCloseHandle(reinterpret_cast<HINTERNET>(0x1234)));
}

TEST(WinInet, ClosingTheSessionFirstLeavesTheRequestUsable) {
  RawServer server = RawServer::Answering(HttpReply("still here"));
  Session session(server.Port(), "GET", "/");
  // The session is closed before anything is sent, so the request must itself hold on to what it
  // needs from it, such as the agent name and access type.
  EXPECT_TRUE(InternetCloseHandle(session.open));
  ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(session.ReadBody(), "still here");
}

TEST(WinInet, ProxyGetsTheAbsoluteUrl) {
  RawServer proxy = RawServer::Answering(HttpReply("via proxy"));
  const std::string proxy_list = "http=127.0.0.1:" + std::to_string(proxy.Port());
  // Names under .invalid never resolve, so the reply can come only through the proxy. Nothing
  // needs to listen on port 8123; it is there to show that the absolute URL carries the port of
  // the target and not that of the proxy.
  Session session(8123, "GET", "/q?a=1", INTERNET_OPEN_TYPE_PROXY, proxy_list.c_str(), "target.invalid");
  ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(session.ReadBody(), "via proxy");
  EXPECT_EQ(proxy.LastRequest().rfind("GET http://target.invalid:8123/q?a=1 HTTP/1.1\r\n", 0), 0u)
      << proxy.LastRequest();
}

// The result of the send is dropped because the time alone is measured here. The steady clock does
// not jump when the system time is changed.
double SecondsToSend(Session& session) {
  const auto start = std::chrono::steady_clock::now();
  HttpSendRequestA(session.request, nullptr, 0, nullptr, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(WinInet, TimeOutsEndAHangingServer) {
  // The server accepts the request but holds the connection without answering until it is stopped,
  // so nothing but the client's time-out can end the wait.
  RawServer server([](RawServer& self, int, const std::string&) { self.WaitUntilStopped(); });
  Session session(server.Port(), "GET", "/");
  session.SetTimeouts(300);
  // The limit is far above the 300 ms time-out to leave room for a slow machine, yet low enough to
  // show that the time-out was applied.
  EXPECT_LT(SecondsToSend(session), 5.0);
  DWORD read = 0;
  char buffer[8];
  EXPECT_FALSE(InternetReadFile(session.request, buffer, 8, &read));
}

TEST(WinInet, ABodyCutOffMidwayEndsWithAFailedRead) {
  RawServer server([](RawServer&, int connection, const std::string&) {
    // The header promises 1000 bytes but 9 follow before the responder returns.
    RawServer::WriteAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this");
  });
  Session session(server.Port(), "GET", "/");
  ASSERT_TRUE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0));
  char buffer[512];
  DWORD read = 0;
  // The bytes that did arrive are delivered first by a successful read. The shortfall is reported
  // by the next one, which returns FALSE and sets the count to zero, so a cut-off body cannot pass
  // for a complete one.
  ASSERT_TRUE(InternetReadFile(session.request, buffer, 512, &read));
  EXPECT_EQ(std::string(buffer, read), "only this");
  EXPECT_FALSE(InternetReadFile(session.request, buffer, 512, &read));
  EXPECT_EQ(read, 0u);
}

TEST(WinInet, FailedExchangesGiveNoBody) {
  struct Case {
    const char* name;
    RawServer::Responder responder;
  };
  const Case cases[] = {
      {"garbage", [](RawServer&, int connection,
                     const std::string&) { RawServer::WriteAll(connection, "\x01\x02 not http at all\r\n\r\n"); }},
      {"closed without a word", [](RawServer&, int, const std::string&) {}},
  };
  for (const Case& c : cases) {
    RawServer server(c.responder);
    Session session(server.Port(), "GET", "/");
    session.SetTimeouts(2000);
    // Without a valid status line the send already fails, and reading from the request afterwards
    // gives nothing, so a caller that ignores the failure sees an empty body.
    EXPECT_FALSE(HttpSendRequestA(session.request, nullptr, 0, nullptr, 0)) << c.name;
    EXPECT_EQ(session.ReadBody(), "") << c.name;
  }
  // Nobody listens on this port, so the failure comes from the connection attempt, before any
  // request is written.
  Session refused(RawServer::ClosedPort(), "GET", "/");
  EXPECT_FALSE(HttpSendRequestA(refused.request, nullptr, 0, nullptr, 0));
}

}  // namespace
