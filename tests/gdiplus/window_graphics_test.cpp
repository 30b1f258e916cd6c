/*
 * Draws with the GDI+ wrappers on a real window and reads single pixels back with GetPixel, once
 * through a buffer and once directly. Each test closes the inner block holding its Graphics before
 * ReleaseDC, so the wrapper is gone before its DC is. The shared fixture compares live object
 * counts after the test body, when the window and wrappers have been destroyed.
 */
#include <gtest/gtest.h>

#include "gdiplus/graphics.h"
#include "tests/gdiplus/wrapper_fixture.h"

namespace {

// A visible top-level window at (100, 50) sized 218 x 173.
class TestWindow {
 public:
  TestWindow() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA window_class{};
      window_class.lpfnWndProc = DefWindowProcA;
      window_class.lpszClassName = "TavrelGdiplusTest";
      RegisterClassA(&window_class);
      registered = true;
    }
    window_ = CreateWindowExA(0, "TavrelGdiplusTest", "", WS_POPUP | WS_VISIBLE, 100, 50, 218, 173, nullptr,
                              nullptr, nullptr, nullptr);
  }
  ~TestWindow() { DestroyWindow(window_); }
  HWND hwnd() const { return window_; }

 private:
  HWND window_ = nullptr;
};

using WindowGraphicsTest = Wrappers;

TEST_F(WindowGraphicsTest, BlitAllIsSizedByTheWindowsWidthAndHeightNotByItsRightAndBottomEdges) {
  TestWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  HDC dc = GetDC(window.hwnd());
  {
    Graphics buffer;
    ASSERT_TRUE(buffer.CreateBuffered(dc, 218, 173));
    EXPECT_EQ(buffer.Window, window.hwnd());
    // The edges are in screen coordinates, 100 + 218 = 318 and 50 + 173 = 223, so they differ from
    // the size.
    EXPECT_EQ(buffer.WindowRect.right, 318);
    EXPECT_EQ(buffer.WindowRect.bottom, 223);
    SolidBrush green;
    green.Create(0xff00ff00);
    buffer.FillRectangle(green, 0, 0, 218, 173);
    EXPECT_TRUE(buffer.BlitAll());
    // The last pixel inside 218 x 173, so the copy must reach the far corner.
    EXPECT_EQ(GetPixel(dc, 217, 172), RGB(0, 255, 0));
    EXPECT_TRUE(buffer.Delete());
  }
  ReleaseDC(window.hwnd(), dc);
}

TEST_F(WindowGraphicsTest, DirectGraphicsOnTheWindowDc) {
  TestWindow window;
  HDC dc = GetDC(window.hwnd());
  {
    Graphics direct;
    ASSERT_TRUE(direct.CreateFromHDC(dc));
    SolidBrush blue;
    blue.Create(0xff0000ff);
    EXPECT_TRUE(direct.FillRectangle(blue, 10, 10, 5, 5));
    EXPECT_EQ(GetPixel(dc, 12, 12), RGB(0, 0, 255));
    // The rectangle covers 10 to 14 on both axes, so 16 lies outside it.
    EXPECT_EQ(GetPixel(dc, 16, 16) == RGB(0, 0, 255), false);
  }
  ReleaseDC(window.hwnd(), dc);
  Graphics from_window;
  ASSERT_TRUE(from_window.CreateFromHWND(window.hwnd()));
  EXPECT_TRUE(from_window.Delete());  // gives the window's DC back
}

}  // namespace
