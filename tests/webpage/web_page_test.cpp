/*
 * Checks how a WebPage lists, reads and changes the elements of a document parsed in memory, with
 * no browser window or server. The fixture binds a newly parsed form page before each test, so
 * edits made in one test do not reach the next. Elements are addressed by kind and by a number
 * that starts at 1, and the expected counts and texts follow from the form fixture. A recording
 * wrapper around one element lets the last test see which members the page asks for and in what
 * order.
 */
#include "webpage/web_page.h"

#include <gtest/gtest.h>

#include "tests/fixtures/html/read_fixture.h"


#include "platform/browser/html_document.h"
#include "platform/runtime/gbk.h"

namespace {


AutomationObject FormPage() { return browser::ParseHtmlDocument(HtmlFixture("form.html"), "http://site.test/dir/form.htm"); }

// Passes every member on to an element and writes down what was asked of it.
class RecordingElement : public Dispatch {
 public:
  explicit RecordingElement(AutomationObject element) : element_(std::move(element)) {}
  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    // One line is built per request: the kind, the member, then any arguments in the order given,
    // as in "get onclick" or "call fireevent(onclick, go())". It is stored before the call is
    // passed on, so a request the element refuses is recorded too.
    std::string call = (kind == InvokeKind::PropertyGet ? "get " : kind == InvokeKind::PropertyPut ? "put " : "call ");
    call += member;
    if (!args.empty()) {
      call += "(";
      for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i].ToUtf8();
      call += ")";
    }
    calls.push_back(call);
    return element_.Get()->Invoke(member, kind, args, result);
  }
  std::vector<std::string> calls;

 private:
  AutomationObject element_;
};

class WebPageTest : public ::testing::Test {
 protected:
  void SetUp() override { page_.AttachDocument(FormPage()); }
  WebPage page_;
};

TEST_F(WebPageTest, IndexingSortsInputsByExactTypeAndListsTheOtherKinds) {
  struct Case {
    const char* list;
    int count;
  } cases[] = {
      {"Button", 3}, {"Radio", 2}, {"Checkbox", 1}, {"TextInput", 3}, {"Hidden", 1},
      {"Table", 3},  {"Select", 2}, {"TextArea", 1}, {"Link", 2},      {"Div", 2},
  };
  // The order must match the rows of cases, since the two arrays are compared by position and the
  // row's name labels a failure.
  int counts[] = {page_.ButtonCount(), page_.RadioCount(), page_.CheckboxCount(), page_.TextInputCount(),
                  page_.HiddenCount(), page_.TableCount(), page_.SelectCount(), page_.TextAreaCount(),
                  page_.LinkCount(), page_.DivCount()};
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(counts[i], cases[i].count) << cases[i].list;
  EXPECT_EQ(page_.TextInputType(3), "file");  // "TEXT" and "email" are in no list
  EXPECT_EQ(page_.ButtonType(1), "submit");
}

TEST_F(WebPageTest, RebindingGivesTheSameSizesAndIndexingAgainDoubles) {
  page_.AttachDocument(FormPage());
  EXPECT_EQ(page_.DivCount(), 2);
  // Binding starts the lists afresh, but indexing alone appends to them: 2 DIVs become 4 and 3
  // buttons become 6.
  page_.IndexElements();
  EXPECT_EQ(page_.DivCount(), 4);
  EXPECT_EQ(page_.ButtonCount(), 6);
  page_.ClearDocument();
  EXPECT_EQ(page_.DivCount(), 0);
  EXPECT_EQ(page_.DocumentTitle(), "");
}

