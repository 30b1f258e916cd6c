// A page within the parser's bounds is parsed exactly as gumbo alone parses it; only a page past
// them is cut, keeping what came first.
#include <gtest/gtest.h>

#include <string>

#include "platform/browser/dom.h"
#include "platform/browser/markup_guard.h"
#include "tests/fixtures/pages/blow_up_shapes.h"
#include "tests/platform/browser/same_as_gumbo.h"

namespace browser {
namespace {

using blow_up::Repeat;

std::string Timetable(int rows) {
  std::string table = "<table class=shike>\n<tr class=head><th>train<th>from</tr>\n";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    table += "<tr class=evens train=\"K" + n + "\"><td><a href=/checi/K" + n + "/>K" + n + "</a></td><td>09:00</td></tr>\n";
  }
  return table + "</table>\n";
}

std::size_t RowsOfFirstTable(const Tree& tree) {
  std::vector<Node*> tables = ElementsByTag(tree.Root(), "table");
  return tables.empty() ? 0 : ElementsByTagNotInside(tables[0], "tr", "table").size();
}

// The program's parse is gumbo's own, element for element and text for text.
void ExpectSameAsGumbo(const std::string& page, const std::string& what) {
  auto tree = ParseDocument(page);
  EXPECT_FALSE(tree->ParseCut()) << what;
  std::optional<std::string> reference = same_as_gumbo::GumboAlone(page);
  ASSERT_TRUE(reference.has_value()) << what;
  std::string outline = same_as_gumbo::Outline(*tree);
  EXPECT_TRUE(outline == *reference) << what << ": the parse differs from gumbo's";
}

TEST(MarkupGuard, MisnestedMarkupRepeatedLeavesWhatFollowsAsGumboHasIt) {
  const char* constructs[] = {
      "<select name=a><option>1<select name=b><option>2</select>",
      "<select><option><option>",
      "<select><option></optgroup>",
      "<select><option><hr>",
      "<select><option>a<input name=q>",
      "<select><keygen name=k>",
      "<select><textarea>t</textarea>",
      "<table><tr><div>",
      "<table><colgroup>foo",
      "<p><button><table>",
      "<table><i>a<b>b<div>c</i>",
      "<b><nobr>1<table><nobr></b><i><nobr>2<nobr></i>3",
      "<a><svg><tr><input></a>",
      "<label>x<select name=c><option>b</label>",
      "<li><a href=/n>n",
      "<p><font color=red><b>x</p>",
  };
  for (const char* construct : constructs) {
    std::string page = "<html><head><title>t</title></head><body><div id=top>top</div>" + Repeat(construct, 300) +
                       Timetable(3) + "<div id=end>010 end</div></body></html>";
    ExpectSameAsGumbo(page, construct);
  }
}

TEST(MarkupGuard, ATrainPageWhoseFormLeavesDropdownsOpenListsEveryTrain) {
  std::string form = "<form action=/search>";
  for (int i = 0; i < 200; ++i)
    form += "<select name=from" + std::to_string(i) + "><option>1<select name=to" + std::to_string(i) +
            "><option>2</select>";
  std::string page = "<html><body>" + form + "</form>" + Timetable(500) + "</body></html>";
  auto tree = ParseDocument(page);
  EXPECT_EQ(RowsOfFirstTable(*tree), 501u);
  ExpectSameAsGumbo(page, "200 dropdowns");
}

// Nodes cost what they cost: an empty comment far less than a table cell.
TEST(MarkupGuard, ManyNodesWithinTheMemoryKeepEveryRow) {
  struct Case {
    std::string before;
    int rows;
  } cases[] = {
      {Repeat("<!---->", 450000), 20},
      {Repeat("<b></b>", 450000), 20},
      {"", 100000},
  };
  for (const Case& c : cases) {
    std::string page = "<html><body>" + c.before + Timetable(c.rows) + "</body></html>";
    auto tree = ParseDocument(page);
    EXPECT_FALSE(tree->ParseCut()) << c.rows;
    EXPECT_EQ(RowsOfFirstTable(*tree), static_cast<std::size_t>(c.rows) + 1);
  }
  ExpectSameAsGumbo("<html><body>" + Repeat("<b></b>", 450000) + Timetable(20) + "</body></html>", "450,000 <b></b>");
}

TEST(MarkupGuard, APageOverTheMemoryIsCutKeepingWhatCameFirst) {
  const std::size_t memory = 16u << 20;
  std::string page = "<html><body>" + Timetable(200) + Repeat("<p><span>x</span>", 400000) + "<div id=late>y</div>";
  ASSERT_FALSE(same_as_gumbo::GumboAlone(page, memory).has_value()) << "gumbo alone needs more";
  auto tree = ParseDocument(page, memory);
  EXPECT_TRUE(tree->ParseCut());
  EXPECT_EQ(RowsOfFirstTable(*tree), 201u);
  std::size_t paragraphs = ElementsByTag(tree->Root(), "p").size();
  EXPECT_GT(paragraphs, 1000u);
  EXPECT_LT(paragraphs, 400000u);
  EXPECT_EQ(FindById(tree->Root(), "late"), nullptr) << "what comes after the cut is markup cut";
  EXPECT_EQ(TextContent(tree->Body()).find('y') != std::string::npos, true) << "its text stays";
}

// A tag keeps its first 256 attributes; a 257th and later are dropped.
TEST(MarkupGuard, AttributesPastTheLimitOfATagAreDropped) {
  const std::size_t limit = GuardLimits{}.attributes_per_tag;
  ASSERT_EQ(limit, 256u);
  struct Case {
    std::size_t attributes;
    std::size_t kept;
    bool cut;
  } cases[] = {{255, 255, false}, {256, 256, false}, {257, 256, true}, {1000, 256, true}};
  for (const Case& c : cases) {
    std::string div = "<div";
    for (std::size_t i = 0; i < c.attributes; ++i) div += " a" + std::to_string(i) + "=" + std::to_string(i);
    std::string page = "<html><body>" + div + ">x</div><p id=after>y</p></body></html>";
    auto tree = ParseDocument(page);
    std::vector<Node*> divs = ElementsByTag(tree->Root(), "div");
    ASSERT_EQ(divs.size(), 1u) << c.attributes;
    EXPECT_EQ(divs[0]->attributes.size(), c.kept) << c.attributes;
    EXPECT_EQ(divs[0]->attributes.back().name, "a" + std::to_string(c.kept - 1)) << "the first ones are kept";
    EXPECT_EQ(tree->ParseCut(), c.cut) << c.attributes;
    EXPECT_NE(FindById(tree->Root(), "after"), nullptr) << c.attributes;
    if (!c.cut) ExpectSameAsGumbo(page, std::to_string(c.attributes) + " attributes");
  }
}

}  // namespace
}  // namespace browser
