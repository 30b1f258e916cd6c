// Update regions, WM_PAINT and the DCs that windows draw with.
#include <algorithm>

#include "platform/win32/gdi_objects.h"
#include "platform/win32/internal.h"
#include "platform/win32/message_loop.h"

namespace win32 {
namespace {

// Tracks which parts of windows need repainting and hands out the DCs they paint with.
// Invalidation adds to a window's update region, kept in its own client coordinates, and bumps a
// generation counter that wakes the pump. PaintPendingWindows, or UpdateNow for an immediate
// request, then dispatches WM_PAINT to shown windows that need it. BeginPaint takes the region and
// clears it, so a window that neither calls it nor validates stays pending.
RECT ClientRectOf(const Window& window) { return RECT{0, 0, ClientWidth(window), ClientHeight(window)}; }

bool NeedsPaint(const Window& window) { return !window.update.IsEmpty() || window.internal_paint; }

// Whether drawing into the window can show: every ancestor below the root is visible.
// A hidden top-level window still draws into its own kept pixels.
bool DrawsIntoRoot(const Window& window) {
  const Window* current = &window;
  // The root's own WS_VISIBLE is not tested, because the loop stops on reaching a window without a
  // parent. A parent that no longer exists makes current null and the answer false.
  while (current && current->parent) {
    if (!(current->style & WS_VISIBLE)) return false;
    current = FindWindowRecord(current->parent);
  }
  return current != nullptr;
}

PixelRegion RectInRoot(const Window& window, const RECT& client_rect) {
  POINT offset = OffsetInRoot(window);
  return PixelRegion::FromRect(OffsetRectBy(client_rect, offset.x, offset.y));
}

// The region is in root coordinates, so sibling rectangles are shifted by the parent's offset.
// Children are listed front first, so those before this window cover it and the walk stops at the
// window itself.
void SubtractVisibleSiblingsAbove(const Window& window, PixelRegion& region) {
  Window* parent = FindWindowRecord(window.parent);
  if (!parent) return;
  POINT parent_offset = OffsetInRoot(*parent);
  for (HWND sibling : parent->children) {
    if (sibling == window.handle) break;
    Window* other = FindWindowRecord(sibling);
    if (!other || !(other->style & WS_VISIBLE)) continue;
    region = region.Combine(PixelRegion::FromRect(OffsetRectBy(other->rect, parent_offset.x, parent_offset.y)),
                            PixelRegion::Op::subtract);
  }
}

// Bumped by whatever can make a window need painting or become shown; a walk that finds
// nothing to paint records the generation it saw, so idle passes skip the walk until it moves.
unsigned long long paint_generation = 1;
// Starts different from paint_generation so that the first check does a real walk.
unsigned long long clean_generation = 0;

void PaintWindowNow(HWND hwnd) {
  MSG paint{hwnd, WM_PAINT, 0, 0, NowMs(), {0, 0}};
  DispatchMessageA(&paint);
}

}  // namespace

// Returns, in root coordinates, the part of the client area that drawing may touch. It is empty if
// an ancestor is missing or a window below the root is hidden.
PixelRegion VisibleClientInRoot(const Window& window) {
  if (!DrawsIntoRoot(window)) return PixelRegion();
  PixelRegion region = RectInRoot(window, ClientRectOf(window));
  if (window.style & WS_CLIPCHILDREN) {
    POINT offset = OffsetInRoot(window);
    for (HWND child : window.children) {
      Window* c = FindWindowRecord(child);
      if (c && (c->style & WS_VISIBLE))
        region = region.Combine(PixelRegion::FromRect(OffsetRectBy(c->rect, offset.x, offset.y)), PixelRegion::Op::subtract);
    }
  }
  const Window* current = &window;
  // Climbs to the root, at each level removing what covers the current window and cutting to the
  // parent's client area. A grandchild is thus also limited by siblings of its parent.
  while (current->parent) {
    if (current->style & WS_CLIPSIBLINGS) SubtractVisibleSiblingsAbove(*current, region);
    Window* parent = FindWindowRecord(current->parent);
    if (!parent) return PixelRegion();
    region = region.Combine(RectInRoot(*parent, ClientRectOf(*parent)), PixelRegion::Op::intersect);
    current = parent;
  }
  // Only the root's window region applies; current is the root once the loop ends.
  if (current->window_region) region = region.Combine(*current->window_region, PixelRegion::Op::intersect);
  return region;
}

void InvalidateClientArea(Window& window, const PixelRegion& client_area, bool erase, bool with_children) {
  // Windows not on screen collect no update region, so whatever shows one later has to invalidate
  // it then.
  if (!IsShownOnScreen(window)) return;
  PixelRegion area = client_area.Intersect(ClientRectOf(window));
  if (area.IsEmpty()) return;
  window.update = window.update.Combine(area, PixelRegion::Op::unite);
  // Accumulates: once one invalidation asks for erasing, a later one without it does not cancel
  // the request.
  window.erase_pending |= erase;
  NotePaintChange();
  if (!with_children) return;
  // Nothing here calls out to a window procedure, so the child list cannot change under the loop.
  for (HWND child : window.children) {
    Window* c = FindWindowRecord(child);
    if (!c) continue;
    PixelRegion part = area.Intersect(c->rect);
    if (part.IsEmpty()) continue;
    // Moves the overlap into the child's coordinates. For area (0,0)-(30,30) and a child at
    // (10,10)-(60,60), the overlap (10,10)-(30,30) becomes (0,0)-(20,20) in the child.
    part.Offset(-c->rect.left, -c->rect.top);
    InvalidateClientArea(*c, part, erase, true);
  }
}

void InvalidateWholeWindow(Window& window, bool erase) {
  InvalidateClientArea(window, PixelRegion::FromRect(ClientRectOf(window)), erase, true);
}

void InvalidateParentRect(HWND parent, const RECT& rect_in_parent) {
  Window* window = FindWindowRecord(parent);
  if (window) InvalidateClientArea(*window, PixelRegion::FromRect(rect_in_parent), true, true);
}

// Must be called after any change that can make a window need painting; otherwise PaintPending may
// keep answering from its earlier clean walk.
void NotePaintChange() {
  ++paint_generation;
  WakePump();
}

bool PaintPending() {
  if (clean_generation == paint_generation) return false;
  for (HWND hwnd : WindowsInPaintOrder()) {
    Window* window = FindWindowRecord(hwnd);
    if (window && NeedsPaint(*window) && IsShownOnScreen(*window)) return true;
  }
  // Recorded only after a full walk finds nothing. While some window still needs paint, each call
  // walks again.
  clean_generation = paint_generation;
  return false;
}

void PaintPendingWindows() {
  // A parent's paint may invalidate its children again; a few passes settle it.
  for (int pass = 0; pass < 4 && PaintPending(); ++pass) {
    for (HWND hwnd : WindowsInPaintOrder()) {
      // Looked up afresh for each handle, since an earlier window's paint may have destroyed or
      // validated this one.
      Window* window = FindWindowRecord(hwnd);
      if (window && NeedsPaint(*window) && IsShownOnScreen(*window)) PaintWindowNow(hwnd);
    }
  }
}

}  // namespace win32

