// Subclasses one window: installs a procedure in place of the window's own and keeps the
// replaced one so the new procedure can pass every message on.
#pragma once

#include "platform/runtime/types.h"
#include "platform/win32/win32.h"

class WindowHook {
 public:
  // Puts the replaced procedure back and forgets the window; 0 when nothing was restored.
  LONG_PTR Unhook();
  // Without a procedure only the window is remembered.
  bool Hook(HWND window, WNDPROC procedure = nullptr);
  HDC PaintBegin();
  bool PaintEnd();
  // 0 when no procedure was replaced: the message then goes nowhere.
  LRESULT CallOriginal(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const;
  // A rectangle with elliptic corners; the system owns the region once it is set.
  bool SetRoundRegion(int x, int y, int width, int height, int ellipse_width, int ellipse_height,
                      OptionalArg<bool> redraw = {});

  WNDPROC ReplacedProc = nullptr;
  HWND Window = nullptr;
  int Hooked = 0;
  PAINTSTRUCT PaintRecord{};
};
