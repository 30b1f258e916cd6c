// The landline page, run in the whole program against the stand-in phone-directory site.
#include <gtest/gtest.h>

#include <string>

#include "../support/program_session.h"
#include "platform/net/net.h"

using testing_support::ProgramSession;

namespace {

// The request lines the stand-in received.
std::string RecordedRequests(const ProgramSession& session) {
  ByteSet dump = HttpGetWhole("http://127.0.0.1:" + std::to_string(session.port()) + "/__standin/requests");
  return std::string(dump.begin(), dump.end());
}

void Query(ProgramSession& session, const char* area_code, const char* number) {
  ASSERT_EQ(session.One({"start"}), "ok");
  session.Command({"type", "LandlinePage", "编辑框1", area_code});
  session.Command({"type", "LandlinePage", "编辑框2", number});
  session.Command({"click", "LandlinePage", "按钮1"});
}

std::string Text(ProgramSession& session, const char* control) {
  return session.One({"text", "LandlinePage", control});
}

TEST(LandlinePage, PictureAddressIsFetchedFromTheSite) {
  ProgramSession session;
  Query(session, "010", "62345678");
  EXPECT_EQ(Text(session, "标签3"), "[010]属于北京的区号");
  EXPECT_EQ(Text(session, "标签4"), "查询号码:[010-62345678]");
  EXPECT_EQ(Text(session, "标签5"), "所属市区:北京");
  EXPECT_EQ(Text(session, "标签6"), "详细地址:");
  std::string requests = RecordedRequests(session);
  EXPECT_NE(requests.find("GET /dh/114.aspx?w=01062345678 "), std::string::npos) << requests;
  EXPECT_NE(requests.find("GET /qh/010.htm "), std::string::npos);
  EXPECT_NE(requests.find("GET /dhpic/01062345678.png "), std::string::npos);
  EXPECT_TRUE(session.Command({"boxes"}).empty());
}

TEST(LandlinePage, PlacesAreListedAfterTheirHeading) {
  ProgramSession session;
  Query(session, "020", "83456789");
  // The DIV's text is "广州 下辖区县:越秀区,...": word 2 holds the places after a heading.
  EXPECT_EQ(Text(session, "编辑框3"),
            "下辖区县\\r\\n\\r\\n1.越秀区\\r\\n\\r\\n2.荔湾区\\r\\n\\r\\n3.海珠区\\r\\n\\r\\n4.天河区\\r\\n\\r\\n"
            "5.白云区\\r\\n\\r\\n6.黄埔区\\r\\n\\r\\n7.番禺区\\r\\n\\r\\n");
  EXPECT_EQ(Text(session, "标签5"), "所属市区:广州");
  EXPECT_EQ(RecordedRequests(session).find("/dhpic/"), std::string::npos) << "a text address needs no picture";
}

TEST(LandlinePage, AreaCodePageWithoutDivShowsTheFailureTexts) {
  ProgramSession session;
  Query(session, "999", "1234567");
  EXPECT_EQ(Text(session, "标签3"), "查询失败请输入正确的区号.");
  EXPECT_EQ(Text(session, "编辑框3"), "暂无可以显示的数据");
  EXPECT_EQ(Text(session, "标签4"), "查询号码:") << "a number without items leaves the labels";
}

TEST(LandlinePage, AnEmptyFieldAsksAndSendsNothing) {
  struct Case {
    const char* area_code;
    const char* number;
  } cases[] = {{"010", ""}, {"", "62345678"}};
  for (const Case& c : cases) {
    ProgramSession session;
    Query(session, c.area_code, c.number);
    std::vector<std::string> boxes = session.Command({"boxes"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "号码输入不完整.\t请输入区号或电话号码.\t64");
    EXPECT_EQ(RecordedRequests(session).find("/dh/"), std::string::npos);
  }
}

TEST(LandlinePage, TypedKeysAreEncodedInTheUrls) {
  ProgramSession session;
  Query(session, "0 1", "6&x=1");
  std::string requests = RecordedRequests(session);
  EXPECT_NE(requests.find("GET /dh/114.aspx?w=0%201%26x%3D1 "), std::string::npos) << requests;
  EXPECT_NE(requests.find("GET /qh/0%201.htm "), std::string::npos) << requests;
}

}  // namespace
