// Windows loaded from stored layouts: creation of the window and its controls, the
// created event inside the load, and the events that reach the named routines.
#include "platform/runtime/loaded_windows.h"

#include <vector>

#include "platform/browser/browser.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/controls.h"
#include "platform/win32/codepage.h"
#include "platform/win32/win32.h"

namespace runtime {
namespace {

// Layouts and event routines are registered by name in two maps, and LoadWindow turns a registered
// layout into a live window. It enters a record in the Loaded map, creates the hidden window and
// its controls, runs the created routine and then shows the window if the layout asks for it. From
// then on FormProc finds the record by handle and the layout by the record's name, and passes
// clicks, size changes and destruction to RunEventRoutine. FormProc erases the record at
// WM_NCDESTROY, so pointers from the Find functions must not be kept past that.
const char kFormClass[] = "TavrelForm";
const int kFirstControlId = 1001;

std::map<Text, WindowLayout>& Layouts() {
  static std::map<Text, WindowLayout> layouts;
  return layouts;
}

std::map<Text, EventRoutine>& Routines() {
  static std::map<Text, EventRoutine> routines;
  return routines;
}

std::map<Text, LoadedWindow>& Loaded() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* loaded = new std::map<Text, LoadedWindow>;
  return *loaded;
}

Text& StartupWindow() {
  static Text name;
  return name;
}

Text Gbk(const char* utf8) { return utf8 == nullptr ? Text() : codepage::Utf8ToGbk(utf8); }

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // While CreateWindowExA is still running the record has no handle yet, so messages sent during
  // creation find no record and get default handling; no size routine runs for them.
  LoadedWindow* loaded = FindLoadedWindowByHandle(window);
  const WindowLayout* layout = nullptr;
  if (loaded != nullptr) {
    auto it = Layouts().find(loaded->name);
    if (it != Layouts().end()) layout = &it->second;
  }
  switch (message) {
    case WM_COMMAND:
      if (loaded != nullptr && HIWORD(wparam) == BN_CLICKED) {
        auto it = loaded->clicked_by_id.find(LOWORD(wparam));
        // The routine may unload this window and so erase the record, which is why nothing after
        // the call uses loaded.
        if (it != loaded->clicked_by_id.end()) RunEventRoutine(it->second);
        return 0;
      }
      break;
    case WM_SIZE:
      if (layout != nullptr && layout->size_changed != nullptr) RunEventRoutine(layout->size_changed);
      break;
    case WM_DESTROY:
      // The record is still in place and the child controls are destroyed only after this message,
      // so the routine can still read them.
      if (layout != nullptr && layout->destroying != nullptr) RunEventRoutine(layout->destroying);
      // The first window loaded is the program's start-up window: the program ends with it.
      if (loaded != nullptr && loaded->name == StartupWindow()) EndProgram(0);
      break;
    case WM_ERASEBKGND:
      if (loaded != nullptr && loaded->background != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, loaded->background);
        return 1;
      }
      break;
    case WM_NCDESTROY:
      if (loaded != nullptr) {
        // This is the last message a window gets, so the brush and the record are dropped here and
        // not in WM_DESTROY, whose routine may still need them. The pointer loaded must not be
        // used after the erase; DefWindowProcA needs only the handle.
        if (loaded->background != nullptr) DeleteObject(loaded->background);
        Loaded().erase(loaded->name);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// WS_CLIPCHILDREN keeps the background fill off the controls. Fixed leaves out the sizing border
// and the maximize box that WS_OVERLAPPEDWINDOW brings.
DWORD WindowStyle(const WindowLayout& layout) {
  switch (layout.border) {
    case BorderKind::None:
      return WS_POPUP | WS_CLIPCHILDREN;
    case BorderKind::Fixed:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    case BorderKind::Default:
      return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  }
  return WS_POPUP;
}

struct ControlClass {
  const char* class_name;
  DWORD style;
  DWORD ex_style;
};

ControlClass ClassFor(const ControlLayout& control) {
  const unsigned f = control.flags;
  switch (control.kind) {
    case ControlKind::Label:
      return {"Static", static_cast<DWORD>(f & kWraps ? SS_LEFT : SS_LEFTNOWORDWRAP), 0};
    case ControlKind::Edit: {
      DWORD style = WS_TABSTOP;
      if (f & kMultiLine) style |= ES_MULTILINE | ES_WANTRETURN;
      if (f & kMultiLine && f & kVScroll) style |= WS_VSCROLL | ES_AUTOVSCROLL;
      // Without ES_AUTOHSCROLL a single-line field stops taking characters at its right edge; a
      // multi-line one is left without it so that its lines wrap.
      if (!(f & kMultiLine)) style |= ES_AUTOHSCROLL;
      if (f & kReadOnly) style |= ES_READONLY;
      return {"Edit", style, static_cast<DWORD>(f & kInputBox ? WS_EX_CLIENTEDGE : 0)};
    }
    case ControlKind::Button:
      return {"Button", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::GroupBox:
      return {"Button", BS_GROUPBOX | WS_CLIPSIBLINGS, 0};
    case ControlKind::ListView:
      return {"SysListView32", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
    case ControlKind::PictureBox:
      return {WC_TAVREL_PICTURE, 0, 0};
    case ControlKind::Canvas:
      return {WC_TAVREL_CANVAS, 0, 0};
    case ControlKind::WebBrowser:
      return {kBrowserClassName, 0, 0};
  }
  return {"Static", 0, 0};
}

void AddColumns(HWND list, const ControlLayout& control) {
  int index = 0;
  for (const ColumnLayout& column : control.columns) {
    Text title = Gbk(column.title);
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    info.fmt = column.alignment == 1 ? LVCFMT_RIGHT : column.alignment == 2 ? LVCFMT_CENTER : LVCFMT_LEFT;
    info.cx = column.width;
    info.pszText = title.data();
    info.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    ++index;
  }
}

void CreateControls(LoadedWindow& loaded, const WindowLayout& layout) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int next_id = kFirstControlId;
  for (const ControlLayout& control : layout.controls) {
    Text name = Gbk(control.name);
    HWND parent = loaded.handle;
    // A container is found only if it stands earlier in the layout, since records are added as
    // controls are created; otherwise the form becomes the parent. The control's position counts
    // from the client area of whichever parent is chosen.
    if (control.inside != nullptr) {
      auto container = loaded.controls.find(Gbk(control.inside));
      if (container != loaded.controls.end()) parent = container->second.handle;
    }
    ControlClass cls = ClassFor(control);
    DWORD style = WS_CHILD | cls.style | (control.flags & kHidden ? 0 : WS_VISIBLE);
    Text text = Gbk(control.text);
    // Ids follow layout order, so the third control gets 1003. The number is used up even when
    // creation fails and the control is skipped.
    int id = next_id++;
    HWND handle = CreateWindowExA(cls.ex_style, cls.class_name, text.c_str(), style, control.left, control.top,
                                  control.width, control.height, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (handle == nullptr) continue;
    SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (control.kind == ControlKind::Edit && control.max_length > 0)
      SendMessageA(handle, EM_LIMITTEXT, static_cast<WPARAM>(control.max_length), 0);
    if (control.kind == ControlKind::ListView) {
      // A mask of 0 makes all the styles in the last argument take effect.
      SendMessageA(handle, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
      AddColumns(handle, control);
    }
    if (control.kind == ControlKind::PictureBox && control.picture != nullptr && !control.picture->empty())
      controls::PictureSetImage(handle, control.picture->data(), control.picture->size());
    LoadedControl record;
    record.handle = handle;
    record.kind = control.kind;
    record.id = id;
    if (control.clicked != nullptr) {
      record.clicked = control.clicked;
      loaded.clicked_by_id[id] = control.clicked;
    }
    // If two controls share a name the later one takes the record, while clicks on both are still
    // told apart because they are looked up by id.
    loaded.controls[name] = record;
  }
}

}  // namespace

LoadedWindow* FindLoadedWindow(const Text& name) {
  auto it = Loaded().find(name);
  // A record whose handle is null or no longer a window counts as not loaded, so a window is not
  // found during its own creation.
  if (it == Loaded().end() || !IsWindow(it->second.handle)) return nullptr;
  return &it->second;
}

LoadedWindow* FindLoadedWindowByHandle(HWND window) {
  for (auto& [name, loaded] : Loaded())
    if (loaded.handle == window) return &loaded;
  return nullptr;
}

const LoadedControl* FindControl(const ControlRef& ref) {
  LoadedWindow* loaded = FindLoadedWindow(ref.window);
  if (loaded == nullptr) return nullptr;
  auto it = loaded->controls.find(ref.control);
  if (it == loaded->controls.end() || !IsWindow(it->second.handle)) return nullptr;
  return &it->second;
}

void RegisterFaceColouredClass(const char* name, WNDPROC procedure) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  // A class name is registered once, so a repeated call leaves the first procedure and brush in
  // place.
  if (GetClassInfoExA(GetModuleHandleA(nullptr), name, &existing)) return;
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  info.lpfnWndProc = procedure;
  info.hInstance = GetModuleHandleA(nullptr);
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  info.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  info.lpszClassName = name;
  RegisterClassExA(&info);
}

void RunEventRoutine(const Text& name) {
  auto it = Routines().find(name);
  if (it != Routines().end() && it->second != nullptr) it->second();
}

}  // namespace runtime

using namespace runtime;

// Registering a name again replaces the layout. Open windows of that name then use the new
// routines too, since FormProc looks the layout up for each message.
void RegisterLayout(const WindowLayout& layout) { Layouts()[layout.name] = layout; }

void RegisterEventRoutine(const char* name, EventRoutine routine) { Routines()[name] = routine; }

HWND LoadWindow(const Text& window) {
  // Loading a window that is already open returns its handle and does not run the created routine
  // again.
  if (LoadedWindow* loaded = FindLoadedWindow(window)) return loaded->handle;
  auto layout_it = Layouts().find(window);
  if (layout_it == Layouts().end()) return nullptr;
  const WindowLayout& layout = layout_it->second;
  RegisterFaceColouredClass(kFormClass, FormProc);
  if (StartupWindow().empty()) StartupWindow() = window;

  LoadedWindow& loaded = Loaded()[window];
  loaded = LoadedWindow();
  loaded.name = window;
  Text caption = Gbk(layout.caption);
  // Created hidden: the created event runs after all controls exist and before it shows.
  loaded.handle = CreateWindowExA(0, kFormClass, caption.c_str(), WindowStyle(layout), layout.left, layout.top,
                                  layout.width, layout.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (loaded.handle == nullptr) {
    Loaded().erase(window);
    return nullptr;
  }
  // Copied because the created routine may unload the window and erase the record; the IsWindow
  // test then skips the show.
  HWND handle = loaded.handle;
  if (layout.background != kNoColour) loaded.background = CreateSolidBrush(layout.background);
  CreateControls(loaded, layout);
  if (layout.created != nullptr) RunEventRoutine(layout.created);
  if (layout.visible && IsWindow(handle)) ShowWindow(handle, SW_SHOW);
  return handle;
}

void UnloadWindow(const Text& window) {
  // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the record is gone
  // afterwards.
  if (LoadedWindow* loaded = FindLoadedWindow(window)) DestroyWindow(loaded->handle);
}

bool IsWindowLoaded(const Text& window) { return FindLoadedWindow(window) != nullptr; }

HWND WindowHandle(const Text& window) {
  LoadedWindow* loaded = FindLoadedWindow(window);
  return loaded == nullptr ? nullptr : loaded->handle;
}
