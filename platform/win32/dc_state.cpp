// A DC's attributes and clip, and where its drawing lands.
#include <algorithm>

#include "platform/display/display.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/internal.h"
#include "platform/win32/surface.h"

namespace win32 {

void SetSourceColour(cairo_t* cr, COLORREF colour) {
  cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// The rectangle is in the root window's coordinates, and an empty one is dropped, so a draw that
// was clipped away entirely reports nothing to the display.
void NoteRootChanged(HWND root, const RECT& root_rect) {
  if (RectIsEmpty(root_rect)) return;
  display::CurrentDisplay().PixelsChanged(root, root_rect);
}

// Works out the surface, clip and origin for a DC. A memory DC draws on its selected bitmap; a
// window DC draws on the surface of its root window, shifted by the window's place there. The
// resulting clip is in surface pixels, and false means there is nothing to draw on.
static bool FindTarget(HDC dc, DrawTarget* target) {
  DcData* data = FindDc(dc);
  if (!data || !target) return false;
  *target = DrawTarget{};
  const DcState& state = data->state;
  if (data->memory) {
    GdiObject* bitmap = FindGdi(state.bitmap, GdiKind::bitmap);
    if (!bitmap || !bitmap->bitmap.surface) return false;
    target->surface = bitmap->bitmap.surface;
    RECT whole{0, 0, cairo_image_surface_get_width(target->surface), cairo_image_surface_get_height(target->surface)};
    target->clip = PixelRegion::FromRect(whole);
    // The DC's clip is already in bitmap pixels, so it is combined without adding the viewport
    // origin.
    if (state.clip) target->clip = target->clip.Combine(*state.clip, PixelRegion::Op::intersect);
    target->origin_x = state.viewport.x;
    target->origin_y = state.viewport.y;
    return true;
  }
  Window* window = FindWindowRecord(data->window);
  if (!window) return false;
  HWND root_hwnd = RootOf(data->window);
  Window* root = FindWindowRecord(root_hwnd);
  if (!root) return false;
  target->surface = EnsureRootSurface(*root);
  target->window = data->window;
  target->root = root_hwnd;
  POINT base = OffsetInRoot(*window);
  // A paint DC is held to its paint area instead of the whole visible client area. Either one is
  // in root coordinates, ready to be combined with the shifted clip below.
  target->clip = data->paint_dc ? data->paint_area : VisibleClientInRoot(*window);
  if (state.clip) {
    // Shifts a copy, because the stored clip has to stay relative to the client area for later
    // calls.
    PixelRegion dc_clip = *state.clip;
    dc_clip.Offset(base.x, base.y);
    target->clip = target->clip.Combine(dc_clip, PixelRegion::Op::intersect);
  }
  // With the window at (30, 40) in its root and a viewport origin of (5, -10), DC point (0, 0)
  // lands on root pixel (35, 30).
  target->origin_x = base.x + state.viewport.x;
  target->origin_y = base.y + state.viewport.y;
  return true;
}

bool ResolveDrawTarget(HDC dc, DrawTarget* target) {
  if (!FindTarget(dc, target)) return false;
  // Pixels may have been written through DIB bits since cairo last looked.
  cairo_surface_mark_dirty(target->surface);
  return true;
}

// Compares just what the kept context was built from. The window and root play no part in its clip
// or translation, and EndDraw reads the root from the target its caller passes.
static bool SameTarget(const DrawTarget& a, const DrawTarget& b) {
  return a.surface == b.surface && a.origin_x == b.origin_x && a.origin_y == b.origin_y && a.clip == b.clip;
}

// Hands out the DC's kept cairo context, rebuilding it when the surface, origin or clip differs
// from last time. Each call must be paired with one EndDraw on the returned context, which undoes
// the save and drops the reference taken here.
cairo_t* BeginDraw(HDC dc, const DrawTarget& target) {
  cairo_surface_mark_dirty(target.surface);
  DcData* data = FindDc(dc);
  KeptContext scratch;
  KeptContext& kept = data ? data->kept : scratch;
  // The kept context holds a reference on its surface, so an equal pointer is the same surface.
  if (!kept.cr || cairo_status(kept.cr) != CAIRO_STATUS_SUCCESS || !SameTarget(kept.target, target)) {
    if (kept.cr) cairo_destroy(kept.cr);
    kept.cr = cairo_create(target.surface);
    kept.target = target;
    // The clip rectangles are surface pixels, so they must be applied before the translation
    // below. An empty clip adds no rectangles, and cairo then clips everything away.
    for (const RECT& rect : target.clip.Rects())
      cairo_rectangle(kept.cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_clip(kept.cr);
    cairo_translate(kept.cr, target.origin_x, target.origin_y);
  }
  // The extra reference belongs to the caller; the DC's own one keeps the context alive after
  // EndDraw destroys this one.
  cairo_t* cr = cairo_reference(kept.cr);
  // Whatever a call sets, EndDraw's restore undoes; the path is not part of that state.
  cairo_save(cr);
  cairo_new_path(cr);
  return cr;
}

// dc_bounds is the drawn area in DC coordinates. With origin (35, 30), bounds (0, 0)-(50, 20)
// become (35, 30)-(85, 50); a clip ending at x = 60 cuts that to (35, 30)-(60, 50) before it is
// reported.
void EndDraw(cairo_t* cr, const DrawTarget& target, const RECT& dc_bounds) {
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target.surface);
  // Only window DCs have a root; drawing on a memory bitmap changes nothing on the display.
  if (!target.root) return;
  RECT changed = IntersectRects(OffsetRectBy(dc_bounds, target.origin_x, target.origin_y), target.clip.Bounds());
  NoteRootChanged(target.root, changed);
}

// Gives callers outside BeginDraw the same target, with the clip as a list of surface-pixel
// rectangles. The surface is passed without taking a reference, and out is untouched on failure.
bool GetDcTarget(HDC dc, DcTarget* out) {
  DrawTarget target;
  if (!out || !ResolveDrawTarget(dc, &target)) return false;
  out->surface = target.surface;
  out->origin_x = target.origin_x;
  out->origin_y = target.origin_y;
  out->clip = target.clip.Rects();
  out->window = target.window;
  cairo_surface_mark_dirty(target.surface);
  return true;
}

// Expects a context that has not been translated yet, since the rectangles are surface pixels.
// cairo_clip intersects, so a clip already set on the context still holds.
void ClipToTarget(cairo_t* cr, const DcTarget& target) {
  for (const RECT& rect : target.clip)
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
}

// For pixels changed without BeginDraw and EndDraw. The rectangle is in DC coordinates and, unlike
// in EndDraw, is reported without being cut to the clip.
void NoteSurfaceChanged(HDC dc, const RECT& dc_rect) {
  DrawTarget target;
  if (!ResolveDrawTarget(dc, &target)) return;
  cairo_surface_flush(target.surface);
  cairo_surface_mark_dirty(target.surface);
  if (target.root) NoteRootChanged(target.root, OffsetRectBy(dc_rect, target.origin_x, target.origin_y));
}

// Falls back to the default GUI font when the DC is unknown or its font handle no longer names a
// font.
HFONT GetDcFont(HDC dc) {
  DcData* data = FindDc(dc);
  if (!data || !FindGdi(data->state.font, GdiKind::font)) return DefaultGuiFont();
  return static_cast<HFONT>(data->state.font);
}

// Unlike GetTextColor, an unknown DC gives black here, so the result can be used for drawing
// directly.
COLORREF GetDcTextColor(HDC dc) {
  DcData* data = FindDc(dc);
  return data ? data->state.text_color : RGB(0, 0, 0);
}

cairo_surface_t* GetWindowSurface(HWND top) {
  Window* window = FindWindowRecord(top);
  if (!window || !IsTopLevel(*window)) return nullptr;
  return EnsureRootSurface(*window);
}

}  // namespace win32

using namespace win32;

// Shared body of the attribute setters: field picks the member of the state, the new value goes in
// and the old one comes back. failure is returned only for an unknown DC.
template <class T, class F>
static T Exchange(HDC dc, T failure, F&& field, T value) {
  DcData* data = FindDc(dc);
  if (!data) return failure;
  T& slot = field(data->state);
  T previous = slot;
  slot = value;
  return previous;
}

// The mask drops the top byte, so 0x020000FF is stored as 0x000000FF and a stored colour can't be
// mistaken for CLR_INVALID.
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
  return Exchange<COLORREF>(dc, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.text_color; }, colour & 0xFFFFFF);
}
COLORREF WINAPI GetTextColor(HDC dc) {
  DcData* data = FindDc(dc);
  return data ? data->state.text_color : CLR_INVALID;
}
COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
  return Exchange<COLORREF>(dc, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.bk_color; }, colour & 0xFFFFFF);
}
COLORREF WINAPI GetBkColor(HDC dc) {
  DcData* data = FindDc(dc);
  return data ? data->state.bk_color : CLR_INVALID;
}
// An unknown mode leaves the setting alone and returns 0, the same answer as for an unknown DC.
int WINAPI SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Exchange<int>(dc, 0, [](DcState& s) -> int& { return s.bk_mode; }, mode);
}
int WINAPI GetBkMode(HDC dc) {
  DcData* data = FindDc(dc);
  return data ? data->state.bk_mode : 0;
}
int WINAPI SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Exchange<int>(dc, 0, [](DcState& s) -> int& { return s.stretch_mode; }, mode);
}
int WINAPI GetStretchBltMode(HDC dc) {
  DcData* data = FindDc(dc);
  return data ? data->state.stretch_mode : 0;
}
UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  return Exchange<UINT>(dc, GDI_ERROR, [](DcState& s) -> UINT& { return s.text_align; }, align);
}
COLORREF WINAPI SetDCBrushColor(HDC dc, COLORREF colour) {
  return Exchange<COLORREF>(dc, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.dc_brush_color; }, colour & 0xFFFFFF);
}
COLORREF WINAPI SetDCPenColor(HDC dc, COLORREF colour) {
  return Exchange<COLORREF>(dc, CLR_INVALID, [](DcState& s) -> COLORREF& { return s.dc_pen_color; }, colour & 0xFFFFFF);
}

