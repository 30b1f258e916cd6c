/*
 * Keeps the tree of windows and carries out the Win32 calls that create, show, move, relate and
 * destroy them. A shared registry maps handles to records; a child is listed in its parent's
 * record and a parentless window in the top-level list, both topmost first. A child's rect is
 * relative to its parent, a top-level one's to the screen, and only top-level windows are
 * announced to the display. Changes are reported through SendMessageA, whose handlers may destroy
 * the very window being worked on, so a record pointer has to be looked up again after a message.
 */
#include "platform/win32/window_tree.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/display/display.h"
#include "platform/win32/handle_table.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/internal.h"

namespace win32 {
namespace {

// The handle table owns the records, while top_levels and the children lists hold plain handles. A
// window belongs to exactly one such list, chosen by whether its parent is null.
struct Registry {
  HandleTable<Window> windows{0x57};
  std::vector<HWND> top_levels;  // topmost first
};

Registry& registry() {
  static Registry* instance = new Registry();  // lives until exit; windows may outlive statics
  return *instance;
}

HWND ToHwnd(std::uint64_t value) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)); }
std::uint64_t FromHwnd(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// The desktop has no Window record created here, so calls that accept it compare against this
// handle before any lookup.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010));

void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Picks the list from window.parent, so it must run before that field is changed; otherwise the
// handle would stay behind in the old list.
void DetachFromParent(Window& window) {
  if (window.parent) {
    if (Window* parent = FindWindowRecord(window.parent)) RemoveFrom(parent->children, window.handle);
  } else {
    RemoveFrom(registry().top_levels, window.handle);
  }
}

}  // namespace

Window* FindWindowRecord(HWND hwnd) { return registry().windows.Find(FromHwnd(hwnd)); }

bool IsTopLevel(const Window& window) { return window.parent == nullptr; }

// Returns the window itself when it has no parent. If the handle or a parent on the way up no
// longer resolves, the result is null, not the last window reached.
HWND RootOf(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  while (window && window->parent) window = FindWindowRecord(window->parent);
  return window ? window->handle : nullptr;
}

// Adds up the origins below the root and leaves out the root's own screen position. A child at
// (10, 20) in a panel at (5, 30) of the root gives (15, 50); the root itself gives (0, 0).
POINT OffsetInRoot(const Window& window) {
  POINT offset{0, 0};
  const Window* current = &window;
  while (current && current->parent) {
    offset.x += current->rect.left;
    offset.y += current->rect.top;
    current = FindWindowRecord(current->parent);
  }
  return offset;
}

// A set WS_VISIBLE bit is not enough: one hidden ancestor hides everything below it. Owners are
// not consulted, only parents.
bool IsShownOnScreen(const Window& window) {
  const Window* current = &window;
  while (current) {
    if (!(current->style & WS_VISIBLE)) return false;
    current = current->parent ? FindWindowRecord(current->parent) : nullptr;
  }
  return true;
}

// True when neither the window nor an ancestor is disabled, whereas IsWindowEnabled looks at the
// window's own bit alone.
bool IsEnabledChain(const Window& window) {
  const Window* current = &window;
  while (current) {
    if (current->style & WS_DISABLED) return false;
    current = current->parent ? FindWindowRecord(current->parent) : nullptr;
  }
  return true;
}

const std::vector<HWND>& TopLevelOrder() { return registry().top_levels; }

// The front of a sibling list is the topmost place. Removing the handle before inserting it keeps
// it from being listed twice.
void BringToFront(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  std::vector<HWND>* siblings = &registry().top_levels;
  if (window->parent) {
    Window* parent = FindWindowRecord(window->parent);
    if (!parent) return;
    siblings = &parent->children;
  }
  RemoveFrom(*siblings, hwnd);
  siblings->insert(siblings->begin(), hwnd);
}

// No frame is subtracted, so the client area is as large as the window's rect. An inverted rect
// counts as zero wide.
int ClientWidth(const Window& window) { return std::max<int>(0, window.rect.right - window.rect.left); }
int ClientHeight(const Window& window) { return std::max<int>(0, window.rect.bottom - window.rect.top); }

