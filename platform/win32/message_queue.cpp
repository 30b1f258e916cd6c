// Sent, posted and timer messages, and the loop that retrieves them.
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>

#include "platform/display/display.h"
#include "platform/win32/internal.h"
#include "platform/win32/message_loop.h"

namespace win32 {
namespace {

// A SendMessage from another thread: run on the GUI thread, the caller waits for the result.
constexpr UINT kCrossThreadSend = 0xC0FF;
// Made on the heap by the sending thread and carried as a pointer in a queued message's lParam.
// Once it is posted, DispatchMessageA owns and deletes it. The sender keeps just the future, whose
// shared state outlives this object, so it may stop waiting early.
struct CrossThreadCall {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  std::promise<LRESULT> result;
};

// `due` is a NowMs tick that can wrap, so it is compared through a signed difference. With now = 5
// and due = 0xFFFFFFFB the difference is 10, which means 10 ms overdue; a plain comparison would
// call it far in the future.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

// Readable once something was posted since the GUI thread last looked: the loop sleeps on it
// beside the display's connection, so a post from any thread ends the sleep.
class Waker {
 public:
  Waker() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  int fd() const { return fd_; }
  void Wake() {
    const std::uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
  }
  void Drain() {
    std::uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count);
  }

 private:
  int fd_;
};

struct Queue {
  std::mutex mutex;
  Waker waker;
  std::deque<MSG> posted;
  // posted.size(), set under the mutex and read without it: a pump with nothing queued returns
  // at once.
  std::atomic<std::size_t> queued{0};
  std::uint64_t posts = 0;  // posts and quits so far, from any thread
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  UINT_PTR next_thread_timer = 0x7000;
  std::map<std::string, UINT> registered;
  MSG last{};
};

// The queue is never destroyed, so code that runs during exit can still reach it.
Queue& queue() {
  static Queue* instance = new Queue();
  return *instance;
}

// True while a pump would find nothing to do and has nothing to look at as time passes (no
// timers, a display without input of its own): a pump then returns after one load. Only the
// GUI thread sets it, after looking; whatever brings work clears it, from any thread.
std::atomic<bool> pump_idle{false};

// After every change of the posted messages, with the mutex held.
void Recount(Queue& q) {
  q.queued.store(q.posted.size());
  if (!q.posted.empty()) WakePump();
}

// The GUI thread is the one that runs the program's start-up: the thread of static initialisation.
const std::thread::id gui_thread = std::this_thread::get_id();

// A filter of -1 takes only messages without a window, null takes all, and a window takes its own
// and its children's. The range is inclusive, and 0 to 0 means no range.
bool Matches(const MSG& msg, HWND filter, UINT min, UINT max) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (msg.hwnd) return false;
  } else if (filter && msg.hwnd != filter && !IsChild(filter, msg.hwnd)) {
    return false;
  }
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

void Stamp(MSG* msg) {
  msg->time = NowMs();
  GetCursorPos(&msg->pt);
}

bool TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, filter, min, max)) continue;
    *out = *it;
    if (remove) {
      q.posted.erase(it);
      Recount(q);
    }
    return true;
  }
  return false;
}

// Quit is a flag and not a queued message, so Retrieve can hand out posted messages and input
// ahead of it, even those posted after PostQuitMessage.
bool TakeQuit(MSG* out, UINT min, UINT max, bool remove) {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  if (!q.quit || !((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, 0, {0, 0}};
  if (remove) q.quit = false;
  return true;
}

// There is no `remove` here, as retrieving WM_PAINT does not clear it. The window stays due until
// its update region and internal paint flag are cleared, by validation or by DispatchMessageA.
bool TakePaint(MSG* out, HWND filter, UINT min, UINT max) {
  if (!((min == 0 && max == 0) || (WM_PAINT >= min && WM_PAINT <= max))) return false;
  if (!PaintPending()) return false;
  for (HWND hwnd : WindowsInPaintOrder()) {
    Window* window = FindWindowRecord(hwnd);
    if (!window || (window->update.IsEmpty() && !window->internal_paint) || !IsShownOnScreen(*window)) continue;
    MSG candidate{hwnd, WM_PAINT, 0, 0, 0, {0, 0}};
    if (!Matches(candidate, filter, min, max)) continue;
    *out = candidate;
    return true;
  }
  return false;
}

bool TakeTimer(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  if (!((min == 0 && max == 0) || (WM_TIMER >= min && WM_TIMER <= max))) return false;
  Queue& q = queue();
  if (q.timers.empty()) return false;  // no clock read when nothing can be due
  DWORD now = NowMs();
  Timer* earliest = nullptr;
  for (Timer& timer : q.timers) {
    if (static_cast<std::int32_t>(now - timer.due) < 0) continue;
    MSG candidate{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), 0, {0, 0}};
    if (!Matches(candidate, filter, min, max)) continue;
    // Among the due timers the one waiting longest wins, so a fast timer cannot starve a slower
    // one.
    if (!earliest || static_cast<std::int32_t>(timer.due - earliest->due) < 0) earliest = &timer;
  }
  if (!earliest) return false;
  *out = MSG{earliest->hwnd, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->proc), 0, {0, 0}};
  // The next tick counts from now and not from the missed time, so a late timer does not fire in a
  // burst. With an elapse of 100 and due at 1000, a retrieval at 1350 sets 1450 and the ticks
  // between are dropped.
  if (remove) earliest->due = now + std::max<UINT>(earliest->elapse, 1);
  return true;
}

