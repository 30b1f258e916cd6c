// A graphics' clip, visibility tests, saved states and containers. The clip is kept in
// device pixels; it is set and read through the world and page transforms of the moment.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::Graphics;
using gdiplus::Live;

namespace {

// World coordinates to device pixels (from the origin), without the pixel offset.
cairo_matrix_t WorldToDevice(const Graphics& g) {
  // The page factor has to match the one in BeginDraw, or clips and shapes would part. With
  // page_scale 2 in UnitWorld and a world translation of 10, x = 3 gives (3 + 10) * 2 = 26; the
  // origin is not added, since the clip is counted from it.
  double page = g.page_unit == UnitWorld ? g.page_scale : g.page_scale * gdiplus::UnitToPixels(g.page_unit, g.dpi);
  cairo_matrix_t m = g.world, scale;
  cairo_matrix_init_scale(&scale, page, page);
  gdiplus::MultiplyMatrix(m, scale, MatrixOrderAppend);
  return m;
}

// Takes the matrix by value because cairo_matrix_invert overwrites it; the caller's stays as it
// was.
bool Invertible(cairo_matrix_t m) { return cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS; }

bool ValidMode(CombineMode mode) { return mode >= CombineModeReplace && mode <= CombineModeComplement; }

// Combines the clip with `area` (device pixels, consumed).
Status CombineClip(Graphics& g, cairo_region_t* area, CombineMode mode) {
  // The region is destroyed on refusal as well, so callers hand it over and never free it,
  // whatever the status.
  if (!ValidMode(mode)) {
    cairo_region_destroy(area);
    return InvalidParameter;
  }
  // A null clip means no limit, but combining needs a real region: excluding a rectangle from an
  // unlimited clip must leave everything around it.
  if (g.clip == nullptr) g.clip = gdiplus::InfiniteRegion();
  gdiplus::CombineRegions(g.clip, area, mode);
  cairo_region_destroy(area);
  return Ok;
}

// The clip as the caller sees it, in world coordinates; new.
cairo_region_t* ClipInWorld(const Graphics& g) {
  // Even without a clip the caller gets a region of its own to destroy or keep.
  if (g.clip == nullptr) return gdiplus::InfiniteRegion();
  cairo_matrix_t back = WorldToDevice(g);
  // With a transform that cannot be undone, the device region is handed out as it stands.
  if (cairo_matrix_invert(&back) != CAIRO_STATUS_SUCCESS) return cairo_region_copy(g.clip);
  return gdiplus::TransformedRegion(g.clip, back);
}

// The clip within the surface the graphics draws on.
cairo_region_t* VisibleClip(const Graphics& g) {
  cairo_surface_t* target = cairo_get_target(g.cr);
  // The surface in clip coordinates, which count from the origin: with origin_x 5 and a width of
  // 100 it runs from -5 to 95. The target must be an image surface, as cairo gives a size of 0 for
  // other kinds.
  cairo_rectangle_int_t surface{static_cast<int>(-g.origin_x), static_cast<int>(-g.origin_y),
                                cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
  cairo_region_t* visible = cairo_region_create_rectangle(&surface);
  // The surface alone is the limit when there is no clip. The caller destroys the result.
  if (g.clip != nullptr) cairo_region_intersect(visible, g.clip);
  return visible;
}

// Gives the box around the area once it is taken back to world coordinates, so under a rotation it
// can be larger than the area. Region extents are integers, hence the whole numbers. The area
// passed in remains the caller's.
RectF BoundsInWorld(const Graphics& g, cairo_region_t* device_area) {
  cairo_matrix_t back = WorldToDevice(g);
  cairo_matrix_invert(&back);
  cairo_region_t* world = gdiplus::TransformedRegion(device_area, back);
  cairo_rectangle_int_t box;
  cairo_region_get_extents(world, &box);
  cairo_region_destroy(world);
  return RectF{static_cast<REAL>(box.x), static_cast<REAL>(box.y), static_cast<REAL>(box.width),
               static_cast<REAL>(box.height)};
}

Rect ToRect(const RectF& r) {
  // The casts cut off fractions, but both callers pass bounds that are whole numbers already.
  return Rect{static_cast<INT>(r.X), static_cast<INT>(r.Y), static_cast<INT>(r.Width), static_cast<INT>(r.Height)};
}

gdiplus::Graphics::SavedState Capture(Graphics& g) {
  // The values are given by position, so they must follow the order of the fields in SavedState.
  // The clip is copied because CombineClip and GdipTranslateClip change the current one in place,
  // which would otherwise alter the saved state too.
  return {g.next_state_id++, g.world, g.clip ? cairo_region_copy(g.clip) : nullptr, g.smoothing, g.pixel_offset,
          g.interpolation, g.text_hint, g.compositing, g.compositing_quality, g.page_unit, g.page_scale};
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipSetClipGraphics(GpGraphics* graphics, GpGraphics* source, CombineMode mode) {
  Graphics* g = Live<Graphics>(graphics);
  Graphics* other = Live<Graphics>(source);
  if (g == nullptr || other == nullptr) return InvalidParameter;
  // CombineClip destroys what it is given, so the source's clip is copied; this also lets a
  // graphics be its own source. The pixels are taken as they are, with neither side's transform
  // applied.
  return CombineClip(*g, other->clip ? cairo_region_copy(other->clip) : gdiplus::InfiniteRegion(), mode);
}

Status WINAPI Gdiplus::DllExports::GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height,
                                                   CombineMode mode) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || !gdiplus::FiniteValues({x, y, width, height})) return InvalidParameter;
  // The rectangle is turned into pixels with the transform of this moment, so changing the
  // transform later does not move the clip.
  return CombineClip(*g, gdiplus::RegionOfRect(x, y, width, height, WorldToDevice(*g)), mode);
}

