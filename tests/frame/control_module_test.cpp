/*
 * Checks how controls are created, recorded and served through their parent window. Creating a
 * control adds a record and hooks the parent with ControlRouterProc, which answers colour messages
 * for recorded controls and calls the handlers chosen by notification codes. The tests send those
 * messages to the parent directly, then compare what the handlers received with what reached the
 * parent's earlier procedure.
 */
#include "frame/control_module.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/controls.h"
#include "platform/runtime/gbk.h"

namespace frame_test {
namespace {

// The first handler argument of each call, in call order. It is declared as a window handle but
// carries a plain number, hence the cast in RecordingHandler.
std::vector<long long> handler_calls;
LRESULT CALLBACK RecordingHandler(HWND value, UINT, WPARAM, LPARAM) {
  handler_calls.push_back(static_cast<long long>(reinterpret_cast<INT_PTR>(value)));
  return 0;
}

// Counts the messages that get past the router to the procedure it replaced.
int parent_heard = 0;
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND || message == WM_NOTIFY || message == WM_CTLCOLORSTATIC) ++parent_heard;
  return DefWindowProcA(window, message, wparam, lparam);
}

class ControlModuleTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Has to happen before a test creates a control: the router is then installed over ParentProc
    // and can pass messages on to it. Set later, ParentProc would replace the router.
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc));
    handler_calls.clear();
    parent_heard = 0;
  }
};

TEST_F(ControlModuleTest, ControlsAreNumberedFromOneAndTheirParentIsHookedOnce) {
  StaticButton first, second;
  HWND a = first.Create(window_);
  HWND b = second.Create(window_, Text("abc"), 10, 20, 30, 40, 21);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(first.RecordId, 1);
  EXPECT_EQ(second.RecordId, 2);
  EXPECT_EQ(GetDlgCtrlID(b), 2);
  EXPECT_EQ(HookedParents->Count(), 1);
  EXPECT_EQ(first.ReadWindowText(), GBK("按钮"));
  EXPECT_EQ(first.GetWidth(), 80);
  EXPECT_EQ(first.GetHeight(), 32);
  EXPECT_EQ(second.WindowText(), "abc");
  // Passing an empty text returns an empty text, but the next call without an argument still gives
  // "abc".
  EXPECT_EQ(second.WindowText(Text()), "");
  EXPECT_EQ(second.WindowText(), "abc");
  // The refused call must not leave a record behind, so the count below stays at 2.
  EXPECT_EQ(first.Create(window_, {}, {}, {}, {}, {}, 5), nullptr) << "no such alignment";
  EXPECT_EQ(ControlRecords->Count(), 2);
}

TEST_F(ControlModuleTest, MoveKeepsTheStoredValuesThatAreLeftOut) {
  StaticButton button;
  button.Create(window_, Text("x"), 10, 20, 30, 40);
  // Only the width is given; left, top and height come from the values stored at creation.
  button.Move({}, {}, 60);
  RECT rect{};
  GetWindowRect(button.Handle(), &rect);
  POINT corner{rect.left, rect.top};
  // GetWindowRect reports screen coordinates, while the position was given relative to the parent.
  ScreenToClient(window_, &corner);
  EXPECT_EQ(corner.x, 10);
  EXPECT_EQ(corner.y, 20);
  EXPECT_EQ(rect.right - rect.left, 60);
  EXPECT_EQ(rect.bottom - rect.top, 40);
  EXPECT_TRUE(button.Visible());
  EXPECT_FALSE(button.Visible(false));
  EXPECT_FALSE(button.Visible());
}

