/*
 * Feeds synthetic mouse and keyboard input to windows and checks which of them gets which message,
 * with which coordinates, and how capture, focus, activation and the move and size loops react.
 * Input is queued with the Inject calls and delivered by win32::ProcessPendingMessagesOnce, so
 * nothing can be checked before that pass. The window procedures append to the shared Log(), which
 * the tests count or search. Tests clear it between setup and input, so that messages from
 * creating windows don't enter the counts.
 */
#include "tests/platform/win32/window_fixture.h"

using namespace wintest;
using win32::InjectMouse;
using win32::MouseAction;

namespace {

// Takes screen coordinates. All three events are queued before the single pass, so that one pass
// has to deliver the move, the press and the release.
void Click(int x, int y) {
  InjectMouse(MouseAction::move, x, y);
  InjectMouse(MouseAction::down, x, y);
  InjectMouse(MouseAction::up, x, y);
  win32::ProcessPendingMessagesOnce();
}

// Later matches overwrite earlier ones, so the newest entry wins. Without a match the result is
// -1, which equals none of the points expected here.
LPARAM LastLParam(UINT msg, HWND hwnd) {
  LPARAM value = -1;
  for (const Seen& s : Log())
    if (s.msg == msg && s.hwnd == hwnd) value = s.lparam;
  return value;
}

}  // namespace

TEST_F(WindowTest, MouseGoesToTheDeepestVisibleEnabledChild) {
  HWND top = Top(100, 100, 200, 200);
  HWND child = Child(top, 10, 10, 100, 100);
  HWND inner = Child(child, 10, 10, 20, 20);
  HWND disabled = Child(child, 50, 50, 20, 20, WS_DISABLED);
  // The client point is the screen point minus the target's origin on screen: 100 for top, 110 for
  // child, 120 for inner. So 125 becomes 5 in inner, and 165 becomes 55 in child. The disabled
  // window covers 160 to 179, so the press at 165 falls through to its parent.
  struct Case {
    POINT screen;
    HWND target;
    LPARAM client;
  } cases[] = {
      {{125, 125}, inner, MAKELPARAM(5, 5)},
      {{115, 115}, child, MAKELPARAM(5, 5)},
      {{165, 165}, child, MAKELPARAM(55, 55)},  // over the disabled child
      {{250, 250}, top, MAKELPARAM(150, 150)},
  };
  for (const Case& c : cases) {
    Log().clear();
    Click(c.screen.x, c.screen.y);
    EXPECT_EQ(CountOf(WM_LBUTTONDOWN, c.target), 1) << c.screen.x;
    EXPECT_EQ(LastLParam(WM_LBUTTONDOWN, c.target), c.client) << c.screen.x;
  }
  EXPECT_EQ(CountOf(WM_LBUTTONDOWN, disabled), 0);
}

TEST_F(WindowTest, CaptureTakesTheMouseWhereverItIs) {
  HWND top = Top(0, 0, 200, 200);
  HWND button = Child(top, 10, 10, 20, 20);
  SetCapture(button);
  Log().clear();
  InjectMouse(MouseAction::move, 150, 150);
  InjectMouse(MouseAction::up, 150, 150);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_LBUTTONUP, button), 1);
  // The button's origin is (10, 10), so 150 becomes 140, far outside its 20 by 20 area. Captured
  // input is still expressed in the capturing window's client coordinates.
  EXPECT_EQ(LastLParam(WM_LBUTTONUP, button), MAKELPARAM(140, 140));
  ReleaseCapture();
  EXPECT_EQ(CountOf(WM_CAPTURECHANGED, button), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, TrackedWindowGetsOneMouseLeave) {
  HWND top = Top(0, 0, 200, 200);
  HWND child = Child(top, 10, 10, 50, 50);
  // The pointer must be over the child before tracking is requested; otherwise the leave message
  // would be due at once.
  InjectMouse(MouseAction::move, 20, 20);
  win32::ProcessPendingMessagesOnce();
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, child, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  Log().clear();
  // The child covers 10 to 59, so this move stays inside it and must not count as leaving.
  InjectMouse(MouseAction::move, 30, 30);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_MOUSELEAVE), 0);
  InjectMouse(MouseAction::move, 100, 100);
  // A leave request is used up when it fires. The second move outside and the second pass would
  // expose a repeated message.
  InjectMouse(MouseAction::move, 120, 120);
  win32::ProcessPendingMessagesOnce();
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_MOUSELEAVE, child), 1);
  EXPECT_EQ(CountOf(WM_MOUSELEAVE), 1);
}

