// Pages a hostile or broken site may send: none may crash, hang or overflow the stack.
#include <gtest/gtest.h>

#include <random>

#include "platform/browser/dom.h"
#include "platform/browser/html_document.h"
#include "platform/browser/markup_guard.h"
#include "platform/browser/page_charset.h"
#include "platform/browser/serialize.h"
#include "tests/fixtures/pages/blow_up_shapes.h"

namespace browser {
namespace {

using blow_up::Repeat;

// Collections report their length as a floating-point number, which is narrowed here for
// comparisons.
int Length(const AutomationObject& collection) { return static_cast<int>(collection.ReadNumber("length")); }

// Nests elements 100,000 deep, with and without end tags. Reading through the automation objects
// covers the parser, the serializer and the text extraction, each of which could run out of stack
// if it recursed that far.
TEST(BadPages, DeepNestingIsFlattenedAndEverythingStillReads) {
  struct Case {
    const char* open;
    const char* close;
  } cases[] = {{"<div>", "</div>"}, {"<span>", ""}, {"<table><tr><td>", ""}, {"<b><i>", ""}};
  for (const Case& c : cases) {
    std::string page = Repeat(c.open, 100000) + "x" + Repeat(c.close, 100000);
    AutomationObject document = ParseHtmlDocument(page);
    AutomationObject body = document.ReadObject("body");
    EXPECT_GT(Length(body.ReadObject("all")), 0) << c.open;
    EXPECT_NE(body.ReadText("outerHTML").find('x'), std::string::npos) << c.open;
    // Exactly the one letter: flattening may drop elements but must neither lose nor add text.
    EXPECT_EQ(body.ReadText("outerText"), "x") << c.open;
  }
}

TEST(BadPages, NestingWithinTheLimitIsKept) {
  // Taken from the guard's own defaults, so the test follows the limit when it changes.
  const std::size_t depth = GuardLimits{}.depth;
  std::string page = Repeat("<div>", depth - 10) + "x" + Repeat("</div>", depth - 10) + "<div>y</div>";
  auto tree = ParseDocument(page);
  std::vector<Node*> divs = ElementsByTag(tree->Root(), "div");
  // depth - 10 nested DIVs and the one after them make depth - 9. A smaller number would mean the
  // guard cut markup below its limit.
  ASSERT_EQ(divs.size(), depth - 9);
  EXPECT_EQ(divs.back()->parent, tree->Body()) << "the last DIV follows the nest, not inside it";
}

// Markup the builder closes by itself must not count as nesting: nothing of these is lost.
TEST(BadPages, ImpliedEndsKeepEveryElementOfASloppyPage) {
  // 600 items whose links are left open; a new link ends the one before, and the single end tag
  // closes the last.
  std::string nav = Repeat("<li><a href=\"/n\">n", 600) + "</a>";  // list items and links left open
  std::string rows;
  // Each row has one cell with a link and five with a FONT, so 130 rows give 130 links, 650 FONT
  // elements and 780 cells.
  for (int i = 0; i < 130; ++i)
    rows += "<tr><td><a href=/t>T" + std::to_string(i) + "</a>" + Repeat("<td><font color=red>c", 5);
  std::string paragraphs = Repeat("<p><b>x", 700);
  std::string page = "<ul>" + nav + "</ul><table>" + rows + "</table>" + paragraphs + "<!-->" +
                     Repeat("<div>d</div>", 3000) + "<!--->" + "<div>last</div>";
  auto tree = ParseDocument(page);
  EXPECT_EQ(ElementsByTag(tree->Root(), "a").size(), 600u + 130u);
  EXPECT_EQ(ElementsByTag(tree->Root(), "font").size(), 130u * 5);
  EXPECT_EQ(ElementsByTag(tree->Root(), "td").size(), 130u * 6);
  EXPECT_EQ(ElementsByTag(tree->Root(), "p").size(), 700u);
  // Were the first short comment read as unclosed, it would run to the end of the second and
  // swallow the 3000 DIVs between them, leaving 1.
  EXPECT_EQ(ElementsByTag(tree->Root(), "div").size(), 3001u) << "<!--> and <!---> are whole comments";
  // The totals could also survive a light cut, so this checks directly that the guard left the
  // page alone.
  EXPECT_EQ(GuardMarkup(page).cut, false);
}

// Shapes whose cost grows faster than the page: the markup doing it is cut, the text stays.
TEST(BadPages, BlowUpShapesAreBoundedAndKeepTheirText) {
  struct Case {
    const char* name;
    std::string page;
    std::size_t text_length;
  } cases[] = {
      {"formatting reopened in every paragraph", blow_up::ReopenedFormatting(), 8000},
      {"100,000 attributes", blow_up::ManyAttributes("x"), 1},
      {"DIVs after <!-->", "<!-->" + Repeat("<div>", 40000) + "x", 1},
      {"deep DIVs", Repeat("<div>", 300000) + "x", 1},
      {"a million nodes", Repeat("<br>a", 1000000), 1000000},
  };
  for (const Case& c : cases) {
    auto tree = ParseDocument(c.page);
    ASSERT_TRUE(tree->ParseCut()) << c.name;
    EXPECT_LE(tree->NodeCount(), kParseMemory / 256) << c.name;
    EXPECT_EQ(TextContent(tree->Body()).size(), c.text_length) << c.name;
    std::size_t attribute_count = 0;
    WalkDescendants(tree->Root(), [&](const Node* node) {
      attribute_count = std::max(attribute_count, node->attributes.size());
      return true;
    });
    EXPECT_LE(attribute_count, GuardLimits{}.attributes_per_tag) << c.name;
  }
}

// The unclosed DIVs use up the nesting allowance before the table starts. The table must still
// keep its two rows, four cells and the inline elements nested in them.
TEST(BadPages, ATableAfterARunawayNestKeepsItsShape) {
  std::string page = "<!-->" + Repeat("<div>", 40000) + "<table><tr><td><b>a<b>x</b></b><td><span>b<span>y</span></span></tr>" +
                     "<tr><td>c<td>d</table>";
  auto tree = ParseDocument(page);
  std::vector<Node*> tables = ElementsByTag(tree->Root(), "table");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(ElementsByTag(tables[0], "tr").size(), 2u);
  EXPECT_EQ(ElementsByTag(tables[0], "td").size(), 4u);
  EXPECT_EQ(OuterHtml(ElementsByTag(tables[0], "td")[0]), "<TD><B>a<B>x</B></B></TD>");
  // Cells of a row are joined by a tab and rows by a line break, and the nested inline elements
  // add no separator: a and x give ax.
  EXPECT_EQ(InnerText(tables[0]), "ax\tby\r\nc\td");
}

// The contents of NOSCRIPT are kept as raw text and build no elements, so DIVs and cells inside it
// do not show up in searches.
TEST(BadPages, NoscriptHoldsTextAsWithScriptsOn) {
  const char* page =
      "<html><head><noscript><link rel=stylesheet href=a.css></noscript><title>t</title></head><body>"
      "<noscript><div>\xE8\xAF\xB7\xE5\xBC\x80</div></noscript><div>010 \xE5\x8C\x97</div>"
      "<NOSCRIPT><table><tr><td>no</td></tr></table></NOSCRIPT><table><tr><td>yes</td></tr></table></body></html>";
  auto tree = ParseDocument(page);
  std::vector<Node*> divs = ElementsByTag(tree->Root(), "div");
  ASSERT_EQ(divs.size(), 1u);
  EXPECT_EQ(TextContent(divs[0]), "010 \xE5\x8C\x97");
  // The cell holding "no" is text inside NOSCRIPT, which leaves the one holding "yes".
  ASSERT_EQ(ElementsByTag(tree->Root(), "td").size(), 1u);
  std::vector<Node*> noscripts = ElementsByTag(tree->Root(), "noscript");
  ASSERT_EQ(noscripts.size(), 3u);
  EXPECT_EQ(noscripts[0]->parent, tree->Head()) << "a NOSCRIPT in HEAD does not start the body";
  EXPECT_EQ(ElementsByTag(tree->Root(), "title").size(), 1u);
  // The inner tags keep their lower case because they are text; parsed elements are written in
  // upper case.
  EXPECT_EQ(OuterHtml(noscripts[1]), "<NOSCRIPT><div>\xE8\xAF\xB7\xE5\xBC\x80</div></NOSCRIPT>");
  EXPECT_EQ(ElementsByTag(tree->Root(), "noframes").size(), 0u);
}

TEST(BadPages, GarbageAndBrokenMarkupParse) {
  // A fixed seed yields the same 262,144 bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string garbage(256 << 10, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  struct Case {
    std::string bytes;
  } cases[] = {
      {garbage},
      {"<html><body><table><tr><td>a<td>b</table></div></span><p><p><li>"},
      {"<div class=\"unclosed attribute><p>text"},
      {"<!-- never closed <div>"},
      {"<script>document.write('<div>')"},
      {std::string("\xEF\xBB\xBF<div>\xFF\xFE</div>")},
      {"\xFF\xFE<\0d\0i\0v\0>\0"},
      {""},
  };
  for (const Case& c : cases) {
    // The header names an unknown charset, so decoding has to fall back to something else for each
    // input.
    AutomationObject document = ParseHtmlDocument(c.bytes, "http://x/", "text/html; charset=no-such-charset");
    // The results are dropped on purpose: what counts is that reading returns at all, whatever the
    // markup was.
    document.ReadObject("body").ReadText("outerHTML");
    document.ReadObject("body").ReadText("outerText");
    document.ReadObject("all").Call("item").ToObject().ReadText("outerHTML");
    // A body exists for each input, the empty page included.
    EXPECT_FALSE(document.ReadObject("body").IsEmpty());
  }
}

TEST(BadPages, FiftyMegabytesOfTextAreCut) {
  // 50 << 20 is 52,428,800 letters in a single text node, so the limit has to cut inside a text
  // and still leave the DIV around it.
  std::string page = "<html><body><div>" + std::string(50u << 20, 'a') + "</div></body></html>";
  auto tree = ParseDocument(page);
  std::vector<Node*> divs = ElementsByTag(tree->Root(), "div");
  ASSERT_EQ(divs.size(), 1u);
  EXPECT_LE(TextContent(divs[0]).size(), kMaxParsedBytes);
}

TEST(Charset, FromBomHeaderMetaOrDefault) {
  struct Case {
    std::string bytes;
    const char* content_type;
    const char* charset;
    const char* utf8;
  } cases[] = {
      {"\xC4\xE3", "", "gb2312", "你"},
      {"\xE4\xBD\xA0", "text/html; charset=UTF-8", "utf-8", "你"},
      {"<meta charset=\"utf-8\">\xE4\xBD\xA0", "", "utf-8", "<meta charset=\"utf-8\">你"},
      {"<meta http-equiv=Content-Type content=\"text/html; charset=gbk\">\xC4\xE3", "", "gbk",
       "<meta http-equiv=Content-Type content=\"text/html; charset=gbk\">你"},
      {"\xEF\xBB\xBF\xE4\xBD\xA0", "text/html; charset=gb2312", "utf-8", "你"},
      // A byte-order mark wins over any declaration and says which byte comes first.
      {std::string("\xFF\xFE<\0\x60\x4F", 6), "text/html; charset=gbk", "unicode", "<你"},
      {std::string("\xFE\xFF\0<\x4F\x60", 6), "", "unicode", "<你"},
      // UTF-7 would turn harmless text into markup; it reads as an unknown charset does.
      {"+ADw-b+AD4-\xC4\xE3", "text/html; charset=utf-7", "utf-7", "+ADw-b+AD4-你"},
      {"<meta charset=UTF-7>+ADw-b+AD4-", "", "utf-7", "<meta charset=UTF-7>+ADw-b+AD4-"},
      {"+ADw-b+AD4-\xC4\xE3", "text/html; charset=no-such-set", "no-such-set", "+ADw-b+AD4-你"},
  };
  for (const Case& c : cases) {
    DecodedPage page = DecodePage(c.bytes, c.content_type);
    EXPECT_EQ(page.charset, c.charset) << c.utf8;
    EXPECT_EQ(page.utf8, c.utf8);
  }
  DecodedPage broken = DecodePage("a\xE4\xBD", "text/html; charset=utf-8");
  EXPECT_TRUE(broken.utf8.starts_with("a\xEF\xBF\xBD")) << "invalid bytes become U+FFFD";
}

// Covers each form of reference. In "../../x" the first step up from /a/ reaches the root and the
// second stays there, giving /x, while "?k=1" keeps the file name and replaces the query.
TEST(Url, RelativeReferencesJoinTheBase) {
  struct Case {
    const char* base;
    const char* reference;
    const char* joined;
  } cases[] = {
      {"http://h:81/a/b.htm?q", "c.htm", "http://h:81/a/c.htm"},
      {"http://h/a/b.htm", "/x", "http://h/x"},
      {"http://h/a/b.htm", "../../x", "http://h/x"},
      {"http://h/a/b.htm", "?k=1", "http://h/a/b.htm?k=1"},
      {"http://h/a/b.htm#f", "#g", "http://h/a/b.htm#g"},
      {"http://h/a/", "//o/p", "http://o/p"},
      {"http://h/a/", "mailto:x@y", "mailto:x@y"},
      {"", "x.htm", "x.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveUrl(c.base, c.reference), c.joined) << c.reference;
  // User name and port are dropped, and the letter case of the host is kept.
  EXPECT_EQ(UrlHost("http://user@Host.test:8080/x"), "Host.test");
}

}  // namespace
}  // namespace browser