// Lists a parent before its children so that the children are painted over it, and reads siblings
// backwards because lists are topmost first. With top levels {A, B} and children {c, d} in A, the
// order is B, A, d, c.
static void CollectPaintOrder(HWND hwnd, std::vector<HWND>& out) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  out.push_back(hwnd);
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) CollectPaintOrder(*it, out);
}

std::vector<HWND> WindowsInPaintOrder() {
  std::vector<HWND> order;
  const std::vector<HWND>& tops = registry().top_levels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) CollectPaintOrder(*it, order);
  return order;
}

// Returns the root's surface, replacing it when the size differs. The root keeps ownership, and a
// pointer obtained before a resize is dead afterwards. Sizes are raised to at least 1 so that an
// empty window still has a surface to draw on.
cairo_surface_t* EnsureRootSurface(Window& root) {
  int width = std::max(1, ClientWidth(root));
  int height = std::max(1, ClientHeight(root));
  if (root.surface && cairo_image_surface_get_width(root.surface) == width &&
      cairo_image_surface_get_height(root.surface) == height)
    return root.surface;
  // The old pixels are copied to the top left corner: growing leaves black at the right and
  // bottom, shrinking cuts off what no longer fits.
  cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(fresh);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  if (root.surface) {
    // Keep what was drawn so a resize does not flash black before the repaint.
    cairo_set_source_surface(cr, root.surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(root.surface);
  }
  cairo_destroy(cr);
  root.surface = fresh;
  return fresh;
}

void DropRootSurface(Window& root) {
  if (root.surface) cairo_surface_destroy(root.surface);
  root.surface = nullptr;
}

// Guards UnregisterClassA: a class may go only when no record still points to it.
bool AnyWindowOfClass(const WindowClass* window_class) {
  bool in_use = false;
  registry().windows.ForEach([&](std::uint64_t, const Window& w) { in_use |= w.window_class == window_class; });
  return in_use;
}

RECT WorkArea() {
  display::Display& screen = display::CurrentDisplay();
  return RECT{0, 0, screen.ScreenWidth(), screen.ScreenHeight()};
}

// Only the flags of pos are used; the coordinates and sizes sent come from the record, so the rect
// must be stored before this is called. WM_MOVE goes out before WM_SIZE.
void SendSizeAndMove(HWND hwnd, const WINDOWPOS& pos) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  if (!(pos.flags & SWP_NOMOVE))
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(window->rect.left, window->rect.top));
  if (!(pos.flags & SWP_NOSIZE)) {
    WPARAM kind = window->show_mode == ShowMode::maximized   ? SIZE_MAXIMIZED
                  : window->show_mode == ShowMode::minimized ? SIZE_MINIMIZED
                                                             : SIZE_RESTORED;
    SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(ClientWidth(*window), ClientHeight(*window)));
  }
}

}  // namespace win32

using namespace win32;

// ---------------------------------------------------------------- creation and destruction

HWND WINAPI GetDesktopWindow() { return kDesktop; }

// Naming the desktop as parent is the same as naming none, which makes the window top-level.
static HWND RealParent(HWND hwnd) { return hwnd == kDesktop ? nullptr : hwnd; }

