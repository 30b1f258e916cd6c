/*
 * Checks how a WindowHook puts a procedure in front of a window's own, forwards to the old one and
 * takes itself out again. A message travels from CountingProc through active_hook->CallOriginal to
 * OriginalProc, and each end counts it. active_hook must point to a live hook before CountingProc
 * is installed, because a window procedure receives no pointer to its hook.
 */
#include "frame/window_hook.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace frame_test {
namespace {

int seen_by_hook = 0;
WindowHook* active_hook = nullptr;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER + 7) ++seen_by_hook;
  return active_hook->CallOriginal(window, message, wparam, lparam);
}

int seen_by_original = 0;
// Answers the test message with 42, so a sender can tell that the result came back through the
// hook.
LRESULT CALLBACK OriginalProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER + 7) {
    ++seen_by_original;
    return 42;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

class WindowHookTest : public FrameTest {
 protected:
  // The base must create the window before its procedure can be replaced.
  void SetUp() override {
    FrameTest::SetUp();
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OriginalProc));
    seen_by_hook = seen_by_original = 0;
  }
};

// Hooking without a procedure succeeds but leaves the window's own in place; CallOriginal then
// returns 0 and reaches nothing.
TEST_F(WindowHookTest, WithoutAProcedureNothingIsPassedOn) {
  WindowHook empty;
  EXPECT_EQ(empty.CallOriginal(window_, WM_USER + 7, 0, 0), 0);
  EXPECT_TRUE(empty.Hook(window_));
  EXPECT_EQ(empty.CallOriginal(window_, WM_USER + 7, 0, 0), 0);
  EXPECT_EQ(empty.Unhook(), 0);
  EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OriginalProc));
  EXPECT_EQ(seen_by_original, 0);
}

TEST_F(WindowHookTest, AHookedProcedureSeesEveryMessageFirstAndPassesItOn) {
  WindowHook hook;
  active_hook = &hook;
  ASSERT_TRUE(hook.Hook(window_, CountingProc));
  EXPECT_EQ(SendMessageA(window_, WM_USER + 7, 0, 0), 42);
  EXPECT_EQ(seen_by_hook, 1);
  EXPECT_EQ(seen_by_original, 1);
  EXPECT_EQ(hook.Unhook(), reinterpret_cast<LONG_PTR>(CountingProc));
  EXPECT_EQ(hook.Window, nullptr);
  SendMessageA(window_, WM_USER + 7, 0, 0);
  EXPECT_EQ(seen_by_hook, 1);
  EXPECT_EQ(seen_by_original, 2);
}

// The copy carries the original procedure, so forwarding through outer works after the first hook
// is gone. The closing Unhook matters: TearDown still sends messages to the window, and
// CountingProc would use active_hook after outer had died.
TEST_F(WindowHookTest, DestroyingAHookLeavesItsProcedureInstalled) {
  WindowHook outer;
  active_hook = &outer;
  {
    WindowHook hook;
    ASSERT_TRUE(hook.Hook(window_, CountingProc));
    outer = hook;
  }
  EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(CountingProc));
  EXPECT_EQ(SendMessageA(window_, WM_USER + 7, 0, 0), 42);
  outer.Unhook();
}

TEST_F(WindowHookTest, HookingAnInvalidWindowFails) {
  WindowHook hook;
  EXPECT_FALSE(hook.Hook(reinterpret_cast<HWND>(0x1234), CountingProc));
  EXPECT_EQ(hook.CallOriginal(window_, WM_USER + 7, 0, 0), 0);
}

// A region's right and bottom edges are exclusive: with 217 and 171, column 216 and row 170 are
// inside. The 218 x 173 window thus loses one column and two rows.
TEST_F(WindowHookTest, ARoundRegionCutsTheLastColumnAndRowsAndLeavesNoObject) {
  HWND small = CreateWindowExA(0, "FrameTestWindow", "", WS_POPUP | WS_VISIBLE, 10, 10, 218, 173, nullptr, nullptr,
                               nullptr, nullptr);
  WindowHook hook;
  hook.Hook(small);
  ASSERT_TRUE(hook.SetRoundRegion(0, 0, 217, 171, 4, 4));
  const int after_first = win32::LiveGdiObjectCount();
  // GetWindowRgn copies into a region that must already exist; this one is the test's own to
  // delete.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(small, region), ERROR);
  EXPECT_TRUE(PtInRegion(region, 100, 100));
  EXPECT_TRUE(PtInRegion(region, 216, 100));
  EXPECT_FALSE(PtInRegion(region, 217, 100));
  EXPECT_TRUE(PtInRegion(region, 100, 170));
  EXPECT_FALSE(PtInRegion(region, 100, 171));
  EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the corners are curved";
  DeleteObject(region);
  hook.SetRoundRegion(0, 0, 100, 100, 4, 4);
  EXPECT_EQ(win32::LiveGdiObjectCount(), after_first) << "a replaced region is released";
  DestroyWindow(small);
}

}  // namespace
}  // namespace frame_test