// Moves later drawing but not the stored clip, which is kept in device coordinates.
BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  DcData* data = FindDc(dc);
  if (!data) return FALSE;
  if (previous) *previous = data->state.viewport;
  data->state.viewport = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT point) {
  DcData* data = FindDc(dc);
  if (!data || !point) return FALSE;
  *point = data->state.viewport;
  return TRUE;
}

// Returns the new depth, 1 for the first save, which is the number RestoreDC accepts as a positive
// level.
int WINAPI SaveDC(HDC dc) {
  DcData* data = FindDc(dc);
  if (!data) return 0;
  data->saved.push_back(data->state);
  return static_cast<int>(data->saved.size());
}

// A positive level is absolute and a negative one counts back from the latest. With three saves,
// -1 gives index 2 and 1 gives index 0; 0 and -4 fall outside and fail. The restored level and
// those above it are discarded.
BOOL WINAPI RestoreDC(HDC dc, int saved) {
  DcData* data = FindDc(dc);
  if (!data || data->saved.empty()) return FALSE;
  int count = static_cast<int>(data->saved.size());
  int index = saved < 0 ? count + saved : saved - 1;
  if (index < 0 || index >= count) return FALSE;
  // The bitmap selection follows the DC, so keep the bitmaps' owner marks right.
  HGDIOBJ current_bitmap = data->state.bitmap;
  data->state = data->saved[static_cast<std::size_t>(index)];
  data->saved.resize(static_cast<std::size_t>(index));
  if (current_bitmap != data->state.bitmap) {
    if (GdiObject* old = FindGdi(current_bitmap, GdiKind::bitmap)) old->bitmap.selected_in = nullptr;
    if (GdiObject* now = FindGdi(data->state.bitmap, GdiKind::bitmap); now && !now->stock) now->bitmap.selected_in = dc;
  }
  return TRUE;
}