Status WINAPI Gdiplus::DllExports::GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height,
                                                    CombineMode mode) {
  return GdipSetClipRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height), mode);
}

Status WINAPI Gdiplus::DllExports::GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode) {
  Graphics* g = Live<Graphics>(graphics);
  gdiplus::Path* held = Live<gdiplus::Path>(path);
  if (g == nullptr || held == nullptr) return InvalidParameter;
  return CombineClip(*g, gdiplus::RegionOfPath(*held, WorldToDevice(*g)), mode);
}

Status WINAPI Gdiplus::DllExports::GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode) {
  Graphics* g = Live<Graphics>(graphics);
  gdiplus::Region* held = Live<gdiplus::Region>(region);
  if (g == nullptr || held == nullptr) return InvalidParameter;
  // The transformed region is a new one, so CombineClip can consume it while the caller's region
  // object keeps its area.
  return CombineClip(*g, gdiplus::TransformedRegion(held->area, WorldToDevice(*g)), mode);
}

// A GDI region is in device pixels already.
Status WINAPI Gdiplus::DllExports::GdipSetClipHrgn(GpGraphics* graphics, HRGN hrgn, CombineMode mode) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr) return InvalidParameter;
  cairo_region_t* area = gdiplus::RegionOfHrgn(hrgn);
  // Leaves before CombineClip, so the clip stays as it was.
  if (area == nullptr) return InvalidParameter;
  return CombineClip(*g, area, mode);
}

