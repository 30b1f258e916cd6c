/*
 * Checks the window system's rules for handles, message order, geometry, window longs, parents,
 * show states and z-order through the Win32 calls a program would make. Most tests build windows
 * from the fixture's recording class, act on them, and then compare the shared log or the queried
 * state with fixed values. Messages from creation are in that log too, so tests that count later
 * ones clear it first. The subclass and class-copy tests keep the earlier procedure in a
 * file-level variable, which must be set before a message reaches the replacement.
 */
#include "tests/platform/win32/window_fixture.h"

using namespace wintest;

TEST_F(WindowTest, StaleHandleFailsAndNeverReachesTheWindowInItsSlot) {
  HWND first = Top(0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(first));
  // Created right after the destruction, so that a reused slot would show up as an old handle
  // reaching the new window.
  HWND second = Top(0, 0, 20, 20);
  ASSERT_NE(first, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  RECT r{};
  EXPECT_FALSE(GetWindowRect(first, &r));
  EXPECT_FALSE(SetWindowTextA(first, "x"));
  EXPECT_EQ(SendMessageA(first, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(first, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(first));
  // The calls above may fail and yet deliver; the log shows that the new window got neither the
  // sent nor the posted message.
  EXPECT_EQ(CountOf(WM_USER, second), 0);
}

TEST_F(WindowTest, CreationSendsTheMessagesInOrderWithTheCreateStruct) {
  HWND top = Top(5, 6, 70, 80);
  // Other messages are filtered out, but the comparison is exact: a repeated, absent or swapped
  // one of these five fails.
  std::vector<UINT> wanted = {WM_NCCREATE, WM_CREATE, WM_MOVE, WM_SIZE, WM_SHOWWINDOW};
  std::vector<UINT> seen;
  for (const Seen& s : Log())
    if (s.hwnd == top && std::find(wanted.begin(), wanted.end(), s.msg) != wanted.end()) seen.push_back(s.msg);
  EXPECT_EQ(seen, wanted);
  for (const Seen& s : Log()) {
    if (s.msg == WM_SIZE) {
      // The low word is the client width and the high word its height. A bare popup has no frame,
      // so the client area is the full 70 by 80.
      EXPECT_EQ(s.lparam, MAKELPARAM(70, 80));
    }
  }
  char text[16];
  // The returned length leaves out the terminator: 3 for "top".
  EXPECT_EQ(GetWindowTextA(top, text, sizeof text), 3);
  EXPECT_STREQ(text, "top");
}

static LRESULT CALLBACK RefuseCreate(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // Answering WM_CREATE with -1 makes CreateWindowExA destroy the half-made window and return
  // null.
  if (msg == WM_CREATE) return -1;
  return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(WindowTest, RefusedCreateGivesNoWindow) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RefuseCreate;
  wc.lpszClassName = "RefuseCreate";
  RegisterClassExA(&wc);
  EXPECT_EQ(CreateWindowExA(0, "RefuseCreate", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(RegisterClassExA(&wc), 0) << "a class name is registered once";
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Top(0, 0, 100, 100);
  HWND child = Child(top, 0, 0, 50, 50);
  HWND grandchild = Child(child, 0, 0, 10, 10);
  // Focus and capture sit on the deepest window, so destroying the top one has to release both on
  // its way down.
  SetFocus(grandchild);
  SetCapture(grandchild);
  Log().clear();
  DestroyWindow(top);
  EXPECT_EQ(OrderOf(WM_DESTROY), (std::vector<HWND>{top, child, grandchild}));
  EXPECT_EQ(OrderOf(WM_NCDESTROY), (std::vector<HWND>{grandchild, child, top}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, GeometryOfChildrenIsRelativeToTheirParent) {
  HWND top = Top(100, 50, 300, 200);
  HWND child = Child(top, 10, 20, 50, 40);
  HWND inner = Child(child, 5, 5, 10, 10);
  RECT r{};
  GetWindowRect(inner, &r);
  // Offsets add up along the parents: 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down; the
  // width of 10 puts the right edge at 125.
  EXPECT_EQ(r.left, 115);
  EXPECT_EQ(r.top, 75);
  EXPECT_EQ(r.right, 125);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 40);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 110);
  ScreenToClient(inner, &p);
  // The point is still at screen x 110 from the call before, and inner starts at 115, so it lies 5
  // to the left.
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(GetParent(inner), child);
  EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);
  // Child gives id 0 by default. Inner has id 0 as well, but only direct children of top are
  // searched.
  EXPECT_EQ(GetDlgItem(top, 0), child);
}

TEST_F(WindowTest, SetWindowPosSendsSizeThroughWindowPosChanged) {
  HWND top = Top(0, 0, 100, 100);
  Log().clear();
  SetWindowPos(top, nullptr, 10, 10, 120, 90, SWP_NOZORDER);
  // DefWindowProcA derives WM_SIZE from WM_WINDOWPOSCHANGED, so a procedure that swallows the
  // latter would get no size message.
  EXPECT_EQ(CountOf(WM_WINDOWPOSCHANGED, top), 1);
  ASSERT_EQ(CountOf(WM_SIZE, top), 1);
  for (const Seen& s : Log()) {
    if (s.msg == WM_SIZE) {
      EXPECT_EQ(s.lparam, MAKELPARAM(120, 90));
    }
  }
  Log().clear();
  // With SWP_NOSIZE and SWP_NOMOVE the zeros are ignored; the window neither shrinks nor reports a
  // size.
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(CountOf(WM_SIZE, top), 0);
}

static WNDPROC g_previous = nullptr;
static std::vector<std::string> g_chain;
static LRESULT CALLBACK OuterProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // Only the probe message is noted, so other traffic through the chain leaves g_chain alone.
  if (msg == WM_USER + 1) g_chain.push_back("outer");
  return CallWindowProcA(g_previous, hwnd, msg, w, l);
}
static WNDPROC g_previous2 = nullptr;
static LRESULT CALLBACK OutermostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 1) g_chain.push_back("outermost");
  return CallWindowProcA(g_previous2, hwnd, msg, w, l);
}

TEST_F(WindowTest, SubclassChainsRunOutermostFirstAndReturnThePreviousProc) {
  HWND top = Top(0, 0, 10, 10);
  g_chain.clear();
  // Each replacement returns the procedure it displaced, which the new one forwards to. After both
  // calls a message runs through OutermostProc, OuterProc and RecordingProc.
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterProc)));
  EXPECT_EQ(g_previous, RecordingProc);
  // The call without Ptr in its name must carry a whole procedure pointer too, in both directions.
  g_previous2 = reinterpret_cast<WNDPROC>(SetWindowLongA(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(OutermostProc)));
  EXPECT_EQ(g_previous2, OuterProc);
  SendMessageA(top, WM_USER + 1, 0, 0);
  EXPECT_EQ(g_chain, (std::vector<std::string>{"outermost", "outer"}));
  EXPECT_EQ(CountOf(WM_USER + 1, top), 1);
  // Undone in reverse order, so the window never points at a procedure whose successor is already
  // gone from the chain.
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous2));
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(top, GWLP_WNDPROC)), RecordingProc);
}