// Sends from other threads run whenever the GUI thread looks at its queue, whatever the filter.
void RunCrossThreadSends() {
  for (;;) {
    MSG call{};
    {
      Queue& q = queue();
      std::lock_guard<std::mutex> lock(q.mutex);
      auto it = std::find_if(q.posted.begin(), q.posted.end(),
                             [](const MSG& m) { return !m.hwnd && m.message == kCrossThreadSend; });
      if (it == q.posted.end()) return;
      call = *it;
      q.posted.erase(it);
      Recount(q);
    }
    DispatchMessageA(&call);
  }
}

// Everything but the quit flag, in the SDK's priority order.
bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  RunCrossThreadSends();
  if (TakePosted(out, filter, min, max, remove)) return true;
  // Taking input consumes it, so a peek without removal does not look at raw input at all.
  if (remove && NextInputMessage(out)) {
    if (Matches(*out, filter, min, max)) return true;
    PostToFront(*out);  // not wanted by this filter: leave it for the next caller
    return TakePosted(out, filter, min, max, remove);
  }
  if (TakeQuit(out, min, max, remove)) return true;
  if (TakePaint(out, filter, min, max)) return true;
  return TakeTimer(out, filter, min, max, remove);
}

// Milliseconds until the nearest timer is due (0: one is due now); -1 without timers.
int MsUntilNextTimer() {
  Queue& q = queue();
  if (q.timers.empty()) return -1;
  DWORD now = NowMs();
  int wait = INT_MAX;
  for (const Timer& timer : q.timers)
    wait = std::min(wait, std::max(0, static_cast<int>(static_cast<std::int32_t>(timer.due - now))));
  return wait;
}

// The shorter of two waits, where -1 is no limit.
int Sooner(int a_ms, int b_ms) {
  if (a_ms < 0) return b_ms;
  if (b_ms < 0) return a_ms;
  return std::min(a_ms, b_ms);
}

std::uint64_t PostsSoFar() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.posts;
}

// Sleeps until work may have come: input from the display, a post from any thread, the nearest
// timer, or `max_ms` (-1: no limit). `filtered_since`: the caller wants only some messages, so
// what is posted already may not be for it; it sleeps until something is posted after the
// count it saw when it last looked.
void WaitForWork(int max_ms, const std::uint64_t* filtered_since = nullptr) {
  const bool filtered = filtered_since != nullptr;
  display::Display& screen = display::CurrentDisplay();
  screen.Present();
  screen.PollInput(0);
  // Raw input becomes messages only when retrieved, whatever the filter.
  if (InputPending()) return;
  Queue& q = queue();
  q.waker.Drain();  // a post from here on ends the wait below
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (filtered ? q.posts != *filtered_since : !q.posted.empty() || q.quit) return;
  }
  int timeout = Sooner(max_ms, MsUntilNextTimer());
  // A due timer that the filter does not want: look again a little later rather than spin.
  if (filtered && timeout == 0) timeout = 1;
  screen.WaitForInput(timeout, q.waker.fd());
}

std::chrono::steady_clock::time_point ClockStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// Starts well above zero so tick arithmetic near start-up never goes negative.
DWORD TicksAt(std::chrono::steady_clock::time_point when) {
  return 100000u +
         static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(when - ClockStart()).count());
}

// NowMs from the kernel's coarse clock: a few nanoseconds to read, and behind the real time by
// less than CoarseLagMs().
DWORD CoarseNowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return TicksAt(std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                                       std::chrono::nanoseconds(now.tv_nsec)));
}

int CoarseLagMs() {
  static const int lag = [] {
    timespec resolution{0, 10000000};
    clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
    return static_cast<int>(resolution.tv_sec * 1000 + resolution.tv_nsec / 1000000) + 2;
  }();
  return lag;
}

