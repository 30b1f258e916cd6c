// What a window does with a message its procedure passes on.
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/internal.h"

using namespace win32;

namespace {

// Supplies the default answer to window messages: DefWindowProcA finds the window's record,
// switches on the message and leaves the longer cases to the helpers above it. Several cases go
// back through SendMessageA, so the window's own procedure sees each step first: a press on the
// close box becomes WM_SYSCOMMAND with SC_CLOSE, that becomes WM_CLOSE, and the default for
// WM_CLOSE destroys the window. The record's text is the state kept between calls, set at
// WM_NCCREATE and WM_SETTEXT and read by the WM_GETTEXT pair.
LRESULT CopyText(const Window& window, WPARAM capacity, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out || capacity == 0) return 0;
  // The capacity includes the terminating zero: with 5, a text of 8 bytes gives 4 bytes and the
  // zero, and 4 is returned. The check for 0 above keeps the subtraction from wrapping.
  std::size_t n = std::min<std::size_t>(window.text.size(), capacity - 1);
  std::memcpy(out, window.text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// The result tells the sender whether the background was painted; a class without a brush gives 0.
LRESULT EraseBackground(HWND hwnd, HDC dc) {
  Window* window = FindWindowRecord(hwnd);
  HBRUSH brush = window ? window->window_class->info.hbrBackground : nullptr;
  if (!brush) return 0;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, brush);
  return 1;
}

LPCSTR CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

// Ancestors are asked first, and a TRUE from one of them ends the search.
LRESULT SetCursorFor(HWND hwnd, WPARAM wparam, LPARAM lparam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  if (window->parent && SendMessageA(window->parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
  // A parent asked on behalf of its child arrives here with the child's handle in wparam and
  // answers FALSE, which leaves the choice to the child.
  if (reinterpret_cast<HWND>(wparam) != hwnd) return FALSE;
  LRESULT hit = static_cast<SHORT>(LOWORD(lparam));
  if (hit == HTCLIENT) {
    // A class without a cursor leaves the current one showing, yet the message counts as handled.
    if (HCURSOR cursor = window->window_class->info.hCursor) SetCursor(cursor);
    return TRUE;
  }
  SetCursor(LoadCursorA(nullptr, CursorForHit(hit)));
  return TRUE;
}

void SystemCommand(HWND hwnd, WPARAM command) {
  // The low four bits carry a detail, not the command: SC_MOVE | HTCAPTION is 0xF012 and masks to
  // 0xF010.
  switch (command & 0xFFF0) {
    case SC_MOVE: StartMoveSizeLoop(hwnd, HTCAPTION); break;
    case SC_SIZE: {
      int edge = static_cast<int>(command & 0xF);
      // Undoes the mapping in NonClientPress: edge 8 (WMSZ_BOTTOMRIGHT) gives 10 + 8 - 1 = 17,
      // HTBOTTOMRIGHT. SC_SIZE without an edge does nothing.
      if (edge >= WMSZ_LEFT && edge <= WMSZ_BOTTOMRIGHT) StartMoveSizeLoop(hwnd, HTLEFT + edge - WMSZ_LEFT);
      break;
    }
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void NonClientPress(HWND hwnd, WPARAM hit, LPARAM lparam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !IsTopLevel(*window)) return;
  if (hit == HTCAPTION) {
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
  } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE | (hit - HTLEFT + WMSZ_LEFT), lparam);
  } else if (hit == HTCLOSE) {
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
  }
}

// The colours go into the DC and the matching background brush is the result; it is a system
// brush, so the receiver must not delete it.
LRESULT ControlColours(HDC dc, int background) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(background));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
      // The name may be an integer resource id in place of a pointer, which must not be read as a
      // string.
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) window->text = create->lpszName;
      if (IsTopLevel(*window)) display::CurrentDisplay().WindowTextChanged(hwnd, window->text);
      return TRUE;
    }
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETTEXT:
      // A new buffer: a short text must not keep a long one's room.
      window->text = std::string(lparam ? reinterpret_cast<const char*>(lparam) : "");
      if (IsTopLevel(*window)) display::CurrentDisplay().WindowTextChanged(hwnd, window->text);
      return TRUE;
    case WM_GETTEXT: return CopyText(*window, wparam, lparam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The empty paint validates the update area; otherwise WM_PAINT would keep coming.
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return EraseBackground(hwnd, reinterpret_cast<HDC>(wparam));
    case WM_SETCURSOR: return SetCursorFor(hwnd, wparam, lparam);
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      // Climbs parent by parent until a procedure keeps the message or a window has no parent.
      return window->parent ? SendMessageA(window->parent, msg, wparam, lparam) : 0;
    case WM_NCLBUTTONDOWN: NonClientPress(hwnd, wparam, lparam); return 0;
    case WM_SYSCOMMAND: SystemCommand(hwnd, wparam); return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
      if (pos) SendSizeAndMove(hwnd, *pos);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        HWND focus = GetFocus();
        // Focus already on this window or a descendant stays there, so activation does not take it
        // from a child control.
        if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
      }
      return 0;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return ControlColours(reinterpret_cast<HDC>(wparam), COLOR_WINDOW);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR: return ControlColours(reinterpret_cast<HDC>(wparam), COLOR_BTNFACE);
    case WM_NCACTIVATE: return TRUE;
    case WM_GETDLGCODE: return 0;
    case WM_SYSKEYDOWN:
      // The key may reach a child control, but the close command goes to its root window.
      if (wparam == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) SendMessageA(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default: return 0;
  }
}