Status WINAPI Gdiplus::DllExports::GdipResetClip(GpGraphics* graphics) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr) return InvalidParameter;
  if (g->clip) cairo_region_destroy(g->clip);
  // Null stands for no limit, and it also keeps the destructor from destroying the old region a
  // second time.
  g->clip = nullptr;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipTranslateClip(GpGraphics* graphics, REAL dx, REAL dy) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || !gdiplus::FiniteValues({dx, dy})) return InvalidParameter;
  if (g->clip == nullptr) return Ok;  // an infinite clip stays infinite
  cairo_matrix_t m = WorldToDevice(*g);
  double ddx = dx, ddy = dy;
  // A distance ignores the translation part of the matrix. With page_scale 2 and a world
  // translation of 100, dx = 3 moves the clip by 6 pixels, where transforming it as a point would
  // give 206.
  cairo_matrix_transform_distance(&m, &ddx, &ddy);
  // Regions hold whole pixels, so the shift is rounded to the nearest one, halves away from zero:
  // 2.5 becomes 3 and -2.5 becomes -3.
  cairo_region_translate(g->clip, static_cast<int>(std::lround(ddx)), static_cast<int>(std::lround(ddy)));
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipTranslateClipI(GpGraphics* graphics, INT dx, INT dy) {
  return GdipTranslateClip(graphics, static_cast<REAL>(dx), static_cast<REAL>(dy));
}

Status WINAPI Gdiplus::DllExports::GdipGetClip(GpGraphics* graphics, GpRegion* region) {
  Graphics* g = Live<Graphics>(graphics);
  gdiplus::Region* held = Live<gdiplus::Region>(region);
  if (g == nullptr || held == nullptr) return InvalidParameter;
  // The region object owns its area, so the old one is released before the new one takes its
  // place; ClipInWorld returns a fresh region, so no copy is needed.
  cairo_region_destroy(held->area);
  held->area = ClipInWorld(*g);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || rect == nullptr) return InvalidParameter;
  // Without a clip the answer is a fixed rectangle from -4194304 to 4194304 on both axes, whatever
  // the transforms are.
  cairo_region_t* area = g->clip ? cairo_region_copy(g->clip) : gdiplus::InfiniteRegion();
  *rect = g->clip ? BoundsInWorld(*g, area) : RectF{-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f};
  cairo_region_destroy(area);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetClipBoundsI(GpGraphics* graphics, GpRect* rect) {
  RectF real{};
  if (rect == nullptr) return InvalidParameter;
  Status status = GdipGetClipBounds(graphics, &real);
  // The caller's rectangle is written on success alone, so a failed call leaves it unchanged.
  if (status == Ok) *rect = ToRect(real);
  return status;
}

Status WINAPI Gdiplus::DllExports::GdipGetVisibleClipBounds(GpGraphics* graphics, GpRectF* rect) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || rect == nullptr) return InvalidParameter;
  // Unlike GdipGetClipBounds this is limited by the surface too. With no clip, no origin and
  // page_scale 2, a surface of 100 by 50 pixels comes back as 50 by 25.
  cairo_region_t* visible = VisibleClip(*g);
  *rect = BoundsInWorld(*g, visible);
  cairo_region_destroy(visible);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetVisibleClipBoundsI(GpGraphics* graphics, GpRect* rect) {
  RectF real{};
  if (rect == nullptr) return InvalidParameter;
  Status status = GdipGetVisibleClipBounds(graphics, &real);
  if (status == Ok) *rect = ToRect(real);
  return status;
}

