/*
 * Pins the exact text that the DOM serialisers produce. HTML is parsed into a tree, an element is
 * looked up in it, and OuterHtml, InnerHtml or InnerText is compared with literals: upper-case
 * tags, attributes quoted only in some cases, collapsed blanks. The timetable test looks for
 * fragments inside one large result, while the other two compare whole results from small sources,
 * so a single changed blank fails them.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/html/read_fixture.h"


#include "platform/browser/dom.h"
#include "platform/browser/serialize.h"
#include "platform/win32/codepage.h"

namespace browser {
namespace {


// Gives null when the tag does not occur, which the text test uses to fall back from div to table.
Node* First(const Tree& tree, std::string_view tag) {
  std::vector<Node*> found = ElementsByTag(tree.Root(), tag);
  return found.empty() ? nullptr : found.front();
}

TEST(Serialize, PrettyPrintedTimetableGivesTheMarkersPagesCutBy) {
  // The fixture is GBK and the expected markers are compared as UTF-8, so the bytes are converted
  // before parsing.
  auto tree = ParseDocument(codepage::GbkToUtf8(HtmlFixture("timetable.html")));
  std::string html = OuterHtml(First(*tree, "table"));
  struct Case {
    const char* marker;
  } cases[] = {
      {"<TABLE class=shike cellpadding=0 cellspacing=0><TBODY><TR class=head><TH>"},
      {"<TR class=evens train=\"G1\" onmouseover=\"this.className='over'\">"},
      {"<STRONG><BR>高速动车</STRONG></STRONG>"},
      {"ico01.gif\">北京南</A> <BR><A"},
      {"ico02.gif\">上海虹桥</A></TD>"},
      {"class=fashi>09:00</SPAN></TD>"},
      {"class=daoshi>13:48</SPAN><BR>"},
      {"<TD><SPAN>4小时48分<SPAN><BR>1318公里</SPAN></SPAN></TD>"},
  };
  for (const Case& c : cases) EXPECT_NE(html.find(c.marker), std::string::npos) << c.marker << "\n" << html;
  EXPECT_TRUE(html.ends_with("</TR></TBODY></TABLE>")) << html;
}

TEST(Serialize, AttributeQuotingAndVoidElements) {
  // In these rows id, type and a class get quotes only when the value needs them, while src, href,
  // action, data-k and title come out quoted. In the href row the entity is decoded on parsing and
  // escaped again on output, and inner double quotes become &quot; because double quotes delimit
  // the value.
  struct Case {
    const char* source;
    const char* markup;
  } cases[] = {
      {"<p id=a class=\"x y\">t</p>", "<P id=a class=\"x y\">t</P>"},
      {"<p title=\"\">t</p>", "<P title=\"\">t</P>"},
      {"<p data-k=v1>t</p>", "<P data-k=\"v1\">t</P>"},
      {"<a href='/x?a=1&amp;b=\"2\"'>t</a>", "<A href=\"/x?a=1&amp;b=&quot;2&quot;\">t</A>"},
      {"<p>a<br/>b<img src=i.gif><input type=text></p>", "<P>a<BR>b<IMG src=\"i.gif\"><INPUT type=text></P>"},
      {"<img id=img3 src=photo1.jpg><form action=q.asp><td background=b.gif>", "<IMG id=img3 src=\"photo1.jpg\"><FORM action=\"q.asp\"></FORM>"},
      {"<p>x &lt; y &amp;&nbsp;z</p>", "<P>x &lt; y &amp;&nbsp;z</P>"},
      {"<pre>\n a\n  b</pre>", "<PRE> a\n  b</PRE>"},
      {"<p>  one \n\t two  <b> three </b>  </p>", "<P>one two <B>three</B></P>"},
      {"<div>\n<strong>a<strong><br>b</strong>\n</strong>\n</div>", "<DIV><STRONG>a<STRONG><BR>b</STRONG></STRONG></DIV>"},
      {"<div><span> <!-- c --> <b> x </b> </span> y <br> z</div>", "<DIV><SPAN><!-- c --><B>x </B></SPAN>y <BR>z</DIV>"},
  };
  for (const Case& c : cases) {
    auto tree = ParseDocument(c.source);
    EXPECT_EQ(InnerHtml(tree->Body()), c.markup) << c.source;
  }
}

TEST(Serialize, TextCollapsesBlanksAndBreaksLines) {
  struct Case {
    const char* source;
    const char* text;
  } cases[] = {
      {"<div>\n  北京 \n  下辖区县:东城区,西城区\n</div>", "北京 下辖区县:东城区,西城区"},
      {"<div>a<br>b<p>c</p>d</div>", "a\r\nb\r\nc\r\nd"},
      {"<table><tr><td>1</td><td> 2 </td></tr><tr><td>3</td></tr></table>", "1\t2\r\n3"},
      {"<div>x<script>var a;</script><style>p{}</style>y</div>", "xy"},
      {"<div></div>", ""},
  };
  // The table row has no div, so its text is taken from the table: cells are joined by a tab, rows
  // by CR LF.
  for (const Case& c : cases) {
    auto tree = ParseDocument(c.source);
    EXPECT_EQ(InnerText(First(*tree, "div") ? First(*tree, "div") : First(*tree, "table")), c.text) << c.source;
  }
}

}  // namespace
}  // namespace browser