// Presses carry their own times, so the test says how far apart they were.
void ClickAt(int x, int y, DWORD time) {
  // All three events share one time, so the gap between two clicks is exactly the difference of
  // the times passed in, however slowly the test runs.
  InjectMouse(MouseAction::move, x, y, time);
  InjectMouse(MouseAction::down, x, y, time);
  InjectMouse(MouseAction::up, x, y, time);
  win32::ProcessPendingMessagesOnce();
}

TEST_F(WindowTest, DoubleClickNeedsTheClassStyleAQuickSecondPressAndTheSamePlace) {
  // A class name can be registered only once per process, so a repeated run of this test must skip
  // the registration.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "NoDoubleClicks";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    registered = true;
  }
  const DWORD limit = GetDoubleClickTime();
  // A double click replaces the second WM_LBUTTONDOWN, so a recognised pair gives one of each and
  // an unrecognised pair gives two downs. The first press is at x 10, which makes 13 a shift of
  // three pixels.
  struct Case {
    const char* name;
    const char* window_class;
    DWORD gap;
    int second_x;
    int doubles, downs;
  } cases[] = {
      {"quick, same place", "TestWindow", 1, 10, 1, 1},
      {"at the limit", "TestWindow", limit, 10, 1, 1},
      {"past the limit", "TestWindow", limit + 1, 10, 0, 2},
      {"moved too far", "TestWindow", 1, 13, 0, 2},
      {"class without CS_DBLCLKS", "NoDoubleClicks", 1, 10, 0, 2},
  };
  DWORD time = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = CreateWindowExA(0, c.window_class, "top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    Log().clear();
    // Cases lie 100000 ms apart, far beyond the double-click time, so the last press of one case
    // can't pair with the first press of the next.
    time += 100000;
    ClickAt(10, 10, time);
    ClickAt(c.second_x, 10, time + c.gap);
    EXPECT_EQ(CountOf(WM_LBUTTONDBLCLK, top), c.doubles);
    EXPECT_EQ(CountOf(WM_LBUTTONDOWN, top), c.downs);
    DestroyWindow(top);
  }
}

static LRESULT CALLBACK CaptionProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  Log().push_back(Seen{hwnd, msg, w, l});
  // As a skinned frame does: a press in the client area starts the system's move or size loop.
  if (msg == WM_LBUTTONDOWN) {
    // Capture is given up first, so that the move or size loop can take over the mouse.
    ReleaseCapture();
    int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
    RECT client;
    GetClientRect(hwnd, &client);
    // The corner is the last 5 pixels on both axes: in a 200 by 150 client area, x from 195 and y
    // from 145. Any other press acts as one on the caption and moves the window.
    WPARAM code = (x >= client.right - 5 && y >= client.bottom - 5) ? HTBOTTOMRIGHT : HTCAPTION;
    SendMessageA(hwnd, WM_NCLBUTTONDOWN, code, 0);
    return 0;
  }
  if (msg == WM_GETMINMAXINFO) {
    reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{80, 60};
    return 0;
  }
  return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(WindowTest, MoveAndSizeLoopsFollowTheHeldButton) {
  HWND top = Top(100, 100, 200, 150);
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CaptionProc));
  // The cases build on each other, each starting from the rectangle the one before left. In the
  // last, the drag of (-198, -148) would shrink 220 by 160 to 22 by 12, so the minimum of 80 by 60
  // applies and the right bottom corner ends at (210, 200).
  struct Case {
    POINT press, release;
    RECT expected;
  } cases[] = {
      {{150, 110}, {180, 150}, {130, 140, 330, 290}},   // moved by (30, 40)
      {{328, 288}, {348, 298}, {130, 140, 350, 300}},   // bottom-right corner sized by (20, 10)
      {{348, 298}, {150, 150}, {130, 140, 210, 200}},   // sized down to the minimum track size
  };
  for (const Case& c : cases) {
    InjectMouse(MouseAction::move, c.press.x, c.press.y);
    InjectMouse(MouseAction::down, c.press.x, c.press.y);
    // The halfway point makes the loop handle two moves, so an offset that was added up twice
    // would show in the final rectangle.
    InjectMouse(MouseAction::move, (c.press.x + c.release.x) / 2, (c.press.y + c.release.y) / 2);
    InjectMouse(MouseAction::move, c.release.x, c.release.y);
    InjectMouse(MouseAction::up, c.release.x, c.release.y);
    win32::ProcessPendingMessagesOnce();
    RECT r{};
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  Log().clear();
  InjectMouse(MouseAction::move, 150, 150);
  win32::ProcessPendingMessagesOnce();
  RECT r{};
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 130) << "the loop ended with the release";
  SendMessageA(top, WM_NCLBUTTONDOWN, HTCAPTION, 0);  // no button held: no loop
  InjectMouse(MouseAction::move, 190, 190);
  win32::ProcessPendingMessagesOnce();
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 130);
}

