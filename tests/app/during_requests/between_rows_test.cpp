// Whether a page's query lets other handlers run inside it: a message posted before the
// query is handled inside it exactly when the query processes pending messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/idcard_page.h"
#include "app/ip_page.h"
#include "app/mobile_page.h"
#include "app/train_page.h"
#include "frame/skin_frame.h"
#include "platform/runtime/gbk.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"
#include "started_program.h"

namespace {

// Numbers from WM_APP up are free for private use, so no system message can be taken for this one.
constexpr UINT kRun = WM_APP + 7;
// A window procedure can't capture anything, so PostThenRun and RunPosted pass the routine and the
// results through these variables.
std::function<void()> posted_routine;
bool query_running = false;
bool ran_inside_the_query = false;
bool ran = false;

// Notes whether the query was still running at the moment of dispatch, before the routine runs.
LRESULT CALLBACK RunPosted(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRun) return DefWindowProcA(window, message, wparam, lparam);
  ran = true;
  ran_inside_the_query = query_running;
  if (posted_routine) posted_routine();
  return 0;
}

// Posts a message whose handler runs `routine`, then runs `query`.
void PostThenRun(const std::function<void()>& routine, void (*query)()) {
  // Made on the first call and kept for the process, so the class is registered once. The window
  // has no WS_VISIBLE and serves only to receive the message.
  static HWND window = [] {
    WNDCLASSEXA runner{};
    runner.cbSize = sizeof(runner);
    runner.lpfnWndProc = RunPosted;
    runner.lpszClassName = "PostedRoutineRunner";
    RegisterClassExA(&runner);
    return CreateWindowExA(0, "PostedRoutineRunner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }();
  posted_routine = routine;
  // Cleared on every call, or a run recorded by an earlier page would count for this one.
  ran = ran_inside_the_query = false;
  // Posting only queues the message. It is handled when something pumps the queue: the query
  // itself, or the call after it.
  PostMessageA(window, kRun, 0, 0);
  query_running = true;
  query();
  query_running = false;
  win32::ProcessPendingMessagesOnce();  // one that waited for the query's end runs now
}

Text Gbk(const char* utf8) { return codepage::Utf8ToGbk(utf8); }
ControlRef Control(const char* window, const char* utf8_name) { return ControlRef{window, Gbk(utf8_name)}; }

struct KeyedPage {
  const char* window;
  const char* key;
  void (*query)();
  bool processes_messages;
};

// The tests share one running program, so each first sets the boxes and lists it depends on.
TEST(BetweenRows, OnlyTheIpPagesLoopLetsNoHandlerRun) {
  during_requests::StartProgramOnce();
  const KeyedPage pages[] = {
      {"IpPage", "8.8.8.8", QueryIpAddresses, false},
      {"MobilePage", "13800138000", QueryMobileNumbers, true},
      {"IdCardPage", "110101800101001", QueryIdNumbers, true},
  };
  for (const KeyedPage& page : pages) {
    // With the list of waiting keys empty, the key in the edit box is the only one queried, hence
    // the single result row expected below.
    ListDeleteAll(Control(page.window, "超级列表框2"));
    SetText(Control(page.window, "编辑框1"), page.key);
    // -1 is no possible row count, so it can't pass for a reading taken by the handler.
    int rows_seen = -1;
    PostThenRun([&] { rows_seen = ListRowCount(Control(page.window, "超级列表框1")); }, page.query);
    ASSERT_TRUE(ran) << page.window;
    EXPECT_EQ(ran_inside_the_query, page.processes_messages) << page.window;
    EXPECT_EQ(ListRowCount(Control(page.window, "超级列表框1")), 1) << page.window;
    // Only here is the count certain: the handler ran after the query and must see the finished
    // row. On the other pages it runs at some point inside the query, so its count isn't checked.
    if (!page.processes_messages) {
      EXPECT_EQ(rows_seen, 1) << page.window << ": the handler ran after the loop";
    }
  }
}

// The second result row gets its own number, but its other three cells repeat those of the first
// row, because the refused lookup brings no new texts.
TEST(IdCardRows, ARefusedLookupKeepsTheTextsOfTheRowBefore) {
  during_requests::StartProgramOnce();
  const ControlRef box = Control("IdCardPage", "编辑框1");
  ListDeleteAll(Control("IdCardPage", "超级列表框2"));
  SetText(box, "110101800101001");
  AddIdNumber();
  SetText(box, "110108199003070024");
  AddIdNumber();
  // Emptied while the first row's reply is read: the second row's lookup is refused.
  PostThenRun([&] { SetText(box, ""); }, QueryIdNumbers);
  ASSERT_TRUE(ran_inside_the_query);
  const ControlRef results = Control("IdCardPage", "超级列表框1");
  ASSERT_EQ(ListRowCount(results), 2);
  const char* const first_row[] = {"110101800101001", "北京市东城区", "男", "1980年01月01日"};
  const char* const second_row[] = {"110108199003070024", "北京市东城区", "男", "1980年01月01日"};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(ListGetCell(results, 0, column), Gbk(first_row[column])) << column;
    EXPECT_EQ(ListGetCell(results, 1, column), Gbk(second_row[column])) << column;
  }
}

TEST(TrainQuery, ShowsItsProgressWhileThePageLoadsAndTheEndAfter) {
  during_requests::StartProgramOnce();
  SetText(Control("TrainPage", "编辑框1"), GBK("北京"));
  SetText(Control("TrainPage", "编辑框2"), GBK("上海"));
  Text status_while_loading;
  // The handler's only chance to see the progress text is inside the query. Run afterwards, it
  // would read the end text, so the assertion on ran_inside_the_query comes first.
  PostThenRun([&] { status_while_loading = CurrentStatusText(); }, QueryTrains);
  ASSERT_TRUE(ran_inside_the_query);
  EXPECT_EQ(status_while_loading, GBK("正在查询中,请稍候..."));
  EXPECT_EQ(CurrentStatusText(), GBK("查询完毕."));
  EXPECT_EQ(ListRowCount(Control("TrainPage", "超级列表框1")), 3);
}

// The expected numbers are the size of the headless display that StartProgramOnce sets up before
// the program starts.
TEST(TrainList, TakesTheScreensSizeWhenThePageLoads) {
  during_requests::StartProgramOnce();
  const ControlRef list = Control("TrainPage", "超级列表框1");
  EXPECT_EQ(GetWidth(list), 1280);
  EXPECT_EQ(GetHeight(list), 800);
}

}  // namespace