Status WINAPI Gdiplus::DllExports::GdipIsClipEmpty(GpGraphics* graphics, BOOL* result) {
  Graphics* g = Live<Graphics>(graphics);
  // A null clip has no limit and so counts as not empty.
  if (g == nullptr || result == nullptr) return InvalidParameter;
  *result = g->clip != nullptr && cairo_region_is_empty(g->clip) ? TRUE : FALSE;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleClipEmpty(GpGraphics* graphics, BOOL* result) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || result == nullptr) return InvalidParameter;
  // A clip that lies wholly off the surface counts as empty here, though GdipIsClipEmpty would say
  // otherwise.
  cairo_region_t* visible = VisibleClip(*g);
  *result = cairo_region_is_empty(visible) ? TRUE : FALSE;
  cairo_region_destroy(visible);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height,
                                                     BOOL* result) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || result == nullptr || !gdiplus::FiniteValues({x, y, width, height})) return InvalidParameter;
  cairo_region_t* visible = VisibleClip(*g);
  cairo_matrix_t to_device = WorldToDevice(*g);
  // A width or height of zero or less becomes a sliver of 0.001, so a degenerate rectangle can
  // still be tested. Such a sliver mostly covers no pixel centre and goes on to the branch below.
  cairo_region_t* area = gdiplus::RegionOfRect(x, y, std::max<REAL>(width, 1e-3f), std::max<REAL>(height, 1e-3f),
                                               to_device);
  if (cairo_region_is_empty(area)) {
    // Too small to cover a pixel centre once turned: the pixel under its centre stands for it.
    double cx = x + width / 2.0, cy = y + height / 2.0;
    cairo_matrix_transform_point(&to_device, &cx, &cy);
    // With no transform, a rectangle at (10, 10) of size zero has its centre there and is judged
    // by pixel (10, 10).
    cairo_rectangle_int_t pixel{static_cast<int>(std::floor(cx)), static_cast<int>(std::floor(cy)), 1, 1};
    cairo_region_union_rectangle(area, &pixel);
  }
  // The area is cut down in place; one pixel left over is enough for the rectangle to count as
  // visible.
  cairo_region_intersect(area, visible);
  *result = cairo_region_is_empty(area) ? FALSE : TRUE;
  cairo_region_destroy(area);
  cairo_region_destroy(visible);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height,
                                                      BOOL* result) {
  return GdipIsVisibleRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height), result);
}

Status WINAPI Gdiplus::DllExports::GdipIsVisiblePoint(GpGraphics* graphics, REAL x, REAL y, BOOL* result) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || result == nullptr || !gdiplus::FiniteValues({x, y})) return InvalidParameter;
  cairo_matrix_t m = WorldToDevice(*g);
  double dx = x, dy = y;
  cairo_matrix_transform_point(&m, &dx, &dy);
  // The point is tested by the pixel it falls in, found with floor: -0.5 belongs to pixel -1,
  // while a plain cast would move it to pixel 0 and call it visible.
  cairo_region_t* visible = VisibleClip(*g);
  *result = cairo_region_contains_point(visible, static_cast<int>(std::floor(dx)), static_cast<int>(std::floor(dy)))
                ? TRUE
                : FALSE;
  cairo_region_destroy(visible);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisiblePointI(GpGraphics* graphics, INT x, INT y, BOOL* result) {
  return GdipIsVisiblePoint(graphics, static_cast<REAL>(x), static_cast<REAL>(y), result);
}

Status WINAPI Gdiplus::DllExports::GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || state == nullptr) return InvalidParameter;
  // The caller gets an id and not a position in the list. Several states may be open at once, and
  // any of them can be restored.
  g->saved.push_back(Capture(*g));
  *state = g->saved.back().id;
  return Ok;
}

// Goes back to the state saved as `state`; states saved after it go too.
Status WINAPI Gdiplus::DllExports::GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr) return InvalidParameter;
  auto found = std::find_if(g->saved.begin(), g->saved.end(), [&](const auto& s) { return s.id == state; });
  if (found == g->saved.end()) return Ok;  // an unknown state changes nothing
  // This copy takes over the clip pointer, as the entry itself is erased below. The loop therefore
  // starts one past it: destroying its clip as well would leave the graphics with a freed region.
  Graphics::SavedState restored = *found;
  for (auto it = found + 1; it != g->saved.end(); ++it)
    if (it->clip) cairo_region_destroy(it->clip);
  g->saved.erase(found, g->saved.end());
  // The current clip is released before its pointer is overwritten; from then on the graphics owns
  // the restored one. The state is used up, so restoring the same id again finds nothing.
  if (g->clip) cairo_region_destroy(g->clip);
  g->clip = restored.clip;
  g->world = restored.world;
  g->smoothing = restored.smoothing;
  g->pixel_offset = restored.pixel_offset;
  g->interpolation = restored.interpolation;
  g->text_hint = restored.text_hint;
  g->compositing = restored.compositing;
  g->compositing_quality = restored.compositing_quality;
  g->page_unit = restored.page_unit;
  g->page_scale = restored.page_scale;
  return Ok;
}