// Registers and links the record first, so handlers of the creation messages can already use the
// handle. WM_NCCREATE, WM_CREATE, move and size, and finally showing follow in that order. The
// handle is returned only if the window outlives all of them.
HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND parent_hwnd, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
  WindowClass* cls = ClassByNameOrAtom(class_name);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  parent_hwnd = RealParent(parent_hwnd);
  Window* parent = parent_hwnd ? FindWindowRecord(parent_hwnd) : nullptr;
  // With WS_CHILD, parent_hwnd becomes the parent; without it, the same argument becomes the
  // owner. WS_CHILD with no parent is refused, and so is a handle that does not resolve.
  bool child = (style & WS_CHILD) && parent_hwnd;
  if ((style & WS_CHILD) && !parent_hwnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (parent_hwnd && !parent) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The default marker in x decides for y as well, and the one in width decides for height, so the
  // value passed for the second is then ignored.
  if (x == CW_USEDEFAULT) x = y = child ? 0 : 100;
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : 640;
    height = child ? 0 : 480;
  }

  auto record = std::make_unique<Window>();
  record->window_class = cls;
  // WS_VISIBLE is held back until the end. SetVisible returns early when the bit already has the
  // wanted value, so a window created with it set would never be announced as shown.
  record->style = style & ~WS_VISIBLE;
  record->ex_style = ex_style;
  record->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  record->proc = cls->info.lpfnWndProc;
  record->instance = instance;
  // For a child, the menu argument carries the control id that GetDlgItem searches for.
  record->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  record->window_extra.assign(static_cast<std::size_t>(std::max(0, cls->info.cbWndExtra)), 0);
  if (child) record->parent = parent_hwnd;
  else record->owner = parent_hwnd;
  Window* window = record.get();
  HWND hwnd = ToHwnd(registry().windows.Add(std::move(record)));
  window->handle = hwnd;
  // A new child goes to the bottom of its siblings, so creation order is tab and z-order.
  if (child) parent->children.push_back(hwnd);
  else registry().top_levels.insert(registry().top_levels.begin(), hwnd);
  if (!child) display::CurrentDisplay().WindowCreated(hwnd);

  // The values follow the field order of CREATESTRUCTA, which puts height before width and y
  // before x.
  CREATESTRUCTA create{param, instance, menu, parent_hwnd, height, width, y, x, static_cast<LONG>(style),
                       window_name, class_name, ex_style};
  // The two messages refuse in different ways: WM_NCCREATE by returning zero, WM_CREATE only by
  // returning -1.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  window->created = true;
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // WM_CREATE may have destroyed the window even though it did not return -1.
  if (!FindWindowRecord(hwnd)) return nullptr;
  // Flags of 0 make SendSizeAndMove send both messages, so a new window learns its first position
  // and size.
  WINDOWPOS pos{hwnd, nullptr, x, y, width, height, 0};
  SendSizeAndMove(hwnd, pos);
  if ((style & WS_VISIBLE) && FindWindowRecord(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return FindWindowRecord(hwnd) ? hwnd : nullptr;
}

// Sends WM_DESTROY to a parent before its children, while all their records still exist. The
// destroying flag is set first, so a handler that calls DestroyWindow on the same window gets
// FALSE and does not start a second teardown.
static void SendDestroyTree(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  window->destroying = true;
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  window = FindWindowRecord(hwnd);
  if (!window) return;
  // A copy is walked because the handlers may change the children list.
  std::vector<HWND> children = window->children;
  for (HWND child : children) SendDestroyTree(child);
}

// The second pass of destruction runs the other way: children are freed before their parent, and
// each gets WM_NCDESTROY while its handle still resolves.
static void FreeTree(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  std::vector<HWND> children = window->children;
  for (HWND child : children) FreeTree(child);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  window = FindWindowRecord(hwnd);
  if (!window) return;
  ForgetWindowInput(hwnd);
  ForgetWindowMessages(hwnd);
  ReleaseDcsOfWindow(hwnd);
  bool top = IsTopLevel(*window);
  DetachFromParent(*window);
  DropRootSurface(*window);
  // From here the handle no longer resolves, but the local pointer keeps the Window in memory
  // until the function returns.
  std::unique_ptr<Window> record = registry().windows.Remove(FromHwnd(hwnd));
  if (top) display::CurrentDisplay().WindowDestroyed(hwnd);
}

// Destroys owned windows, then sends WM_DESTROY down the tree, then frees it from the bottom up,
// and lastly hands on activation. Returns FALSE for an unknown handle or a window whose teardown
// has already begun.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || window->destroying) {
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Owned windows go first, as their owner's end takes them along.
  std::vector<HWND> owned;
  // The handles are gathered before any is destroyed, because each destruction takes an entry out
  // of top_levels and would upset this loop.
  for (HWND top : registry().top_levels)
    if (Window* w = FindWindowRecord(top); w && w->owner == hwnd) owned.push_back(top);
  for (HWND top : owned) DestroyWindow(top);

  // Handlers of the owned windows may already have destroyed this one, which counts as success.
  window = FindWindowRecord(hwnd);
  if (!window) return TRUE;
  // The parent has to repaint the uncovered area. This is requested now, while the rect and the
  // visibility can still be read.
  if (window->parent && IsShownOnScreen(*window)) InvalidateParentRect(window->parent, window->rect);
  // Both values are copied out because the record is gone after FreeTree.
  bool top = IsTopLevel(*window);
  HWND owner = window->owner;
  SendDestroyTree(hwnd);
  FreeTree(hwnd);
  if (top) {
    // The destroyed window is gone from the order; its owner, or the next window, takes over.
    if (!GetActiveWindow() && owner && IsWindowVisible(owner)) ActivateTopLevel(RootOf(owner), WA_ACTIVE);
    else if (!GetActiveWindow()) ActivateOtherThan(nullptr);
  }
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

// Accepts descendants at any depth but not the window itself, and follows parents, not owners.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  while (window && window->parent) {
    if (window->parent == parent) return TRUE;
    window = FindWindowRecord(window->parent);
  }
  return FALSE;
}

