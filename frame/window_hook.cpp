/*
 * Swaps a window's procedure and works on the window that Hook remembered. Hook must come first,
 * because painting, the round region and Unhook use the stored window. Unhook clears only that
 * window; Hooked and ReplacedProc keep their values.
 */
#include "frame/window_hook.h"

LONG_PTR WindowHook::Unhook() {
  LONG_PTR restored = 0;
  if (Hooked == 1 && ReplacedProc != nullptr)
    restored = SetWindowLongPtrA(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReplacedProc));
  Window = nullptr;
  return restored;
}

bool WindowHook::Hook(HWND window, WNDPROC procedure) {
  Window = window;
  Hooked = 0;
  if (procedure == nullptr) return true;
  Hooked = 1;
  ReplacedProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  return ReplacedProc != nullptr;
}

HDC WindowHook::PaintBegin() { return BeginPaint(Window, &PaintRecord); }

bool WindowHook::PaintEnd() { return EndPaint(Window, &PaintRecord) != FALSE; }

LRESULT WindowHook::CallOriginal(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const {
  if (Hooked != 1 || ReplacedProc == nullptr) return 0;
  return CallWindowProcA(ReplacedProc, window, message, wparam, lparam);
}

bool WindowHook::SetRoundRegion(int x, int y, int width, int height, int ellipse_width, int ellipse_height,
                                OptionalArg<bool> redraw) {
  // The API takes right and bottom edges, not sizes: x 10 with width 100 gives a right edge of
  // 110.
  HRGN region = CreateRoundRectRgn(x, y, x + width, y + height, ellipse_width, ellipse_height);
  if (region == nullptr) return false;
  BOOL repaint = redraw.given ? (redraw.value ? TRUE : FALSE) : TRUE;
  // Ownership passes to the system only on success, so a refused region is still ours to delete.
  if (SetWindowRgn(Window, region, repaint) == 0) {
    DeleteObject(region);
    return false;
  }
  return true;
}
