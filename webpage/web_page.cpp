#include "webpage/web_page.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/browser/oleacc.h"
#include "platform/runtime/text.h"
#include "platform/win32/win32.h"

namespace {

// Element i of a list, or null when i is outside 1..Count().
const AutomationObject* At(const List<AutomationObject>& list, int i) {
  if (i < 1 || i > list.Count()) return nullptr;
  // The index is passed on unshifted, as these lists count from 1 themselves; only automation
  // collections count from 0.
  return &list[i];
}

// Shared by the text getters, so a bad index and an empty member both read as an empty text.
Text TextOf(const List<AutomationObject>& list, int i, const char* member) {
  const AutomationObject* element = At(list, i);
  return element == nullptr ? Text() : element->ReadText(member);
}

// Gives the caller an object of its own instead of a pointer into the list, which the next binding
// would empty.
AutomationObject Copy(const List<AutomationObject>& list, int i) {
  const AutomationObject* element = At(list, i);
  return element == nullptr ? AutomationObject() : *element;
}

// The test is written as a negated range so that NaN fails it too; converting NaN or an
// out-of-range number to int is undefined. 3.9 gives 3, -3.9 gives -3, and 3000000000 gives 0.
int Truncated(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
  return static_cast<int>(std::trunc(value));
}

// length of a collection member of element i, truncated; 0 for a bad i.
int CollectionLength(const List<AutomationObject>& list, int i, const char* member) {
  const AutomationObject* element = At(list, i);
  if (element == nullptr) return 0;
  return Truncated(element->ReadObject(member).ReadNumber("length"));
}

// The automation value of true is -1.
bool IsTrue(const AutomationObject* element) {
  if (element == nullptr) return false;
  AutomationValue checked = element->Read("checked");
  double value = checked.ToNumber();
  checked.Clear();
  // Compares with -1 within a small tolerance: -1 + 1 is 0 and passes, while 0 gives 1 and a plain
  // 1 gives 2, both false.
  return std::fabs(value + 1) <= 1e-7;
}

// Iterates by reference, so the objects stored in the list are released and not copies of them.
void EmptyList(List<AutomationObject>& list) {
  for (AutomationObject& element : list) element.Release();
  list.Clear();
}

// The index here counts from 0, as the collection does. Methods that count from 1 subtract one
// before calling.
AutomationObject ItemAt(const AutomationObject& collection, int index) {
  return collection.Call("item", {AutomationValue(static_cast<double>(index))}).ToObject();
}

// The items of one collection read in turn through one argument list: a big page's lists have
// tens of thousands of elements.
class ItemReader {
 public:
  explicit ItemReader(const AutomationObject& collection) : collection_(collection), args_(1) {}
  AutomationObject At(int index) {
    args_[0] = AutomationValue(static_cast<double>(index));
    return collection_.CallByRef("item", args_).ToObject();
  }

 private:
  const AutomationObject& collection_;
  std::vector<AutomationValue> args_;
};

void AppendTagged(const AutomationObject& all, const char* tag, List<AutomationObject>& list) {
  AutomationObject tagged = all.Call("tags", {AutomationValue(tag)}).ToObject();
  int count = Truncated(tagged.ReadNumber("length"));
  ItemReader items(tagged);
  for (int i = 1; i <= count; ++i) list.Append(items.At(i - 1));
}

// Here i counts from 1 and belongs within FrameCount(): frames are not kept in a list, so At does
// not check it.
AutomationObject FrameWindow(const AutomationObject& document, int i) {
  return ItemAt(document.ReadObject("frames"), i - 1);
}

int ValueAsInt(const AutomationObject& object, const char* member) {
  AutomationValue value = object.Read(member);
  double number = value.ToNumber();
  value.Clear();
  return Truncated(number);
}

}  // namespace

// Names the same ten lists as ClearDocument. A list added to the class has to be added in both
// places, or its elements are not released with the others.
WebPage::~WebPage() {
  HtmlDocument.Release();
  for (List<AutomationObject>* list : {&DivList, &ButtonList, &TableList, &RadioList, &CheckboxList, &TextInputList,
                                       &SelectList, &LinkList, &HiddenList, &TextAreaList})
    EmptyList(*list);
}

// ---- Binding

void WebPage::AttachBrowser(const ControlRef& browser) {
  // The old document and its elements go before the new ones are fetched, otherwise IndexElements
  // would append to the previous page's lists.
  if (!HtmlDocument.IsEmpty()) ClearDocument();
  HtmlDocument = GetDocument(browser);
  IndexElements();
}