TEST_F(WebPageTest, NumbersOutOfRangeGiveSafeResults) {
  int count = page_.DivCount();
  // With 2 DIVs the numbers tried are 0, -1 and 3. Other kinds have their own counts, so a
  // positive number is raised below: 3 + 2 = 5 is past the 3 tables, and 3 + 1 = 4 is past the 2
  // selects and 2 radio buttons.
  for (int i : {0, -1, count + 1}) {
    EXPECT_EQ(page_.DivText(i), "") << i;
    EXPECT_EQ(page_.TableHtml(i + (i > 0 ? 2 : 0)), "") << i;
    EXPECT_EQ(page_.TableRowCount(100), 0);
    EXPECT_EQ(page_.TableRowCellCounts(100), "");
    EXPECT_EQ(page_.SelectSelectedIndex(i + (i > 0 ? 1 : 0)), -1);
    EXPECT_EQ(page_.SelectOptionText(9, 1), "");
    EXPECT_FALSE(page_.RadioIsChecked(i + (i > 0 ? 1 : 0)));
    EXPECT_TRUE(page_.DivElement(i).IsEmpty());
    EXPECT_TRUE(page_.TableCellDocument(9, 1).IsEmpty());
  }
  page_.ButtonClick(0);
  // There are 3 text inputs, so 4 is one past the end; the write must be dropped, and the first
  // input is read to see that it kept its text.
  page_.TextInputSetValue(4, GBK("x"));
  EXPECT_EQ(page_.TextInputValue(1), GBK("北京"));
  WebPage unbound;
  EXPECT_EQ(unbound.DivCount(), 0);
  EXPECT_EQ(unbound.DivText(1), "");
  EXPECT_EQ(unbound.TableHtml(1), "");
  EXPECT_EQ(unbound.PageHtml(), "");
  EXPECT_EQ(unbound.FrameCount(), 0);
}

TEST_F(WebPageTest, ReadsAndWritesFormElements) {
  EXPECT_TRUE(page_.RadioIsChecked(1));
  EXPECT_FALSE(page_.RadioIsChecked(2));
  page_.RadioCheck(2);
  EXPECT_TRUE(page_.RadioIsChecked(2));
  EXPECT_FALSE(page_.RadioIsChecked(1)) << "one radio button of a group";
  page_.RadioUncheck(2);
  EXPECT_FALSE(page_.RadioIsChecked(2));

  EXPECT_FALSE(page_.CheckboxIsChecked(1));
  page_.CheckboxCheck(1);
  EXPECT_TRUE(page_.CheckboxIsChecked(1));
  page_.CheckboxUncheck(1);
  EXPECT_FALSE(page_.CheckboxIsChecked(1));

  EXPECT_EQ(page_.SelectOptionCount(1), 2);
  EXPECT_EQ(page_.SelectSelectedIndex(1), 1);
  // The selected index counts from 0 but option numbers count from 1, hence the + 1: index 1 is
  // option 2. The setter takes the option number, so setting 1 reads back as index 0.
  EXPECT_EQ(page_.SelectOptionText(1, page_.SelectSelectedIndex(1) + 1), GBK("广州"));
  page_.SelectSetSelectedIndex(1, 1);
  EXPECT_EQ(page_.SelectSelectedIndex(1), 0);
  EXPECT_EQ(page_.SelectSelectedIndex(2), -1) << "a list box with nothing selected";

  EXPECT_EQ(page_.HiddenName(1), "token");
  EXPECT_EQ(page_.HiddenValue(1), "abc");
  page_.TextInputSetValue(1, GBK("上海"));
  EXPECT_EQ(page_.TextInputValue(1), GBK("上海"));
  EXPECT_EQ(page_.TextAreaValue(1), GBK("备注"));
  page_.TextAreaSetValue(1, GBK("新"));
  EXPECT_EQ(page_.TextAreaValue(1), GBK("新"));
  EXPECT_EQ(page_.TextAreaName(1), "note");
  EXPECT_EQ(page_.ButtonValue(1), GBK("查询"));
}

