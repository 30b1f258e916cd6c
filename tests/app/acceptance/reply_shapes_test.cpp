// The lookup pages against replies shaped otherwise than the stand-in's own: the pages
// must rely only on their markers and patterns, whatever else a real service sends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../page_test_support.h"
#include "platform/win32/codepage.h"

using page_tests::RecordedSession;
using page_tests::Retype;
using page_tests::Rows;
using Lines = std::vector<std::string>;

namespace {

// A reply file for the stand-in's --reply switch; removed with the object.
class ReplyFile {
 public:
  // The process id and a counter that grows with each object make the path unique, so neither two
  // replies in one process nor two test processes share a file.
  explicit ReplyFile(const std::string& bytes) {
    static int serial = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("tavrel-reply-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
                .string();
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  // The error_code overload reports a failed removal instead of throwing, which a destructor must
  // not do.
  ~ReplyFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  std::string Switch(const std::string& prefix) const { return prefix + "=" + path_; }

 private:
  std::string path_;
};

std::string Gbk(const std::string& utf8) { return codepage::Utf8ToGbk(utf8); }

Lines QueryOne(const std::string& reply_bytes, const char* prefix, const char* window, const std::string& key) {
  const ReplyFile reply(reply_bytes);
  RecordedSession session({"--reply", reply.Switch(prefix)});
  EXPECT_EQ(session->One({"start"}), "ok");
  Retype(*session, window, "编辑框1", key);
  session->One({"click", window, "按钮1"});
  return Rows(*session, window, "超级列表框1");
}

TEST(MobileReplyShapes, OnlyTheKeysAndTheCleaningStepsMatter) {
  struct Case {
    const char* what;
    std::string reply;
    const char* row;
  };
  // Quotes, commas and CR LF pairs go before the cut, and each value runs up to the next expected
  // key. So in the second case the carrier cell runs on to the brace and takes "x:1" with it. In
  // the last case "city:" stands before "prov:" and "simtype:" before "city:", so those two cuts
  // fail, while "simtype:" still finds its brace.
  const Case cases[] = {
      {"keys unquoted, in other cases, values over lines and with commas",
       Gbk("{\r\n PROV:\"广东\",\r\n\"City\":\"深,圳\",\r\n\"SimType\":\"中国联通\"\r\n}"),
       "13800138000\t广东\t深圳\t中国联通"},
      {"other keys around and a lone LF, which stays",
       Gbk("cb({\"mobile\":\"13800138000\",\"prov\":\"江苏\",\"city\":\"南京\n\",\"simtype\":\"移动\",\"x\":1})"),
       "13800138000\t江苏\t南京\\n\t移动x:1"},  // the driver writes the LF as \n
      {"the carrier's end brace missing", Gbk("prov:甲,city:乙,simtype:丙"), "13800138000\t甲\t乙\t获取失败"},
      {"keys in the wrong order", Gbk("simtype:丙}city:乙prov:甲"), "13800138000\t获取失败\t获取失败\t丙"},
  };
  for (const Case& c : cases) {
    Lines rows = QueryOne(c.reply, "/phone/", "MobilePage", "13800138000");
    EXPECT_EQ(rows, Lines{c.row}) << c.what;
  }
}

TEST(MobileReplyShapes, BytesThatAreNoGbkAreCutLikeAnyOther) {
  // 0x80 and 0xFF lead no GBK character; the cut is by bytes, so the fields around stay.
  const std::string reply = "prov:\x80" + Gbk("甲") + ",city:" + Gbk("乙") + "\xFF,simtype:" + Gbk("丙") + "}";
  const Lines rows = QueryOne(reply, "/phone/", "MobilePage", "13800138000");
  // Stops here when the row count is wrong, since the checks below index rows[0].
  ASSERT_EQ(rows.size(), 1u);
  // Looks only for the carrier cell and for the absence of the failure text, so how the stray
  // bytes themselves are shown is left open.
  EXPECT_NE(rows[0].find("\t丙"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[0].find("获取失败"), std::string::npos) << rows[0];
}

TEST(IpReplyShapes, TheFirstEndTagOfThePageDecides) {
  struct Case {
    const char* what;
    std::string page;
    const char* location;
  };
  // The end tag is searched from the start of the page, not from the marker. In the last case the
  // first </li> closes the heading, before the marker, so the location is empty although a later
  // </li> would fit.
  const Case cases[] = {
      {"tags and blanks are kept as cut",
       Gbk("<html><ul><li>本站主数据：<b>广东省深圳市</b> 电信</li><li>参考数据：x</li></ul>"),
       "<b>广东省深圳市</b> 电信"},
      {"an end tag in capitals is passed over", Gbk("本站主数据：甲</LI>乙</li>"), "甲</LI>乙"},
      {"a half-width colon is no marker", Gbk("本站主数据:甲</li>"), ""},
      {"an end tag before the marker", Gbk("<li>标题</li><li>本站主数据：甲</li>"), ""},
  };
  for (const Case& c : cases) {
    const Lines rows = QueryOne(c.page, "/ips.asp", "IpPage", "8.8.8.8");
    EXPECT_EQ(rows, Lines{std::string("8.8.8.8\t") + c.location}) << c.what;
  }
}

TEST(IdCardReplyShapes, ThePatternDecidesAndItsFirstMatchIsShown) {
  const char kId[] = "110101800101001";
  const std::string kError = "身份证输入错误\t身份证输入错误\t身份证输入错误";
  struct Case {
    const char* what;
    std::string reply;
    std::string fields;
  };
  // The first case also pins that a field stops at the nearest end: a greedy last group would run
  // on past the first </body> to 1990. Empty fields still count as a match and give three empty
  // cells, not the error text.
  const Case cases[] = {
      {"two matches: the first one's groups",
       Gbk("<p>地址：甲<br>性别：男<br>生日：1980</body>地址：乙<br>性别：女<br>生日：1990</body>"), "甲\t男\t1980"},
      {"tags in capitals do not match", Gbk("地址：甲<BR>性别：男<BR>生日：1980</BODY>"), kError},
      {"a line break inside a field does not match", Gbk("地址：甲\r\n乙<br>性别：男<br>生日：1980</body>"), kError},
      {"half-width colons do not match", Gbk("地址:甲<br>性别:男<br>生日:1980</body>"), kError},
      {"empty fields match", Gbk("地址：<br>性别：<br>生日：</body>"), "\t\t"},
  };
  for (const Case& c : cases) {
    const Lines rows = QueryOne(c.reply, "/card.php", "IdCardPage", kId);
    EXPECT_EQ(rows, Lines{std::string(kId) + "\t" + c.fields}) << c.what;
  }
}

TEST(IdCardReplyShapes, BytesThatAreNoGbkAroundTheMatchLeaveItFound) {
  // (A stray lead byte before a trail-range byte would pair with it, as in any GBK reading.)
  const std::string reply = "\x80\xFF<html>\xA1 " + Gbk("地址：甲") + "\xFF" + Gbk("<br>性别：男<br>生日：1980</body>");
  const Lines rows = QueryOne(reply, "/card.php", "IdCardPage", "110101800101001");
  ASSERT_EQ(rows.size(), 1u);
  // Searching backwards from position 0 makes this a starts-with test. The address cell may go on
  // after its first character, because the stray 0xFF lies inside that field.
  EXPECT_EQ(rows[0].rfind("110101800101001\t甲", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find("\t男\t1980"), std::string::npos) << rows[0];
}

}  // namespace