// Tick of the last pump that asked a display with input of its own.
DWORD last_display_poll = 0;

// Something waits already: a posted message, input read in, or a window to paint.
bool WorkWaiting() { return queue().queued.load() != 0 || InputPending() || PaintPending(); }

// True when a pump now would find nothing to do: nothing posted, no input read in, no window to
// paint, no timer near its time, and a display with input of its own was asked within the
// coarse clock's current tick (a few milliseconds at most). Loops that pump once per item then
// cost next to nothing between events and still read the user's input as it comes.
bool NothingPending() {
  Queue& q = queue();
  if (WorkWaiting()) return false;
  const bool display_input = display::CurrentDisplay().HasInputOfItsOwn();
  if (q.timers.empty() && !display_input) return true;
  const DWORD now = CoarseNowMs();
  for (const Timer& timer : q.timers)
    if (static_cast<std::int32_t>(timer.due - now) <= CoarseLagMs()) return false;
  return !display_input || now == last_display_poll;
}

// Sets pump_idle when nothing waits. Set first and looked after: work that comes meanwhile
// clears it again.
void SettleIdle() {
  Queue& q = queue();
  if (!q.timers.empty() || display::CurrentDisplay().HasInputOfItsOwn()) return;
  pump_idle.store(true);
  if (WorkWaiting()) pump_idle.store(false);
}

}  // namespace

void WakePump() { pump_idle.store(false); }

DWORD NowMs() { return TicksAt(std::chrono::steady_clock::now()); }

bool IsGuiThread() { return std::this_thread::get_id() == gui_thread; }

void PostToFront(const MSG& msg) {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.posted.push_front(msg);
  Recount(q);
}

void ForgetWindowMessages(HWND hwnd) {
  Queue& q = queue();
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 q.timers.end());
  std::lock_guard<std::mutex> lock(q.mutex);
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 q.posted.end());
  Recount(q);
}

bool QuitPending() {
  Queue& q = queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.quit;
}

namespace {

// What ProcessPendingMessagesOnce does when something may be waiting; kept out of it so the
// usual return costs no more than the look.
__attribute__((noinline)) void PumpPending() {
  last_display_poll = CoarseNowMs();
  display::CurrentDisplay().PollInput(0);
  std::size_t waiting = 0;
  {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    waiting = q.posted.size();
  }
  MSG msg;
  for (std::size_t i = 0; i < waiting && !QuitPending(); ++i) {
    if (!TakePosted(&msg, nullptr, 0, 0, true)) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  while (!QuitPending() && NextInputMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Each due timer fires once per pass.
  std::vector<std::pair<HWND, UINT_PTR>> fired;
  while (!QuitPending() && TakeTimer(&msg, nullptr, 0, 0, true)) {
    auto key = std::make_pair(msg.hwnd, msg.wParam);
    if (std::find(fired.begin(), fired.end(), key) != fired.end()) break;
    fired.push_back(key);
    DispatchMessageA(&msg);
  }
  PaintPendingWindows();
  display::CurrentDisplay().Present();
  SettleIdle();
}

}  // namespace

void ProcessPendingMessagesOnce() {
  if (pump_idle.load(std::memory_order_relaxed)) return;
  if (!NothingPending()) PumpPending();
  else SettleIdle();
}

void ProcessPendingMessagesTimes(std::size_t times) {
  for (std::size_t i = 0; i < times; ++i) {
    // Idle, each pass left would return at once; what comes meanwhile waits a few
    // microseconds for the caller's next pass.
    if (pump_idle.load(std::memory_order_relaxed)) return;
    ProcessPendingMessagesOnce();
  }
}

void RunMessagesFor(int ms) {
  DWORD end = NowMs() + static_cast<DWORD>(std::max(0, ms));
  MSG msg;
  while (!QuitPending()) {
    // The signed difference keeps this right when the tick count wraps. With `ms` at 0 or below
    // the loop handles no messages, and just the paint and present below run.
    int left = static_cast<int>(static_cast<std::int32_t>(end - NowMs()));
    if (left <= 0) break;
    if (Retrieve(&msg, nullptr, 0, 0, true)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    WaitForWork(left);
  }
  PaintPendingWindows();
  display::CurrentDisplay().Present();
}

}  // namespace win32

using namespace win32;

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wparam, lparam);
}