TEST_F(WindowTest, WindowLongsTable) {
  HWND top = Top(0, 0, 10, 10);
  HWND child = Child(top, 0, 0, 5, 5, 0, 42);
  struct Case {
    HWND hwnd;
    int index;
    LONG_PTR value;
  } cases[] = {
      {top, GWLP_USERDATA, 0x1234567890},
      {child, GWLP_ID, 77},
      {top, GWL_EXSTYLE, WS_EX_TOOLWINDOW},
  };
  // Read before the loop, which overwrites the id from creation with 77.
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_ID), 42);
  for (const Case& c : cases) {
    SetWindowLongPtrA(c.hwnd, c.index, c.value);
    EXPECT_EQ(GetWindowLongPtrA(c.hwnd, c.index), c.value) << c.index;
  }
  EXPECT_TRUE(GetWindowLongPtrA(top, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowTest, SetParentMovesATopLevelIntoAParentAndOut) {
  HWND frame = Top(0, 0, 200, 200);
  // Created hidden: even an unshown top-level window is expected to have its own surface.
  HWND page = Top(300, 300, 50, 50, WS_POPUP);
  EXPECT_NE(win32::GetWindowSurface(page), nullptr);
  HWND previous = SetParent(page, frame);
  // The former parent is returned, and for a top-level window that is the desktop.
  EXPECT_EQ(previous, GetDesktopWindow());
  EXPECT_EQ(GetParent(page), frame);
  EXPECT_EQ(win32::GetWindowSurface(page), nullptr) << "a child has no pixels of its own";
  EXPECT_TRUE(IsChild(frame, page));
  SetParent(page, nullptr);
  EXPECT_FALSE(IsChild(frame, page));
  EXPECT_NE(win32::GetWindowSurface(page), nullptr);
  // A window cannot be its own parent, so the call fails with null.
  EXPECT_EQ(SetParent(frame, frame), nullptr);
}

TEST_F(WindowTest, BuiltInControlClassesAreFound) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // The last two names repeat earlier ones in another case, since class names compare without
  // regard to case.
  for (const char* name : {"Static", "Edit", "Button", "SysListView32", "ToolbarWindow32", "static", "BUTTON"})
    EXPECT_TRUE(GetClassInfoExA(nullptr, name, &wc)) << name;
  EXPECT_FALSE(GetClassInfoExA(nullptr, "NoSuchClass", &wc));
}