using namespace win32;

// Explicit flags decide first, with RDW_ALLCHILDREN winning if both are given. Otherwise children
// are included unless the window clips them out.
static bool ChildrenIncluded(const Window& window, UINT flags) {
  if (flags & RDW_ALLCHILDREN) return true;
  if (flags & RDW_NOCHILDREN) return false;
  return !(window.style & WS_CLIPCHILDREN);
}

// A region takes precedence over a rectangle, and with neither the whole client area is meant. A
// handle that is not a region gives an empty area, not the whole window.
static PixelRegion AreaFrom(const Window& window, const RECT* rect, HRGN rgn) {
  if (rgn) {
    GdiObject* region = FindGdi(rgn, GdiKind::region);
    return region ? region->region.region : PixelRegion();
  }
  if (rect) return PixelRegion::FromRect(*rect);
  return PixelRegion::FromRect(RECT{0, 0, ClientWidth(window), ClientHeight(window)});
}

static void UpdateNow(HWND hwnd, bool with_children) {
  if (!PaintPending()) return;
  for (HWND each : WindowsInPaintOrder()) {
    // Only the requested window and, if asked, its descendants are painted; other pending windows
    // wait for the pump.
    if (each != hwnd && !(with_children && IsChild(hwnd, each))) continue;
    Window* window = FindWindowRecord(each);
    if (window && (!window->update.IsEmpty() || window->internal_paint) && IsShownOnScreen(*window))
      PaintWindowNow(each);
  }
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  if (!hwnd) {
    // Works from its own copy of the list, because an immediate update runs window procedures that
    // may reorder or destroy windows.
    std::vector<HWND> tops = TopLevelOrder();
    for (HWND top : tops) RedrawWindow(top, rect, rgn, flags);
    return TRUE;
  }
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  bool children = ChildrenIncluded(*window, flags);
  if (flags & RDW_INVALIDATE) InvalidateClientArea(*window, AreaFrom(*window, rect, rgn), (flags & RDW_ERASE) != 0, children);
  // Makes a WM_PAINT due even when the update region is empty.
  if (flags & RDW_INTERNALPAINT) {
    window->internal_paint = true;
    NotePaintChange();
  }
  if (flags & RDW_VALIDATE) {
    window->update = window->update.Combine(AreaFrom(*window, rect, rgn), PixelRegion::Op::subtract);
    // A partial validation keeps the erase request, since the remaining area still needs it.
    if (window->update.IsEmpty()) window->erase_pending = false;
  }
  if (flags & RDW_NOINTERNALPAINT) window->internal_paint = false;
  // Comes last, so a call that both invalidates and updates paints the area it just added before
  // returning.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateNow(hwnd, children);
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (hwnd && !FindWindowRecord(hwnd)) return FALSE;
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!FindWindowRecord(hwnd)) return FALSE;
  if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  if (!FindWindowRecord(hwnd)) return FALSE;
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!FindWindowRecord(hwnd)) return FALSE;
  UpdateNow(hwnd, true);
  return TRUE;
}

