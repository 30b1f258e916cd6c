/*
 * Converts UTF-8 control names to GBK for lookup, and lets a page stop before it inserts a key
 * twice.
 */
#include "app/key_list.h"

#include "platform/runtime/gbk.h"
#include "platform/win32/codepage.h"

ControlRef PageControl(const char* window, const char* control_utf8) {
  return {window, codepage::Utf8ToGbk(control_utf8)};
}

bool RefuseListedKey(const ControlRef& list, int column, const Text& key) {
  if (ListFindRow(list, column, key) == -1) return false;
  ShowMessageBox("[" + key + GBK("]已经存在列表中,请不要重复添加."), GBK("添加失败"), MB_ICONEXCLAMATION);
  return true;
}