static int RegionKind(const PixelRegion& region) {
  if (region.IsEmpty()) return NULLREGION;
  return region.IsRectangle() ? SIMPLEREGION : COMPLEXREGION;
}

// The whole drawable area in device coordinates, starting at (0, 0) whatever the viewport. It is
// empty when the bitmap or window can't be found.
static PixelRegion DeviceBounds(const DcData& data) {
  DrawTarget target;
  if (data.memory) {
    if (GdiObject* bitmap = FindGdi(data.state.bitmap, GdiKind::bitmap))
      return PixelRegion::FromRect(RECT{0, 0, cairo_image_surface_get_width(bitmap->bitmap.surface),
                                        cairo_image_surface_get_height(bitmap->bitmap.surface)});
    return PixelRegion();
  }
  Window* window = FindWindowRecord(data.window);
  if (!window) return PixelRegion();
  return PixelRegion::FromRect(RECT{0, 0, ClientWidth(*window), ClientHeight(*window)});
}

// The region is taken in device coordinates, without the viewport origin. A null handle removes
// the clip, while a handle that is no region leaves it as it was.
int WINAPI SelectClipRgn(HDC dc, HRGN rgn) {
  DcData* data = FindDc(dc);
  if (!data) return ERROR;
  if (!rgn) {
    data->state.clip.reset();
    return SIMPLEREGION;
  }
  GdiObject* region = FindGdi(rgn, GdiKind::region);
  if (!region) return ERROR;
  data->state.clip = region->region.region;  // a copy: the caller keeps and deletes its region
  return RegionKind(*data->state.clip);
}

