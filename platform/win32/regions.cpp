// Region objects and window shapes.
#include <algorithm>

#include "platform/display/display.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/internal.h"

using namespace win32;

static HRGN AddRegion(const PixelRegion& region) { return win32::NewRegion(region); }

// Accepts the corners in either order, so (10, 10, 0, 0) describes the same area as (0, 0, 10, 10)
// instead of an empty one.
static RECT Ordered(int x1, int y1, int x2, int y2) {
  return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Gives the complexity code that the region calls return on success. ERROR is not among its
// results; callers return that themselves when a handle lookup fails.
static int KindOf(const PixelRegion& region) {
  if (region.IsEmpty()) return NULLREGION;
  return region.IsRectangle() ? SIMPLEREGION : COMPLEXREGION;
}

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  return AddRegion(PixelRegion::FromRect(Ordered(x1, y1, x2, y2)));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return AddRegion(PixelRegion::FromRoundRect(Ordered(x1, y1, x2, y2), w, h));
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  return AddRegion(PixelRegion::FromEllipse(Ordered(x1, y1, x2, y2)));
}

// The destination must already be a live region, because its contents are replaced and no handle
// is created. Failure leaves it untouched.
int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  GdiObject* out = FindGdi(destination, GdiKind::region);
  GdiObject* a = FindGdi(source1, GdiKind::region);
  if (!out || !a) return ERROR;
  // Copying is settled before source2 is looked up, so that handle may be null in this mode.
  if (mode == RGN_COPY) {
    out->region.region = a->region.region;
    return KindOf(out->region.region);
  }
  GdiObject* b = FindGdi(source2, GdiKind::region);
  if (!b) return ERROR;
  PixelRegion::Op op;
  switch (mode) {
    case RGN_AND: op = PixelRegion::Op::intersect; break;
    case RGN_OR: op = PixelRegion::Op::unite; break;
    case RGN_XOR: op = PixelRegion::Op::exclusive_or; break;
    case RGN_DIFF: op = PixelRegion::Op::subtract; break;
    default: return ERROR;
  }
  // Combine builds a separate result before the assignment, so the destination may be the same
  // region as either source.
  out->region.region = a->region.region.Combine(b->region.region, op);
  return KindOf(out->region.region);
}

BOOL WINAPI PtInRegion(HRGN rgn, int x, int y) {
  GdiObject* region = FindGdi(rgn, GdiKind::region);
  return region && region->region.region.Contains(x, y) ? TRUE : FALSE;
}

// An empty region is a success: the rectangle becomes all zeros and the result is NULLREGION, not
// ERROR.
int WINAPI GetRgnBox(HRGN rgn, LPRECT rect) {
  GdiObject* region = FindGdi(rgn, GdiKind::region);
  if (!region || !rect) return ERROR;
  *rect = region->region.region.Bounds();
  return KindOf(region->region.region);
}

int WINAPI OffsetRgn(HRGN rgn, int x, int y) {
  GdiObject* region = FindGdi(rgn, GdiKind::region);
  if (!region) return ERROR;
  region->region.region.Offset(x, y);
  return KindOf(region->region.region);
}

BOOL WINAPI SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  GdiObject* region = FindGdi(rgn, GdiKind::region);
  if (!region) return FALSE;
  region->region.region = PixelRegion::FromRect(Ordered(left, top, right, bottom));
  return TRUE;
}

// A null region handle removes the window's shape. The pixels are copied into the window record
// before DeleteObject runs, so the record does not depend on the handle that is destroyed.
int WINAPI SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  GdiObject* region = rgn ? FindGdi(rgn, GdiKind::region) : nullptr;
  // A handle that is not null but names no region fails here, before the window changes, and stays
  // with the caller.
  if (rgn && !region) return 0;
  if (region) window->window_region = region->region.region;
  else window->window_region.reset();
  // The system owns the region now: it is gone from the caller's objects.
  if (rgn) DeleteObject(rgn);
  // A child's new shape can uncover parts of its parent, so the parent's area is invalidated on
  // request. For a top-level window the display is told whether or not redraw is set.
  if (window->parent) {
    if (redraw) InvalidateParentRect(window->parent, window->rect);
  } else {
    display::CurrentDisplay().WindowRegionChanged(hwnd);
  }
  if (redraw) InvalidateWholeWindow(*window, true);
  return 1;
}

// Overwrites a region the caller created beforehand. A window without a shape gives ERROR and
// leaves that region as it was.
int WINAPI GetWindowRgn(HWND hwnd, HRGN rgn) {
  Window* window = FindWindowRecord(hwnd);
  GdiObject* region = FindGdi(rgn, GdiKind::region);
  if (!window || !region || !window->window_region) return ERROR;
  region->region.region = *window->window_region;
  return KindOf(region->region.region);
}

// ---------------------------------------------------------------- rectangles

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}
// Negative amounts shrink, and too large a shrink crosses the edges: {10, 10, 20, 20} by -6
// becomes {16, 16, 14, 14}, which counts as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = OffsetRectBy(*rect, dx, dy);
  return TRUE;
}
BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || RectIsEmpty(*rect); }
// The left and top edges belong to the rectangle, the right and bottom do not: in {0, 0, 10, 10}
// the point (9, 9) is inside and (10, 9) is outside.
BOOL WINAPI PtInRect(const RECT* rect, POINT pt) {
  return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  *out = IntersectRects(*a, *b);
  return !RectIsEmpty(*out);
}
// An empty operand is skipped so that its coordinates do not stretch the result: {0, 0, 0, 0} with
// {5, 5, 9, 9} gives the latter, not {0, 0, 9, 9}. When both are empty, b is copied as it stands
// and the result is FALSE.
BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  if (RectIsEmpty(*a)) *out = *b;
  else if (RectIsEmpty(*b)) *out = *a;
  else *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
  return !RectIsEmpty(*out);
}
// Compares coordinates, not areas, so two empty rectangles with different edges are unequal. A
// null pointer gives FALSE, even when both are null.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
