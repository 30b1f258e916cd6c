// Registers the built-in control classes with the window system.
#include "platform/controls/commctrl.h"
#include "platform/controls/control_procs.h"

namespace controls {

namespace {

void RegisterOne(LPCSTR name, WNDPROC procedure, LPCSTR cursor) {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_GLOBALCLASS | CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.hCursor = LoadCursorA(nullptr, cursor);
  window_class.hbrBackground = nullptr;  // each control paints its whole client area
  window_class.lpszClassName = name;
  RegisterClassExA(&window_class);
}

}  // namespace

void RegisterControlClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;  // set first: registering may look classes up again
  RegisterOne(WC_STATICA, StaticWindowProc, IDC_ARROW);
  RegisterOne(WC_EDITA, EditWindowProc, IDC_IBEAM);
  RegisterOne(WC_BUTTONA, ButtonWindowProc, IDC_ARROW);
  RegisterOne(WC_LISTVIEWA, ListViewWindowProc, IDC_ARROW);
  RegisterOne(WC_TAVREL_PICTURE, PictureWindowProc, IDC_ARROW);
  RegisterOne(WC_TAVREL_CANVAS, CanvasWindowProc, IDC_ARROW);
}

}  // namespace controls
