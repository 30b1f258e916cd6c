#include "platform/runtime/regex.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/runtime/gbk.h"
#include "platform/runtime/text.h"

namespace {

std::vector<Text> Wholes(const List<RegexMatch>& matches) {
  std::vector<Text> wholes;
  for (const RegexMatch& m : matches) wholes.push_back(m.Whole());
  return wholes;
}

TEST(Regex, IdNumberPatternKeepsDigitsAscii) {
  RegexObject id;
  ASSERT_TRUE(id.Compile("\\d{15}|\\d{18}", false));
  struct Case {
    Text text;
    bool expected;
  } cases[] = {{"123456789012345", true},
               {"123456789012345678", true},
               {"12345678901234", false},
               {"", false},
               {"abc123456789012345xyz", true},
               // Full-width digits are no \d.
               {GBK("１２３４５６７８９０１２３４５"), false}};
  for (const Case& c : cases) EXPECT_EQ(id.Test(c.text), c.expected) << c.text;
}

TEST(Regex, MatchesCharactersAndGivesBackGbk) {
  RegexObject reply;
  ASSERT_TRUE(reply.Compile(GBK("地址：(.*?)<br>性别：(.*?)<br>生日：(.*?)</body>")));
  const Text text = GBK("<p>地址：北京市<br>性别：男<br>生日：1980年</body>地址：x<br>性别：y<br>生日：z</body>");
  List<RegexMatch> matches = reply.FindAll(text);
  ASSERT_EQ(matches.Count(), 2);
  EXPECT_EQ(matches[1].Group(1), GBK("北京市"));
  EXPECT_EQ(matches[1].Group(2), GBK("男"));
  EXPECT_EQ(matches[1].Group(3), GBK("1980年"));
  EXPECT_EQ(matches[1].Position(), 4);
  EXPECT_EQ(matches[2].Group(3), "z");
  EXPECT_EQ(matches[2].Group(4), "");
  EXPECT_EQ(matches[2].Group(0), matches[2].Whole());
}

TEST(Regex, PlaceListPatternFindsRunsOfChineseCharacters) {
  RegexObject places;
  const Text pattern = "[\\s]*[^" + CharText(1) + "-" + CharText(128) + "]{2,}";
  ASSERT_TRUE(places.Compile(pattern));
  const Text text = GBK("0755 深圳 宝安区,龙岗 a 甲 乙丙");
  EXPECT_EQ(Wholes(places.FindAll(text)),
            (std::vector<Text>{GBK(" 深圳"), GBK(" 宝安区"), GBK("龙岗"), GBK(" 乙丙")}));
}

// A lone 0x80 in a pattern is code 128, so only ASCII ends a run: middle dots, dashes,
// curly quotes, degree signs and Greek or Cyrillic letters stay inside it.
TEST(Regex, PlaceListRangeEndsAtCode128) {
  RegexObject places;
  ASSERT_TRUE(places.Compile("[\\s]*[^" + CharText(1) + "-" + CharText(128) + "]{2,}"));
  struct Case {
    const char* text;
    std::vector<const char*> runs;
  } cases[] = {
      {"下辖区县:东城区·西城区,朝阳区—海淀区", {"下辖区县", "东城区·西城区", "朝阳区—海淀区"}},
      {"“甲乙” 30°北 αβ Жд", {"“甲乙”", "°北", " αβ", " Жд"}},
  };
  for (const Case& c : cases) {
    std::vector<Text> expected;
    for (const char* run : c.runs) expected.push_back(codepage::Utf8ToGbk(run));
    EXPECT_EQ(Wholes(places.FindAll(codepage::Utf8ToGbk(c.text))), expected) << c.text;
  }
}

TEST(Regex, CaseOptionFalseIgnoresCase) {
  RegexObject exact;
  ASSERT_TRUE(exact.Compile("<br>"));
  EXPECT_FALSE(exact.Test("<BR>"));
  RegexObject folded;
  ASSERT_TRUE(folded.Compile("<br>", false));
  EXPECT_TRUE(folded.Test("<BR>"));
  RegexObject explicit_exact;
  ASSERT_TRUE(explicit_exact.Compile("<br>", true));
  EXPECT_FALSE(explicit_exact.Test("<BR>"));
}

TEST(Regex, BadPatternMatchesNothing) {
  RegexObject bad;
  EXPECT_FALSE(bad.Compile("(unclosed"));
  EXPECT_FALSE(bad.IsCompiled());
  EXPECT_FALSE(bad.Test("unclosed"));
  EXPECT_TRUE(bad.FindAll("(unclosed").IsEmpty());
  RegexObject never;
  EXPECT_FALSE(never.Test("x"));
  // A good pattern replaced by a bad one no longer matches.
  RegexObject replaced;
  ASSERT_TRUE(replaced.Compile("x"));
  EXPECT_FALSE(replaced.Compile("[x"));
  EXPECT_FALSE(replaced.Test("x"));
}

TEST(Regex, EmptyMatchesAdvanceOneCharacter) {
  RegexObject empty;
  ASSERT_TRUE(empty.Compile("x*"));
  const List<RegexMatch> matches = empty.FindAll(GBK("甲xx乙"));
  EXPECT_EQ(Wholes(matches), (std::vector<Text>{"", "xx", "", ""}));
  EXPECT_EQ(matches[2].Position(), 3);
  EXPECT_EQ(matches[4].Position(), 7);
}

TEST(Regex, InvalidGbkNeitherCrashesNorIsLost) {
  RegexObject any;
  ASSERT_TRUE(any.Compile("a(.)(b|$)"));
  // A stray 0xFF, an unmapped pair and a cut-off lead byte each stand as one character.
  const Text text = "a\xFF" "b a\xAA\xA1" "b a\x81";
  EXPECT_EQ(Wholes(any.FindAll(text)), (std::vector<Text>{"a\xFF" "b", "a\xAA\xA1" "b", "a\x81"}));
  EXPECT_EQ(any.FindAll(text)[2].Group(1), "\xAA\xA1");
}

TEST(Regex, RunawayBacktrackingGivesUpQuickly) {
  RegexObject runaway;
  ASSERT_TRUE(runaway.Compile("(a+)+$"));
  // A short text runs in the interpreter, a long one in machine code; both give up.
  for (std::size_t length : {40, 40000}) {
    const Text text = std::string(length, 'a') + "!";
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(runaway.FindAll(text).IsEmpty());
    EXPECT_FALSE(runaway.Test(text));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
  }
}

// Every start position of one call draws on the same budget: here each costs a few
// hundred thousand steps, so the call gives up long before it reaches the "c" at the end,
// which a limit per start position would still find after many seconds.
TEST(Regex, OneBudgetForAllStartPositionsOfACall) {
  RegexObject costly;
  ASSERT_TRUE(costly.Compile("(a|aa)*c"));
  Text text;
  for (int block = 0; block < 30; ++block) text += std::string(28, 'a') + "b";
  text += "c";
  EXPECT_FALSE(costly.Test(text));
  EXPECT_TRUE(costly.FindAll(text).IsEmpty());
  // The same pattern on a text it can afford still matches.
  EXPECT_EQ(Wholes(costly.FindAll("aab c")), (std::vector<Text>{"c"}));
}

TEST(Regex, CopiesShareThePattern) {
  RegexObject original;
  ASSERT_TRUE(original.Compile("b+"));
  RegexObject copy = original;
  original.Compile("c");
  EXPECT_EQ(Wholes(copy.FindAll("abbcb")), (std::vector<Text>{"bb", "b"}));
  EXPECT_EQ(Wholes(original.FindAll("abbcb")), (std::vector<Text>{"c"}));
}

}  // namespace

namespace {

TEST(Regex, LazyGroupSpanningAMegabyteStillMatches) {
  RegexObject cell;
  ASSERT_TRUE(cell.Compile("'bb'>(.*?)</td>"));
  const Text inner(1 << 20, 'x');
  const List<RegexMatch> matches = cell.FindAll("'bb'>" + inner + "</td>'bb'>y</td>");
  ASSERT_EQ(matches.Count(), 2);
  EXPECT_EQ(matches[1].Group(1).size(), inner.size());
  EXPECT_EQ(matches[2].Group(1), "y");
}

}  // namespace