// ---------------------------------------------------------------- showing

void win32::ApplyShowMode(HWND hwnd, ShowMode mode) {
  // Only top-level windows have a show mode. Asking for the current one does nothing, so no second
  // WM_SIZE is sent.
  Window* window = FindWindowRecord(hwnd);
  if (!window || !IsTopLevel(*window) || window->show_mode == mode) return;
  ShowMode previous = window->show_mode;
  // The rect is saved only when leaving the normal mode. Going from maximized to minimized
  // therefore does not overwrite the saved rect with the maximized one.
  if (previous == ShowMode::normal) window->restore_rect = window->rect;
  window->show_mode = mode;
  // The two style bits mirror show_mode, so both are cleared before the one that applies is set.
  window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (mode == ShowMode::minimized) window->style |= WS_MINIMIZE;
  if (mode == ShowMode::maximized) window->style |= WS_MAXIMIZE;
  NotePaintChange();
  display::CurrentDisplay().WindowStateChanged(
      hwnd, mode == ShowMode::minimized   ? display::ShowState::minimized
            : mode == ShowMode::maximized ? display::ShowState::maximized
                                          : display::ShowState::normal);
  RECT target = window->rect;
  if (mode == ShowMode::maximized) target = WorkArea();
  if (mode == ShowMode::normal && previous == ShowMode::maximized) target = window->restore_rect;
  // Minimizing leaves the rect alone; the window learns of it through WM_SIZE only.
  if (mode == ShowMode::minimized) {
    SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(ClientWidth(*window), ClientHeight(*window)));
    return;
  }
  // With an unchanged rect SetWindowPos would find nothing resized and mark the change SWP_NOSIZE,
  // so the new mode is announced by a direct WM_SIZE.
  if (target.left == window->rect.left && target.top == window->rect.top &&
      target.right == window->rect.right && target.bottom == window->rect.bottom) {
    SendMessageA(hwnd, WM_SIZE, mode == ShowMode::maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(ClientWidth(*window), ClientHeight(*window)));
    InvalidateWholeWindow(*window, true);
    return;
  }
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Does nothing when the bit already matches, so WM_SHOWWINDOW is sent only for a real change. The
// message precedes the style change, so its handler still sees the old state.
static void SetVisible(HWND hwnd, bool visible) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || ((window->style & WS_VISIBLE) != 0) == visible) return;
  SendMessageA(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
  window = FindWindowRecord(hwnd);
  if (!window) return;
  if (visible) window->style |= WS_VISIBLE;
  else window->style &= ~WS_VISIBLE;
  NotePaintChange();
  // Showing a child repaints the child, while hiding it repaints the part of the parent it
  // covered. A top-level window instead has its display window shown or hidden, and gives up
  // activation when hidden.
  if (window->parent) {
    if (visible) InvalidateWholeWindow(*window, true);
    else if (Window* parent = FindWindowRecord(window->parent); parent && IsShownOnScreen(*parent))
      InvalidateParentRect(window->parent, window->rect);
  } else {
    if (visible) InvalidateWholeWindow(*window, true);
    display::CurrentDisplay().WindowShown(hwnd, visible);
    if (!visible) ActivateOtherThan(hwnd);
  }
  if (!visible) {
    // Focus must not stay in a hidden window or below it. It moves to the parent, or to nothing
    // for a top-level window.
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(window->parent);
  }
}

