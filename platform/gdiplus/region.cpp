// Regions as unions of whole-pixel rectangles (cairo regions); paths and transformed
// rectangles are rasterised into them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::FiniteValues;
using gdiplus::Live;
using gdiplus::Region;

namespace {

// Both this edge and the doubled width, 8388608, are exactly representable as a float, so an
// infinite region's bounds come through the REAL calls without rounding.
constexpr int kInfiniteEdge = 4194304;  // GDI+'s infinite region: 8388608 wide, centred on 0
// Bounds the A8 mask to 8192 by 8192 pixels, about 64 MB. A larger shape keeps its left and top
// and is cut at the right and bottom.
constexpr int kRasterLimit = 8192;      // the largest side a path is rasterised at

cairo_rectangle_int_t InfiniteRect() { return {-kInfiniteEdge, -kInfiniteEdge, 2 * kInfiniteEdge, 2 * kInfiniteEdge}; }

cairo_rectangle_int_t PixelRect(double x, double y, double width, double height) {
  // A negative size is turned round, and the origin must move first, while width still has its
  // sign: x = 10 with width -4 becomes x = 6 with width 4.
  if (width < 0) x += width, width = -width;
  if (height < 0) y += height, height = -height;
  // Clamping comes before the cast to int and keeps every result inside the infinite rectangle, so
  // the subtractions below cannot overflow.
  auto edge = [](double v) { return static_cast<int>(std::clamp<double>(std::lround(v), -kInfiniteEdge, kInfiniteEdge)); };
  int left = edge(x), top = edge(y), right = edge(x + width), bottom = edge(y + height);
  return {left, top, right - left, bottom - top};
}

// Fills `build` (in its own coordinates) into a new region, through an A8 mask.
cairo_region_t* Rasterise(const std::function<void(cairo_t*)>& build) {
  // `build` runs twice, first on this throwaway 1 by 1 surface to measure, then on the real mask.
  // It must therefore add the same path each time and leave the filling to this function. The tiny
  // surface does no harm, as cairo's fill extents ignore surface size.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* measure = cairo_create(probe);
  build(measure);
  // The path is held in device space; measure it there, not in the user space `build` left.
  cairo_identity_matrix(measure);
  double x1, y1, x2, y2;
  cairo_fill_extents(measure, &x1, &y1, &x2, &y2);
  cairo_destroy(measure);
  cairo_surface_destroy(probe);
  cairo_region_t* out = cairo_region_create();
  // Rounds outwards so that partly touched pixels get a place in the mask: extents from 2.3 to 5.1
  // give left 2 and width 6 - 2 = 4.
  int left = static_cast<int>(std::floor(std::max(x1, -1.0 * kInfiniteEdge)));
  int top = static_cast<int>(std::floor(std::max(y1, -1.0 * kInfiniteEdge)));
  int width = std::min(static_cast<int>(std::ceil(x2)) - left, kRasterLimit);
  int height = std::min(static_cast<int>(std::ceil(y2)) - top, kRasterLimit);
  // An empty path has zero extents and ends here with an empty region, not a null one.
  if (width <= 0 || height <= 0) return out;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(mask);
  // Moves the shape's top left to the mask's origin. It has to come before `build`, whose own
  // transform is then applied on top; a `build` that replaced the matrix instead of adding to it
  // would lose this shift.
  cairo_translate(cr, -left, -top);
  // Without antialiasing a pixel is either fully in or fully out, so the non-zero test below means
  // inside and not merely touched by a soft edge.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  build(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Pending drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  // Rows are padded for alignment, so stepping by the stride, not the width, finds the next row.
  int stride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + y * stride;
    // Joins neighbouring set pixels into one span, so the region takes one union per run. With
    // left = 10 and pixels 3 to 5 set, run is 3, x stops at 6 and the span starts at 13 with width
    // 3. The loop header has no step because both branches advance x.
    for (int x = 0; x < width;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      int run = x;
      while (x < width && row[x] != 0) ++x;
      cairo_rectangle_int_t span{left + run, top + y, x - run, 1};
      cairo_region_union_rectangle(out, &span);
    }
  }
  cairo_surface_destroy(mask);
  return out;
}

