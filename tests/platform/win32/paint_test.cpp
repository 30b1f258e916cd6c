/*
 * Checks painting through the pixels a window ends up with and the WM_PAINT messages that led to
 * them. Solid makes a window fill its client area with one colour, so a pixel shows which window
 * drew there last. The tests invalidate, hide, move or reshape windows, let the loop run, and then
 * read pixels, update areas or the log. WM_PAINT is delivered by the loop, so a pass has to come
 * between a change and its check.
 */
#include "tests/platform/win32/window_fixture.h"

using namespace wintest;

namespace {

// Paints its client area in the colour kept in GWLP_USERDATA.
LRESULT CALLBACK SolidProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  Log().push_back(Seen{hwnd, msg, w, l});
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint clips the DC to the update area and validates that area, so the same paint isn't
    // requested again.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // The colour is read anew at each paint, so a test can change GWLP_USERDATA without replacing
    // the procedure.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, w, l);
}

// The paint requested here waits for the loop, by which time both the procedure and the colour are
// in place. Returning the handle lets calls wrap the creation of a window.
HWND Solid(HWND hwnd, COLORREF colour) {
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SolidProc));
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  InvalidateRect(hwnd, nullptr, TRUE);
  return hwnd;
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

}  // namespace

TEST_F(WindowTest, ParentPaintsBeforeItsChildrenAndChildrenShowOnTop) {
  HWND top = Solid(Top(0, 0, 100, 100), kRed);
  HWND child = Solid(Child(top, 10, 10, 30, 30), kGreen);
  Log().clear();
  InvalidateRect(top, nullptr, TRUE);
  win32::ProcessPendingMessagesOnce();
  // The parent has no WS_CLIPCHILDREN and fills its whole area, so the child must paint after it
  // to stay visible. The child covers 10 to 39, which makes 39 its last pixel and 40 the parent's
  // again.
  EXPECT_EQ(OrderOf(WM_PAINT), (std::vector<HWND>{top, child}));
  EXPECT_EQ(Pixel(top, 5, 5), kRed);
  EXPECT_EQ(Pixel(top, 20, 20), kGreen);
  EXPECT_EQ(Pixel(top, 39, 39), kGreen);
  EXPECT_EQ(Pixel(top, 40, 40), kRed);
}

TEST_F(WindowTest, ChildDrawingIsClippedToItsAncestors) {
  HWND top = Solid(Top(0, 0, 100, 100), kRed);
  HWND child = Solid(Child(top, 50, 50, 40, 40), kGreen);
  // It starts at 50 + 20 = 70 and would reach 169, but the child ends at 89. That makes (89, 89)
  // the last blue pixel and leaves (95, 95) red.
  HWND grandchild = Solid(Child(child, 20, 20, 100, 100), kBlue);  // reaches past both parents
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(Pixel(top, 75, 75), kBlue);
  EXPECT_EQ(Pixel(top, 89, 89), kBlue);
  EXPECT_EQ(Pixel(top, 95, 95), kRed) << "outside the child, the grandchild may not draw";
  EXPECT_EQ(Pixel(top, 60, 60), kGreen);
  (void)grandchild;
}

TEST_F(WindowTest, ClipChildrenKeepsAParentFromPaintingOverItsChildren) {
  HWND top = Solid(Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN), kRed);
  HWND child = Solid(Child(top, 10, 10, 30, 30), kGreen);
  // The child's green must be on screen before the parent draws, or there would be nothing to
  // preserve.
  win32::ProcessPendingMessagesOnce();
  Log().clear();
  // The parent draws through GetDC: with WS_CLIPCHILDREN the child's pixels stay.
  HDC dc = GetDC(top);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(top, dc);
  EXPECT_EQ(Pixel(top, 20, 20), kGreen);
  EXPECT_EQ(Pixel(top, 5, 5), RGB(0, 0, 0));
  InvalidateRect(top, nullptr, TRUE);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_PAINT, child), 0) << "a clip-children parent's invalidation leaves its children";
}

TEST_F(WindowTest, HiddenAndMovedChildrenUncoverTheirParent) {
  HWND top = Solid(Top(0, 0, 100, 100), kRed);
  HWND child = Solid(Child(top, 10, 10, 30, 30), kGreen);
  win32::ProcessPendingMessagesOnce();
  ShowWindow(child, SW_HIDE);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(Pixel(top, 20, 20), kRed);
  ShowWindow(child, SW_SHOW);
  // The child moves from 10 to 39 to 60 to 89, so its old place must show the parent's red again.
  MoveWindow(child, 60, 60, 30, 30, TRUE);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(Pixel(top, 20, 20), kRed);
  EXPECT_EQ(Pixel(top, 70, 70), kGreen);
}

