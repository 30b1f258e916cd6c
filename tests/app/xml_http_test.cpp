/*
 * Checks the exact bytes XmlHttpRequest puts on the wire and how DecodeBytes turns bytes of a
 * named charset into GBK text. A local raw server answers with a fixed reply and keeps the last
 * request, so header order, spacing and line ends all count.
 */
#include "app/xml_http.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/raw_server.h"
#include "platform/runtime/gbk.h"

namespace {

using test_support::HttpReply;
using test_support::RawServer;

std::string HostLine(const RawServer& server) { return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"; }

// The method is matched without regard to case and always sent as POST. A left-out referer still
// sends its header, with nothing after the colon.
TEST(XmlHttpRequest, PostSendsTheFourHeadersInOrder) {
  struct Case {
    const char* method;
    OptionalArg<Text> referer;
    std::string referer_line;
  };
  const Case cases[] = {
      {"POST", Text("http://from/page"), "Referer: http://from/page\r\n"},
      {"pOsT", {}, "Referer:\r\n"},
  };
  for (const Case& c : cases) {
    // These are the GBK bytes of 北京; the reply text must come back with them unchanged.
    RawServer server = RawServer::Answering(HttpReply("\xB1\xB1\xBE\xA9"));
    EXPECT_EQ(XmlHttpRequest(server.Url("/ip"), Text(c.method), c.referer, Text("ip=1.2.3.4")), GBK("北京"));
    EXPECT_EQ(server.LastRequest(), "POST /ip HTTP/1.1\r\n" + HostLine(server) + "Accept: */*\r\n" +
                                        c.referer_line +
                                        "Accept-Languge: zh-CN\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 10\r\n\r\nip=1.2.3.4")
        << c.method;
  }
}

// Even PUT goes out as GET, and the referer and body passed in are dropped.
TEST(XmlHttpRequest, AnyOtherMethodIsAPlainGet) {
  for (const char* method : {"", "GET", "PUT"}) {
    RawServer server = RawServer::Answering(HttpReply("body"));
    EXPECT_EQ(XmlHttpRequest(server.Url("/q?a=1"), Text(method), Text("ref"), Text("not sent")), "body");
    EXPECT_EQ(server.LastRequest(), "GET /q?a=1 HTTP/1.1\r\n" + HostLine(server) + "\r\n") << method;
  }
}

TEST(XmlHttpRequest, NoReplyGivesTheEmptyText) {
  EXPECT_EQ(XmlHttpRequest("http://127.0.0.1:" + std::to_string(RawServer::ClosedPort()) + "/"), "");
}

TEST(DecodeBytes, Charsets) {
  EXPECT_EQ(DecodeBytes(ByteSet{0xE5, 0x8C, 0x97, 0xE4, 0xBA, 0xAC, 0x31}, Text("UTF-8")), GBK("北京") + "1");
  EXPECT_EQ(DecodeBytes(ByteSet{}, Text("UTF-8")), "");
  EXPECT_EQ(DecodeBytes(), "");
  EXPECT_EQ(DecodeBytes(ByteSet{0xB1, 0xB1}, Text("gb2312")), GBK("北"));
  // The euro sign exists in the target code page, but the four-byte character after it does not
  // and becomes a single question mark.
  EXPECT_EQ(DecodeBytes(ByteSet{0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, Text("utf-8")), GBK("€") + "?");
}

}  // namespace
