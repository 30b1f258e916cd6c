// The window procedures of the built-in classes, and label-style text drawing that the
// label, the button and the group box share.
#pragma once

#include <string_view>

#include "platform/controls/controls.h"

namespace controls {

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK EditWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ButtonWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ListViewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK CanvasWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

enum class TextAlign { Left, Centre, Right };

struct LabelText {
  std::string_view text;
  bool wrap = false;
  TextAlign align = TextAlign::Left;
  bool centre_vertically = false;
};

// Draws text in box with the DC's current colours and font (transparent background).
void DrawLabelText(HDC dc, HWND window, HFONT font, const RECT& box, const LabelText& label);

// The whole window text (GBK bytes).
std::string WindowText(HWND window);

}  // namespace controls
