#include "app/extract.h"

#include <gtest/gtest.h>

#include "platform/runtime/gbk.h"
#include "platform/runtime/text.h"

namespace {

// Copies into a vector, which can be compared with a braced list of expected texts.
std::vector<Text> Items(const List<Text>& list) { return std::vector<Text>(list.begin(), list.end()); }

// Line breaks go as CR LF pairs only, in a single pass: "\r\r\n\n" loses its middle pair, and the
// CR and LF that then meet stay.
TEST(Strip, RemovesOnlyItsOwnSequence) {
  struct Case {
    Text (*strip)(const Text&);
    Text input, expected;
  } cases[] = {
      {StripQuotes, "{\"prov\":\"x\"}", "{prov:x}"},
      {StripQuotes, "plain", "plain"},
      {StripCommas, "a,b,,c", "abc"},
      {StripCommas, "", ""},
      {StripLineBreaks, "a\r\nb\nc\rd\r\n", "ab\nc\rd"},
      {StripLineBreaks, "\r\r\n\n", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.strip(c.input), c.expected) << c.input;
}

// An empty piece between adjacent markers is a success and stays empty. The failure text is for a
// marker that is missing, out of order or, as the end marker, empty.
TEST(TextBetween, CutsIgnoringCaseOrGivesTheFailureText) {
  const Text failed = GBK("获取失败");
  const Text reply = GBK("{prov:甲city:乙}");
  struct Case {
    Text text, start, end, expected;
  } cases[] = {
      {reply, "prov:", "city:", GBK("甲")},
      {reply, "PROV:", "CITY:", GBK("甲")},
      {reply, "simtype:", "}", failed},
      {GBK("city:x prov:甲"), "prov:", "city:", failed},  // end marker only before the start
      {"prov:city:", "prov:", "city:", ""},
      {"", "prov:", "city:", failed},
      {"prov:abc", "prov:", "", failed},
  };
  for (const Case& c : cases) EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected) << c.text;
}

// The first end marker in the whole text counts, even when it precedes the start marker. In the
// last check "abcd" ends at offset 4 and "bc" is found at 1, so the length would be 1 - 4 = -3,
// and the result must be empty.
TEST(SliceBetween, CutsCaseSensitivelyAndStaysInsideTheText) {
  const Text start = GBK("本站主数据：");
  struct Case {
    Text text, expected;
  } cases[] = {
      {GBK("<li>本站主数据：乙 电信</li><li>x</li>"), GBK("乙 电信")},
      {GBK("<li>本站主数据：乙</LI>"), ""},            // end tag in capitals is not found
      {GBK("</li>本站主数据：乙</li>"), ""},           // first end tag precedes the start
      {GBK("nothing here</li>"), ""},                   // no start marker
      {GBK("本站主数据：乙"), ""},                      // no end marker
      {GBK("本站主数据：</li>"), ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SliceBetween(c.text, start, "</li>"), c.expected) << c.text;
  // An end marker inside the start marker lies before its end: still nothing outside the text.
  EXPECT_EQ(SliceBetween("abcdef", "abcd", "bc"), "");
}

TEST(CollectBetween, ResumesAfterEachStartMarker) {
  List<Text> pieces;
  pieces.Append("old");
  // The search resumes right after the start marker, not after the end marker. The first start
  // thus gives "1<td>2" and the second, inside that piece, gives "2", both closed by the same
  // </td>.
  CollectBetween("<td>1<td>2</td>", "<TD>", "</td>", pieces);
  EXPECT_EQ(Items(pieces), (std::vector<Text>{"1<td>2", "2"}));
  CollectBetween("no markers", "<td>", "</td>", pieces);
  EXPECT_TRUE(pieces.IsEmpty());
  CollectBetween("<td>a</td><td>b", "<td>", "</td>", pieces);  // the last start has no end
  EXPECT_EQ(Items(pieces), (std::vector<Text>{"a"}));
  CollectBetween("<td></td>", "<td>", "</td>", pieces);
  EXPECT_EQ(Items(pieces), (std::vector<Text>{""}));
  CollectBetween("xxx", "", "x", pieces);  // an empty start marker is never found
  EXPECT_TRUE(pieces.IsEmpty());
}

// Mode 1 replaces only the exact spelling <BR>, although the markers themselves are matched in
// either case.
TEST(CollectBetween, ModeOneTurnsUpperCaseBreaksIntoBlanks) {
  List<Text> pieces;
  CollectBetween("<td>a<BR>b<br>c</td>", "<td>", "</td>", pieces, 1);
  EXPECT_EQ(Items(pieces), (std::vector<Text>{"a b<br>c"}));
  CollectBetween("<td>a<BR>b</td>", "<td>", "</td>", pieces, 0);
  EXPECT_EQ(Items(pieces), (std::vector<Text>{"a<BR>b"}));
}

// The routine step by step as the page describes it, one search at a time.
std::vector<Text> CollectStepByStep(const Text& text, const Text& start_marker, const Text& end_marker) {
  std::vector<Text> pieces;
  for (int start = TextFind(text, start_marker, 1, true); start != -1;
       start = TextFind(text, start_marker, start + TextLength(start_marker), true)) {
    const int piece_start = start + TextLength(start_marker);
    const int end = TextFind(text, end_marker, piece_start, true);
    if (end != -1) pieces.push_back(TextMid(text, piece_start, end - piece_start));
  }
  return pieces;
}

TEST(CollectBetween, AgreesWithTheStepByStepRoutineOnLongTables) {
  // Rows where markers go missing, overlap, change case, sit in GBK text and end the table.
  const Text rows[] = {GBK("<TR class=x>甲</TD>"), GBK("<tr CLASS=x>乙<tr class=x>丙</td>"), "<TR class=x></TD></td>",
                       GBK("</td>丁<TR class=x>"), "<TR class=x>x</T", "D>"};
  Text text;
  for (int i = 0; text.size() < 2000; ++i) text += rows[(i * 7) % 6];
  for (const Text& ending : {Text(), Text("</TD>"), Text("<TR class=x>"), Text("<TR class=x>z</td>")}) {
    List<Text> pieces;
    CollectBetween(text + ending, "<TR class=x>", "</td>", pieces);
    EXPECT_EQ(Items(pieces), CollectStepByStep(text + ending, "<TR class=x>", "</td>")) << ending;
    CollectBetween(text + ending, "<tr", "</TD></td>", pieces);
    EXPECT_EQ(Items(pieces), CollectStepByStep(text + ending, "<tr", "</TD></td>")) << ending;
  }
}

// The text is 1,000,000 bytes long. Looking for the missing end anew from each of the 200,000
// starts would take about 100,000,000,000 byte steps, so the routine has to stop at the first
// failed search.
TEST(CollectBetween, ManyStartMarkersWithoutEndStayFast) {
  Text text;
  for (int i = 0; i < 200000; ++i) text += "<td>x";
  List<Text> pieces;
  CollectBetween(text, "<td>", "</td>", pieces);
  EXPECT_TRUE(pieces.IsEmpty());
}

TEST(RegexFindAll, AppendsWholeMatchesOrFirstGroups) {
  const Text text = "'bb'>one</td> 'bb'>two</td>\t'bb'>three</td>";
  List<Text> items;
  items.Append("a");
  items.Append("b");
  RegexFindAll("'bb'>(.*?)</td>[^\\s]*", text, items, 1);
  EXPECT_EQ(Items(items), (std::vector<Text>{"a", "b", "one", "two", "three"}));
  List<Text> wholes;
  RegexFindAll("'bb'>(.*?)</td>", text, wholes);
  EXPECT_EQ(Items(wholes), (std::vector<Text>{"'bb'>one</td>", "'bb'>two</td>", "'bb'>three</td>"}));
  List<Text> none;
  // A pattern that doesn't compile adds nothing and raises no error.
  RegexFindAll("(broken", text, none);
  EXPECT_TRUE(none.IsEmpty());
  RegexFindAll("bb", text, none, 1);  // no group 1: empty texts
  EXPECT_EQ(Items(none), (std::vector<Text>{"", "", ""}));
}

TEST(RegexFindAll, PlaceListOnChineseText) {
  // Matches two or more in a row from outside \x01 to \x80, with any blanks before them. The blank
  // before the second place is therefore kept, while the "a" is skipped along with the blank in
  // front of it.
  const Text pattern = "[\\s]*[^\x01-\x80]{2,}";
  List<Text> places;
  RegexFindAll(pattern, GBK("深圳 宝安 a龙岗区"), places);
  EXPECT_EQ(Items(places), (std::vector<Text>{GBK("深圳"), GBK(" 宝安"), GBK("龙岗区")}));
}

}  // namespace