TEST_F(WebPageTest, TablesNestedAndCounted) {
  Text outer = page_.TableHtml(1);
  Text inner = page_.TableHtml(2);
  EXPECT_TRUE(outer.starts_with("<TABLE id=outer>")) << outer;
  EXPECT_NE(outer.find(inner), Text::npos);
  EXPECT_EQ(inner, "<TABLE id=inner><TBODY><TR><TD>a</TD><TD>b</TD><TD>c</TD></TR></TBODY></TABLE>");
  // Only a table's own rows and cells count: 2 + 2 + 1 gives 5 cells in 3 rows. Counting the
  // nested table's single row of 3 cells as well would give 8 cells in 4 rows.
  EXPECT_EQ(page_.TableRowCellCounts(1), "2,2,1");
  EXPECT_EQ(page_.TableRowCellCounts(2), "3");
  EXPECT_EQ(page_.TableRowCellCounts(3), "");
  EXPECT_EQ(page_.TableRowCount(1), 3);
  EXPECT_EQ(page_.TableCellCount(1), 5);
  EXPECT_EQ(page_.DivText(2), GBK("内层")) << "a DIV inside a cell is listed";
  EXPECT_FALSE(page_.TableCellDocument(1, 1).IsEmpty());
}

TEST_F(WebPageTest, DocumentPropertiesLinksAndFrames) {
  EXPECT_EQ(page_.DocumentTitle(), GBK("表单 测试"));
  EXPECT_EQ(page_.DocumentDomain(), "site.test");
  EXPECT_EQ(page_.DocumentUrl(), "http://site.test/dir/form.htm");
  // The href property reads as a full address, while the page's HTML keeps the attribute as
  // written, "/index.htm".
  EXPECT_EQ(page_.LinkHref(1), "http://site.test/index.htm");
  EXPECT_EQ(page_.LinkText(2), GBK("外站"));
  EXPECT_EQ(page_.FrameCount(), 1);
  EXPECT_EQ(page_.FrameHeight(1), 250);
  EXPECT_EQ(page_.FrameWidth(1), 100) << "a percentage reads as its number";
  EXPECT_FALSE(page_.FrameDocument(1).IsEmpty());
  EXPECT_TRUE(page_.PageHtml().starts_with("<HTML><HEAD><META charset=gb2312><TITLE>"));
  EXPECT_TRUE(page_.BodyHtml().starts_with("<BODY><DIV id=top><A href=\"/index.htm\">"));
  EXPECT_TRUE(page_.BodyText().starts_with(GBK("首页 外站")));
  EXPECT_EQ(page_.PageText(), page_.BodyText()) << "the head holds no text";
}

TEST_F(WebPageTest, CookiesSelectionWriteAndEvents) {
  AutomationObject document = FormPage();
  page_.AttachDocument(document);
  // Each write sets one cookie and leaves the others; attributes such as path are not read back.
  document.Write("cookie", AutomationValue("a=1; path=/"));
  document.Write("cookie", AutomationValue("b=2"));
  EXPECT_EQ(page_.DocumentCookie(), "a=1; b=2");
  EXPECT_EQ(page_.SelectionText(), "");
  EXPECT_EQ(page_.SelectionHtml(), "");
  // With nothing selected, the pasted HTML goes in at the start of the body.
  page_.PasteHtml("<div id=pasted>p</div>");
  EXPECT_TRUE(page_.BodyHtml().starts_with("<BODY><DIV id=pasted>p</DIV>"));
  // The event goes to the element with the handler it holds for that event.
  AutomationObject div = page_.DivElement(1);
  div.Call("setAttribute", {AutomationValue("onclick"), AutomationValue("go()")});
  // The recorder is handed over to recorded, and seen is kept only to read the calls, so it must
  // not be used after recorded is gone.
  auto* seen = new RecordingElement(div);
  const AutomationObject recorded = AutomationObject::Adopt(seen);
  page_.FireElementEvent(recorded, "onclick");
  EXPECT_EQ(seen->calls, (std::vector<std::string>{"get onclick", "call fireevent(onclick, go())"}));
  page_.WriteHtml("<html><body><div>w</div></body></html>");
  // The written page replaces the content of the same document object; binding it again rebuilds
  // the lists, which then hold the single new DIV.
  page_.AttachDocument(document);
  EXPECT_EQ(page_.DivCount(), 1);
  EXPECT_EQ(page_.DivText(1), "w");
}

}  // namespace