// A container maps `source` (in `unit`) onto `destination` for what is drawn inside it.
Status WINAPI Gdiplus::DllExports::GdipBeginContainer(GpGraphics* graphics, const GpRectF* destination,
                                                      const GpRectF* source, GpUnit unit, GraphicsContainer* state) {
  Graphics* g = Live<Graphics>(graphics);
  if (g == nullptr || destination == nullptr || source == nullptr || state == nullptr) return InvalidParameter;
  // The source size is a divisor below, so zero has to be turned away here.
  if (unit < UnitWorld || unit > UnitMillimeter || source->Width == 0 || source->Height == 0) return InvalidParameter;
  double per_unit = gdiplus::UnitToPixels(unit, g->dpi);
  cairo_matrix_t map;
  // Cairo's translate and scale act before what the matrix already holds, so the steps run in
  // reverse: source origin off, scale, destination origin on. With per_unit 1, a source at 10 of
  // width 100 and a destination at 50 of width 200, x = 60 goes to (60 - 10) * 2 + 50 = 150.
  cairo_matrix_init_translate(&map, destination->X, destination->Y);
  cairo_matrix_scale(&map, destination->Width / (source->Width * per_unit),
                     destination->Height / (source->Height * per_unit));
  cairo_matrix_translate(&map, -source->X * per_unit, -source->Y * per_unit);
  // A destination without width or height fails here. The test comes before Capture, so a refused
  // container leaves no saved state behind.
  if (!Invertible(map)) return InvalidParameter;
  g->saved.push_back(Capture(*g));
  *state = g->saved.back().id;
  // Prepended, so coordinates inside the container pass through the map first and then the outer
  // world transform, which the saved state keeps for GdipEndContainer.
  gdiplus::MultiplyMatrix(g->world, map, MatrixOrderPrepend);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipBeginContainerI(GpGraphics* graphics, const GpRect* destination,
                                                       const GpRect* source, GpUnit unit, GraphicsContainer* state) {
  // Both are read just below, so they are checked here; GdipBeginContainer will see the addresses
  // of the local copies, which are not null.
  if (destination == nullptr || source == nullptr) return InvalidParameter;
  RectF d{static_cast<REAL>(destination->X), static_cast<REAL>(destination->Y), static_cast<REAL>(destination->Width),
          static_cast<REAL>(destination->Height)};
  RectF s{static_cast<REAL>(source->X), static_cast<REAL>(source->Y), static_cast<REAL>(source->Width),
          static_cast<REAL>(source->Height)};
  return GdipBeginContainer(graphics, &d, &s, unit, state);
}

Status WINAPI Gdiplus::DllExports::GdipBeginContainer2(GpGraphics* graphics, GraphicsContainer* state) {
  // A container without a mapping is a plain saved state. Both kinds share one list and one run of
  // ids.
  return GdipSaveGraphics(graphics, state);
}

Status WINAPI Gdiplus::DllExports::GdipEndContainer(GpGraphics* graphics, GraphicsContainer state) {
  // Ending a container also drops the states and containers opened inside it, even those not ended
  // themselves.
  return GdipRestoreGraphics(graphics, state);
}

Status WINAPI Gdiplus::DllExports::GdipComment(GpGraphics* graphics, UINT size, const BYTE* data) {
  // The data is not read or kept; a null pointer is accepted when the size is 0.
  if (Live<Graphics>(graphics) == nullptr || (size > 0 && data == nullptr)) return InvalidParameter;
  return Ok;
}