// Returns whether the window was visible before the call, not whether the call worked. That state
// is read first, since the commands change the bit.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  BOOL was_visible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      SetVisible(hwnd, false);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      // Shown first, then minimized; none of these three commands activates the window here.
      SetVisible(hwnd, true);
      ApplyShowMode(hwnd, ShowMode::minimized);
      break;
    case SW_SHOWMAXIMIZED:
      SetVisible(hwnd, true);
      ApplyShowMode(hwnd, ShowMode::maximized);
      if (IsTopLevel(*window)) ActivateTopLevel(hwnd, WA_ACTIVE);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      SetVisible(hwnd, true);
      ApplyShowMode(hwnd, ShowMode::normal);
      if (FindWindowRecord(hwnd) && IsTopLevel(*window)) ActivateTopLevel(hwnd, WA_ACTIVE);
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      // Shows without activating and without touching the show mode.
      SetVisible(hwnd, true);
      break;
    default:  // SW_SHOW, SW_SHOWDEFAULT
      // The show mode stays as it is, so a minimized window stays minimized; SW_RESTORE is what
      // brings it back to normal. The record is checked afterwards because a WM_SHOWWINDOW handler
      // may have destroyed it.
      SetVisible(hwnd, true);
      if (FindWindowRecord(hwnd) && IsTopLevel(*window)) ActivateTopLevel(hwnd, WA_ACTIVE);
      break;
  }
  return was_visible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window && IsShownOnScreen(*window) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window && window->show_mode == ShowMode::minimized;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window && window->show_mode == ShowMode::maximized;
}