TEST_F(ControlModuleTest, AControlInsideAHookedChildMovesTheHookInward) {
  // Once b inside a is hooked, a gets its former procedure back, and the single hook entry names b
  // instead of gaining a second one.
  StaticButton outer, inner;
  HWND a = CreateWindowExA(0, "FrameTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, window_, nullptr,
                           nullptr, nullptr);
  HWND b = CreateWindowExA(0, "FrameTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, a, nullptr, nullptr,
                           nullptr);
  outer.Create(a);
  EXPECT_EQ(GetWindowLongPtrA(a, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ControlRouterProc));
  inner.Create(b);
  EXPECT_EQ(GetWindowLongPtrA(a, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(PlainProc));
  EXPECT_EQ(GetWindowLongPtrA(b, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ControlRouterProc));
  ASSERT_EQ(HookedParents->Count(), 1);
  EXPECT_EQ((*HookedParents)[1].Window, b);
}

TEST_F(ControlModuleTest, ColourMessagesAreAnsweredWithOneBrushPerBackground) {
  StaticButton button;
  HWND control = button.Create(window_);
  HDC dc = GetDC(control);
  // Counted after GetDC, so that the device context does not disturb the comparison.
  const int before = win32::LiveGdiObjectCount();
  LRESULT brush = 0;
  for (int i = 0; i < 1000; ++i)
    brush = SendMessageA(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  EXPECT_NE(brush, 0);
  // A thousand colour messages create one brush, which is reused. After SetColors the count is
  // still one above the start, so the old brush is released when its replacement is made.
  EXPECT_EQ(win32::LiveGdiObjectCount(), before + 1);
  EXPECT_EQ(parent_heard, 0) << "an answered colour message is not passed on";
  button.SetColors(RGB(1, 2, 3), RGB(4, 5, 6));
  SendMessageA(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(win32::LiveGdiObjectCount(), before + 1);
  EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
  // This window has no record, so its colour message goes on to the parent.
  HWND foreign = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, window_, nullptr, nullptr, nullptr);
  SendMessageA(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(foreign));
  EXPECT_EQ(parent_heard, 1);
  ReleaseDC(control, dc);
}

TEST_F(ControlModuleTest, NotificationsReachTheHandlerTheirCodeChooses) {
  StaticButton button;
  HWND control = button.Create(window_);
  button.OnClick(RecordingHandler);
  button.OnDoubleClick(RecordingHandler);
  (*ControlRecords)[1].SetFocusHandler = RecordingHandler;
  (*ControlRecords)[1].ColumnClickHandler = RecordingHandler;
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(1, 0), reinterpret_cast<LPARAM>(control));  // STN_CLICKED
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(1, 3), reinterpret_cast<LPARAM>(control));  // STN_DISABLE: none set
  HWND other = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, window_, nullptr, nullptr, nullptr);
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(1, 6), reinterpret_cast<LPARAM>(other));  // a combo box's code 6
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(1, 0), 0);                                // a menu
  NMLISTVIEW column{};
  // The notification header is the first member of NMLISTVIEW, so the router can read the code
  // before it knows which structure it was sent.
  column.hdr = {control, 1, static_cast<UINT>(-108)};
  column.iSubItem = 3;
  SendMessageA(window_, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&column));
  NMHDR unknown{control, 9, static_cast<UINT>(-2)};
  SendMessageA(window_, WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&unknown));
  // Three of the six messages reach a handler. The last value is the clicked column, taken from
  // iSubItem.
  EXPECT_EQ(handler_calls, (std::vector<long long>{0, 0, 3}));
  // Four commands and two notifications: having a handler does not stop a message from reaching
  // the parent.
  EXPECT_EQ(parent_heard, 6) << "every notification is passed on";
}

// Without Create there is no record to hold handlers or colours, so the setters report failure
// through a null or false result.
TEST_F(ControlModuleTest, HandlerSettersNeedARecord) {
  StaticButton none;
  EXPECT_EQ(none.OnClick(RecordingHandler), nullptr);
  EXPECT_FALSE(none.SetColors());
  EXPECT_EQ(none.WindowText(), "");
  EXPECT_EQ(BlankText(3), "   ");
  EXPECT_EQ(BlankText(0), "");
}

}  // namespace
}  // namespace frame_test