void Combine(Region& target, cairo_region_t* other, CombineMode mode) { gdiplus::CombineRegions(target.area, other, mode); }

}  // namespace

// `target` is a reference because replace and complement free the old region and put a new one in
// its place, while the remaining modes edit it directly. `other` stays the caller's. It must not
// be the same object as `target`: replace destroys the target before it copies `other`.
void gdiplus::CombineRegions(cairo_region_t*& target, const cairo_region_t* other_const, CombineMode mode) {
  cairo_region_t* area = target;
  auto* other = const_cast<cairo_region_t*>(other_const);
  switch (mode) {
    case CombineModeReplace:
      cairo_region_destroy(area);
      target = cairo_region_copy(other);
      break;
    case CombineModeIntersect: cairo_region_intersect(area, other); break;
    case CombineModeUnion: cairo_region_union(area, other); break;
    case CombineModeXor: cairo_region_xor(area, other); break;
    case CombineModeExclude: cairo_region_subtract(area, other); break;
    case CombineModeComplement: {
      // Complement is `other` minus the target, the reverse of exclude. cairo subtracts from its
      // first argument in place, so the work is done on a copy of `other`.
      cairo_region_t* result = cairo_region_copy(other);
      cairo_region_subtract(result, area);
      cairo_region_destroy(area);
      target = result;
      break;
    }
  }
}

namespace {

// CombineRegions has no default case, so a mode outside this range would silently change nothing;
// callers test it first to report an error.
bool ValidMode(CombineMode mode) { return mode >= CombineModeReplace && mode <= CombineModeComplement; }

// Takes ownership of `other` and frees it on both paths. Callers build that region inside the
// argument list, before the handle has been checked, so returning early without the destroy would
// leak it.
Status CombineWith(GpRegion* region, cairo_region_t* other, CombineMode mode) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !ValidMode(mode)) {
    cairo_region_destroy(other);
    return InvalidParameter;
  }
  Combine(*held, other, mode);
  cairo_region_destroy(other);
  return Ok;
}

cairo_region_t* RectRegion(const cairo_rectangle_int_t& rect) { return cairo_region_create_rectangle(&rect); }

}  // namespace

