#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/platform/win32/window_fixture.h"

using namespace wintest;

static int g_depth = 0;
static int g_max_depth = 0;
// The WPARAM is the number of further nested sends. Starting with 4, the calls see 4, 3, 2, 1 and
// 0, so the depth reaches 5 and the results add up to 5. The depth falls back to 0 only if every
// nested call has returned.
static LRESULT CALLBACK Recursive(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_USER) return DefWindowProcA(hwnd, msg, w, l);
  ++g_depth;
  g_max_depth = std::max(g_max_depth, g_depth);
  LRESULT result = w == 0 ? 1 : 1 + SendMessageA(hwnd, WM_USER, w - 1, 0);
  --g_depth;
  return result;
}

TEST_F(WindowTest, SendMessageIsSynchronousAndReentrant) {
  HWND top = Top(0, 0, 10, 10);
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Recursive));
  EXPECT_EQ(SendMessageA(top, WM_USER, 4, 0), 5);
  EXPECT_EQ(g_max_depth, 5);
  EXPECT_EQ(g_depth, 0);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderThroughTheLoop) {
  HWND a = Top(0, 0, 10, 10);
  HWND b = Top(0, 0, 10, 10);
  Log().clear();
  // Posts alternate between the two windows, so the expected order 0, 10, 1, 11, 2, 12 holds only
  // if both share one queue, not if each window is drained in turn.
  for (int i = 0; i < 3; ++i) {
    PostMessageA(a, WM_APP, static_cast<WPARAM>(i), 0);
    PostMessageA(b, WM_APP, static_cast<WPARAM>(i + 10), 0);
  }
  EXPECT_EQ(CountOf(WM_APP), 0) << "posting does not run the procedure";
  win32::ProcessPendingMessagesOnce();
  std::vector<WPARAM> order;
  for (const Seen& s : Log())
    if (s.msg == WM_APP) order.push_back(s.wparam);
  EXPECT_EQ(order, (std::vector<WPARAM>{0, 10, 1, 11, 2, 12}));
}

TEST_F(WindowTest, MessagesForADestroyedWindowAreDropped) {
  HWND top = Top(0, 0, 10, 10);
  PostMessageA(top, WM_APP, 0, 0);
  DestroyWindow(top);
  // Destroying the window may log messages of its own; from here on only what the loop delivers is
  // counted.
  Log().clear();
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_APP), 0);
}

TEST_F(WindowTest, GetMessageReturnsFalseOnQuitAfterEarlierPosts) {
  HWND top = Top(0, 0, 10, 10);
  PostMessageA(top, WM_APP, 1, 0);
  // The quit is reported only after messages already posted, so WM_APP has to come out first. The
  // 3 is the exit code, which arrives in wParam.
  PostQuitMessage(3);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  DispatchMessageA(&msg);
  // Paints of the new window may come before the quit; drain them.
  while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  // The quit must be used up once fetched, or it would end later loops too.
  EXPECT_FALSE(win32::QuitPending());
}

TEST_F(WindowTest, PeekMessageCanLeaveTheMessageInTheQueue) {
  HWND top = Top(0, 0, 10, 10);
  win32::ProcessPendingMessagesOnce();
  PostMessageA(top, WM_APP + 5, 0, 0);
  MSG msg;
  // The range admits a single message number, so other traffic can't satisfy the peeks. The first
  // one leaves the message, the second takes it, and the third must find nothing.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
}

// The threads that ran the procedure for the worker's two messages; written on the GUI
// thread only, when the queue works.
static std::vector<std::thread::id> g_handled_on;
static LRESULT CALLBACK RecordThread(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_APP + 1 || msg == WM_GETTEXTLENGTH) g_handled_on.push_back(std::this_thread::get_id());
  return RecordingProc(hwnd, msg, w, l);
}

TEST_F(WindowTest, PostAndSendFromAnotherThreadRunOnTheGuiThread) {
  HWND top = Top(0, 0, 10, 10);
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordThread));
  Log().clear();
  g_handled_on.clear();
  const std::thread::id gui = std::this_thread::get_id();
  // -1 means not answered yet, as a text length is never negative. It is atomic because the worker
  // writes it while the GUI thread polls it.
  std::atomic<LRESULT> sent{-1};
  std::thread worker([&] {
    PostMessageA(top, WM_APP + 1, 7, 0);
    sent = SendMessageA(top, WM_GETTEXTLENGTH, 0, 0);
  });
  // The send blocks the worker until the GUI thread's loop has run the procedure.
  for (int i = 0; i < 4000 && sent == -1; ++i) win32::RunMessagesFor(5);
  // Joining runs no messages, so the send must have been answered by the loop above before this
  // point.
  worker.join();
  // A sent message may overtake a posted one, so one more pass picks up a post that is still
  // waiting.
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(sent, 3) << "the answer of the procedure reaches the sender";
  EXPECT_EQ(CountOf(WM_APP + 1, top), 1);
  ASSERT_EQ(g_handled_on.size(), 2u);
  for (const std::thread::id& thread : g_handled_on) EXPECT_EQ(thread, gui);
}

static int g_timer_calls = 0;
static void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_calls; }