// Returns whether the window was disabled before, which is also FALSE for an unknown handle.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  BOOL was_disabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
  // Stops when nothing changes: enabling an enabled window compares true with true and returns
  // FALSE without sending WM_ENABLE.
  if ((enable != FALSE) == !was_disabled) return was_disabled;
  if (enable) window->style &= ~WS_DISABLED;
  else window->style |= WS_DISABLED;
  // A disabled window must not go on receiving input, so it gives up capture and focus before
  // WM_ENABLE is sent. Only the window itself is compared, not its descendants.
  if (!enable) {
    if (GetCapture() == hwnd) ReleaseCapture();
    if (GetFocus() == hwnd) SetFocus(nullptr);
  }
  SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  if (Window* still = FindWindowRecord(hwnd); still && IsShownOnScreen(*still)) InvalidateWholeWindow(*still, true);
  return was_disabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- position

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  // The request is completed from the flags, offered to the window through WM_WINDOWPOSCHANGING,
  // then stored in the record. Z-order, repainting, the display and visibility follow, and
  // WM_WINDOWPOSCHANGED reports the result.
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS pos{hwnd, insert_after, x, y, std::max(0, cx), std::max(0, cy), flags};
  // Values the flags tell it to ignore are replaced by the current ones, so the new rect can be
  // built without looking at the flags. A 100 by 50 window at (10, 20) moved with SWP_NOSIZE to
  // (0, 0) becomes (0, 0, 100, 50).
  if (flags & SWP_NOMOVE) {
    pos.x = window->rect.left;
    pos.y = window->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = ClientWidth(*window);
    pos.cy = ClientHeight(*window);
  }
  SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  window = FindWindowRecord(hwnd);
  if (!window) return FALSE;

  RECT old_rect = window->rect;
  // Built from pos, not from the arguments, because the handler may have edited it. For the same
  // reason the sizes are clamped a second time.
  RECT new_rect{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
  bool sized = (new_rect.right - new_rect.left) != (old_rect.right - old_rect.left) ||
               (new_rect.bottom - new_rect.top) != (old_rect.bottom - old_rect.top);
  bool visible_before = IsShownOnScreen(*window);
  window->rect = new_rect;
  // HWND_TOP is the null handle, so passing nullptr without SWP_NOZORDER raises the window. Other
  // values of hwndInsertAfter leave the order unchanged.
  if (!(pos.flags & SWP_NOZORDER)) {
    if (pos.hwndInsertAfter == HWND_TOP || pos.hwndInsertAfter == HWND_TOPMOST) BringToFront(hwnd);
  }
  bool redraw = !(pos.flags & SWP_NOREDRAW);
  if (window->parent) {
    if (redraw && visible_before && (moved || sized)) {
      // The area the child left belongs to the parent, so both the old place and the child itself
      // need repainting.
      InvalidateParentRect(window->parent, old_rect);
      InvalidateWholeWindow(*window, true);
    }
  } else {
    // A top-level window has its own surface, so moving it needs only a word to the display, while
    // resizing needs a surface of the new size and a full repaint.
    if (sized) {
      EnsureRootSurface(*window);
      InvalidateWholeWindow(*window, true);
    }
    if (moved || sized) display::CurrentDisplay().WindowMoved(hwnd, new_rect);
  }
  if (pos.flags & SWP_SHOWWINDOW) SetVisible(hwnd, true);
  if (pos.flags & SWP_HIDEWINDOW) SetVisible(hwnd, false);
  // Showing or hiding runs handlers that may destroy the window. The position had been applied by
  // then, so the call still succeeds.
  if (!FindWindowRecord(hwnd)) return TRUE;
  // The flags tell the window what really changed: setting the position it already had arrives
  // with both SWP_NOMOVE and SWP_NOSIZE.
  WINDOWPOS changed = pos;
  if (!moved) changed.flags |= SWP_NOMOVE;
  if (!sized) changed.flags |= SWP_NOSIZE;
  SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  // The zeros are ignored because of the two flags, so only the z-order changes.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// OffsetInRoot leaves out the root's place on the screen, so it is added here. A child at (10, 20)
// in a root at (100, 50) starts at (110, 70).
static POINT ScreenOriginOfClient(const Window& window) {
  POINT origin = OffsetInRoot(window);
  HWND root = RootOf(window.handle);
  if (Window* top = FindWindowRecord(root)) {
    origin.x += top->rect.left;
    origin.y += top->rect.top;
  }
  return origin;
}

// As windows have no frame here, this is the client area in screen coordinates, for children as
// well as for top-level windows.
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT origin = ScreenOriginOfClient(*window);
  *rect = RECT{origin.x, origin.y, origin.x + ClientWidth(*window), origin.y + ClientHeight(*window)};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) return GetWindowRect(hwnd, rect);
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, ClientWidth(*window), ClientHeight(*window)};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !point) return FALSE;
  POINT origin = ScreenOriginOfClient(*window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !point) return FALSE;
  POINT origin = ScreenOriginOfClient(*window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null or desktop handle stands for screen coordinates, with origin (0, 0). Mapping from a
// window at (110, 70) to one at (100, 50) adds (10, 20) to each point. The shift is returned
// packed in two words, so 0 can mean either failure or no shift.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT from_origin{0, 0}, to_origin{0, 0};
  if (from && from != kDesktop) {
    Window* window = FindWindowRecord(from);
    if (!window) return 0;
    from_origin = ScreenOriginOfClient(*window);
  }
  if (to && to != kDesktop) {
    Window* window = FindWindowRecord(to);
    if (!window) return 0;
    to_origin = ScreenOriginOfClient(*window);
  }
  int dx = from_origin.x - to_origin.x;
  int dy = from_origin.y - to_origin.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

// ---------------------------------------------------------------- relations

HWND WINAPI SetParent(HWND hwnd, HWND new_parent) {
  // A null or desktop parent turns the window into a top-level one. The style bits are not
  // adjusted here.
  new_parent = RealParent(new_parent);
  Window* window = FindWindowRecord(hwnd);
  // A window may not be put under itself or one of its descendants: the parent links would form a
  // ring, and walks such as RootOf would never end.
  if (!window || (new_parent && !FindWindowRecord(new_parent)) || new_parent == hwnd ||
      (new_parent && IsChild(hwnd, new_parent))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old_parent = window->parent;
  bool was_shown = IsShownOnScreen(*window);
  if (old_parent && was_shown) InvalidateParentRect(old_parent, window->rect);
  bool was_top = IsTopLevel(*window);
  // Detaching reads the old parent from the record, so it has to come before the assignment.
  DetachFromParent(*window);
  window->parent = new_parent;
  NotePaintChange();
  if (new_parent) {
    // A window given a new parent becomes its topmost child, unlike a newly created child, which
    // starts at the bottom.
    FindWindowRecord(new_parent)->children.insert(FindWindowRecord(new_parent)->children.begin(), hwnd);
    if (was_top) {
      // A top-level window that becomes a child loses its own display window and pixels.
      DropRootSurface(*window);
      display::CurrentDisplay().WindowDestroyed(hwnd);
    }
  } else {
    registry().top_levels.insert(registry().top_levels.begin(), hwnd);
    if (!was_top) {
      // The display gets only a handle on creation, so the position and the visibility are passed
      // on separately.
      display::CurrentDisplay().WindowCreated(hwnd);
      display::CurrentDisplay().WindowMoved(hwnd, window->rect);
      if (window->style & WS_VISIBLE) display::CurrentDisplay().WindowShown(hwnd, true);
    }
  }
  if (IsShownOnScreen(*window)) InvalidateWholeWindow(*window, true);
  // A window that had no parent reports the desktop, which leaves null to mean failure.
  return old_parent ? old_parent : kDesktop;
}

HWND WINAPI GetParent(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  if (window->parent) return window->parent;
  // An owner is reported only for popups; any other top-level window gives null even when it has
  // an owner.
  return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  switch (flags) {
    case GA_PARENT: return window->parent ? window->parent : kDesktop;
    case GA_ROOT: return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND root = RootOf(hwnd);
      Window* top = FindWindowRecord(root);
      // Alternates between owner and root, since an owner may itself be a child. For a dialog
      // owned by a button in a main window, the button's root is the main window, and the walk
      // goes on from there. It stops at an owner that no longer exists.
      while (top && top->owner && FindWindowRecord(top->owner)) {
        root = RootOf(top->owner);
        top = FindWindowRecord(root);
      }
      return root;
    }
    default: return nullptr;
  }
}

static const std::vector<HWND>* SiblingsOf(const Window& window) {
  if (!window.parent) return &registry().top_levels;
  Window* parent = FindWindowRecord(window.parent);
  return parent ? &parent->children : nullptr;
}

// Lists are topmost first, so the next window is the one below and the previous one is the one
// above. At either end the result is null.
HWND WINAPI GetWindow(HWND hwnd, UINT command) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  if (command == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
  if (command == GW_OWNER) return window->owner;
  const std::vector<HWND>* siblings = SiblingsOf(*window);
  if (!siblings || siblings->empty()) return nullptr;
  // May be the end iterator when the handle is not listed, so both neighbour cases test for it
  // before stepping.
  auto it = std::find(siblings->begin(), siblings->end(), hwnd);
  switch (command) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return (it == siblings->end() || it + 1 == siblings->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings->begin() || it == siblings->end()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == kDesktop) return registry().top_levels.empty() ? nullptr : registry().top_levels.front();
  return GetWindow(hwnd, GW_CHILD);
}

// Looks at direct children only. If several share the id, the one nearest the top wins.
HWND WINAPI GetDlgItem(HWND parent, int id) {
  Window* window = FindWindowRecord(parent);
  if (!window) return nullptr;
  for (HWND child : window->children)
    if (Window* c = FindWindowRecord(child); c && c->id == id) return child;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window ? static_cast<int>(window->id) : 0;
}

// Returns the topmost match among top-level windows. The class name is compared ignoring case and
// the title exactly; a null argument matches anything.
HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR window_name) {
  for (HWND top : registry().top_levels) {
    Window* window = FindWindowRecord(top);
    if (!window) continue;
    if (class_name && strcasecmp(window->window_class->name.c_str(), class_name) != 0) continue;
    if (window_name && window->text != window_name) continue;
    return top;
  }
  return nullptr;
}

