#include "app/ip_page.h"

#include "app/extract.h"
#include "app/key_list.h"
#include "app/settings.h"
#include "app/xml_http.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"

namespace {

ControlRef AddressBox() { return PageControl("IpPage", "编辑框1"); }
ControlRef ResultList() { return PageControl("IpPage", "超级列表框1"); }
ControlRef AddressList() { return PageControl("IpPage", "超级列表框2"); }

}  // namespace

Text FetchIpLocation(const Text& address) {
  // Encoded so that whatever was typed stays the value of ip and cannot add to the query.
  const Text reply = XmlHttpRequest(ServiceBase("IpSite") + "/ips.asp?ip=" + TextUrlEncode(address));
  return SliceBetween(reply, GBK("本站主数据："), "</li>");
}

void AddIpAddress() {
  if (RefuseListedKey(AddressList(), 0, GetText(AddressBox()))) return;
  const int row = ListInsertRow(AddressList());
  ListSetCell(AddressList(), row, 0, GetText(AddressBox()));
}

// No pending messages are processed between rows: no handler can run inside this loop.
void QueryIpAddresses() {
  if (GetText(AddressBox()).empty()) return;
  AddIpAddress();
  ListDeleteAll(ResultList());
  const int count = ListRowCount(AddressList());
  for (int row = 0; row < count; ++row) {
    ListInsertRow(ResultList());
    const Text address = ListGetCell(AddressList(), row, 0);
    ListSetCell(ResultList(), row, 0, address);
    ListSetCell(ResultList(), row, 1, FetchIpLocation(address));
  }
}
