/*
 * Keeps a list of ID numbers and looks each one up by posting it to a web form. QueryIdNumbers
 * adds the typed number, clears the results and calls FetchIdInfo row by row, which cuts three
 * fields out of the reply with one pattern. The reply, pattern, matches and row index are shared
 * globals, so two queries must not overlap.
 */
#include "app/idcard_page.h"

#include "app/globals.h"
#include "app/http_request.h"
#include "app/key_list.h"
#include "app/settings.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/regex.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"

namespace {

ControlRef NumberBox() { return PageControl("IdCardPage", "编辑框1"); }
ControlRef QueryButton() { return PageControl("IdCardPage", "按钮1"); }
ControlRef ResultList() { return PageControl("IdCardPage", "超级列表框1"); }
ControlRef NumberList() { return PageControl("IdCardPage", "超级列表框2"); }

}  // namespace

bool IsIdNumber(const Text& text) {
  RegexObject id_pattern;
  if (!id_pattern.Compile("\\d{15}|\\d{18}", false)) return false;
  return id_pattern.Test(text);
}

void AddIdNumber() {
  const Text typed = GetText(NumberBox());
  if (!IsIdNumber(typed)) return;
  // A number already listed is passed over without the message box that RefuseListedKey would
  // show.
  if (ListFindRow(NumberList(), 0, typed) != -1) return;
  AddedIdRow = ListInsertRow(NumberList());
  ListSetCell(NumberList(), AddedIdRow, 0, GetText(NumberBox()));
}

void FetchIdInfo(const Text& id, Text& address, Text& sex, Text& birthday) {
  const Text typed = GetText(NumberBox());
  // A refusal returns before the three results are written, so they keep what the caller had in
  // them.
  if (typed.empty() || TextLength(typed) < 15) {
    ShowMessageBox(GBK("请输入正确的身份证号"), Text(), MB_OK);
    return;
  }
  // HttpRequest processes pending messages while it reads; the disabled button keeps a click from
  // starting another query in that time.
  SetDisabled(QueryButton(), true);
  // The listed number may hold more than digits around its run of them; encoded, it
  // stays the value of idc and cannot add fields to the form.
  const Text body = "idc=" + TextUrlEncode(id) + "&submit=%CC%E1%BD%BB%B2%E9%D1%AF%C4%DA%C8%DD&action=do";
  IdReply = HttpRequest(ServiceBase("IdCardForm") + "/card.php", Text("POST"), {}, {}, body);
  IdReplyPattern->Compile(GBK("地址：(.*?)<br>性别：(.*?)<br>生日：(.*?)</body>"));
  *IdReplyMatches = IdReplyPattern->FindAll(IdReply);
  if (!IdReplyMatches->IsEmpty()) {
    // Matches count from 1, so this is the first one.
    const RegexMatch& first = (*IdReplyMatches)[1];
    address = first.Group(1);
    sex = first.Group(2);
    birthday = first.Group(3);
  } else {
    address = sex = birthday = GBK("身份证输入错误");
  }
  SetDisabled(QueryButton(), false);
}

void QueryIdNumbers() {
  AddIdNumber();
  ListDeleteAll(ResultList());
  Text address, sex, birthday;  // kept from row to row, as a refused lookup leaves them
  // The count is taken once: rows that a handler adds during the loop are not looked up in this
  // run.
  const int count = ListRowCount(NumberList());
  // The index counts from 1 while list rows count from 0, hence the - 1 below.
  for (IdQueryIndex = 1; IdQueryIndex <= count; ++IdQueryIndex) {
    const Text id = ListGetCell(NumberList(), IdQueryIndex - 1, 0);
    FetchIdInfo(id, address, sex, birthday);
    const int row = ListInsertRow(ResultList(), id);
    ListSetCell(ResultList(), row, 1, address);
    ListSetCell(ResultList(), row, 2, sex);
    ListSetCell(ResultList(), row, 3, birthday);
    ProcessPendingMessages();
  }
}