// No stored clip means the full device area, which gives the two functions below something to cut
// from.
static PixelRegion CurrentClip(const DcData& data) {
  return data.state.clip ? *data.state.clip : DeviceBounds(data);
}

// Takes logical coordinates: with the viewport at (10, 20), (0, 0)-(50, 50) is stored as (10,
// 20)-(60, 70).
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DcData* data = FindDc(dc);
  if (!data) return ERROR;
  RECT rect = OffsetRectBy(RECT{left, top, right, bottom}, data->state.viewport.x, data->state.viewport.y);
  data->state.clip = CurrentClip(*data).Intersect(rect);
  return RegionKind(*data->state.clip);
}

int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DcData* data = FindDc(dc);
  if (!data) return ERROR;
  RECT rect = OffsetRectBy(RECT{left, top, right, bottom}, data->state.viewport.x, data->state.viewport.y);
  data->state.clip = CurrentClip(*data).Combine(PixelRegion::FromRect(rect), PixelRegion::Op::subtract);
  return RegionKind(*data->state.clip);
}

int WINAPI GetClipBox(HDC dc, LPRECT rect) {
  DcData* data = FindDc(dc);
  if (!data || !rect) return ERROR;
  // SelectClipRgn can store a region larger than the device, so the bounds are applied again here.
  // The box is then moved back to logical coordinates.
  PixelRegion clip = CurrentClip(*data).Combine(DeviceBounds(*data), PixelRegion::Op::intersect);
  *rect = OffsetRectBy(clip.Bounds(), -data->state.viewport.x, -data->state.viewport.y);
  return RegionKind(clip);
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  if (!FindDc(dc)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    // Millimetres at 96 pixels per inch: 1920 pixels give 1920 * 254 / 960 = 508. Multiplying
    // first keeps the integer division from losing precision.
    case HORZSIZE: return GetSystemMetrics(SM_CXSCREEN) * 254 / 960;
    case VERTSIZE: return GetSystemMetrics(SM_CYSCREEN) * 254 / 960;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    default: return 0;
  }
}

// The product is formed in 64 bits, so it can't overflow. MulDiv(-7, 1, 2) works on 7: (7 + 1) / 2
// = 4, then the sign makes it -4. A zero denominator or a result beyond 32 bits gives -1, which
// can also be a genuine result.
int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  // Widened before negating, because the lowest int has no positive counterpart in 32 bits.
  long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
  long long magnitude = product < 0 ? -product : product;
  // Rounds half away from zero, as the SDK does.
  long long result = (magnitude + divisor / 2) / divisor;
  if ((product < 0) != (denominator < 0)) result = -result;
  if (result > 0x7FFFFFFF || result < -0x7FFFFFFFLL - 1) return -1;
  return static_cast<int>(result);
}