// Visits a window before its descendants. A false from the callback is passed up through every
// level and so ends the whole walk.
static bool EnumTree(const std::vector<HWND>& windows, WNDENUMPROC visit, LPARAM param, bool descend) {
  std::vector<HWND> snapshot = windows;  // the callback may create or destroy windows
  for (HWND hwnd : snapshot) {
    Window* window = FindWindowRecord(hwnd);
    if (!window) continue;
    if (!visit(hwnd, param)) return false;
    if (!descend) continue;
    // The callback may just have destroyed this window, so its children are read from a fresh
    // lookup.
    window = FindWindowRecord(hwnd);
    if (window && !EnumTree(window->children, visit, param, true)) return false;
  }
  return true;
}

BOOL WINAPI EnumWindows(WNDENUMPROC visit, LPARAM param) {
  if (!visit) return FALSE;
  // The result is dropped, so TRUE is returned even when the callback stopped the walk early.
  EnumTree(registry().top_levels, visit, param, false);
  return TRUE;
}

// Covers the whole subtree, not just direct children; the parent itself is not visited.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC visit, LPARAM param) {
  Window* window = FindWindowRecord(parent);
  if (!window || !visit) return FALSE;
  EnumTree(window->children, visit, param, true);
  return TRUE;
}

// ---------------------------------------------------------------- window longs

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    // A child reports its parent and a top-level window its owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    // Going through LONG keeps the sign of the 32-bit value: a style with the top bit set, such as
    // WS_POPUP, comes back negative in a 64-bit result.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(window->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(window->ex_style));
    case GWLP_USERDATA: return window->user_data;
    case GWLP_ID: return window->id;
    default: break;
  }
  // Indexes not handled above are byte offsets into the window's extra bytes, and the full value
  // must fit. With 8 extra bytes and an 8-byte LONG_PTR, only offset 0 works.
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->window_extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG_PTR value = 0;
  std::memcpy(&value, window->window_extra.data() + index, sizeof value);
  return value;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read before the switch overwrites it, as each case returns the old value. An old value of 0
  // looks the same as a failure.
  LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: window->proc = reinterpret_cast<WNDPROC>(value); return previous;
    case GWLP_HINSTANCE: window->instance = reinterpret_cast<HINSTANCE>(value); return previous;
    // Changes the owner of a top-level window only. A child's link is left alone, since changing
    // it here would bypass the sibling lists that SetParent maintains.
    case GWLP_HWNDPARENT: if (!window->parent) window->owner = reinterpret_cast<HWND>(value); return previous;
    case GWL_STYLE: {
      // WS_VISIBLE changes without showing or hiding, as the SDK has it; the rest applies at once.
      window->style = static_cast<DWORD>(value);
      NotePaintChange();
      return previous;
    }
    case GWL_EXSTYLE: window->ex_style = static_cast<DWORD>(value); return previous;
    case GWLP_USERDATA: window->user_data = value; return previous;
    case GWLP_ID: window->id = value; return previous;
    default: break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->window_extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(window->window_extra.data() + index, &value, sizeof value);
  return previous;
}