TEST_F(WindowTest, KeysAndCharactersGoToTheFocusWindow) {
  HWND top = Top(0, 0, 100, 100);
  HWND edit = Child(top, 0, 0, 50, 20);
  SetFocus(edit);
  Log().clear();
  win32::InjectKey(VK_RETURN, true);
  win32::InjectKey(VK_RETURN, false);
  win32::InjectChar(0xB2E9);  // one double-byte character: lead then trail
  // Translating a key press posts its WM_CHAR to the queue, so a second pass lets characters that
  // were posted during the first one arrive.
  win32::ProcessPendingMessagesOnce();
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_KEYDOWN, edit), 1);
  EXPECT_EQ(CountOf(WM_KEYUP, edit), 1);
  std::vector<WPARAM> chars;
  for (const Seen& s : Log())
    if (s.msg == WM_CHAR) chars.push_back(s.wparam);
  // The '\r' comes from the Return key press; 0xB2E9 is split into its high byte and then its low
  // byte.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'\r', 0xB2, 0xE9}));
}

TEST_F(WindowTest, FocusAndActivationMessages) {
  HWND first = Top(0, 0, 50, 50);
  HWND second = Top(100, 0, 50, 50);
  EXPECT_EQ(GetActiveWindow(), second);
  Log().clear();
  // The point lies only in the first window, since the second starts at x 100. Each window then
  // gets one WM_ACTIVATE, one for losing activation and one for gaining it.
  Click(10, 10);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(CountOf(WM_ACTIVATE, second), 1);
  EXPECT_EQ(CountOf(WM_ACTIVATE, first), 1);
  EXPECT_EQ(GetFocus(), first);
  EXPECT_EQ(CountOf(WM_KILLFOCUS, second), 1);
}

TEST_F(WindowTest, ClosingTheActiveWindowActivatesItsOwner) {
  HWND owner = Top(0, 0, 50, 50);
  HWND other = Top(200, 0, 50, 50);
  HWND chooser = CreateWindowExA(0, "TestWindow", "chooser", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, owner, nullptr,
                                 nullptr, nullptr);
  made_.push_back(chooser);
  EXPECT_EQ(GetActiveWindow(), chooser);
  DestroyWindow(chooser);
  // The owner wins although the unrelated window was created after it.
  EXPECT_EQ(GetActiveWindow(), owner);
  ShowWindow(owner, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), other) << "a hidden window gives way to the next one";
}

// Answering each hit test with HTCAPTION makes the whole window act as a caption, and
// DefWindowProcA turns the press into a move.
static LRESULT CALLBACK CaptionHitProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  Log().push_back(Seen{hwnd, msg, w, l});
  if (msg == WM_NCHITTEST) return HTCAPTION;
  return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(WindowTest, NonClientHitTestTurnsAPressIntoAMove) {
  HWND top = Top(100, 100, 80, 60);
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CaptionHitProc));
  Log().clear();
  InjectMouse(MouseAction::move, 110, 110);
  InjectMouse(MouseAction::down, 110, 110);
  InjectMouse(MouseAction::move, 130, 115);
  InjectMouse(MouseAction::up, 130, 115);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_NCLBUTTONDOWN, top), 1);
  EXPECT_EQ(CountOf(WM_LBUTTONDOWN, top), 0);
  EXPECT_EQ(LastLParam(WM_NCLBUTTONDOWN, top), MAKELPARAM(110, 110)) << "non-client points are screen points";
  RECT r{};
  GetWindowRect(top, &r);
  // The drag from (110, 110) to (130, 115) is (20, 5), added to the origin (100, 100).
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 105);
}
