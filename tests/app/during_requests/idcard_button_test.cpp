// The ID-card page's query button while a lookup is under way, watched from inside the
// program: a timer reads the button's state whenever the request lets messages through.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/idcard_page.h"
#include "platform/runtime/gbk.h"
#include "platform/win32/win32.h"
#include "started_program.h"

namespace {

std::vector<bool> seen_disabled;

void CALLBACK RecordButtonState(HWND, UINT, UINT_PTR, DWORD) {
  seen_disabled.push_back(GetDisabled({"IdCardPage", GBK("按钮1")}));
}

TEST(IdCardQueryButton, IsDisabledDuringEachRequestAndEnabledAfter) {
  during_requests::StartProgramOnce();
  const ControlRef box{"IdCardPage", GBK("编辑框1")};
  SetText(box, "110101800101001");
  AddIdNumber();
  SetText(box, "110108199003070024");
  // The form answers only after 400 ms, so the 150 ms timer is due whenever a request's read
  // loop lets messages through, and never in the moment between two rows.
  const HWND page = WindowHandle("IdCardPage");
  ASSERT_NE(SetTimer(page, 4711, 150, RecordButtonState), 0u);
  QueryIdNumbers();
  KillTimer(page, 4711);

  EXPECT_FALSE(GetDisabled({"IdCardPage", GBK("按钮1")}));
  ASSERT_EQ(ListRowCount({"IdCardPage", GBK("超级列表框1")}), 2);
  ASSERT_FALSE(seen_disabled.empty());
  EXPECT_EQ(std::count(seen_disabled.begin(), seen_disabled.end(), false), 0);
}

}  // namespace
