/*
 * Registers three window classes built on the system's button, toolbar and static classes, whose
 * procedures fill the window with a colour on WM_PAINT before the system procedure runs.
 * RegisterWindowClasses stores each system procedure in BaseClassProcs, and the new procedures
 * read it back to forward their messages. The fill colour comes from WindowColours, with the
 * system's button face colour as the fallback.
 */
#include "frame/window_classes.h"

#include "app/globals.h"
#include "platform/win32/win32.h"

HINSTANCE ModuleInstance = nullptr;

namespace {

LRESULT FillBackgroundThen(LONG_PTR system_proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    HDC dc = GetDC(window);
    // The 64-bit type leaves negative values free to mean that no colour is recorded, since a
    // COLORREF is unsigned.
    std::int64_t colour = LookUpWindowColour(window);
    if (colour < 0) colour = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour));
    RECT rect{0, 0, WindowWidth(window), WindowHeight(window)};
    FillRect(dc, &rect, brush);
    ReleaseDC(window, dc);
    DeleteObject(brush);
    // Invalidating the whole client area before forwarding keeps a system procedure that calls
    // BeginPaint from being clipped to a smaller update area.
    InvalidateRect(window, nullptr, TRUE);
  }
  // A system class that is not there leaves no procedure to forward to.
  if (system_proc == 0) return DefWindowProcA(window, message, wparam, lparam);
  return CallWindowProcA(reinterpret_cast<WNDPROC>(system_proc), window, message, wparam, lparam);
}

}  // namespace

LONG_PTR RoutineToInt(WNDPROC routine) { return reinterpret_cast<LONG_PTR>(routine); }

LRESULT CALLBACK FillBackgroundButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return FillBackgroundThen(BaseClassProcs ? BaseClassProcs->button : 0, window, message, wparam, lparam);
}
LRESULT CALLBACK FillBackgroundToolbarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return FillBackgroundThen(BaseClassProcs ? BaseClassProcs->toolbar : 0, window, message, wparam, lparam);
}
LRESULT CALLBACK FillBackgroundStaticProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return FillBackgroundThen(BaseClassProcs ? BaseClassProcs->static_text : 0, window, message, wparam, lparam);
}

int RegisterWindowClasses() {
  ModuleInstance = GetModuleHandleA(nullptr);
  struct ClassRow {
    const char* name;
    const char* system_class;
    LONG_PTR BaseClassProcRecord::*slot;
    WNDPROC proc;
  };
  const ClassRow rows[] = {
      {"mybut", "BUTTON", &BaseClassProcRecord::button, FillBackgroundButtonProc},
      {"MyTool", "ToolbarWindow32", &BaseClassProcRecord::toolbar, FillBackgroundToolbarProc},
      {"MySt", "Static", &BaseClassProcRecord::static_text, FillBackgroundStaticProc},
  };
  WNDCLASSEXA info{};
  for (const ClassRow& row : rows) {
    info.cbSize = sizeof info;
    // A missing system class stores 0 in its slot, which makes FillBackgroundThen fall back to
    // DefWindowProcA.
    if (!GetClassInfoExA(nullptr, row.system_class, &info)) info.lpfnWndProc = nullptr;
    info.lpszClassName = row.name;
    // Win32 accepts a system colour index plus one in place of a brush handle, so there is no
    // brush to free.
    info.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    // The system procedure must be saved before the next line replaces it in the record.
    if (BaseClassProcs) (*BaseClassProcs).*row.slot = RoutineToInt(info.lpfnWndProc);
    info.lpfnWndProc = row.proc;
    RegisterClassExA(&info);
  }
  return 0;
}

std::int64_t LookUpWindowColour(HWND window) {
  if (!WindowColours) return -1;
  for (const WindowColourRecord& record : *WindowColours)
    if (record.window == window) return record.colour;
  return -1;
}

int WindowWidth(HWND window) {
  // The zeroed rectangle makes the width 0 if the call fails. Otherwise it is a difference of
  // screen coordinates: left 100 and right 340 give 240, borders included.
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.right - rect.left;
}

int WindowHeight(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.bottom - rect.top;
}
