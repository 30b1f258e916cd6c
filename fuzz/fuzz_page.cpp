// Pages as a site may send them: parsed into a document, read through WebPage as the
// landline and train pages read them, then cut as those pages cut them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/extract.h"
#include "fuzz/fuzz_input.h"
#include "platform/browser/html_document.h"
#include "platform/runtime/text.h"
#include "webpage/web_page.h"

namespace {

// Reads items 1 to 3 (and one past the end) of every element list.
void ReadLists(WebPage& page) {
  auto upto = [](int count) { return std::min(count, 3) + 1; };
  for (int i = 1; i <= upto(page.DivCount()); ++i) page.DivHtml(i);
  for (int i = 1; i <= upto(page.TableCount()); ++i) {
    page.TableText(i);
    page.TableRowCount(i);
    page.TableCellCount(i);
    page.TableRowCellCounts(i);
  }
  for (int i = 1; i <= upto(page.LinkCount()); ++i) page.LinkHref(i), page.LinkText(i);
  for (int i = 1; i <= upto(page.TextInputCount()); ++i) page.TextInputName(i), page.TextInputValue(i);
  for (int i = 1; i <= upto(page.SelectCount()); ++i) page.SelectOptionText(i, 1), page.SelectSelectedIndex(i);
  for (int i = 1; i <= upto(page.HiddenCount()); ++i) page.HiddenValue(i);
  for (int i = 1; i <= upto(page.FrameCount()); ++i) page.FrameDocument(i);
  page.DocumentTitle();
  page.BodyText();
  page.PageHtml();
  page.SelectionText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const int kind = input.Number(3);
  const std::string bytes = input.Rest();
  const char* content_types[] = {"", "text/html; charset=utf-8", "text/html; charset=gb2312"};
  WebPage page;
  page.AttachDocument(browser::ParseHtmlDocument(bytes, "http://127.0.0.1/page.htm", content_types[kind]));
  ReadLists(page);

  // The landline page: the first DIV's words, word 2 cut into its places.
  if (page.DivCount() >= 1) {
    const List<Text> words = TextSplit(page.DivText(1), " ");
    List<Text> places;
    if (words.Count() >= 2)
      RegexFindAll("[\\s]*[^" + CharText(1) + "-" + CharText(128) + "]{2,}", words[2], places, 0);
  }
  // The train page: the first table's markup cut between the markers of its columns.
  if (page.TableCount() >= 1) {
    const Text html = page.TableHtml(1);
    List<Text> cells;
    CollectBetween(html, "<TR class=evens train=\"", "\" ", cells, 0);
    CollectBetween(html, "<STRONG><BR>", "</STRONG></STRONG>", cells, 0);
    CollectBetween(html, "<TD><SPAN>", "<SPAN><BR>", cells, 1);
  }
  return 0;
}
