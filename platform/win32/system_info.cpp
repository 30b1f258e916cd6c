// Screen metrics, settings, cursors and the module handle.
#include "platform/display/display.h"
#include "platform/win32/internal.h"

using namespace win32;

namespace {

// State shared by the calls below through settings(), which creates it on first use and keeps it
// until the process ends.
struct Settings {
  BOOL drag_full_windows = TRUE;
  int cursor_count = 0;
  HCURSOR cursor = nullptr;
};

Settings& settings() {
  static Settings instance;
  return instance;
}

// Cursors and icons are pseudo-handles naming the built-in shapes.
constexpr std::uintptr_t kCursorBase = 0x43000000;
HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

}  // namespace

// Screen sizes are asked of the current display on each call; the rest are fixed pixel values. An
// index that is not listed gives 0, which a caller cannot tell from a real zero.
int WINAPI GetSystemMetrics(int index) {
  display::Display& screen = display::CurrentDisplay();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED: return screen.ScreenWidth();
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED: return screen.ScreenHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

// The last argument is ignored: a set action changes the stored value and does nothing further.
// For the get actions, out must point to the type written, a RECT or a BOOL.
BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, PVOID out, UINT) {
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!out) return FALSE;
      *static_cast<RECT*>(out) = WorkArea();
      return TRUE;
    }
    case SPI_GETDRAGFULLWINDOWS:
      if (!out) return FALSE;
      *static_cast<BOOL*>(out) = settings().drag_full_windows;
      return TRUE;
    case SPI_SETDRAGFULLWINDOWS:
      settings().drag_full_windows = param ? TRUE : FALSE;
      return TRUE;
    default: return FALSE;
  }
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) { return name ? nullptr : kModule; }

// The id travels in the pointer value and is never read as text. IDC_HAND is 32649, or 0x7F89, so
// its handle is 0x43007F89. A null name passes IS_INTRESOURCE as id 0 and is turned away by the
// range check.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;  // the program has no cursor resources
  std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
  if (id < 32512 || id > 32651) return nullptr;
  return reinterpret_cast<HCURSOR>(kCursorBase + id);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  // The extra 0x10000 keeps icon handles out of the cursor range that SetCursor tests:
  // IDI_APPLICATION becomes 0x43017F00.
  return reinterpret_cast<HICON>(kCursorBase + 0x10000 + reinterpret_cast<std::uintptr_t>(name));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR previous = settings().cursor;
  settings().cursor = cursor;
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(cursor);
  // Subtracting the base recovers the id that LoadCursorA added. Null and handles outside the
  // range are still stored and returned later by GetCursor, but the display's shape is not changed
  // for them.
  if (cursor && value > kCursorBase && value < kCursorBase + 0x10000)
    display::CurrentDisplay().SetCursorShape(MAKEINTRESOURCEA(value - kCursorBase));
  return previous;
}

HCURSOR WINAPI GetCursor() { return settings().cursor; }

// Returns the count after the change, so the first hide gives -1. The count is only kept here; the
// display is not told.
int WINAPI ShowCursor(BOOL show) { return show ? ++settings().cursor_count : --settings().cursor_count; }
BOOL WINAPI DestroyIcon(HICON) { return TRUE; }
UINT WINAPI GetDoubleClickTime() { return 500; }
BOOL WINAPI MessageBeep(UINT) { return TRUE; }