// Returns a new region that the caller must destroy; `area` is only read. The method depends on
// whether the matrix keeps rectangles upright.
cairo_region_t* gdiplus::TransformedRegion(const cairo_region_t* area, const cairo_matrix_t& m) {
  int count = cairo_region_num_rectangles(area);
  // Without rotation or shear each rectangle maps to a rectangle, so edges can be computed
  // directly and kRasterLimit does not apply. A quarter turn has non-zero xy and yx and takes the
  // raster route.
  if (m.xy == 0 && m.yx == 0) {
    cairo_region_t* out = cairo_region_create();
    for (int i = 0; i < count; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(area, i, &r);
      // A mirroring scale gives a negative width, which PixelRect turns round: x = 2, width = 3
      // under a scale of -1 covers -5 to -2. When shrinking, a rectangle may round to zero width
      // and add nothing.
      cairo_rectangle_int_t moved =
          PixelRect(r.x * m.xx + m.x0, r.y * m.yy + m.y0, r.width * m.xx, r.height * m.yy);
      cairo_region_union_rectangle(out, &moved);
    }
    return out;
  }
  // All rectangles go into one path and are rasterised together, so a turned region is filled as a
  // whole rather than piece by piece.
  return Rasterise([&](cairo_t* cr) {
    cairo_transform(cr, &m);
    for (int i = 0; i < count; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(area, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
  });
}

cairo_region_t* gdiplus::RegionOfPath(const Path& path, const cairo_matrix_t& m) {
  return Rasterise([&](cairo_t* cr) {
    cairo_transform(cr, &m);
    // The fill rule is part of what the path means: where outlines overlap, even-odd may leave
    // holes that winding fills. It is set inside the callback so that both the measuring and the
    // drawing context use it.
    cairo_set_fill_rule(cr, path.fill_mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    AppendPath(cr, path);
  });
}

cairo_region_t* gdiplus::RegionOfRect(double x, double y, double width, double height, const cairo_matrix_t& m) {
  // An upright rectangle skips the mask and keeps its full size; only a turned or sheared one is
  // rasterised, with the size limit that brings.
  if (m.xy == 0 && m.yx == 0)
    return RectRegion(PixelRect(x * m.xx + m.x0, y * m.yy + m.y0, width * m.xx, height * m.yy));
  return Rasterise([&](cairo_t* cr) {
    cairo_transform(cr, &m);
    cairo_rectangle(cr, x, y, width, height);
  });
}

cairo_region_t* gdiplus::InfiniteRegion() { return RectRegion(InfiniteRect()); }

cairo_region_t* gdiplus::RegionOfHrgn(HRGN hrgn) {
  RECT box{};
  // Null reports a missing or invalid handle, for which GetRgnBox gives 0. A valid but empty
  // region returns an empty cairo region below, so callers can tell the two apart.
  if (hrgn == nullptr || GetRgnBox(hrgn, &box) == 0) return nullptr;
  cairo_region_t* out = cairo_region_create();
  // Held in 64 bits so that the product in the area test cannot overflow.
  std::int64_t width = box.right - box.left, height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return out;
  constexpr std::int64_t kProbeLimit = 4LL << 20;
  // The exact shape costs a PtInRegion call per pixel, so beyond 4194304 pixels the bounding box
  // is taken instead. A box of 2048 by 2048 is just at the limit and is still probed.
  if (width * height > kProbeLimit) {
    cairo_rectangle_int_t r{box.left, box.top, static_cast<int>(width), static_cast<int>(height)};
    cairo_region_union_rectangle(out, &r);
    return out;
  }
  // Scans for runs as Rasterise does, asking GDI about each pixel. The box's right and bottom
  // edges are exclusive, like those of the spans produced.
  for (LONG y = box.top; y < box.bottom; ++y) {
    for (LONG x = box.left; x < box.right;) {
      if (!PtInRegion(hrgn, x, y)) {
        ++x;
        continue;
      }
      LONG run = x;
      while (x < box.right && PtInRegion(hrgn, x, y)) ++x;
      cairo_rectangle_int_t span{run, y, x - run, 1};
      cairo_region_union_rectangle(out, &span);
    }
  }
  return out;
}

// Adds to the current path and does not fill or clip; that is left to the caller.
void gdiplus::AddRegionRects(cairo_t* cr, const cairo_region_t* area) {
  int count = cairo_region_num_rectangles(area);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(area, i, &r);
    // Coordinates are cut to a million either way, well inside the range of cairo's fixed-point
    // numbers, so an infinite region becomes a rectangle from -1000000 to 1000000. What lies
    // wholly outside is dropped by the size test below.
    double left = std::max(r.x, -1000000), top = std::max(r.y, -1000000);
    double right = std::min(r.x + r.width, 1000000), bottom = std::min(r.y + r.height, 1000000);
    if (right > left && bottom > top) cairo_rectangle(cr, left, top, right - left, bottom - top);
  }
}

namespace {

// The graphics is only checked for being live. Regions are held in whole pixels, and the queries
// below take nothing from its transform or clip.
bool NeedsGraphics(GpGraphics* graphics) { return Live<gdiplus::Graphics>(graphics) != nullptr; }

template <class Rect>
Status Scans(GpRegion* region, Rect* rects, INT* count, GpMatrix* matrix) {
  // Serves both the counting call and the two that fetch rectangles; null `rects` means count
  // only. `count` is output alone and is not read as a capacity, so the array must have room for
  // every scan, as counted beforehand with the same matrix.
  Region* held = Live<Region>(region);
  gdiplus::Matrix* m = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || m == nullptr || count == nullptr) return InvalidParameter;
  cairo_region_t* area = gdiplus::TransformedRegion(held->area, m->m);
  int total = cairo_region_num_rectangles(area);
  if (rects != nullptr)
    for (int i = 0; i < total; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(area, i, &r);
      // The casts follow the type of the rectangle's X, which lets one template fill both the REAL
      // and the INT form.
      rects[i] = Rect{static_cast<decltype(Rect::X)>(r.x), static_cast<decltype(Rect::X)>(r.y),
                      static_cast<decltype(Rect::X)>(r.width), static_cast<decltype(Rect::X)>(r.height)};
    }
  *count = total;
  cairo_region_destroy(area);
  return Ok;
}

// The serialised form: a tag, the count, then x, y, width, height per rectangle.
constexpr std::uint32_t kDataTag = 0x4e475254;  // "TRGN"

}  // namespace

// A new region covers everything, not nothing, so intersecting it with a shape gives that shape.
// GdipSetEmpty provides the opposite start.
Status WINAPI Gdiplus::DllExports::GdipCreateRegion(GpRegion** region) {
  if (region == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<Region>();
  cairo_rectangle_int_t all = InfiniteRect();
  cairo_region_union_rectangle(made->area, &all);
  return gdiplus::HandOut(std::move(made), region);
}

Status WINAPI Gdiplus::DllExports::GdipCreateRegionRect(const GpRectF* rect, GpRegion** region) {
  // NaN and infinity are stopped here because PixelRect's rounding has no defined result for them.
  if (rect == nullptr || region == nullptr || !FiniteValues({rect->X, rect->Y, rect->Width, rect->Height}))
    return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<Region>();
  cairo_rectangle_int_t r = PixelRect(rect->X, rect->Y, rect->Width, rect->Height);
  cairo_region_union_rectangle(made->area, &r);
  return gdiplus::HandOut(std::move(made), region);
}

Status WINAPI Gdiplus::DllExports::GdipCreateRegionRectI(const GpRect* rect, GpRegion** region) {
  // Only `rect` needs a test here, since it is read at once; a null `region` is caught by the call
  // this forwards to.
  if (rect == nullptr) return InvalidParameter;
  RectF real{static_cast<REAL>(rect->X), static_cast<REAL>(rect->Y), static_cast<REAL>(rect->Width),
             static_cast<REAL>(rect->Height)};
  return GdipCreateRegionRect(&real, region);
}

Status WINAPI Gdiplus::DllExports::GdipCreateRegionPath(GpPath* path, GpRegion** region) {
  gdiplus::Path* held = Live<gdiplus::Path>(path);
  if (held == nullptr || region == nullptr) return InvalidParameter;
  auto made = std::make_unique<Region>();
  // A Region is constructed with an area of its own, which must be released before the pointer is
  // overwritten or it would leak. GdipCreateRegionHrgn does the same.
  cairo_region_destroy(made->area);
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  // The identity matrix leaves the path's coordinates as they are, so path units become pixels one
  // for one.
  made->area = gdiplus::RegionOfPath(*held, identity);
  return gdiplus::HandOut(std::move(made), region);
}

Status WINAPI Gdiplus::DllExports::GdipCreateRegionHrgn(HRGN hrgn, GpRegion** region) {
  if (region == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  cairo_region_t* area = gdiplus::RegionOfHrgn(hrgn);
  if (area == nullptr) return InvalidParameter;
  auto made = std::make_unique<Region>();
  cairo_region_destroy(made->area);
  // Ownership of `area` passes to the new region, so it is not destroyed here.
  made->area = area;
  return gdiplus::HandOut(std::move(made), region);
}

Status WINAPI Gdiplus::DllExports::GdipCreateRegionRgnData(const BYTE* data, INT size, GpRegion** region) {
  // The signed size must cover the 8-byte header, which also keeps the subtraction below from
  // going negative.
  if (data == nullptr || region == nullptr || size < 8) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  std::uint32_t tag = 0, count = 0;
  std::memcpy(&tag, data, 4);
  std::memcpy(&count, data + 4, 4);
  // Dividing the space that is left, rather than multiplying the count, keeps a huge count from
  // overflowing. With size = 40 there is room for (40 - 8) / 16 = 2 rectangles, so a count of 3 is
  // refused; bytes left over are ignored.
  if (tag != kDataTag || count > static_cast<std::uint32_t>((size - 8) / 16)) return InvalidParameter;
  auto made = std::make_unique<Region>();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t v[4];
    // Copied with memcpy because the caller's bytes need not be aligned for integers.
    std::memcpy(v, data + 8 + 16 * i, 16);
    cairo_rectangle_int_t r{v[0], v[1], v[2], v[3]};
    // Empty or negative rectangles are skipped rather than treated as errors. Overlapping ones are
    // harmless, as the union merges them.
    if (r.width > 0 && r.height > 0) cairo_region_union_rectangle(made->area, &r);
  }
  return gdiplus::HandOut(std::move(made), region);
}

Status WINAPI Gdiplus::DllExports::GdipCloneRegion(GpRegion* region, GpRegion** clone) {
  Region* held = Live<Region>(region);
  if (held == nullptr || clone == nullptr) return InvalidParameter;
  // Needs Region's copy constructor to give the clone an area of its own: several combine modes
  // edit the area in place, and a shared one would change both regions.
  return gdiplus::HandOut(std::make_unique<Region>(*held), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteRegion(GpRegion* region) { return gdiplus::Destroy<Region>(region); }

Status WINAPI Gdiplus::DllExports::GdipSetInfinite(GpRegion* region) {
  // Replacing the area keeps the handle the caller holds valid. A bad handle is found in
  // CombineWith, which also frees the rectangle built here.
  return CombineWith(region, RectRegion(InfiniteRect()), CombineModeReplace);
}

Status WINAPI Gdiplus::DllExports::GdipSetEmpty(GpRegion* region) {
  return CombineWith(region, cairo_region_create(), CombineModeReplace);
}

Status WINAPI Gdiplus::DllExports::GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, CombineMode mode) {
  if (rect == nullptr || !FiniteValues({rect->X, rect->Y, rect->Width, rect->Height})) return InvalidParameter;
  // The mode and the region handle are checked in CombineWith, after this rectangle has been
  // built.
  return CombineWith(region, RectRegion(PixelRect(rect->X, rect->Y, rect->Width, rect->Height)), mode);
}

Status WINAPI Gdiplus::DllExports::GdipCombineRegionRectI(GpRegion* region, const GpRect* rect, CombineMode mode) {
  if (rect == nullptr) return InvalidParameter;
  // Integers go straight to PixelRect as doubles, which hold them exactly, so neither a finiteness
  // check nor a step through RectF is needed.
  return CombineWith(region, RectRegion(PixelRect(rect->X, rect->Y, rect->Width, rect->Height)), mode);
}

Status WINAPI Gdiplus::DllExports::GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode) {
  gdiplus::Path* held = Live<gdiplus::Path>(path);
  if (held == nullptr) return InvalidParameter;
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  return CombineWith(region, gdiplus::RegionOfPath(*held, identity), mode);
}

Status WINAPI Gdiplus::DllExports::GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode) {
  Region* with = Live<Region>(other);
  if (with == nullptr) return InvalidParameter;
  // Works on a copy, which lets `region` and `other` be the same handle: replace leaves such a
  // region as it was, and xor empties it.
  return CombineWith(region, cairo_region_copy(with->area), mode);
}

Status WINAPI Gdiplus::DllExports::GdipTranslateRegion(GpRegion* region, REAL dx, REAL dy) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !FiniteValues({dx, dy})) return InvalidParameter;
  // Offsets are rounded to whole pixels on each call and the remainder is not kept, so moving by
  // 0.4 twice moves nothing, while 1.5 moves by 2.
  cairo_region_translate(held->area, static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipTranslateRegionI(GpRegion* region, INT dx, INT dy) {
  return GdipTranslateRegion(region, static_cast<REAL>(dx), static_cast<REAL>(dy));
}

Status WINAPI Gdiplus::DllExports::GdipTransformRegion(GpRegion* region, GpMatrix* matrix) {
  Region* held = Live<Region>(region);
  gdiplus::Matrix* m = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || m == nullptr) return InvalidParameter;
  // TransformedRegion gives back a separate region, so the old area can be freed while the result
  // takes its place. Rounding to pixels happens here, so a transform followed by its inverse may
  // not restore the shape.
  return CombineWith(region, gdiplus::TransformedRegion(held->area, m->m), CombineModeReplace);
}