TEST_F(WindowTest, EraseUsesTheClassBrushAndBeginPaintValidates) {
  HWND top = Top(0, 0, 40, 40);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(Pixel(top, 5, 5), GetSysColor(COLOR_WINDOW));
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
  RECT part{0, 0, 10, 10};
  // Marks only a 10 by 10 corner. No pass follows, so the area stays pending until ValidateRect
  // clears it without painting.
  InvalidateRect(top, &part, FALSE);
  EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
  EXPECT_EQ(update.right, 10);
  ValidateRect(top, nullptr);
  EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
}

TEST_F(WindowTest, PaintDcIsClippedToTheUpdateArea) {
  HWND top = Solid(Top(0, 0, 100, 100), kRed);
  win32::ProcessPendingMessagesOnce();
  // Changing the colour repaints nothing. SolidProc then fills the whole client area with blue,
  // yet only the invalidated 50 by 50 part may change.
  SetWindowLongPtrA(top, GWLP_USERDATA, static_cast<LONG_PTR>(kBlue));
  RECT part{0, 0, 50, 50};
  InvalidateRect(top, &part, FALSE);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(Pixel(top, 10, 10), kBlue);
  EXPECT_EQ(Pixel(top, 60, 60), kRed);
}

TEST_F(WindowTest, WindowRegionClipsPaintingAndHitTesting) {
  HWND top = Solid(Top(100, 100, 100, 100), kRed);
  // The window takes ownership of the region, so it isn't deleted here. A region's right and
  // bottom edges are exclusive, hence 101 for a window 100 wide.
  SetWindowRgn(top, CreateRoundRectRgn(0, 0, 101, 101, 40, 40), TRUE);
  win32::ProcessPendingMessagesOnce();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(display::CaptureWindowPixels(top, &pixels, &w, &h));
  EXPECT_EQ(pixels[0], 0u) << "the corner is outside the shape";
  // Captured pixels are stored row by row with alpha in the top byte, then red, so opaque red
  // reads 0xFFFF0000, unlike the COLORREF order.
  EXPECT_EQ(pixels[50 * w + 50], 0xFFFF0000u);
  // This screen point is (1, 1) in the window, inside the bounding rectangle but cut off by the
  // corner's radius of 20.
  EXPECT_EQ(WindowFromPoint(POINT{101, 101}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), top);
}

TEST_F(WindowTest, NeverValidatingProcedureDoesNotHangTheLoop) {
  HWND top = Top(0, 0, 10, 10);
  struct Local {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
      // Returns without BeginPaint or ValidateRect, so the procedure itself leaves the update area
      // pending; the single pass must still end and clear it.
      if (msg == WM_PAINT) return 0;
      return DefWindowProcA(hwnd, msg, w, l);
    }
  };
  SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Local::Proc));
  InvalidateRect(top, nullptr, TRUE);
  win32::ProcessPendingMessagesOnce();
  RECT update;
  EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
}

TEST_F(WindowTest, AWindowShownByItsStyleAloneGetsItsPendingPaintAfterIdlePasses) {
  HWND top = Solid(Top(0, 0, 100, 100), kRed);
  HWND child = Solid(Child(top, 10, 10, 30, 30), kGreen);
  win32::ProcessPendingMessagesOnce();
  InvalidateRect(child, nullptr, TRUE);
  const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
  SetWindowLongPtrA(child, GWL_STYLE, style & ~WS_VISIBLE);  // hidden without a repaint of its parent
  Log().clear();
  win32::ProcessPendingMessagesOnce();
  win32::ProcessPendingMessagesOnce();  // idle: nothing shown needs painting
  EXPECT_EQ(CountOf(WM_PAINT, child), 0);
  // Writing the style back invalidates nothing, so the paint can come only from the area marked
  // before the child was hidden.
  SetWindowLongPtrA(child, GWL_STYLE, style);
  win32::ProcessPendingMessagesOnce();
  EXPECT_EQ(CountOf(WM_PAINT, child), 1) << "the update kept while hidden is painted once shown";
}
