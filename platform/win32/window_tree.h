// The layer's records of window classes and windows, shared by its own files.
#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/region.h"
#include "platform/win32/win32.h"

namespace win32 {

struct WindowClass {
  std::string name;  // as registered
  WNDCLASSEXA info{};
  std::string menu_name;
  std::vector<BYTE> class_extra;
  bool built_in = false;
};

enum class ShowMode { normal, minimized, maximized };

struct Window {
  HWND handle = nullptr;
  WindowClass* window_class = nullptr;
  HWND parent = nullptr;          // WS_CHILD windows only
  HWND owner = nullptr;           // top-level windows created with a parent
  std::vector<HWND> children;     // z-order, topmost first
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};                    // in the parent's client pixels; screen pixels for a top-level
  WNDPROC proc = nullptr;
  LONG_PTR user_data = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::string text;
  std::vector<BYTE> window_extra;
  std::vector<std::pair<std::string, HANDLE>> props;

  PixelRegion update;             // client pixels waiting for WM_PAINT
  bool erase_pending = false;
  bool internal_paint = false;
  unsigned paint_serial = 0;      // counts BeginPaint calls

  std::optional<PixelRegion> window_region;  // top-level shape, window pixels
  cairo_surface_t* surface = nullptr;        // top-level only: the kept pixels
  ShowMode show_mode = ShowMode::normal;
  RECT restore_rect{};
  bool destroying = false;
  bool created = false;           // WM_NCCREATE accepted
  bool shown_once = false;
};

Window* FindWindowRecord(HWND hwnd);
bool IsTopLevel(const Window& window);
HWND RootOf(HWND hwnd);
// The client origin of `window` in its root window's pixels.
POINT OffsetInRoot(const Window& window);
// The window and all its ancestors have WS_VISIBLE.
bool IsShownOnScreen(const Window& window);
bool IsEnabledChain(const Window& window);
// Top-level windows, topmost first.
const std::vector<HWND>& TopLevelOrder();
void BringToFront(HWND top);
int ClientWidth(const Window& window);
int ClientHeight(const Window& window);
// Every window, parents before children, siblings bottom to top: the order paints run in.
std::vector<HWND> WindowsInPaintOrder();
// The root's kept surface, made or resized to the window's size on demand.
cairo_surface_t* EnsureRootSurface(Window& root);
void DropRootSurface(Window& root);

void RegisterBuiltinClassesOnce();
WindowClass* FindClass(const std::string& name);
// A class by name (any case) or by atom; registers the built-in classes first.
WindowClass* ClassByNameOrAtom(LPCSTR name);
bool AnyWindowOfClass(const WindowClass* window_class);

}  // namespace win32