Status WINAPI Gdiplus::DllExports::GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !NeedsGraphics(graphics) || rect == nullptr) return InvalidParameter;
  cairo_rectangle_int_t box;
  // An empty region gives an all-zero box and still returns Ok.
  cairo_region_get_extents(held->area, &box);
  *rect = RectF{static_cast<REAL>(box.x), static_cast<REAL>(box.y), static_cast<REAL>(box.width),
                static_cast<REAL>(box.height)};
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetRegionBoundsI(GpRegion* region, GpGraphics* graphics, GpRect* rect) {
  RectF real{};
  // Checked here because the call below receives a local rectangle and cannot notice a null
  // `rect`. Going through REAL is exact for whole numbers up to 16777216, which covers the
  // infinite bounds.
  if (rect == nullptr) return InvalidParameter;
  Status status = GdipGetRegionBounds(region, graphics, &real);
  if (status == Ok)
    *rect = Rect{static_cast<INT>(real.X), static_cast<INT>(real.Y), static_cast<INT>(real.Width),
                 static_cast<INT>(real.Height)};
  return status;
}

Status WINAPI Gdiplus::DllExports::GdipGetRegionDataSize(GpRegion* region, UINT* size) {
  Region* held = Live<Region>(region);
  if (held == nullptr || size == nullptr) return InvalidParameter;
  *size = 8 + 16 * static_cast<UINT>(cairo_region_num_rectangles(held->area));
  return Ok;
}