// The new document is fetched into a local first, so a window that yields none leaves the page
// bound so far untouched.
bool WebPage::AttachWindow(HWND window) {
  AutomationObject document;
  if (!DocumentFromWindow(window, document)) return false;
  if (!HtmlDocument.IsEmpty()) ClearDocument();
  HtmlDocument = document;
  IndexElements();
  return true;
}

// The argument may come straight from FrameDocument, which binds this object to a frame of the
// current page: the call is evaluated before the clearing starts.
void WebPage::AttachDocument(const AutomationObject& document) {
  ClearDocument();
  HtmlDocument = document;
  IndexElements();
}

// Asks the browser's window for its document by a registered message and turns the reply into an
// object. The output parameter is written only on success.
bool WebPage::DocumentFromWindow(HWND window, AutomationObject& document) {
  char class_name[256] = {};
  GetClassNameA(window, class_name, 255);
  // Only this window class is asked. The buffer starts zeroed, so a failed class query leaves an
  // empty name, which is turned down here too.
  if (Text(class_name) != "Internet Explorer_Server") return false;
  UINT message = RegisterWindowMessageA("WM_HTML_GETOBJECT");
  DWORD_PTR result = 0;
  // The timeout and SMTO_ABORTIFHUNG keep a browser that no longer responds from blocking the
  // caller: it waits a second at most.
  SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
  void* received = nullptr;
  if (ObjectFromLresult(static_cast<LRESULT>(result), IID_IHTMLDocument, 0, &received) != S_OK) return false;
  // ObjectFromLresult returns a pointer that already carries a reference for the caller. The cast
  // fits because IHTMLDocument derives from IDispatch.
  document = AutomationObject::Adopt(static_cast<Dispatch*>(received));
  return true;
}

void WebPage::IndexElements() {
  AutomationObject all = HtmlDocument.ReadObject("body").ReadObject("all");
  AutomationObject inputs = all.Call("tags", {AutomationValue("input")}).ToObject();
  int count = Truncated(inputs.ReadNumber("length"));
  ItemReader items(inputs);
  for (int i = 1; i <= count; ++i) {
    AutomationObject input = items.At(i - 1);
    Text type = input.ReadText("type");
    if (type == "button" || type == "submit" || type == "reset") ButtonList.Append(input);
    else if (type == "radio") RadioList.Append(input);
    else if (type == "checkbox") CheckboxList.Append(input);
    else if (type == "text" || type == "password" || type == "file") TextInputList.Append(input);
    else if (type == "hidden") HiddenList.Append(input);
  }
  AppendTagged(all, "table", TableList);
  AppendTagged(all, "select", SelectList);
  AppendTagged(all, "textarea", TextAreaList);
  AppendTagged(all, "a", LinkList);
  AppendTagged(all, "div", DivList);
}

