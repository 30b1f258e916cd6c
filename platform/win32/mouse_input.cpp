// Input: the raw queue, hit-testing, capture, leave tracking, the move/size loop, focus
// and activation.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/display/display.h"
#include "platform/win32/input.h"
#include "platform/win32/internal.h"
#include "platform/win32/message_loop.h"

namespace win32 {
namespace {

// Turns raw input into window messages and holds the input state they depend on. The Inject
// functions queue raw records and wake the pump; NextInputMessage later pops them one at a time,
// updates the shared InputState, and fills in a message for the captured window, the window under
// the cursor or the keyboard target. Button, key and cursor state therefore changes when a record
// is read, not when it is injected. Translation also sends messages directly (hit tests,
// activation, sizing), so window handles are looked up again after such calls.
struct RawInput {
  enum class Kind { mouse, wheel, key, character, close } kind;
  MouseAction action = MouseAction::move;
  int x = 0;
  int y = 0;
  int delta = 0;
  UINT vk = 0;
  bool down = false;
  unsigned character = 0;
  HWND hwnd = nullptr;
  DWORD time = 0;  // when the input happened, as its messages report it
};

// A move or resize in progress. The cursor and rectangle are kept as they were at the start, and
// each step works out the new rectangle from them, so clamping in one step never accumulates into
// the next.
struct MoveSizeLoop {
  bool active = false;
  HWND window = nullptr;
  int hit_code = HTCAPTION;
  POINT start_cursor{};
  RECT start_rect{};
};

// One shared instance for the whole input side. ForgetWindowInput must clear any handle field
// added here that refers to a window, or it would outlive that window.
struct InputState {
  std::deque<RawInput> raw;
  POINT cursor{0, 0};
  bool left_down = false;
  bool right_down = false;
  bool keys[256] = {};
  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  // The window that asked for a leave message. There is one slot, so a new request replaces the
  // previous one.
  HWND tracked = nullptr;
  MoveSizeLoop loop;
  HWND last_click_window = nullptr;
  DWORD last_click_time = 0;
  POINT last_click_point{};
  bool last_click_was_double = false;
};

InputState& state() {
  static auto* instance = new InputState();
  return *instance;
}

// Edges are half-open: a window from 100 to 200 contains 100 but not 200. A window region is
// tested in coordinates relative to the window's top-left corner.
bool ContainsScreenPoint(const Window& top, int x, int y) {
  if (x < top.rect.left || x >= top.rect.right || y < top.rect.top || y >= top.rect.bottom) return false;
  return !top.window_region || top.window_region->Contains(x - top.rect.left, y - top.rect.top);
}

// The deepest visible, enabled window under a screen point.
HWND WindowUnder(int x, int y) {
  // The first match wins, so this relies on the order running from front to back.
  for (HWND top : TopLevelOrder()) {
    Window* window = FindWindowRecord(top);
    if (!window || !(window->style & WS_VISIBLE) || window->show_mode == ShowMode::minimized) continue;
    if (!ContainsScreenPoint(*window, x, y)) continue;
    if (window->style & WS_DISABLED) return nullptr;  // a disabled top-level takes no input
    int local_x = x - window->rect.left, local_y = y - window->rect.top;
    // Each round goes down one level and moves the point into the child's coordinates. With a
    // top-level at (100,50), the screen point (130,70) becomes (30,20); a child at (10,10) then
    // sees (20,10). The walk ends when no child contains the point.
    for (bool descended = true; descended;) {
      descended = false;
      for (HWND child : window->children) {
        Window* c = FindWindowRecord(child);
        // A hidden or disabled child is passed over, so the point can fall to a sibling behind it
        // or to the parent, unlike a disabled top-level, which ends the search.
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        if (local_x < c->rect.left || local_x >= c->rect.right || local_y < c->rect.top || local_y >= c->rect.bottom)
          continue;
        local_x -= c->rect.left;
        local_y -= c->rect.top;
        window = c;
        descended = true;
        // The break is required: window now names the child, and the list being iterated belongs
        // to its parent.
        break;
      }
    }
    return window->handle;
  }
  return nullptr;
}

// Callers update the button and key state first, so a press carries its own button and a release
// does not. A left press with Shift held gives MK_LBUTTON | MK_SHIFT, which is 5.
WPARAM MouseKeyFlags() {
  InputState& s = state();
  WPARAM flags = 0;
  if (s.left_down) flags |= MK_LBUTTON;
  if (s.right_down) flags |= MK_RBUTTON;
  if (s.keys[VK_SHIFT]) flags |= MK_SHIFT;
  if (s.keys[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// Leave tracking is one-shot: the slot is emptied before the message is posted, and the window
// must call TrackMouseEvent again to hear of the next leave. Posting keeps the window procedure
// from running in the middle of translation.
void CheckLeave(HWND under) {
  InputState& s = state();
  if (!s.tracked || s.tracked == under) return;
  HWND left = s.tracked;
  s.tracked = nullptr;
  PostMessageA(left, WM_MOUSELEAVE, 0, 0);
}

void StepMoveSizeLoop(int x, int y) {
  MoveSizeLoop& loop = state().loop;
  Window* window = FindWindowRecord(loop.window);
  if (!window) {
    loop.active = false;
    return;
  }
  int dx = x - loop.start_cursor.x, dy = y - loop.start_cursor.y;
  // Starts again from the original rectangle, because dx and dy are total distances since the loop
  // began.
  RECT r = loop.start_rect;
  if (loop.hit_code == HTCAPTION) {
    SetWindowPos(loop.window, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  int code = loop.hit_code;
  // A corner code appears in both a horizontal and a vertical test, so it moves two edges.
  if (code == HTLEFT || code == HTTOPLEFT || code == HTBOTTOMLEFT) r.left += dx;
  if (code == HTRIGHT || code == HTTOPRIGHT || code == HTBOTTOMRIGHT) r.right += dx;
  if (code == HTTOP || code == HTTOPLEFT || code == HTTOPRIGHT) r.top += dy;
  if (code == HTBOTTOM || code == HTBOTTOMLEFT || code == HTBOTTOMRIGHT) r.bottom += dy;
  // Default limits are filled in before the window is asked, so a window that ignores the message
  // still gets at least 1 by 1.
  MINMAXINFO limits{};
  limits.ptMinTrackSize = POINT{1, 1};
  limits.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
  SendMessageA(loop.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  int width = std::clamp<int>(r.right - r.left, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  int height = std::clamp<int>(r.bottom - r.top, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  // The edge being dragged moves; the opposite edge stays put.
  if (r.left != loop.start_rect.left) r.left = r.right - width;
  else r.right = r.left + width;
  if (r.top != loop.start_rect.top) r.top = r.bottom - height;
  else r.bottom = r.top + height;
  SetWindowPos(loop.window, nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void EndMoveSizeLoop() {
  MoveSizeLoop& loop = state().loop;
  HWND window = loop.window;
  // The loop is reset before the message goes out, so a handler that starts another loop does not
  // have it wiped afterwards.
  loop = MoveSizeLoop{};
  if (FindWindowRecord(window)) SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
}

// Only left presses have a double-click form here; a second quick right press is reported as an
// ordinary right_down.
UINT MouseMessage(MouseAction action, bool client, bool double_click) {
  switch (action) {
    case MouseAction::move: return client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    case MouseAction::down:
      return client ? (double_click ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : (double_click ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN);
    case MouseAction::up: return client ? WM_LBUTTONUP : WM_NCLBUTTONUP;
    case MouseAction::right_down: return client ? WM_RBUTTONDOWN : WM_NCRBUTTONDOWN;
    case MouseAction::right_up: return client ? WM_RBUTTONUP : WM_NCRBUTTONUP;
  }
  return WM_NULL;
}

// Measured between the presses' own times, not when they are read: a busy loop that reads
// two presses late still sees them as quick as they were made.
bool IsDoubleClick(HWND target, int x, int y, DWORD now) {
  InputState& s = state();
  Window* window = FindWindowRecord(target);
  // Without CS_DBLCLKS in its class, a window gets two plain presses. The click is still recorded
  // below.
  bool wants = window && (window->window_class->info.style & CS_DBLCLKS);
  // A press that completed a double click cannot begin another, so three quick presses read as
  // single, double, single. The unsigned subtraction survives the tick counter wrapping: 0x10
  // minus 0xFFFFFFF0 is 32 ms.
  bool is_double = wants && !s.last_click_was_double && s.last_click_window == target &&
                   now - s.last_click_time <= GetDoubleClickTime() && std::abs(x - s.last_click_point.x) <= 2 &&
                   std::abs(y - s.last_click_point.y) <= 2;
  s.last_click_window = target;
  s.last_click_time = now;
  s.last_click_point = POINT{x, y};
  s.last_click_was_double = is_double;
  return is_double;
}

// Returns false when the input yields no message, either because the move/size loop consumed it or
// because no live window can take it. Cursor and button state are updated in both cases.
bool MouseToMessage(const RawInput& input, MSG* out) {
  InputState& s = state();
  s.cursor = POINT{input.x, input.y};
  if (input.action == MouseAction::down) s.left_down = true;
  if (input.action == MouseAction::up) s.left_down = false;
  if (input.action == MouseAction::right_down) s.right_down = true;
  if (input.action == MouseAction::right_up) s.right_down = false;

  // While a window is being moved or sized, all mouse input stops here, including right presses.
  // Releasing the left button ends the loop, and that release is not delivered.
  if (s.loop.active) {
    if (input.action == MouseAction::move) StepMoveSizeLoop(input.x, input.y);
    if (input.action == MouseAction::up) EndMoveSizeLoop();
    return false;
  }
  HWND under = WindowUnder(input.x, input.y);
  // Uses the window really under the cursor rather than the capture holder, so capture does not
  // hold back a leave.
  CheckLeave(under);
  HWND target = s.capture ? s.capture : under;
  if (!target || !FindWindowRecord(target)) return false;

  LRESULT hit = HTCLIENT;
  // With capture, hit-testing and cursor setting are skipped and the input counts as client input,
  // even outside the window.
  if (!s.capture) {
    hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(input.x, input.y));
    // The hit-test handler may have destroyed the window; the same check follows each later call
    // that can run a window procedure.
    if (!FindWindowRecord(target)) return false;
    if (input.action == MouseAction::move) {
      SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
      if (!FindWindowRecord(target)) return false;
    }
  }
  bool press = input.action == MouseAction::down || input.action == MouseAction::right_down;
  if (press) {
    HWND root = RootOf(target);
    // Activation comes before the press is returned, so the window is already active when it
    // handles the click.
    if (root && root != s.active) ActivateTopLevel(root, WA_CLICKACTIVE);
    if (!FindWindowRecord(target)) return false;
  }
  bool client = hit == HTCLIENT || s.capture;
  // The action test must come first, because IsDoubleClick records each press it is given; moves
  // and right presses must not disturb that history.
  bool double_click = input.action == MouseAction::down && IsDoubleClick(target, input.x, input.y, input.time);
  *out = MSG{target, MouseMessage(input.action, client, double_click), 0, 0, input.time, POINT{input.x, input.y}};
  // Client messages carry key flags and client coordinates. The others carry the hit code and
  // screen coordinates.
  if (client) {
    POINT local{input.x, input.y};
    ScreenToClient(target, &local);
    out->wParam = MouseKeyFlags();
    out->lParam = MAKELPARAM(local.x, local.y);
  } else {
    out->wParam = static_cast<WPARAM>(hit);
    out->lParam = MAKELPARAM(input.x, input.y);
  }
  return true;
}

// Keys go to the focus window, or to the active window when nothing has the focus. With neither,
// the key produces no message, though its state is still recorded.
HWND KeyTarget() {
  InputState& s = state();
  if (s.focus && FindWindowRecord(s.focus)) return s.focus;
  if (s.active && FindWindowRecord(s.active)) return s.active;
  return nullptr;
}

bool RawToMessage(const RawInput& input, MSG* out) {
  InputState& s = state();
  switch (input.kind) {
    case RawInput::Kind::mouse: return MouseToMessage(input, out);
    case RawInput::Kind::wheel: {
      s.cursor = POINT{input.x, input.y};
      HWND target = WindowUnder(input.x, input.y);
      // A wheel turn over no eligible window goes to the keyboard target instead.
      if (!target) target = KeyTarget();
      if (!target) return false;
      *out = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), input.delta), MAKELPARAM(input.x, input.y),
                 NowMs(), s.cursor};
      return true;
    }
    case RawInput::Kind::key: {
      if (input.vk < 256) s.keys[input.vk] = input.down;
      HWND target = KeyTarget();
      if (!target) return false;
      // Releasing Alt has already cleared its entry in keys, so the first test is what makes that
      // release a WM_SYSKEYUP.
      bool alt = input.vk == VK_MENU || s.keys[VK_MENU];
      UINT msg = input.down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
      *out = MSG{target, msg, input.vk, static_cast<LPARAM>(input.down ? 1 : 0xC0000001u), NowMs(), s.cursor};
      return true;
    }
    case RawInput::Kind::character: {
      // A character aimed at a window that has since gone falls back to the keyboard target.
      HWND target = FindWindowRecord(input.hwnd) ? input.hwnd : KeyTarget();
      if (!target) return false;
      *out = MSG{target, WM_CHAR, input.character, 1, NowMs(), s.cursor};
      return true;
    }
    case RawInput::Kind::close:
      if (!FindWindowRecord(input.hwnd)) return false;
      *out = MSG{input.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, NowMs(), s.cursor};
      return true;
  }
  return false;
}

void Queue(RawInput input) {
  state().raw.push_back(input);
  WakePump();
}

}  // namespace

bool NextInputMessage(MSG* out) {
  InputState& s = state();
  while (!s.raw.empty()) {
    // Copied and popped before translation, since handlers that run during it may add to the
    // queue.
    RawInput input = s.raw.front();
    s.raw.pop_front();
    // Some records yield no message, so the loop continues until one does or the queue is empty.
    // InputPending can therefore be true when no message results.
    if (RawToMessage(input, out)) return true;
  }
  return false;
}

bool InputPending() { return !state().raw.empty(); }

// Goes to the front of the queue, so the byte is read before input that was already waiting.
void QueueCharacterFirst(HWND target, unsigned byte) {
  RawInput input{RawInput::Kind::character};
  input.hwnd = target;
  input.character = byte & 0xFF;
  state().raw.push_front(input);
  WakePump();
}

bool LeftButtonDown() { return state().left_down; }

// Drops every reference to a window without sending any message, so no capture or focus
// notification results.
void ForgetWindowInput(HWND hwnd) {
  InputState& s = state();
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  if (s.tracked == hwnd) s.tracked = nullptr;
  if (s.loop.window == hwnd) s.loop = MoveSizeLoop{};
  if (s.last_click_window == hwnd) s.last_click_window = nullptr;
}

void StartMoveSizeLoop(HWND top, int hit_code) {
  InputState& s = state();
  Window* window = FindWindowRecord(top);
  // The loop follows a held button; without one (a keyboard request) there is nothing to follow.
  if (!window || !IsTopLevel(*window) || !s.left_down || window->show_mode != ShowMode::normal) return;
  if (s.capture) ReleaseCapture();
  s.loop = MoveSizeLoop{true, top, hit_code, s.cursor, window->rect};
  SendMessageA(top, WM_ENTERSIZEMOVE, 0, 0);
}

// Does nothing if the window is already active. The new active window is recorded before any
// message is sent, so handlers that query it or activate it again see the finished change.
void ActivateTopLevel(HWND top, int how) {
  InputState& s = state();
  Window* window = FindWindowRecord(top);
  if (!window || s.active == top) return;
  HWND previous = s.active;
  s.active = top;
  BringToFront(top);
  // Windows it owns stay above it, in the order they had.
  std::vector<HWND> owned;
  for (HWND other : TopLevelOrder())
    if (Window* w = FindWindowRecord(other); w && w->owner == top && (w->style & WS_VISIBLE)) owned.push_back(other);
  // Raised from back to front: for owned windows A in front of B, B is raised first and then A,
  // which leaves A on top again.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToFront(*it);
  if (previous && FindWindowRecord(previous))
    SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
  // The window losing activation has just run its handler, which may have destroyed the new one.
  if (!FindWindowRecord(top)) return;
  SendMessageA(top, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(top) ? 1 : 0), reinterpret_cast<LPARAM>(previous));
  display::CurrentDisplay().WindowActivated(top);
}

// Chooses a successor for a window that is going away. A visible owner is preferred; otherwise it
// is the first visible, enabled top-level in order. Nothing happens if another live window is
// already active.
void ActivateOtherThan(HWND leaving) {
  InputState& s = state();
  if (s.active != leaving && FindWindowRecord(s.active)) return;
  Window* window = FindWindowRecord(leaving);
  HWND next = nullptr;
  if (window && window->owner) {
    Window* owner = FindWindowRecord(RootOf(window->owner));
    if (owner && (owner->style & WS_VISIBLE) && owner->handle != leaving) next = owner->handle;
  }
  for (HWND top : TopLevelOrder()) {
    if (next) break;
    Window* other = FindWindowRecord(top);
    if (other && top != leaving && !other->destroying && (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED))
      next = top;
  }
  // Cleared first so that ActivateTopLevel sees no previous window and sends the leaving one no
  // deactivation message.
  if (s.active == leaving) s.active = nullptr;
  if (next) ActivateTopLevel(next, WA_ACTIVE);
}

void InjectMouse(MouseAction action, int x, int y) { InjectMouse(action, x, y, NowMs()); }

// The caller's time is used for double-click detection and as the message time, so it must be on
// the same clock for successive presses.
void InjectMouse(MouseAction action, int x, int y, DWORD time) {
  RawInput input{RawInput::Kind::mouse};
  input.action = action;
  input.x = x;
  input.y = y;
  input.time = time;
  Queue(input);
}

void InjectWheel(int x, int y, int delta) {
  RawInput input{RawInput::Kind::wheel};
  input.x = x;
  input.y = y;
  input.delta = delta;
  Queue(input);
}

void InjectChar(unsigned ch) {
  RawInput input{RawInput::Kind::character};
  // The high byte goes first: 0xB0A1 is queued as 0xB0, then 0xA1.
  if (ch > 0xFF) {
    input.character = (ch >> 8) & 0xFF;  // an ANSI window gets a double-byte character as two bytes
    Queue(input);
  }
  input.character = ch & 0xFF;
  Queue(input);
}

void InjectText(const std::string& gbk) {
  // The loop variable must be unsigned. A signed 0xB0 would widen to 0xFFFFFFB0, exceed 0xFF and
  // be queued as two bytes.
  for (unsigned char byte : gbk) InjectChar(byte);
}

void InjectKey(UINT vk, bool down) {
  RawInput input{RawInput::Kind::key};
  input.vk = vk;
  input.down = down;
  Queue(input);
}

// Arrives as a system close command, so the window procedure decides what happens.
void InjectClose(HWND top) {
  RawInput input{RawInput::Kind::close};
  input.hwnd = top;
  Queue(input);
}

}  // namespace win32

using namespace win32;

HWND WINAPI SetCapture(HWND hwnd) {
  InputState& s = state();
  if (!FindWindowRecord(hwnd)) return nullptr;
  HWND previous = s.capture;
  if (previous == hwnd) return previous;
  // Stored before the old holder is told, so its handler already sees the new capture.
  s.capture = hwnd;
  if (previous && FindWindowRecord(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL WINAPI ReleaseCapture() {
  InputState& s = state();
  HWND previous = s.capture;
  s.capture = nullptr;
  if (previous && FindWindowRecord(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() { return state().capture; }

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT request) {
  if (!request || request->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  InputState& s = state();
  if (request->dwFlags & TME_QUERY) {
    request->dwFlags = s.tracked ? TME_LEAVE : 0;
    request->hwndTrack = s.tracked;
    return TRUE;
  }
  if (!FindWindowRecord(request->hwndTrack)) return FALSE;
  if (request->dwFlags & TME_CANCEL) {
    if ((request->dwFlags & TME_LEAVE) && s.tracked == request->hwndTrack) s.tracked = nullptr;
    return TRUE;
  }
  // Leave is the only kind of tracking kept; requests for other kinds succeed without effect.
  if (!(request->dwFlags & TME_LEAVE)) return TRUE;
  // Already outside: the leave comes at once, as the SDK does.
  if (WindowUnder(s.cursor.x, s.cursor.y) != request->hwndTrack) {
    PostMessageA(request->hwndTrack, WM_MOUSELEAVE, 0, 0);
    if (s.tracked == request->hwndTrack) s.tracked = nullptr;
    return TRUE;
  }
  s.tracked = request->hwndTrack;
  return TRUE;
}

// Passing null clears the focus. Activation runs first and its handlers may call back into this
// function, so the focus is read again afterwards.
HWND WINAPI SetFocus(HWND hwnd) {
  InputState& s = state();
  HWND previous = s.focus;
  if (hwnd && (!FindWindowRecord(hwnd) || !IsWindowEnabled(hwnd))) return nullptr;
  if (hwnd == previous) return previous;
  if (hwnd) {
    HWND root = RootOf(hwnd);
    if (root != s.active) ActivateTopLevel(root, WA_ACTIVE);
    if (s.focus != previous) previous = s.focus;  // activation may have moved the focus already
    if (s.focus == hwnd) return previous;
  }
  s.focus = hwnd;
  if (previous && FindWindowRecord(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed this window; then WM_SETFOCUS
  // is not sent.
  if (hwnd && s.focus == hwnd && FindWindowRecord(hwnd))
    SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND WINAPI GetFocus() { return state().focus; }
HWND WINAPI GetActiveWindow() { return state().active; }
HWND WINAPI GetForegroundWindow() { return state().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND previous = state().active;
  HWND root = RootOf(hwnd);
  if (!root) return nullptr;
  ActivateTopLevel(root, WA_ACTIVE);
  return previous;
}

// A null result can just mean that nothing was active before, so the second test checks whether
// activation took hold.
BOOL WINAPI SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || state().active == RootOf(hwnd); }

// Reports only whether the key is down, in the high bit, which makes the result negative. Mouse
// buttons have their own flags and are tested before the key table.
SHORT WINAPI GetKeyState(int vk) {
  InputState& s = state();
  bool down = false;
  if (vk == VK_LBUTTON) down = s.left_down;
  else if (vk == VK_RBUTTON) down = s.right_down;
  else if (vk >= 0 && vk < 256) down = s.keys[vk];
  return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT WINAPI GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = state().cursor;
  return TRUE;
}

// Changes only the recorded position; no move is queued, so no WM_MOUSEMOVE follows from it.
BOOL WINAPI SetCursorPos(int x, int y) {
  state().cursor = POINT{x, y};
  return TRUE;
}

HWND WINAPI WindowFromPoint(POINT point) { return WindowUnder(point.x, point.y); }

// Looks at direct children only, including hidden and disabled ones. The point is in the parent's
// client coordinates; outside the client area the result is null, and over no child it is the
// parent itself.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
  Window* window = FindWindowRecord(parent);
  if (!window) return nullptr;
  if (point.x < 0 || point.y < 0 || point.x >= ClientWidth(*window) || point.y >= ClientHeight(*window)) return nullptr;
  for (HWND child : window->children) {
    Window* c = FindWindowRecord(child);
    if (c && point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top && point.y < c->rect.bottom)
      return child;
  }
  return parent;
}