static LRESULT SendOnOtherThread(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, int timeout_ms, bool* done) {
  auto call = new CrossThreadCall{hwnd, msg, wparam, lparam, {}};
  // The future must be taken before posting: afterwards the GUI thread may run and delete the call
  // at any moment.
  std::future<LRESULT> result = call->result.get_future();
  if (!PostMessageA(nullptr, kCrossThreadSend, 0, reinterpret_cast<LPARAM>(call))) {
    delete call;
    *done = false;
    return 0;
  }
  // A negative timeout waits without limit. When a timed wait runs out the call stays queued, so
  // the message is still delivered later and its result goes unread.
  if (timeout_ms < 0) {
    *done = true;
    return result.get();
  }
  *done = result.wait_for(std::chrono::milliseconds(timeout_ms)) == std::future_status::ready;
  return *done ? result.get() : 0;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!IsGuiThread()) {
    bool done = false;
    return SendOnOtherThread(hwnd, msg, wparam, lparam, -1, &done);
  }
  if (hwnd == HWND_BROADCAST) {
    // Works on a copy of the list, as a handler may create, destroy or reorder windows.
    std::vector<HWND> tops = TopLevelOrder();
    for (HWND top : tops) SendMessageA(top, msg, wparam, lparam);
    return 0;
  }
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // On the GUI thread the procedure is called directly and the queue is bypassed, so the message
  // overtakes anything already posted.
  return CallWindowProcA(window->proc, hwnd, msg, wparam, lparam);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT, UINT timeout,
                                   DWORD_PTR* result) {
  LRESULT value = 0;
  if (IsGuiThread()) {
    // Checked first because SendMessageA returns 0 for an unknown window, which could not be told
    // from a real result of 0.
    if (!FindWindowRecord(hwnd) && hwnd != HWND_BROADCAST) return 0;
    value = SendMessageA(hwnd, msg, wparam, lparam);
  } else {
    bool done = false;
    // INFINITE becomes -1 in this cast, which SendOnOtherThread takes as a wait without limit.
    value = SendOnOtherThread(hwnd, msg, wparam, lparam, static_cast<int>(timeout), &done);
    if (!done) {
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  if (result) *result = static_cast<DWORD_PTR>(value);
  return 1;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Window records belong to the GUI thread; another thread's post is checked when dispatched.
  if (hwnd && hwnd != HWND_BROADCAST && IsGuiThread() && !FindWindowRecord(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG posted{hwnd, msg, wparam, lparam, NowMs(), {0, 0}};
  Queue& q = queue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.posted.push_back(posted);
    Recount(q);
    ++q.posts;
  }
  q.waker.Wake();
  return TRUE;
}

void WINAPI PostQuitMessage(int exit_code) {
  Queue& q = queue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.quit = true;
    q.quit_code = exit_code;
    ++q.posts;
  }
  q.waker.Wake();
}

BOOL WINAPI PeekMessageA(LPMSG out, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!out) return FALSE;
  display::CurrentDisplay().PollInput(0);
  if (!Retrieve(out, hwnd, min, max, (remove & PM_REMOVE) != 0)) return FALSE;
  Stamp(out);
  // Remembered for GetMessagePos and GetMessageTime, even when the message was only peeked at.
  queue().last = *out;
  return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG out, HWND hwnd, UINT min, UINT max) {
  if (!out) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !FindWindowRecord(hwnd)) return -1;
  const bool filtered = hwnd != nullptr || min != 0 || max != 0;
  for (;;) {
    const std::uint64_t seen = filtered ? PostsSoFar() : 0;  // only a filtered wait needs it
    if (Retrieve(out, hwnd, min, max, true)) {
      Stamp(out);
      queue().last = *out;
      return out->message == WM_QUIT ? FALSE : TRUE;
    }
    WaitForWork(-1, filtered ? &seen : nullptr);
  }
}

