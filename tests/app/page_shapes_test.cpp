// The landline and train pages on pages shaped as real sites write them (tests/fixtures/pages),
// and on the shapes that make a parser's work outgrow the page, served by the stand-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/program_session.h"
#include "tests/fixtures/html/read_fixture.h"
#include "tests/fixtures/pages/blow_up_shapes.h"

using testing_support::ProgramSession;

namespace {

std::string Fixture(const std::string& name) { return FixtureBytes("pages", name); }

using blow_up::Repeat;

// A page written to a file of its own, for the stand-in's --reply.
class PageFile {
 public:
  explicit PageFile(const std::string& bytes) {
    char pattern[] = "/tmp/tavrel-page-XXXXXX";
    int fd = mkstemp(pattern);
    path_ = pattern;
    if (fd >= 0) close(fd);
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~PageFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const char kG1[] = "G1\t高速动车\t北京南\t上海虹桥\t09:00\t13:48\t4小时48分\t1318公里";
const char kD311[] = "D311\t动车组\t北京南\t上海\t21:23\t07:13\t9小时50分\t1463公里";

// The timetable fixture with `before` in front of its table and its first train row repeated.
std::string Timetable(const std::string& before, int extra_rows = 0) {
  std::string page = Fixture("timetable_sloppy.html");
  std::size_t row = page.find("    <tr class=\"evens\"");
  std::size_t row_end = page.find("</tr>\n", row) + 6;
  std::string rows;
  for (int i = 0; i < extra_rows; ++i) {
    std::string copy = page.substr(row, row_end - row);
    std::string number = "K" + std::to_string(100 + i);
    for (std::size_t at = copy.find("G1"); at != std::string::npos; at = copy.find("G1", at)) copy.replace(at, 2, number);
    rows += copy;
  }
  page.insert(row_end, rows);
  page.insert(page.find("<table class=\"shike\""), before);
  return page;
}

std::vector<std::string> QueryTrains(ProgramSession& session) {
  EXPECT_EQ(session.One({"start"}), "ok");
  session.Command({"type", "TrainPage", "编辑框1", "北京"});
  session.Command({"type", "TrainPage", "编辑框2", "上海"});
  session.Command({"click", "TrainPage", "按钮1"});
  return session.Command({"rows", "TrainPage", "超级列表框1"});
}

TEST(PageShapes, ASloppyTimetableGivesEveryTrainAndColumn) {
  // Unclosed list items, links and fonts, a NOSCRIPT table before the timetable, relative
  // pictures, nested inline elements across lines, and an advert frame that never answers.
  PageFile page(Timetable(""));
  ProgramSession session({"--reply", "/shike/=" + page.path(), "--fail", "hang:/ad/"});
  std::vector<std::string> rows = QueryTrains(session);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], kG1);
  EXPECT_EQ(rows[2], kD311);
  EXPECT_EQ(session.One({"status"}), "查询完毕.");
}

TEST(PageShapes, ManyTrainsWithUnclosedFontsKeepTheirColumns) {
  PageFile page(Timetable("", 130));
  ProgramSession session({"--reply", "/shike/=" + page.path()});
  std::vector<std::string> rows = QueryTrains(session);
  ASSERT_EQ(rows.size(), 133u);
  EXPECT_EQ(rows[1], "K100\t高速动车\t北京南\t上海虹桥\t09:00\t13:48\t4小时48分\t1318公里");
  EXPECT_EQ(rows[130], "K229\t高速动车\t北京南\t上海虹桥\t09:00\t13:48\t4小时48分\t1318公里");
  EXPECT_EQ(rows[132], kD311);
}

TEST(PageShapes, BlowUpShapesBeforeTheTimetableLeaveItWhole) {
  struct Case {
    const char* name;
    std::string before;
  } cases[] = {
      {"formatting reopened in 8000 paragraphs", blow_up::ReopenedFormatting()},
      {"100,000 attributes", blow_up::ManyAttributes("")},
      {"40,000 DIVs after <!-->", "<!-->" + Repeat("<div>", 40000)},
      {"40,000 DIVs in a NOSCRIPT", "<noscript>" + Repeat("<div>", 40000) + "</noscript>"},
  };
  for (const Case& c : cases) {
    PageFile page(Timetable(c.before));
    ProgramSession session({"--reply", "/shike/=" + page.path()});
    std::vector<std::string> rows = QueryTrains(session);
    ASSERT_EQ(rows.size(), 3u) << c.name;
    EXPECT_EQ(rows[0], kG1) << c.name;
    EXPECT_EQ(rows[2], kD311) << c.name;
  }
}

TEST(PageShapes, AreaCodeDivAfterANoscriptWithANoBreakSpace) {
  PageFile page(Fixture("area_code_sloppy.html"));
  ProgramSession session({"--reply", "/qh/010.htm=" + page.path()});
  ASSERT_EQ(session.One({"start"}), "ok");
  session.Command({"type", "LandlinePage", "编辑框1", "010"});
  session.Command({"type", "LandlinePage", "编辑框2", "6234567"});
  session.Command({"click", "LandlinePage", "按钮1"});
  EXPECT_EQ(session.One({"text", "LandlinePage", "标签3"}), "[010]属于北京的区号");
  EXPECT_EQ(session.One({"text", "LandlinePage", "编辑框3"}),
            "下辖区县\\r\\n\\r\\n1.东城区\\r\\n\\r\\n2.西城区\\r\\n\\r\\n3.朝阳区\\r\\n\\r\\n");
  EXPECT_EQ(session.One({"text", "LandlinePage", "标签5"}), "所属市区:北京");
}

}  // namespace
