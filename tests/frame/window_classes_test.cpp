/*
 * Creates a child control of one of the extra window classes on the test window and checks how it
 * paints. Its procedure is replaced by one that counts WM_PAINT and then forwards to the class's
 * own, so each InvalidateRect can be matched with exactly one paint.
 */
#include "frame/window_classes.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace frame_test {
namespace {

int paints = 0;
WNDPROC class_proc = nullptr;
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) ++paints;
  // Forwarding is essential: a WM_PAINT that nobody validates is generated again and again.
  return CallWindowProcA(class_proc, window, message, wparam, lparam);
}

TEST_F(FrameTest, ExtraClassesPaintTheButtonFaceUnderTheControlOncePerRequest) {
  EXPECT_NE(ModuleInstance, nullptr);
  for (const char* name : {"MySt", "mybut", "MyTool"}) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetClassInfoExA(ModuleInstance, name, &info) || GetClassInfoExA(nullptr, name, &info)) << name;
  }
  HWND label = CreateWindowExA(0, "MySt", "", WS_CHILD | WS_VISIBLE, 20, 120, 60, 30, window_, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(label, nullptr);
  class_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints)));
  // Lets the first paint happen before the counts are taken.
  Pump();
  const int gdi = win32::LiveGdiObjectCount();
  paints = 0;
  for (int i = 0; i < 5; ++i) {
    InvalidateRect(label, nullptr, TRUE);
    Pump();
  }
  EXPECT_EQ(paints, 5) << "painting does not repeat by itself";
  EXPECT_EQ(win32::LiveGdiObjectCount(), gdi);
  EXPECT_TRUE(Near(Pixel(30, 130), GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(LookUpWindowColour(label), -1);
  EXPECT_EQ(WindowWidth(label), 60);
  EXPECT_EQ(WindowHeight(label), 30);
}

}  // namespace
}  // namespace frame_test
