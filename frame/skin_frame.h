// The skinned frame around the main window: header, title-bar buttons, page bar, page
// container and status strip; it switches the page windows and applies skins.
#pragma once

#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

using TabHandler = void (*)(int tab_index);
using ButtonHandler = void (*)();

// All frame state lives in the frame module; the class holds no fields.
class SkinFrame {
 public:
  void Attach(HWND window, const Text& icon_path, int min_width, int min_height, bool has_maximize, bool has_minimize,
              bool has_help, bool has_menu, bool resizable, OptionalArg<int> skin, OptionalArg<COLORREF> back_colour);
  void AddPage(const Text& caption, const ByteSet& picture, OptionalArg<HWND> page, OptionalArg<TabHandler> handler);
  void SelectPage(const Text& caption);
  void RemovePage(const Text& caption);
  void Refresh();
  void SetHelpHandler(ButtonHandler handler);
  void SetMenuHandler(ButtonHandler handler);
  void SetMaximizeHandler(ButtonHandler handler);
  void SetMinimizeHandler(ButtonHandler handler);
  void SetCloseHandler(ButtonHandler handler);
  void SetStatusText(const Text& text, OptionalArg<COLORREF> colour);
  void SaveSkin();
};

void InitSkinFrameGlobals();
void FreeSkinFrameGlobals();

// The skin chooser's events.
void OnChooserCreated();
void OnChooserSizeChanged();
void OnChooserDestroy();

// Read by tools and tests: what the status strip shows now, and where the close button is.
Text CurrentStatusText();
POINT CloseButtonCentre();
