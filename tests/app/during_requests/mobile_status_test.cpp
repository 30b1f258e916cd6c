// The status strip while the mobile page queries: a timer reads it whenever the query
// lets messages through, between its rows.
#include <gtest/gtest.h>

#include <vector>

#include "app/mobile_page.h"
#include "frame/skin_frame.h"
#include "platform/runtime/gbk.h"
#include "platform/win32/win32.h"
#include "started_program.h"

namespace {

std::vector<Text> seen_status;

void CALLBACK RecordStatus(HWND, UINT, UINT_PTR, DWORD) { seen_status.push_back(CurrentStatusText()); }

TEST(MobileStatus, ShowsProgressDuringTheQueryAndTheEndAfter) {
  during_requests::StartProgramOnce();
  const ControlRef box{"MobilePage", GBK("编辑框1")};
  SetText(box, "13800138000");
  AddMobileNumber();
  SetText(box, "13912345678");
  const HWND page = WindowHandle("MobilePage");
  ASSERT_NE(SetTimer(page, 4712, 150, RecordStatus), 0u);
  QueryMobileNumbers();
  KillTimer(page, 4712);

  ASSERT_FALSE(seen_status.empty());
  for (const Text& status : seen_status) EXPECT_EQ(status, GBK("正在查询中,请稍候..."));
  EXPECT_EQ(CurrentStatusText(), GBK("查询完毕."));
  EXPECT_EQ(ListRowCount({"MobilePage", GBK("超级列表框1")}), 2);
}

}  // namespace
