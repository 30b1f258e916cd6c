// A top-level test window that paints itself blue and notes where the last press landed.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace display_test {

// One point is shared by all windows of this class and keeps its value until the next press; (-1,
// -1) means none has come yet.
inline POINT& LastPress() {
  static POINT point{-1, -1};
  return point;
}

inline LRESULT CALLBACK PaintBlue(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // The casts through short keep the sign: a low word of 0xFFFF is -1, not 65535.
  if (msg == WM_LBUTTONDOWN) LastPress() = POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  return DefWindowProcA(hwnd, msg, w, l);
}

inline HWND BlueWindow(const std::string& title, int x, int y, int w, int h, bool visible = true) {
  // A class name can be registered once, so later calls skip it. If registering fails the flag
  // stays false and the next call tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PaintBlue;
    wc.lpszClassName = "BlueWindow";
    registered = RegisterClassExA(&wc) != 0;
  }
  return CreateWindowExA(0, "BlueWindow", title.c_str(), WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, w, h, nullptr,
                         nullptr, nullptr, nullptr);
}

}  // namespace display_test
