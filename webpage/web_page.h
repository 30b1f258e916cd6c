// WebPage: a hold on one HTML document (of a WebBrowser control, of a browser window given by
// its handle, or handed over), its body's elements sorted into ten lists, and 1-based access
// to them. Reports only through results; an element number out of range gives a safe result
// and touches nothing. On an unbound object, or for a member the document lacks, a read gives
// the empty text, 0 or an empty object. A frame's height or width that is no plain number
// reads as its leading digits ("100%" gives 100, "" gives 0).
#pragma once

#include "platform/ole/automation.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

class WebPage {
 public:
  WebPage() = default;
  WebPage(const WebPage&) = default;
  WebPage& operator=(const WebPage&) = default;
  ~WebPage();

  // ---- Binding
  void AttachBrowser(const ControlRef& browser);
  bool AttachWindow(HWND window);
  void AttachDocument(const AutomationObject& document);
  bool DocumentFromWindow(HWND window, AutomationObject& document);
  void IndexElements();
  void WaitComplete(const ControlRef& browser);
  void ClearDocument();

  // ---- Document operations and element access
  void FireElementEvent(const AutomationObject& element, const Text& event_name);
  void WriteHtml(const Text& html);
  void NavigateWindow(const Text& url);
  int FrameCount();
  int FrameHeight(int i);
  int FrameWidth(int i);
  AutomationObject FrameDocument(int i);
  int DivCount();
  AutomationObject DivElement(int i);
  Text DivText(int i);
  Text DivHtml(int i);
  int HiddenCount();
  Text HiddenName(int i);
  Text HiddenValue(int i);
  AutomationObject HiddenElement(int i);
  int TableCount();
  Text TableText(int i);
  Text TableHtml(int i);
  int TableCellCount(int i);
  int TableRowCount(int i);
  Text TableRowCellCounts(int i);
  AutomationObject TableCellDocument(int i, int j);
  void ButtonClick(int i);
  Text ButtonName(int i);
  int ButtonCount();
  Text ButtonValue(int i);
  Text ButtonType(int i);
  AutomationObject ButtonElement(int i);
  bool RadioIsChecked(int i);
  Text RadioName(int i);
  int RadioCount();
  AutomationObject RadioElement(int i);
  void RadioCheck(int i);
  void RadioUncheck(int i);
  int CheckboxCount();
  Text CheckboxName(int i);
  AutomationObject CheckboxElement(int i);
  bool CheckboxIsChecked(int i);
  void CheckboxCheck(int i);
  void CheckboxUncheck(int i);
  int SelectCount();
  int SelectOptionCount(int i);
  int SelectSelectedIndex(int i);
  Text SelectOptionText(int i, int j);
  Text SelectName(int i);
  AutomationObject SelectElement(int i);
  void SelectSetSelectedIndex(int i, int j);
  int TextInputCount();
  Text TextInputType(int i);
  Text TextInputName(int i);
  Text TextInputValue(int i);
  void TextInputSetValue(int i, const Text& value);
  int TextAreaCount();
  Text TextAreaName(int i);
  void TextAreaSetValue(int i, const Text& value);
  Text TextAreaValue(int i);
  Text PageHtml();
  Text BodyHtml();
  Text PageText();
  Text BodyText();
  Text DocumentTitle();
  Text DocumentCookie();
  Text DocumentDomain();
  Text DocumentUrl();
  int LinkCount();
  Text LinkHref(int i);
  Text LinkText(int i);
  void LinkClick(int i);
  Text SelectionHtml();
  Text SelectionText();
  void PasteHtml(const Text& html);

  // How long WaitComplete waits for a page at most.
  static constexpr int kWaitLimitMs = 15000;

 private:
  AutomationObject HtmlDocument;
  List<AutomationObject> DivList;
  List<AutomationObject> ButtonList;
  List<AutomationObject> TableList;
  List<AutomationObject> RadioList;
  List<AutomationObject> CheckboxList;
  List<AutomationObject> TextInputList;
  List<AutomationObject> SelectList;
  List<AutomationObject> LinkList;
  List<AutomationObject> HiddenList;
  List<AutomationObject> TextAreaList;
};
