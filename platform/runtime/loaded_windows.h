// The runtime's record of loaded windows and their controls.
#pragma once

#include <map>
#include <string>

#include "platform/runtime/runtime.h"
#include "platform/win32/win32.h"

namespace runtime {

struct LoadedControl {
  HWND handle = nullptr;
  ControlKind kind = ControlKind::Label;
  int id = 0;
  Text clicked;  // routine name
};

struct LoadedWindow {
  Text name;
  HWND handle = nullptr;
  HBRUSH background = nullptr;  // a colour of the layout's own, else the class's
  std::map<Text, LoadedControl> controls;  // by GBK name
  std::map<int, Text> clicked_by_id;
};

LoadedWindow* FindLoadedWindow(const Text& name);
LoadedWindow* FindLoadedWindowByHandle(HWND window);
const LoadedControl* FindControl(const ControlRef& ref);
void RunEventRoutine(const Text& name);
// A window class of the runtime's own with the button-face background; once per name.
void RegisterFaceColouredClass(const char* name, WNDPROC procedure);

}  // namespace runtime
