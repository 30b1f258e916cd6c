// The mobile-number page, driven as a user would against the stand-in service.
#include <gtest/gtest.h>

#include "page_test_support.h"

using page_tests::RecordedSession;
using page_tests::Rows;
using page_tests::TypeAndClick;
using Lines = std::vector<std::string>;

namespace {

const char kPage[] = "MobilePage";
// The status text at the end of every query, including one that was refused or failed.
const char kDone[] = "查询完毕.";

TEST(MobilePage, RefusesAnEmptyOrShortNumberWithoutRequest) {
  // The second text has ten digits, one short of a mobile number.
  for (const char* typed : {"", "1380013800"}) {
    RecordedSession session;
    ASSERT_EQ(session->One({"start"}), "ok");
    TypeAndClick(*session, kPage, typed, "按钮1");
    EXPECT_EQ(session->Command({"boxes"}), Lines{"查询错误\t请输入正确的手机号\t48"}) << typed;
    EXPECT_EQ(session->One({"status"}), kDone);
    EXPECT_TRUE(Rows(*session, "MobilePage", "超级列表框1").empty());
    EXPECT_TRUE(Rows(*session, "MobilePage", "超级列表框2").empty());
    EXPECT_TRUE(session.RequestLines("/phone/").empty());
  }
}

TEST(MobilePage, EveryListedNumberGetsOneRowAndMissingFieldsFail) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "13800138000", "按钮2");
  TypeAndClick(*session, kPage, "17012345678", "按钮2");  // the service gives no carrier for it
  // This button adds the typed number and then queries the whole list, so one click fills all
  // three rows.
  TypeAndClick(*session, kPage, "15612345678", "按钮1");
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  // List rows start with a running number, which the result rows do not have.
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框2"),
            (Lines{"1\t13800138000", "2\t17012345678", "3\t15612345678"}));
  // A field fails by itself: the second number keeps its province although the other two fields
  // are missing.
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框1"),
            (Lines{"13800138000\t北京\t北京\t中国移动", "17012345678\t浙江\t获取失败\t获取失败",
                   "15612345678\t广东\t广州\t中国联通"}));
  EXPECT_EQ(session->One({"status"}), kDone);
  EXPECT_EQ(session.RequestLines("/phone/").size(), 9u);  // three fields, three numbers
}

TEST(MobilePage, SendsTheNumberAsAnIntegerAndTheBlankEncoded) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "01380013800", "按钮1");
  // The row shows the number as typed, leading zero included; twelve characters are its eleven
  // digits and the tab.
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框1").front().substr(0, 12), "01380013800\t");
  const Lines requests = session.RequestLines("/phone/");
  // One request for each of the three fields, all with the same URL. The zero is gone there, as
  // the number is sent as an integer. The first HTTP/1.1 is part of the URL, after an encoded
  // blank, and the second is the real protocol.
  ASSERT_EQ(requests.size(), 3u);
  for (const std::string& line : requests)
    EXPECT_EQ(line, "GET /phone/s?tn=phonejson&wd=1380013800&t=1297852905968%20HTTP/1.1 HTTP/1.1");
}

TEST(MobilePage, ElevenBytesThatAreNoNumberAreListedAndQueried) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  // Five characters of two GBK bytes each and one digit make eleven bytes, so the length check
  // lets the text through.
  TypeAndClick(*session, kPage, "五个汉字啊1", "按钮1");
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框2"), Lines{"1\t五个汉字啊1"});
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框1"), Lines{"五个汉字啊1\t获取失败\t获取失败\t获取失败"});
  // Text that does not begin with a number becomes 0 in the request, which is still sent once per
  // field.
  EXPECT_EQ(session.RequestLines("/phone/s?tn=phonejson&wd=0&").size(), 3u);
}

TEST(MobilePage, DuplicatesAreRefusedOnceAndTheQueryGoesOn) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "13800138000", "按钮2");
  TypeAndClick(*session, kPage, "13800138000", "按钮2");
  const Lines duplicate{"添加失败\t[13800138000]已经存在列表中,请不要重复添加.\t48"};
  // Reading the boxes also clears them: the same single entry is expected again after the second
  // refusal below.
  EXPECT_EQ(session->Command({"boxes"}), duplicate);
  TypeAndClick(*session, kPage, "13912345678", "按钮2");
  // The number is refused as a duplicate, yet both listed numbers are still queried.
  TypeAndClick(*session, kPage, "13800138000", "按钮1");
  EXPECT_EQ(session->Command({"boxes"}), duplicate);
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框2"), (Lines{"1\t13800138000", "2\t13912345678"}));
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框1"),
            (Lines{"13800138000\t北京\t北京\t中国移动", "13912345678\t江苏\t南京\t中国移动"}));
}

// The parameter is the name of the way in which the service fails.
class MobileFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(MobileFailure, ABadReplyGivesTheFailureTextInEveryField) {
  // The failure is limited to the service's path, so start still succeeds.
  RecordedSession session({"--fail", std::string(GetParam()) + ":/phone/"});
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "13800138000", "按钮1");
  EXPECT_EQ(Rows(*session, "MobilePage", "超级列表框1"), Lines{"13800138000\t获取失败\t获取失败\t获取失败"});
  EXPECT_EQ(session->One({"status"}), kDone);
}

// "cut" is left out because a cut-off reply may still hold some fields; it has its own test below.
INSTANTIATE_TEST_SUITE_P(Modes, MobileFailure, ::testing::Values("refuse", "500", "garbage", "huge"));

TEST(MobilePage, ACutOffReplyGivesWhatItStillHolds) {
  RecordedSession session({"--fail", "cut:/phone/"});
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "13800138000", "按钮1");
  const Lines rows = Rows(*session, "MobilePage", "超级列表框1");
  ASSERT_EQ(rows.size(), 1u);
  // Only the number is checked, since the other fields depend on where the reply was cut.
  EXPECT_EQ(rows[0].substr(0, 12), "13800138000\t");
  // Even a partial reply has to bring the status back to its final text.
  EXPECT_EQ(session->One({"status"}), kDone);
}

}  // namespace
