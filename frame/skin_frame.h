// The frame around the main window: its page bar, page container and status strip.
#pragma once

#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

using TabHandler = void (*)(int tab_index);

// All frame state lives in the frame module; the class holds no fields.
class SkinFrame {
 public:
  void Attach(HWND window, const Text& icon_path, int min_width, int min_height, bool has_maximize, bool has_minimize,
              bool has_help, bool has_menu, bool resizable, OptionalArg<int> skin, OptionalArg<COLORREF> back_colour);
  void AddPage(const Text& caption, const ByteSet& picture, OptionalArg<HWND> page, OptionalArg<TabHandler> handler);
  void SelectPage(const Text& caption);
  void SetStatusText(const Text& text, OptionalArg<COLORREF> colour);
};

void InitSkinFrameGlobals();
void FreeSkinFrameGlobals();

// Read by tools and tests: what the status strip shows now, and where the close button is.
Text CurrentStatusText();
POINT CloseButtonCentre();