// Writes the layout that GdipCreateRegionRgnData reads: 8 bytes of header and 16 per rectangle, so
// 24 bytes for a single rectangle and 8 for an empty region.
Status WINAPI Gdiplus::DllExports::GdipGetRegionData(GpRegion* region, BYTE* buffer, UINT size, UINT* filled) {
  UINT needed = 0;
  Status status = GdipGetRegionDataSize(region, &needed);
  if (status != Ok) return status;
  // Nothing is written unless everything fits. A null buffer gets the same status as a short one.
  if (buffer == nullptr || size < needed) return InsufficientBuffer;
  // No null test is needed: the size call above has already failed for a handle that is not live.
  Region* held = Live<Region>(region);
  std::uint32_t count = static_cast<std::uint32_t>(cairo_region_num_rectangles(held->area));
  std::memcpy(buffer, &kDataTag, 4);
  std::memcpy(buffer + 4, &count, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(held->area, static_cast<int>(i), &r);
    const std::int32_t v[4] = {r.x, r.y, r.width, r.height};
    std::memcpy(buffer + 8 + 16 * i, v, 16);
  }
  if (filled != nullptr) *filled = needed;
  return Ok;
}

// A new GDI region for the caller; an infinite region gives NULL, as in GDI+.
Status WINAPI Gdiplus::DllExports::GdipGetRegionHRgn(GpRegion* region, GpGraphics* graphics, HRGN* hrgn) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !NeedsGraphics(graphics) || hrgn == nullptr) return InvalidParameter;
  cairo_rectangle_int_t all = InfiniteRect();
  // Tests containment rather than equality, so an area reaching past the infinite rectangle counts
  // as infinite too. The comma expression stores the null handle and then returns Ok, so callers
  // must not take NULL as failure.
  if (cairo_region_contains_rectangle(held->area, &all) == CAIRO_REGION_OVERLAP_IN) return *hrgn = nullptr, Ok;
  // Starts as an empty GDI region that the loop adds to, so an empty source gives a valid, empty
  // handle instead of NULL.
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  int count = cairo_region_num_rectangles(held->area);
  for (int i = 0; i < count && result != nullptr; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(held->area, i, &r);
    // GDI wants corners, not sizes: x = 10 with width 5 becomes 10 to 15, and both systems leave
    // out the right edge.
    HRGN piece = CreateRectRgn(r.x, r.y, r.x + r.width, r.y + r.height);
    CombineRgn(result, result, piece, 2 /* RGN_OR */);
    // CombineRgn has merged the piece's area into the result, so each piece is freed in its own
    // pass to avoid using up GDI handles.
    DeleteObject(piece);
  }
  if (result == nullptr) return OutOfMemory;
  *hrgn = result;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, BOOL* result) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !NeedsGraphics(graphics) || result == nullptr) return InvalidParameter;
  *result = cairo_region_is_empty(held->area) ? TRUE : FALSE;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !NeedsGraphics(graphics) || result == nullptr) return InvalidParameter;
  // The same containment test as in GdipGetRegionHRgn; the two should stay alike, or a region
  // could be called infinite and still yield a handle.
  cairo_rectangle_int_t all = InfiniteRect();
  *result = cairo_region_contains_rectangle(held->area, &all) == CAIRO_REGION_OVERLAP_IN ? TRUE : FALSE;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsEqualRegion(GpRegion* region, GpRegion* other, GpGraphics* graphics,
                                                     BOOL* result) {
  Region* held = Live<Region>(region);
  Region* with = Live<Region>(other);
  // The comparison is about covered pixels, not history: regions built in different orders from
  // different rectangles are equal when they cover the same area.
  if (held == nullptr || with == nullptr || !NeedsGraphics(graphics) || result == nullptr) return InvalidParameter;
  *result = cairo_region_equal(held->area, with->area) ? TRUE : FALSE;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics,
                                                            BOOL* result) {
  Region* held = Live<Region>(region);
  // A point belongs to the pixel it lies in, hence floor and not rounding: 3.9 is in pixel 3 and
  // -0.5 in pixel -1, where a plain cast would give 0.
  if (held == nullptr || !NeedsGraphics(graphics) || result == nullptr || !FiniteValues({x, y}))
    return InvalidParameter;
  *result = cairo_region_contains_point(held->area, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)))
                ? TRUE
                : FALSE;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleRegionPointI(GpRegion* region, INT x, INT y, GpGraphics* graphics,
                                                             BOOL* result) {
  return GdipIsVisibleRegionPoint(region, static_cast<REAL>(x), static_cast<REAL>(y), graphics, result);
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleRegionRect(GpRegion* region, REAL x, REAL y, REAL width, REAL height,
                                                           GpGraphics* graphics, BOOL* result) {
  Region* held = Live<Region>(region);
  if (held == nullptr || !NeedsGraphics(graphics) || result == nullptr || !FiniteValues({x, y, width, height}))
    return InvalidParameter;
  // The rectangle is rounded to pixels as on creation, and partial overlap is enough to count as
  // visible.
  cairo_rectangle_int_t r = PixelRect(x, y, width, height);
  *result = cairo_region_contains_rectangle(held->area, &r) != CAIRO_REGION_OVERLAP_OUT ? TRUE : FALSE;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsVisibleRegionRectI(GpRegion* region, INT x, INT y, INT width, INT height,
                                                            GpGraphics* graphics, BOOL* result) {
  return GdipIsVisibleRegionRect(region, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                                 static_cast<REAL>(height), graphics, result);
}

Status WINAPI Gdiplus::DllExports::GdipGetRegionScansCount(GpRegion* region, UINT* count, GpMatrix* matrix) {
  if (count == nullptr) return InvalidParameter;
  INT total = 0;
  // The type is named because a null pointer gives the template nothing to deduce it from. The
  // total goes through a local, so *count is written only on success.
  Status status = Scans<RectF>(region, nullptr, &total, matrix);
  if (status == Ok) *count = static_cast<UINT>(total);
  return status;
}

Status WINAPI Gdiplus::DllExports::GdipGetRegionScans(GpRegion* region, GpRectF* rects, INT* count, GpMatrix* matrix) {
  // Null has to be refused here, since Scans would take it as a request to count and report
  // success without filling anything.
  if (rects == nullptr) return InvalidParameter;
  return Scans(region, rects, count, matrix);
}

Status WINAPI Gdiplus::DllExports::GdipGetRegionScansI(GpRegion* region, GpRect* rects, INT* count, GpMatrix* matrix) {
  if (rects == nullptr) return InvalidParameter;
  return Scans(region, rects, count, matrix);
}

Status WINAPI Gdiplus::DllExports::GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region) {
  Region* held = Live<Region>(region);
  if (held == nullptr) return InvalidParameter;
  // The shape is the region's own rectangles, which do not overlap, so winding fills each pixel
  // once. The callback refers to the local `held` and so must run before this call returns.
  return gdiplus::FillShape(graphics, brush, FillModeWinding,
                            [&](cairo_t* cr) { gdiplus::AddRegionRects(cr, held->area); });
}