// Both forms pass the full LONG_PTR, so pointers and handles are not cut to 32 bits.
LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index) { return GetWindowLongPtrA(hwnd, index); }
LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrA(hwnd, index, value); }

// ---------------------------------------------------------------- text and properties

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  // The text goes through WM_SETTEXT, so the window's own procedure decides how it is stored. Null
  // is sent as an empty string.
  if (!FindWindowRecord(hwnd)) return FALSE;
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR out, int max_count) {
  if (!out || max_count <= 0) return 0;
  // Terminated first, so the caller can read the buffer even if the handle is unknown or the
  // handler writes nothing.
  out[0] = 0;
  if (!FindWindowRecord(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (!FindWindowRecord(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Setting a name that is already present replaces its value, so a name occurs at most once in the
// list. The old handle is dropped without being closed.
BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !name) return FALSE;
  for (auto& prop : window->props)
    if (prop.first == name) {
      prop.second = data;
      return TRUE;
    }
  window->props.emplace_back(name, data);
  return TRUE;
}

// Null means either that the name is absent or that null was stored under it.
HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !name) return nullptr;
  for (auto& prop : window->props)
    if (prop.first == name) return prop.second;
  return nullptr;
}

HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !name) return nullptr;
  for (auto it = window->props.begin(); it != window->props.end(); ++it)
    if (it->first == name) {
      // Copied out before the erase invalidates the iterator; the caller gets the handle back, and
      // it is not closed here.
      HANDLE data = it->second;
      window->props.erase(it);
      return data;
    }
  return nullptr;
}
