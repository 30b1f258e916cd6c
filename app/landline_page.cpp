#include "app/landline_page.h"

#include "app/extract.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/xml_http.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/regex.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"
#include "webpage/web_page.h"

namespace {

ControlRef Control(const char* utf8_name) { return ControlRef{"LandlinePage", codepage::Utf8ToGbk(utf8_name)}; }

Text AreaCode() { return GetText(Control("编辑框1")); }
Text Number() { return GetText(Control("编辑框2")); }

// Word n of AreaWords, the empty text when there are fewer words. Not a copy: word 2 can be
// the whole place list of a long page.
const Text& AreaWord(int n) {
  static const Text none;
  return n <= AreaWords->Count() ? (*AreaWords)[n] : none;
}

// The picture's address: the site's base joined with the path of the image tag. Only a path
// on that site is accepted, so a reply cannot send the request to another host.
Text PictureUrl(const Text& base, const Text& image_tag) {
  Text url = TextReplaceAll(image_tag, "<img src=\"", base, true);
  url = TextReplaceAll(url, "\">", "", true);
  if (!url.starts_with(base + "/")) return Text();
  return url;
}

}  // namespace

void QueryLandline() {
  if (AreaCode().empty() || Number().empty()) {
    ShowMessageBox(GBK("请输入区号或电话号码."), GBK("号码输入不完整."), MB_ICONINFORMATION);
    return;
  }
  const ControlRef canvas = Control("画板1");
  SetPicture(canvas, ByteSet());
  const Text base = ServiceBase("DirectorySite");
  // What the user typed goes into the URLs encoded, so it cannot change the request.
  const Text reply =
      DecodeBytes(HttpGetUrl(base + "/dh/114.aspx?w=" + TextUrlEncode(AreaCode()) + TextUrlEncode(Number())),
                  Text("UTF-8"));
  QueryAreaCode(base + "/qh/" + TextUrlEncode(AreaCode()) + ".htm");
  List<Text> items;
  RegexFindAll("'bb'>(.*?)</td>[^\\s]*", reply, items, 1);
  if (items.IsEmpty()) {
    SetPicture(canvas, ByteSet());
    return;
  }
  const Text address = items.Count() >= 2 ? items[2] : Text();
  if (TextFind(address, "/dhpic/") != -1) {
    const Text url = PictureUrl(base, address);
    SetPicture(canvas, url.empty() ? ByteSet() : HttpGetUrl(url));
  } else {
    CanvasWriteText(canvas, 1, 5, address);
  }
  SetText(Control("标签4"), GBK("查询号码:[") + AreaCode() + "-" + Number() + "]");
  SetText(Control("标签5"), GBK("所属市区:") + AreaWord(1));
  SetText(Control("标签6"), GBK("详细地址:"));
}

void QueryAreaCode(const Text& url) {
  AreaWords->Clear();
  const ControlRef browser = Control("WebBrowser1");
  Navigate(browser, url);
  AreaCodeDocument->WaitComplete(browser);
  AreaCodeDocument->AttachBrowser(browser);
  if (AreaCodeDocument->DivCount() < 1) {
    SetText(Control("标签3"), GBK("查询失败请输入正确的区号."));
    SetText(Control("编辑框3"), GBK("暂无可以显示的数据"));
    return;
  }
  *AreaWords = TextSplit(AreaCodeDocument->DivText(1), " ");
  Text caption = "[";
  caption += AreaCode() + GBK("]属于") + AreaWord(1) + GBK("的区号");
  SetText(Control("标签3"), caption);
  FormatPlaceList(AreaWord(2));
}

void FormatPlaceList(const Text& text) {
  // White space, then a run of two or more characters outside codes 1 to 128: Chinese text.
  const Text pattern = FormatText("[\\s]*[^%s-", CharText(1)) + FormatText("%s]{2,}", CharText(128));
  RegexObject expression;
  expression.Compile(pattern);
  // Each place goes into the output as it is found: a long list never stands as matches too.
  // Messages are still processed twice a place, once as it is found and once as it is written.
  Text output;
  int k = 0;
  expression.ForEachMatch(text, [&](const RegexMatch& match) {
    ProcessPendingMessages();
    if (++k > 1) output.append(IntToText(k - 1)).append(".");
    output.append(match.Whole()).append("\r\n\r\n");
    ProcessPendingMessages();
  });
  SetText(Control("编辑框3"), output);
}
