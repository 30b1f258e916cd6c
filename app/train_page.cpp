/*
 * Loads a timetable page in the browser control, waits for it and cuts the markup of its first
 * table into eight lists, one for each column. The lists are then joined by position into rows of
 * the list control. Both the status text and the document reader are objects shared with the rest
 * of the program.
 */
#include "app/train_page.h"

#include "app/extract.h"
#include "app/globals.h"
#include "app/settings.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"
#include "webpage/web_page.h"

namespace {

ControlRef Control(const char* utf8_name) { return ControlRef{"TrainPage", codepage::Utf8ToGbk(utf8_name)}; }

struct ColumnMarkers {
  const char* start;
  const char* end;
};

// Where each column's piece stands in the table's markup as the browser writes it.
constexpr ColumnMarkers kColumns[8] = {
    {"<TR class=evens train=\"", "\" "},
    {"<STRONG><BR>", "</STRONG></STRONG>"},
    {"ico01.gif\">", "</A> <BR><A"},
    {"ico02.gif\">", "</A></TD>"},
    {"class=fashi>", "</SPAN></TD>"},
    {"class=daoshi>", "</SPAN><BR>"},
    {"<TD><SPAN>", "<SPAN><BR>"},
    {"<SPAN><BR>", "</SPAN></SPAN></TD>"},
};

}  // namespace

void SizeTrainList() {
  const ControlRef list = Control("超级列表框1");
  SetWidth(list, ScreenWidth());
  SetHeight(list, ScreenHeight());
}

void QueryTrains() {
  // The station names go into the path encoded (as GBK bytes), so they cannot change the request.
  FetchTimetable(ServiceBase("TimetableSite") + "/shike/" + TextUrlEncode(GetText(Control("编辑框1"))) + "-" +
                 TextUrlEncode(GetText(Control("编辑框2"))) + "/");
}

void FetchTimetable(const Text& url) {
  Frame->SetStatusText(GBK("正在查询中,请稍候..."), {});
  const ControlRef browser = Control("WebBrowser1");
  Navigate(browser, url);
  TimetableDocument->WaitComplete(browser);
  // Attached only after the wait, so that the tables are read from the loaded page.
  TimetableDocument->AttachBrowser(browser);
  // Without a table the text stays empty, nothing is collected and the cleared list keeps no rows.
  const Text html = TimetableDocument->TableCount() >= 1 ? TimetableDocument->TableHtml(1) : Text();
  const ControlRef list = Control("超级列表框1");
  ListDeleteAll(list);
  List<Text> columns[8];
  if (!html.empty())
    for (int c = 0; c < 8; ++c) CollectBetween(html, kColumns[c].start, kColumns[c].end, columns[c], 0);
  // The lists count from 1, and the first column sets the number of rows. A shorter column leaves
  // blanks at its end: with 3 trains but 2 entries in a column, row 3 gets an empty cell there.
  for (int i = 1; i <= columns[0].Count(); ++i) {
    const int row = ListInsertRow(list);
    for (int c = 0; c < 8; ++c) ListSetCell(list, row, c, i <= columns[c].Count() ? columns[c][i] : Text());
  }
  Frame->SetStatusText(GBK("查询完毕."), {});
}