BOOL WINAPI WaitMessage() {
  WaitForWork(-1);
  return TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE*, BOOL, DWORD dwMilliseconds, DWORD) {
  if (nCount != 0) return WAIT_FAILED;
  const DWORD start = NowMs();
  for (;;) {
    display::CurrentDisplay().PollInput(0);
    {
      Queue& q = queue();
      std::lock_guard<std::mutex> lock(q.mutex);
      if (!q.posted.empty() || q.quit) return WAIT_OBJECT_0;
    }
    if (InputPending() || PaintPending() || MsUntilNextTimer() == 0) return WAIT_OBJECT_0;
    DWORD waited = NowMs() - start;
    if (dwMilliseconds != INFINITE && waited >= dwMilliseconds) return WAIT_TIMEOUT;
    WaitForWork(dwMilliseconds == INFINITE ? -1 : static_cast<int>(dwMilliseconds - waited));
  }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  // Printable characters arrive as text input; keys that have a character of their own get it here.
  unsigned vk = static_cast<unsigned>(msg->wParam);
  char ch = 0;
  if (vk == VK_RETURN) ch = '\r';
  else if (vk == VK_BACK) ch = '\b';
  else if (vk == VK_TAB) ch = '\t';
  else if (vk == VK_ESCAPE) ch = 0x1B;
  else if (vk >= 'A' && vk <= 'Z' && (GetKeyState(VK_CONTROL) & 0x8000)) ch = static_cast<char>(vk - 'A' + 1);
  if (!ch) return FALSE;
  QueueCharacterFirst(msg->hwnd, static_cast<unsigned char>(ch));
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == kCrossThreadSend && !msg->hwnd) {
    auto* call = reinterpret_cast<CrossThreadCall*>(msg->lParam);
    // Setting the result frees the waiting sender. It must happen for every queued call, even when
    // the target window is gone, or a sender without a timeout would wait forever.
    call->result.set_value(SendMessageA(call->hwnd, call->msg, call->wparam, call->lparam));
    delete call;
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a routine of a live timer runs; it may set or kill timers, so it is called outside the search.
    TIMERPROC routine = nullptr;
    // Window, id and routine must all match, so a tick of a killed or replaced timer is dropped.
    // The routine is copied out because SetTimer may move the vector's elements.
    for (const Timer& timer : queue().timers)
      if (timer.hwnd == msg->hwnd && timer.id == msg->wParam && reinterpret_cast<LPARAM>(timer.proc) == msg->lParam)
        routine = timer.proc;
    if (routine) routine(msg->hwnd, WM_TIMER, msg->wParam, NowMs());
    return 0;
  }
  Window* window = FindWindowRecord(msg->hwnd);
  if (!window) return 0;
  if (msg->message != WM_PAINT) return CallWindowProcA(window->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // The window is looked up again after the call, since its procedure may have destroyed it. An
  // unchanged serial leads to the pending paint state being cleared here.
  unsigned serial = window->paint_serial;
  LRESULT result = CallWindowProcA(window->proc, msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
  // A procedure that never validates would be sent WM_PAINT forever.
  if (Window* still = FindWindowRecord(msg->hwnd); still && still->paint_serial == serial) {
    still->update = PixelRegion();
    still->erase_pending = false;
    still->internal_paint = false;
  }
  return result;
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return 0;
  std::string key = name;
  // Names are matched without regard to case. The cast to unsigned char is needed because tolower
  // is undefined for negative values, which GBK bytes can give.
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  Queue& q = queue();
  auto it = q.registered.find(key);
  if (it != q.registered.end()) return it->second;
  // Names are not removed, so the count gives a fresh id: 0xC100, then 0xC101. This starts just
  // above kCrossThreadSend (0xC0FF), so a registered message cannot be mistaken for one.
  UINT id = 0xC100 + static_cast<UINT>(q.registered.size());
  q.registered[key] = id;
  return id;
}

DWORD WINAPI GetMessagePos() {
  const MSG& last = queue().last;
  // Each coordinate is packed into 16 bits, x in the low word, so callers must sign-extend to get
  // negative positions back.
  return static_cast<DWORD>(MAKELONG(last.pt.x, last.pt.y));
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(queue().last.time); }

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !FindWindowRecord(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Queue& q = queue();
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  if (!hwnd) {
    bool known = false;
    for (const Timer& t : q.timers) known |= (!t.hwnd && t.id == id);
    if (!known) id = ++q.next_thread_timer;
  }
  for (Timer& timer : q.timers) {
    if (timer.hwnd == hwnd && timer.id == id) {
      timer.elapse = elapse;
      timer.proc = proc;
      timer.due = NowMs() + elapse;
      return hwnd ? 1 : id;
    }
  }
  q.timers.push_back(Timer{hwnd, id, elapse, proc, NowMs() + elapse});
  WakePump();
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  Queue& q = queue();
  auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q.timers.end()) return FALSE;
  q.timers.erase(it);
  // A WM_TIMER already retrieved but not dispatched is dropped by DispatchMessage's lookup.
  return TRUE;
}

DWORD WINAPI GetTickCount() { return NowMs(); }
ULONGLONG WINAPI GetTickCount64() { return NowMs(); }

void WINAPI Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Each thread has its own value, so a failure on one does not overwrite another's code.
static thread_local DWORD last_error = 0;
DWORD WINAPI GetLastError() { return last_error; }
void WINAPI SetLastError(DWORD code) { last_error = code; }
DWORD WINAPI GetCurrentThreadId() {
  // A hash that stays the same for the life of the thread; it is not the system's own thread
  // number.
  return static_cast<DWORD>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}
