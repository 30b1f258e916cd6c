// The train page, run in the whole program against the stand-in timetable site.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "page_test_support.h"

using testing_support::ProgramSession;

namespace {

// Starts the program itself, so it can be called once per session. The start is checked with
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<std::string> Query(ProgramSession& session, const char* from, const char* to) {
  EXPECT_EQ(session.One({"start"}), "ok");
  session.Command({"type", "TrainPage", "编辑框1", from});
  session.Command({"type", "TrainPage", "编辑框2", to});
  session.Command({"click", "TrainPage", "按钮1"});
  return session.Command({"rows", "TrainPage", "超级列表框1"});
}

TEST(TrainPage, ThreeTrainsInPageOrder) {
  ProgramSession session;
  std::vector<std::string> rows = Query(session, "北京", "上海");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "G1\t高速动车\t北京南\t上海虹桥\t09:00\t13:48\t4小时48分\t1318公里");
  EXPECT_EQ(rows[1], "G3\t高速动车\t北京南\t上海\t14:00\t18:33\t4小时33分\t1318公里");
  EXPECT_EQ(rows[2], "D311\t动车组\t北京南\t上海\t21:23\t07:13\t9小时50分\t1463公里");
  EXPECT_EQ(session.One({"status"}), "查询完毕.");
}

// The columns are collected separately, so a gap shifts the later values of that column up one
// row. T15 leaves at 11:08 and travels 20 hours 32 minutes, which gives 07:40, yet that arrival
// appears in the Z35 row above and T15's own arrival is empty.
TEST(TrainPage, AMissingColumnMovesThatColumnUp) {
  ProgramSession session;
  std::vector<std::string> rows = Query(session, "北京", "广州");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], "Z35\t直达特快\t北京西\t广州\t20:10\t07:40\t20小时50分\t2294公里");
  EXPECT_EQ(rows[3], "T15\t特快\t北京西\t广州\t11:08\t\t20小时32分\t2294公里");
}

TEST(TrainPage, NoTableAndEmptyNamesGiveAnEmptyList) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"上海", "杭州"}, {"", ""}};
  for (const Case& c : cases) {
    // A new session for each case, since Query sends the start command.
    ProgramSession session;
    EXPECT_TRUE(Query(session, c.from, c.to).empty()) << c.from;
    EXPECT_EQ(session.One({"status"}), "查询完毕.");
  }
}

TEST(TrainPage, APageThatNeverLoadsEndsAfterTheWait) {
  ProgramSession session({"--fail", "hang:/shike/"});
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(Query(session, "北京", "上海").empty());
  // The limit covers the program's start as well as the query's own wait, and the closing status
  // must still appear.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(40));
  EXPECT_EQ(session.One({"status"}), "查询完毕.");
}

}  // namespace

namespace {

TEST(TrainPage, StationNamesGoIntoThePathPercentEncoded) {
  page_tests::RecordedSession session;
  Query(*session, "北京", "上海/南?x");
  // The names are encoded from their GBK bytes, so 北京 becomes %B1%B1%BE%A9. The slash and question
  // mark inside a name become %2F and %3F and cannot split the path, while the hyphen joining the
  // names stays literal. Comparing the whole list also proves that just one timetable request was
  // sent.
  EXPECT_EQ(session.RequestLines("/shike/"),
            std::vector<std::string>{"GET /shike/%B1%B1%BE%A9-%C9%CF%BA%A3%2F%C4%CF%3Fx/ HTTP/1.1"});
}

}  // namespace
