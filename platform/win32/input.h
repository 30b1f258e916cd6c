// Input fed into the message system: what a display reads from the user, and what tests and
// the driver inject. Both go through the same queue; targets are found when the input is
// retrieved (capture, hit-test to the deepest visible enabled child, WM_NCHITTEST).
#pragma once

#include "platform/win32/win32.h"

namespace win32 {

enum class MouseAction { move, down, up, right_down, right_up };

// Screen coordinates. The input's time is now, or the time given (GetTickCount's clock):
// double clicks are told apart by it.
void InjectMouse(MouseAction action, int screen_x, int screen_y);
void InjectMouse(MouseAction action, int screen_x, int screen_y, DWORD time);
void InjectWheel(int screen_x, int screen_y, int delta);
// One byte or one GBK double-byte character (lead byte in the high byte) to the focus window.
void InjectChar(unsigned gbk_or_ascii_char);
// A text of GBK bytes, one WM_CHAR per byte, to the focus window.
void InjectText(const std::string& gbk);
void InjectKey(UINT vk, bool down);
// A window-manager close request (the display's close button) for a top-level window.
void InjectClose(HWND top);

}  // namespace win32
