/*
 * Exercises the automation objects created by name, ADODB.Stream and the two XMLHTTP names,
 * through calls and properties that are also given by name. Refusals raise no error: a refused
 * call gives an empty value and a refused property write returns false, so the tests check those
 * results and the state left behind. A stream is opened, filled, moved back to 0 and read as bytes
 * or text; a request goes through Open, optional headers and Send before its reply is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/raw_server.h"
#include "platform/ole/automation.h"
#include "platform/runtime/gbk.h"

namespace {

using test_support::HttpReply;
using test_support::RawServer;

// Bytes written as binary, read back as text in the charset.
AutomationValue ReadAs(const std::string& bytes, const char* charset) {
  // The stream starts as binary, Type 1, so the bytes go in unchanged, and is switched to text,
  // Type 2, for reading.
  AutomationObject stream = CreateAutomationObject("ADODB.Stream");
  stream.Write("Type", 1);
  stream.Write("Mode", 3);
  stream.Call("Open");
  std::vector<AutomationValue> args{AutomationValue(TextToBytes(bytes))};
  stream.CallByRef("Write", args);
  EXPECT_EQ(stream.ReadNumber("Size"), static_cast<double>(bytes.size()));
  // Going back to 0 serves two ends: the type can be changed only there, and ReadText starts at
  // the current position.
  stream.Write("Position", 0);
  stream.Write("Type", 2);
  EXPECT_TRUE(stream.Write("Charset", AutomationValue(charset))) << charset;
  return stream.Call("ReadText");
}

TEST(AdodbStream, ReadsTextInEachCharset) {
  struct Case {
    std::string bytes;
    const char* charset;
    std::u16string text;
  };
  // The table covers a byte order mark, which must not appear in the text, a four-byte GB18030
  // character, and "unicode" as UTF-16 with the low byte first: 2D 4E is U+4E2D. Charset names are
  // accepted in either letter case.
  const Case cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", "UTF-8", u"中文"},
      {"\xEF\xBB\xBF" "abc", "utf-8", u"abc"},
      {"\xD6\xD0\xCE\xC4", "gb2312", u"中文"},
      {"\xD6\xD0\xCE\xC4", "GBK", u"中文"},
      {"\x81\x30\x81\x30", "GB18030", u"\u0080"},
      {std::string("\x2D\x4E\x87\x65", 4), "unicode", u"中文"},
      {"plain", "us-ascii", u"plain"},
      {"caf\xE9", "iso-8859-1", u"café"},
      {"", "UTF-8", u""},
  };
  for (const Case& c : cases) {
    const AutomationValue text = ReadAs(c.bytes, c.charset);
    // Even no bytes at all must give an empty string, not an empty value.
    EXPECT_EQ(text.Kind(), ValueKind::String) << c.charset;
    EXPECT_EQ(text.ToUtf16(), c.text) << c.charset;
  }
}

TEST(AdodbStream, TextBecomesGbkWithQuestionMarks) {
  // GBK has the first two characters but not the emoji. That one is four bytes in UTF-8 and two
  // units in UTF-16, yet becomes a single question mark.
  EXPECT_EQ(ReadAs("\xE4\xB8\xAD\xE2\x82\xAC\xF0\x9F\x98\x80", "UTF-8").ToText(), GBK("中€") + "?");
}

TEST(AdodbStream, RefusesWhatItCannotDo) {
  AutomationObject stream = CreateAutomationObject("adodb.stream");
  EXPECT_TRUE(stream.Call("Write", {AutomationValue(ByteSet{1})}).IsEmpty());  // not open
  EXPECT_EQ(stream.ReadNumber("State"), 0);
  stream.Call("Open");
  EXPECT_EQ(stream.ReadNumber("State"), 1);
  EXPECT_FALSE(stream.Write("Charset", AutomationValue("no-such-charset")));
  // The stream is still empty, so position 5 lies past its end.
  EXPECT_FALSE(stream.Write("Position", 5));
  stream.Write("Charset", AutomationValue("utf-8"));
  stream.Call("WriteText", {AutomationValue(GBK("中"))});
  // The character takes three bytes in UTF-8, so a size of 3 also shows that no byte order mark
  // was written.
  EXPECT_EQ(stream.ReadNumber("Size"), 3);
  EXPECT_FALSE(stream.Write("Type", 1));  // only at position 0
  stream.Call("WriteText", {AutomationValue("ab")});
  stream.Write("Position", 0);
  // ReadText counts characters, so 2 takes the three-byte character and the "a" and leaves the
  // position at byte 4.
  EXPECT_EQ(stream.Call("ReadText", {AutomationValue(2)}).ToText(), GBK("中") + "a");
  EXPECT_EQ(stream.ReadNumber("Position"), 4);
  stream.Write("Position", 0);
  stream.Write("Type", 1);
  // Read counts bytes, so 3 takes just the first character; without a count it takes the rest.
  EXPECT_EQ(BytesToText(stream.Call("Read", {AutomationValue(3)}).ToBytes()), "\xE4\xB8\xAD");
  EXPECT_EQ(BytesToText(stream.Call("Read").ToBytes()), "ab");
  stream.Call("Close");
  EXPECT_EQ(stream.ReadNumber("State"), 0);
}

TEST(Automation, UnknownProgIdGivesAnEmptyObject) {
  AutomationObject nothing = CreateAutomationObject("No.Such.Object");
  EXPECT_TRUE(nothing.IsEmpty());
  // Calls and reads on an empty object give empty values, so a failed creation can be carried
  // through a chain of calls.
  EXPECT_TRUE(nothing.Call("Open").IsEmpty());
  EXPECT_TRUE(nothing.Read("ResponseBody").ToBytes().empty());
}

TEST(XmlHttp, GetWithStatusHeadersAndText) {
  RawServer server = RawServer::Answering(
      HttpReply("\xD6\xD0", "201 Created", "Content-Type: text/plain; charset=gb2312\r\nX-One: 1\r\n"));
  for (const char* prog_id : {"MSXML2.XMLHTTP", "Microsoft.XMLHTTP"}) {
    AutomationObject request = CreateAutomationObject(prog_id);
    ASSERT_FALSE(request.IsEmpty());
    EXPECT_EQ(request.ReadNumber("ReadyState"), 0);
    // The last argument asks for a synchronous request, so the reply is complete when Send returns
    // and ReadyState is 4.
    request.Call("Open", {AutomationValue("GET"), AutomationValue(server.Url("/ip?x=1")), AutomationValue(false)});
    request.Call("SetRequestHeader", {AutomationValue("X-Mine"), AutomationValue("m")});
    request.Call("Send");
    EXPECT_EQ(request.ReadNumber("ReadyState"), 4);
    EXPECT_EQ(request.ReadNumber("Status"), 201);
    EXPECT_EQ(request.ReadText("StatusText"), "Created");
    EXPECT_EQ(BytesToText(request.Read("ResponseBody").ToBytes()), "\xD6\xD0");
    // The two body bytes are decoded by the charset in the Content-Type header, while ResponseBody
    // gives them untouched.
    EXPECT_EQ(request.ReadText("ResponseText"), GBK("中"));
    const std::string headers = request.Call("GetAllResponseHeaders").ToUtf8();
    EXPECT_NE(headers.find("X-One: 1\r\n"), std::string::npos);
    EXPECT_EQ(headers.find("HTTP/1.1"), std::string::npos);
    // Only the Host line and the caller's header are sent; there is no default agent or Accept
    // line.
    EXPECT_EQ(server.LastRequest(), "GET /ip?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                        "\r\nX-Mine: m\r\n\r\n");
  }
}

TEST(XmlHttp, RefusesHeaderInjectionAndAsynchronousUse) {
  AutomationObject request = CreateAutomationObject("MSXML2.XMLHTTP");
  EXPECT_TRUE(
      request.Call("Open", {AutomationValue("GET"), AutomationValue("http://127.0.0.1/"), AutomationValue(true)})
          .IsEmpty());
  // The asynchronous Open is refused without changing the object, so the second Open can still use
  // it.
  EXPECT_EQ(request.ReadNumber("ReadyState"), 0);
  RawServer server = RawServer::Answering(HttpReply("ok"));
  request.Call("Open", {AutomationValue("GET"), AutomationValue(server.Url()), AutomationValue(false)});
  EXPECT_EQ(request.ReadNumber("ReadyState"), 1);
  std::vector<AutomationValue> bad{AutomationValue("X-A"), AutomationValue("1\r\nX-Injected: 2")};
  EXPECT_TRUE(request.CallByRef("SetRequestHeader", bad).IsEmpty());
  // Refusing one header must not spoil the request: it still goes out, without that line.
  request.Call("Send");
  EXPECT_EQ(server.LastRequest().find("X-Injected"), std::string::npos);
  EXPECT_EQ(request.ReadText("ResponseText"), "ok");
}

TEST(XmlHttp, NoReplyGivesAnEmptyBody) {
  AutomationObject request = CreateAutomationObject("MSXML2.XMLHTTP");
  const std::string url = "http://127.0.0.1:" + std::to_string(RawServer::ClosedPort()) + "/";
  request.Call("Open", {AutomationValue("GET"), AutomationValue(url), AutomationValue(false)});
  request.Call("Send");
  EXPECT_TRUE(request.Read("ResponseBody").ToBytes().empty());
  // With no reply there is no status to report, so the number is 0.
  EXPECT_EQ(request.ReadNumber("Status"), 0);
}

}  // namespace
