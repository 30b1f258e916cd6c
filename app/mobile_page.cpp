/*
 * Every lookup works the same way: ask the service about one number, strip the reply's punctuation
 * and cut out the piece between two field names. The number list is the input: adding puts the
 * typed number in its column 1, and a query walks that list and rebuilds the result list from it.
 * Province, city and carrier each send a request of their own, so one result row costs three.
 */
#include "app/mobile_page.h"

#include "app/extract.h"
#include "app/globals.h"
#include "app/key_list.h"
#include "app/settings.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"

namespace {

ControlRef NumberBox() { return PageControl("MobilePage", "编辑框1"); }
ControlRef ResultList() { return PageControl("MobilePage", "超级列表框1"); }
ControlRef NumberList() { return PageControl("MobilePage", "超级列表框2"); }

// The service's reply for a number as GBK text; empty when the request fails. The blank
// and "HTTP/1.1" belong to the URL text; the transport sends the blank as %20, so the
// request line stays well-formed.
Text FetchMobileReply(std::int64_t number) {
  const Text url = ServiceBase("MobileService") + "/phone/s?tn=phonejson&wd=" + IntToText(number) +
                   "&t=1297852905968 HTTP/1.1";
  return BytesToText(HttpGetUrl(url));
}

}  // namespace

Text FetchMobileProvince(std::int64_t number) {
  // The markers hold no quotes, so the quotes must go before the cut: prov:"A",city:"B" becomes
  // prov:Acity:B, and the piece between the markers is A.
  const Text reply = StripCommas(StripQuotes(FetchMobileReply(number)));
  return StripLineBreaks(TextBetween(reply, "prov:", "city:"));
}

Text FetchMobileCity(std::int64_t number) {
  const Text field = TextBetween(StripQuotes(FetchMobileReply(number)), "city:", "simtype:");
  return StripLineBreaks(StripCommas(field));
}

Text FetchMobileCarrier(std::int64_t number) {
  const Text field = TextBetween(StripQuotes(FetchMobileReply(number)), "simtype:", "}");
  return StripLineBreaks(StripCommas(field));
}

void AddMobileNumber() {
  if (RefuseListedKey(NumberList(), 1, GetText(NumberBox()))) return;
  // The count is read before the insert, so the first row is labelled 1.
  const int row = ListInsertRow(NumberList(), IntToText(ListRowCount(NumberList()) + 1));
  ListSetCell(NumberList(), row, 1, GetText(NumberBox()));
}

void QueryMobileNumbers() {
  const Text typed = GetText(NumberBox());
  if (typed.empty() || TextLength(typed) != 11) {
    ShowMessageBox(GBK("请输入正确的手机号"), GBK("查询错误"), MB_ICONEXCLAMATION);
    Frame->SetStatusText(GBK("查询完毕."), {});
    return;
  }
  Frame->SetStatusText(GBK("正在查询中,请稍候..."), {});
  // The typed number joins the list first and so is part of this query; if it is refused there,
  // the query still runs over the numbers already listed.
  AddMobileNumber();
  ListDeleteAll(ResultList());
  // Taken once, so a number added while messages are handled below waits for the next query.
  const int count = ListRowCount(NumberList());
  for (int row = 0; row < count; ++row) {
    ListInsertRow(ResultList());
    ListSetCell(ResultList(), row, 0, ListGetCell(NumberList(), row, 1));
    const std::int64_t number = TextToInt64(ListGetCell(NumberList(), row, 1));
    ListSetCell(ResultList(), row, 1, FetchMobileProvince(number));
    ListSetCell(ResultList(), row, 2, FetchMobileCity(number));
    ListSetCell(ResultList(), row, 3, FetchMobileCarrier(number));
    ProcessPendingMessages();
  }
  Frame->SetStatusText(GBK("查询完毕."), {});
}