// Waits until the ready state has been read as 4, complete, twice, with the message queue
// processed in between. The two readings need not follow each other, as the counter is not reset.
// A page complete from the start passes in two rounds. Running out of time returns just as success
// does, so a caller that must know has to read the state itself.
void WebPage::WaitComplete(const ControlRef& browser) {
  int complete_readings = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
  while (complete_readings < 2) {
    if (GetReadyState(browser) == 4) ++complete_readings;
    ProcessPendingMessages();
    if (complete_readings >= 2) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // The state changes only through a message: sleep until one comes rather than spin.
    if (GetReadyState(browser) != 4)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

// Has to run before IndexElements whenever a document was bound; otherwise elements of two pages
// would share the lists and every index would be off.
void WebPage::ClearDocument() {
  HtmlDocument.Release();
  for (List<AutomationObject>* list : {&DivList, &ButtonList, &TableList, &TextInputList, &RadioList, &CheckboxList,
                                       &TextAreaList, &HiddenList, &SelectList, &LinkList})
    EmptyList(*list);
}

// ---- Document operations

void WebPage::FireElementEvent(const AutomationObject& element, const Text& event_name) {
  // The second argument is the element's own member of the event's name, for example its
  // "onchange" handler, so the name is needed with its "on". The value read is cleared once the
  // call is done.
  std::vector<AutomationValue> args{AutomationValue(event_name), element.Read(event_name)};
  element.CallByRef("FireEvent", args);
  args[1].Clear();
}

void WebPage::WriteHtml(const Text& html) { HtmlDocument.Call("write", {AutomationValue(html)}); }

// Only starts the navigation. The document and lists held here stay those of the old page until
// one of the Attach methods is called again.
void WebPage::NavigateWindow(const Text& url) {
  HtmlDocument.ReadObject("parentwindow").Call("navigate", {AutomationValue(url)});
}

int WebPage::FrameCount() { return Truncated(HtmlDocument.ReadObject("frames").ReadNumber("length")); }

// The size belongs to the element that holds the frame in this page, not to the document inside
// it, hence the step through frameElement.
int WebPage::FrameHeight(int i) { return ValueAsInt(FrameWindow(HtmlDocument, i).ReadObject("frameElement"), "height"); }

int WebPage::FrameWidth(int i) { return ValueAsInt(FrameWindow(HtmlDocument, i).ReadObject("frameElement"), "width"); }

AutomationObject WebPage::FrameDocument(int i) { return FrameWindow(HtmlDocument, i).ReadObject("document"); }

// ---- DIV

int WebPage::DivCount() { return DivList.Count(); }
AutomationObject WebPage::DivElement(int i) { return Copy(DivList, i); }
Text WebPage::DivText(int i) { return TextOf(DivList, i, "outerText"); }
Text WebPage::DivHtml(int i) { return TextOf(DivList, i, "outerHTML"); }

// ---- Hidden INPUT

int WebPage::HiddenCount() { return HiddenList.Count(); }
Text WebPage::HiddenName(int i) { return TextOf(HiddenList, i, "name"); }
Text WebPage::HiddenValue(int i) { return TextOf(HiddenList, i, "value"); }
AutomationObject WebPage::HiddenElement(int i) { return Copy(HiddenList, i); }

// ---- TABLE

int WebPage::TableCount() { return TableList.Count(); }
Text WebPage::TableText(int i) { return TextOf(TableList, i, "outerText"); }
Text WebPage::TableHtml(int i) { return TextOf(TableList, i, "outerHTML"); }
int WebPage::TableCellCount(int i) { return CollectionLength(TableList, i, "cells"); }
int WebPage::TableRowCount(int i) { return CollectionLength(TableList, i, "rows"); }

// Cell counts of the rows, joined by commas: rows of 3, 3 and 1 cells give "3,3,1". A table
// without rows gives an empty text, as a bad index does.
Text WebPage::TableRowCellCounts(int i) {
  const AutomationObject* table = At(TableList, i);
  if (table == nullptr) return Text();
  AutomationObject rows = table->ReadObject("rows");
  int count = Truncated(rows.ReadNumber("length"));
  Text counts;
  for (int r = 1; r <= count; ++r) {
    if (r > 1) counts += ",";
    counts += IntToText(Truncated(ItemAt(rows, r - 1).ReadObject("cells").ReadNumber("length")));
  }
  return counts;
}

// The cell number j runs through the whole table, not one row: with three cells in each row, j = 4
// is the first cell of the second row.
AutomationObject WebPage::TableCellDocument(int i, int j) {
  const AutomationObject* table = At(TableList, i);
  if (table == nullptr) return AutomationObject();
  return ItemAt(table->ReadObject("cells"), j - 1).ReadObject("document");
}

// ---- Buttons

void WebPage::ButtonClick(int i) {
  if (const AutomationObject* button = At(ButtonList, i)) button->Call("click");
}
Text WebPage::ButtonName(int i) { return TextOf(ButtonList, i, "name"); }
int WebPage::ButtonCount() { return ButtonList.Count(); }
Text WebPage::ButtonValue(int i) { return TextOf(ButtonList, i, "value"); }
Text WebPage::ButtonType(int i) { return TextOf(ButtonList, i, "type"); }
AutomationObject WebPage::ButtonElement(int i) { return Copy(ButtonList, i); }

// ---- Radio buttons

bool WebPage::RadioIsChecked(int i) { return IsTrue(At(RadioList, i)); }
Text WebPage::RadioName(int i) { return TextOf(RadioList, i, "name"); }
int WebPage::RadioCount() { return RadioList.Count(); }
AutomationObject WebPage::RadioElement(int i) { return Copy(RadioList, i); }
void WebPage::RadioCheck(int i) {
  // Written as the number 1, although IsTrue expects the property to read back as -1, the
  // automation form of true.
  if (const AutomationObject* radio = At(RadioList, i)) radio->Write("checked", AutomationValue(1));
}
void WebPage::RadioUncheck(int i) {
  if (const AutomationObject* radio = At(RadioList, i)) radio->Write("checked", AutomationValue(0));
}

// ---- Check boxes

int WebPage::CheckboxCount() { return CheckboxList.Count(); }
Text WebPage::CheckboxName(int i) { return TextOf(CheckboxList, i, "name"); }
AutomationObject WebPage::CheckboxElement(int i) { return Copy(CheckboxList, i); }
bool WebPage::CheckboxIsChecked(int i) { return IsTrue(At(CheckboxList, i)); }
void WebPage::CheckboxCheck(int i) {
  if (const AutomationObject* box = At(CheckboxList, i)) box->Write("checked", AutomationValue(1));
}
void WebPage::CheckboxUncheck(int i) {
  if (const AutomationObject* box = At(CheckboxList, i)) box->Write("checked", AutomationValue(0));
}

// ---- SELECT

int WebPage::SelectCount() { return SelectList.Count(); }
int WebPage::SelectOptionCount(int i) { return CollectionLength(SelectList, i, "options"); }

// Counts from 0, as the page does, while SelectOptionText and SelectSetSelectedIndex count options
// from 1. After setting option 3 this returns 2. For a bad i it gives -1, the same value a SELECT
// with nothing selected reports.
int WebPage::SelectSelectedIndex(int i) {
  const AutomationObject* select = At(SelectList, i);
  return select == nullptr ? -1 : ValueAsInt(*select, "selectedIndex");
}

Text WebPage::SelectOptionText(int i, int j) {
  const AutomationObject* select = At(SelectList, i);
  if (select == nullptr) return Text();
  return ItemAt(select->ReadObject("options"), j - 1).ReadText("text");
}

Text WebPage::SelectName(int i) { return TextOf(SelectList, i, "name"); }
AutomationObject WebPage::SelectElement(int i) { return Copy(SelectList, i); }

// Shifts j to the page's count from 0: j = 1 selects the first option, and j = 0 writes -1, which
// clears the selection.
void WebPage::SelectSetSelectedIndex(int i, int j) {
  if (const AutomationObject* select = At(SelectList, i))
    select->Write("selectedIndex", AutomationValue(static_cast<double>(j - 1)));
}

// ---- Text INPUT

int WebPage::TextInputCount() { return TextInputList.Count(); }
Text WebPage::TextInputType(int i) { return TextOf(TextInputList, i, "type"); }
Text WebPage::TextInputName(int i) { return TextOf(TextInputList, i, "name"); }
Text WebPage::TextInputValue(int i) { return TextOf(TextInputList, i, "value"); }
// Setting a value from code does not raise the page's change event. Where a page relies on it,
// FireElementEvent has to follow.
void WebPage::TextInputSetValue(int i, const Text& value) {
  if (const AutomationObject* input = At(TextInputList, i)) input->Write("value", AutomationValue(value));
}

// ---- TEXTAREA

int WebPage::TextAreaCount() { return TextAreaList.Count(); }
Text WebPage::TextAreaName(int i) { return TextOf(TextAreaList, i, "name"); }
void WebPage::TextAreaSetValue(int i, const Text& value) {
  if (const AutomationObject* area = At(TextAreaList, i)) area->Write("value", AutomationValue(value));
}
Text WebPage::TextAreaValue(int i) { return TextOf(TextAreaList, i, "value"); }

// ---- The whole page and the document's properties

Text WebPage::PageHtml() { return HtmlDocument.ReadObject("all").Call("item").ToObject().ReadText("outerHTML"); }
Text WebPage::BodyHtml() { return HtmlDocument.ReadObject("body").ReadText("outerHTML"); }
Text WebPage::PageText() { return HtmlDocument.ReadObject("all").Call("item").ToObject().ReadText("outerText"); }
Text WebPage::BodyText() { return HtmlDocument.ReadObject("body").ReadText("outerText"); }
Text WebPage::DocumentTitle() { return HtmlDocument.ReadText("title"); }
Text WebPage::DocumentCookie() { return HtmlDocument.ReadText("cookie"); }
Text WebPage::DocumentDomain() { return HtmlDocument.ReadText("domain"); }
Text WebPage::DocumentUrl() { return HtmlDocument.ReadText("url"); }

// ---- Links

int WebPage::LinkCount() { return LinkList.Count(); }
Text WebPage::LinkHref(int i) { return TextOf(LinkList, i, "href"); }
Text WebPage::LinkText(int i) { return TextOf(LinkList, i, "outerText"); }
void WebPage::LinkClick(int i) {
  if (const AutomationObject* link = At(LinkList, i)) link->Call("click");
}

// ---- Selection

Text WebPage::SelectionHtml() {
  return HtmlDocument.ReadObject("selection").Call("createRange").ToObject().ReadText("htmlText");
}
Text WebPage::SelectionText() {
  return HtmlDocument.ReadObject("selection").Call("createRange").ToObject().ReadText("Text");
}
// Replaces the selected part of the page, or inserts at the caret when nothing is selected.
// Elements that arrive this way are not in the lists until the document is attached again.
void WebPage::PasteHtml(const Text& html) {
  HtmlDocument.ReadObject("selection").Call("createRange").ToObject().Call("pasteHTML", {AutomationValue(html)});
}