TEST_F(WindowTest, ShowStatesThroughSystemCommands) {
  HWND top = Top(10, 10, 100, 80);
  SendMessageA(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  RECT r{};
  GetWindowRect(top, &r);
  EXPECT_TRUE(IsZoomed(top));
  // 800 is the width of the headless screen made in SetUp.
  EXPECT_EQ(r.right - r.left, 800);
  SendMessageA(top, WM_SYSCOMMAND, SC_RESTORE, 0);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 100);
  // The system uses the low four bits of a WM_SYSCOMMAND code itself, so the handler must mask
  // them off before comparing; the extra 1 tests that.
  SendMessageA(top, WM_SYSCOMMAND, SC_MINIMIZE | 1, 0);
  EXPECT_TRUE(IsIconic(top));
  SendMessageA(top, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(top));
  Log().clear();
  SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(CountOf(WM_CLOSE), 1);
  // DefWindowProcA answers WM_CLOSE by destroying the window; the fixture's IsWindow check then
  // passes over it.
  EXPECT_FALSE(IsWindow(top));
}

static WNDPROC g_static_proc = nullptr;
static int g_fill_paints = 0;
// Paints the background through GetDC, then lets the copied class paint over it.
static LRESULT CALLBACK FillBackground(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    ++g_fill_paints;
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // Larger than the label on purpose; the window's device context clips the fill.
    RECT r{0, 0, 1000, 1000};
    FillRect(dc, &r, brush);
    ReleaseDC(hwnd, dc);
    DeleteObject(brush);
    // Marks the label dirty again before the copied procedure paints. That paint must validate it,
    // or each pass over the messages would bring another WM_PAINT.
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return CallWindowProcA(g_static_proc, hwnd, msg, w, l);
}

TEST_F(WindowTest, CopyOfABuiltInClassForwardsToItsProcedureAndPaintsOnce) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExA(nullptr, "Static", &wc));
  wc.lpszClassName = "MyStTest";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // Saved before the field is overwritten, because FillBackground forwards every message to it,
  // from the first one during creation on.
  g_static_proc = wc.lpfnWndProc;
  wc.lpfnWndProc = FillBackground;
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND top = Top(0, 0, 100, 100);
  HWND label = CreateWindowExA(0, "MyStTest", "abc", WS_CHILD | WS_VISIBLE, 5, 5, 60, 20, top, nullptr, nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  char text[8];
  GetWindowTextA(label, text, sizeof text);
  EXPECT_STREQ(text, "abc");
  // Gets the paint due from creation out of the way before the counter is reset.
  win32::ProcessPendingMessagesOnce();
  g_fill_paints = 0;
  InvalidateRect(label, nullptr, TRUE);
  win32::ProcessPendingMessagesOnce();
  // A second pass would deliver any paint left over from the first.
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(g_fill_paints, 1) << "the invalidation made inside the paint is consumed by it";
}

TEST_F(WindowTest, ChildrenKeepCreationOrderAsTheirZOrder) {
  HWND top = Top(0, 0, 100, 100);
  HWND first = Child(top, 0, 0, 50, 50);
  HWND second = Child(top, 10, 10, 50, 50);
  HWND third = Child(top, 20, 20, 50, 50);
  EXPECT_EQ(GetWindow(top, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), third);
  EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), nullptr);
  // The point lies in all three children, which span 0 to 50, 10 to 60 and 20 to 70 on both axes,
  // so only the z-order decides.
  EXPECT_EQ(WindowFromPoint(POINT{30, 30}), first) << "the first created lies on top";
  SetWindowPos(third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), third);
  EXPECT_EQ(WindowFromPoint(POINT{30, 30}), third);
}