TEST_F(WindowTest, TimersFireThroughTheLoopUntilKilled) {
  HWND top = Top(0, 0, 10, 10);
  Log().clear();
  // Without a routine the timer reaches the window as WM_TIMER with its id in wParam; the one set
  // below calls CountTimer instead.
  ASSERT_NE(SetTimer(top, 7, 20, nullptr), 0u);
  g_timer_calls = 0;
  ASSERT_NE(SetTimer(top, 1988, 20, CountTimer), 0u);
  // Until both have fired three times: a loaded machine may run the loop late.
  auto window_timer_count = [] {
    int count = 0;
    for (const Seen& s : Log())
      if (s.msg == WM_TIMER && s.wparam == 7) ++count;
    return count;
  };
  for (int i = 0; i < 2000 && (window_timer_count() < 3 || g_timer_calls < 3); ++i) win32::RunMessagesFor(10);
  const int window_timer = window_timer_count();
  EXPECT_GE(window_timer, 3);
  EXPECT_GE(g_timer_calls, 3);
  EXPECT_EQ(CountOf(WM_TIMER), window_timer) << "a timer routine is called instead of the window";
  EXPECT_TRUE(KillTimer(top, 7));
  EXPECT_FALSE(KillTimer(top, 7));
  Log().clear();
  // Three periods of the killed timer, enough for a leftover one to show up.
  win32::RunMessagesFor(60);
  EXPECT_EQ(CountOf(WM_TIMER), 0);
  DestroyWindow(top);  // takes its remaining timer with it
  int calls = g_timer_calls;
  win32::RunMessagesFor(50);
  EXPECT_EQ(g_timer_calls, calls);
}

TEST_F(WindowTest, SetTimerWithTheSameIdReplacesTheRunningTimer) {
  HWND top = Top(0, 0, 10, 10);
  SetTimer(top, 1, 20, nullptr);
  SetTimer(top, 1, 1000, nullptr);
  Log().clear();
  // The first timer would fire several times in 80 ms, but the 1000 ms period that replaced it
  // can't elapse.
  win32::RunMessagesFor(80);
  EXPECT_EQ(CountOf(WM_TIMER), 0);
}

static HWND g_fade_window = nullptr;
static int g_fade_steps = 0;
// As a fade-in does: each step may restart or kill its own timer, and sets another.
static void CALLBACK FadeStep(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  ++g_fade_steps;
  // Using the same id each time restarts one timer instead of adding more. Steps 1 and 2 also
  // restart the running timer and step 3 kills it, so in the end 1988 is gone and 1989 still
  // exists.
  SetTimer(hwnd, id + 1, 20, nullptr);
  if (g_fade_steps >= 3) KillTimer(hwnd, id);
  else SetTimer(hwnd, id, 20, FadeStep);
  g_fade_window = hwnd;
}

TEST_F(WindowTest, TimerRoutineMaySetAndKillTimers) {
  HWND top = Top(0, 0, 10, 10);
  g_fade_steps = 0;
  SetTimer(top, 1988, 20, FadeStep);
  // Until the third step, however late a loaded machine runs the loop; then no fourth comes.
  for (int i = 0; i < 2000 && g_fade_steps < 3; ++i) win32::RunMessagesFor(10);
  // Five more periods, so that a fourth step would be noticed.
  win32::RunMessagesFor(100);
  EXPECT_EQ(g_fade_steps, 3);
  EXPECT_EQ(g_fade_window, top);
  EXPECT_FALSE(KillTimer(top, 1988));
  EXPECT_TRUE(KillTimer(top, 1989));
}

TEST_F(WindowTest, SendFromAnotherThreadRunsEvenUnderAFilteredPeek) {
  HWND top = Top(0, 0, 10, 10);
  std::atomic<LRESULT> sent{-1};
  std::thread worker([&] { sent = SendMessageA(top, WM_GETTEXTLENGTH, 0, 0); });
  MSG msg;
  // Until the worker's message has run; the limit only keeps a broken build from hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sent == -1 && std::chrono::steady_clock::now() < until) {
    // Nothing posts WM_APP + 9, so the peek finds no message of its own. It is called because a
    // peek also runs messages sent from other threads, whatever its filter.
    PeekMessageA(&msg, top, WM_APP + 9, WM_APP + 9, PM_REMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(sent, 3);
}

// A loop that pumps once per item (as the list routines do) between bursts of work: the pump
// returns at once while nothing waits, yet a timer that comes due and a post from another
// thread still run within the loop.
TEST_F(WindowTest, BusyLoopOfSinglePumpsStillRunsTimersAndPostsFromThreads) {
  HWND top = Top(0, 0, 10, 10);
  win32::ProcessPendingMessagesOnce();
  Log().clear();
  g_timer_calls = 0;
  ASSERT_NE(SetTimer(top, 1988, 20, CountTimer), 0u);
  std::thread worker([&] { PostMessageA(top, WM_APP + 2, 0, 0); });
  // The limit only keeps a broken build from hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((g_timer_calls == 0 || CountOf(WM_APP + 2, top) == 0) && std::chrono::steady_clock::now() < until)
    win32::ProcessPendingMessagesOnce();
  worker.join();
  EXPECT_GE(g_timer_calls, 1);
  EXPECT_EQ(CountOf(WM_APP + 2, top), 1);
  KillTimer(top, 1988);
}