// The result is the bounding box of the region in client coordinates, so it can cover pixels that
// are not themselves invalid. Reading it leaves the region unchanged.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  if (rect) *rect = window->update.Bounds();
  return window->update.IsEmpty() ? FALSE : TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !paint) return nullptr;
  PixelRegion update = window->update;
  bool erase = window->erase_pending;
  // Cleared before the erase message is sent, so anything invalidated from then on is kept for the
  // next WM_PAINT.
  window->update = PixelRegion();
  window->erase_pending = false;
  window->internal_paint = false;
  ++window->paint_serial;

  POINT offset = OffsetInRoot(*window);
  PixelRegion area = update;
  area.Offset(offset.x, offset.y);
  // The update region is moved to root coordinates to match the visible area, and the DC draws
  // only where the two overlap.
  area = area.Combine(VisibleClientInRoot(*window), PixelRegion::Op::intersect);
  HDC dc = NewWindowDc(hwnd, true, area);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  // Bounds of the whole update region in client coordinates, including parts that are covered.
  paint->rcPaint = update.Bounds();
  paint->fErase = FALSE;
  // A nonzero reply means the background was erased. A zero reply sets fErase, telling the painter
  // to do it.
  if (erase) paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

// The update region was already taken in BeginPaint, so only the DC is left to release.
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !FindDc(paint->hdc)) return FALSE;
  FreeDc(paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  if (hwnd && !FindWindowRecord(hwnd)) return nullptr;
  return NewWindowDc(hwnd, false, PixelRegion());
}

HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int WINAPI ReleaseDC(HWND, HDC dc) {
  DcData* data = FindDc(dc);
  // Memory DCs and those from BeginPaint are refused with 0; the latter are released by EndPaint.
  if (!data || data->memory || data->paint_dc) return 0;
  FreeDc(dc);
  return 1;
}

HWND WINAPI WindowFromDC(HDC dc) {
  DcData* data = FindDc(dc);
  return data ? data->window : nullptr;
}
