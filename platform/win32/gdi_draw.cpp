// Filling, lines and the pixel copies (BitBlt, StretchBlt, AlphaBlend).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/win32/gdi_objects.h"

using namespace win32;

namespace {

// One drawing operation on a DC. The destructor hands `bounds`, in DC coordinates, to EndDraw, so
// a caller must set it before returning; left alone it is an empty rectangle. While `cr` is null,
// because Open failed or the pixels were written by hand, the destructor does nothing.
struct Drawing {
  DrawTarget target;
  DcData* dc = nullptr;
  cairo_t* cr = nullptr;
  RECT bounds{0, 0, 0, 0};

  bool Open(HDC hdc) {
    dc = FindDc(hdc);
    if (!dc || !ResolveDrawTarget(hdc, &target)) return false;
    OpenOnTarget(hdc);
    return true;
  }
  // Opens on `target`, already resolved for `hdc`.
  void OpenOnTarget(HDC hdc) {
    cr = BeginDraw(hdc, target);
    // GDI shapes have hard edges, so smoothing is off by default and callers turn it on for curves
    // and slanted lines.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  }
  ~Drawing() {
    if (cr) EndDraw(cr, target, bounds);
  }
};

// Sorts the corners, so a rectangle given backwards, such as left 30 and right 10, becomes 10 to
// 30.
RECT Normalised(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Where a call only writes whole pixels (an opaque fill, an unscaled copy), it writes them
// itself: the same bytes cairo would write, without a context for a few rows.
bool WritesPixelsDirectly(cairo_surface_t* surface) {
  // The format matters because FillDirectly and the row copy treat each pixel as one 32-bit word
  // with alpha in the top byte.
  return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
         cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

RECT SurfaceRect(cairo_surface_t* surface) {
  return RECT{0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}

// An ARGB32 surface's rows, flushed for writing by hand.
class PixelRows {
 public:
  explicit PixelRows(cairo_surface_t* surface) : surface_(surface) {
    // Flushing comes before the data pointer is taken, so that drawing cairo still holds back is
    // in memory and cannot land on top of the hand-written pixels later.
    cairo_surface_flush(surface);
    data_ = cairo_image_surface_get_data(surface);
    stride_ = cairo_image_surface_get_stride(surface);
  }
  // The stride is in bytes, so the offset is added before the cast; the product is widened first
  // so that it does not overflow an int.
  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(data_ + static_cast<std::ptrdiff_t>(y) * stride_); }
  // Must follow the last write, or cairo may go on using what it remembered of the old pixels.
  void Changed() const { cairo_surface_mark_dirty(surface_); }

 private:
  cairo_surface_t* surface_;
  unsigned char* data_;
  int stride_;
};


// Calls `visit` with each rectangle of `clip` within `area`; a one-rectangle clip, the common
// case, needs no region arithmetic.
template <class Visit>
void ForEachClipRect(const PixelRegion& clip, const RECT& area, Visit visit) {
  // A callback may write straight to memory, so it is not called with an empty rectangle here.
  if (clip.IsRectangle()) {
    const RECT part = IntersectRects(clip.Bounds(), area);
    if (!RectIsEmpty(part)) visit(part);
    return;
  }
  for (const RECT& part : clip.Intersect(area).Rects()) visit(part);
}

// `dc_rect` filled with an opaque colour within the target's clip; the surface pixels changed.
RECT FillDirectly(const DrawTarget& target, const RECT& dc_rect, COLORREF colour) {
  // Moves the rectangle from DC to surface coordinates and cuts it to the surface, so that the row
  // writes stay within its memory.
  const RECT area = IntersectRects(OffsetRectBy(dc_rect, target.origin_x, target.origin_y), SurfaceRect(target.surface));
  // COLORREF keeps red in the low byte while the surface keeps blue there, so the channels are
  // reordered: RGB(255, 128, 0) becomes 0xFFFF8000.
  const std::uint32_t pixel = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  const PixelRows rows(target.surface);
  ForEachClipRect(target.clip, area, [&](const RECT& part) {
    for (int y = part.top; y < part.bottom; ++y) FillPixels(rows.Row(y) + part.left, static_cast<std::size_t>(part.right - part.left), pixel);
  });
  rows.Changed();
  // In surface coordinates, as NoteRootChanged is given them. For a clip of several rectangles
  // this is the enclosing box, which may be larger than what was written.
  return IntersectRects(area, target.clip.Bounds());
}

// Fills with an opaque colour, as GDI writes pixels rather than blending.
void FillOpaque(cairo_t* cr, COLORREF colour) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColour(cr, colour);
  cairo_fill(cr);
}

// Null means there is no outline to draw, either because no pen is found or because it is a
// PS_NULL pen; callers then skip the stroke.
GdiObject* CurrentPen(const DcData& dc) {
  GdiObject* pen = FindGdi(dc.state.pen, GdiKind::pen);
  if (!pen || pen->pen.style == PS_NULL) return nullptr;
  return pen;
}

// Null likewise means that the inside of a shape is left as it was.
GdiObject* CurrentBrush(const DcData& dc) {
  GdiObject* brush = FindGdi(dc.state.brush, GdiKind::brush);
  if (!brush || brush->brush.hollow) return nullptr;
  return brush;
}

// A DC pen takes its colour from the DC at the time of drawing, so a colour change applies without
// selecting the pen again.
COLORREF PenColour(const GdiObject& pen, const DcData& dc) { return pen.pen.dc_pen ? dc.state.dc_pen_color : pen.pen.color; }

// Strokes and consumes the current path. The dash lengths are in user units, so the caller must
// have undone any scaling used to build the path.
void StrokeWithPen(cairo_t* cr, const GdiObject& pen, const DcData& dc) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColour(cr, PenColour(pen, dc));
  cairo_set_line_width(cr, pen.pen.width);
  static const double kDash[] = {6, 2};
  static const double kDot[] = {1, 1};
  if (pen.pen.style == PS_DASH) cairo_set_dash(cr, kDash, 2, 0);
  else if (pen.pen.style == PS_DOT) cairo_set_dash(cr, kDot, 2, 0);
  cairo_stroke(cr);
}

// Shapes bounded by (left, top, right, bottom): the outline lies inside, on pixel centres.
void ShapePath(cairo_t* cr, const RECT& r, double inset, int corner_w, int corner_h, bool ellipse) {
  double x = r.left + inset, y = r.top + inset;
  // An inset larger than half the shape would give a negative size, so it stops at zero.
  double w = std::max(0.0, r.right - r.left - 2 * inset), h = std::max(0.0, r.bottom - r.top - 2 * inset);
  cairo_new_path(cr);
  if (ellipse) {
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    // The ellipse is a unit circle stretched by the half sizes. A scale of zero would make the
    // matrix singular and put the context into an error state, hence the small minimum.
    cairo_scale(cr, std::max(w / 2, 0.01), std::max(h / 2, 0.01));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring before the stroke keeps the path but drops the scaling, so the pen has the same
    // width all the way round.
    cairo_restore(cr);
    return;
  }
  // Corner sizes are full widths, so they are halved to radii, and limited to half the shape so
  // that opposite corners cannot overlap.
  double rx = std::min(corner_w / 2.0, w / 2), ry = std::min(corner_h / 2.0, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, rx, ry);
  // Units are now corner radii, so each corner is a quarter of a unit circle. For w = 100 and
  // corner_w = 20, rx is 10 and sw is 10, which puts the right-hand centres at 9 units, 90 pixels
  // from the left. cairo joins the arcs with straight sides.
  double sw = w / rx, sh = h / ry;
  cairo_arc(cr, sw - 1, 1, 1, -M_PI / 2, 0);
  cairo_arc(cr, sw - 1, sh - 1, 1, 0, M_PI / 2);
  cairo_arc(cr, 1, sh - 1, 1, M_PI / 2, M_PI);
  cairo_arc(cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Fills first and strokes second, each on its own path, so the outline covers the edge of the
// fill. With neither pen nor brush it draws nothing and still succeeds.
BOOL DrawShape(HDC hdc, int left, int top, int right, int bottom, int corner_w, int corner_h, bool ellipse) {
  Drawing d;
  if (!d.Open(hdc)) return FALSE;
  RECT r = Normalised(left, top, right, bottom);
  d.bounds = r;
  GdiObject* pen = CurrentPen(*d.dc);
  if (GdiObject* brush = CurrentBrush(*d.dc)) {
    if (ellipse || corner_w > 0) cairo_set_antialias(d.cr, CAIRO_ANTIALIAS_DEFAULT);
    // With a pen the fill is drawn in by half a pixel, which puts its edge under the outline.
    ShapePath(d.cr, r, pen ? 0.5 : 0, corner_w, corner_h, ellipse);
    FillOpaque(d.cr, BrushColour(*brush, *d.dc));
  }
  if (pen) {
    if (ellipse || corner_w > 0) cairo_set_antialias(d.cr, CAIRO_ANTIALIAS_DEFAULT);
    // The stroke is centred on its path, so an inset of half the width keeps it inside the
    // rectangle: a 3-pixel pen is inset by 1.5 and covers 0 to 3 from the edge.
    ShapePath(d.cr, r, pen->pen.width / 2.0, corner_w, corner_h, ellipse);
    StrokeWithPen(d.cr, *pen, *d.dc);
  }
  return TRUE;
}

// GDI lines leave out their last pixel; with a 1-pixel pen they run through pixel centres.
void LinePath(cairo_t* cr, POINT from, POINT to) {
  double dx = to.x - from.x, dy = to.y - from.y;
  double length = std::sqrt(dx * dx + dy * dy);
  // A line to its own start has no pixels and no direction to divide by, so the path stays empty.
  if (length == 0) return;
  double end_x = to.x, end_y = to.y;
  cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
  if (dy == 0) {
    // Leaves out the end pixel in either direction. From 5 to 10 the span is 5 to 10, pixels 5 to
    // 9; from 10 to 5 it is shifted by one to 6 to 11, pixels 6 to 10, which leaves out 5.
    cairo_move_to(cr, std::min(from.x, to.x) + (dx < 0 ? 1 : 0), from.y + 0.5);
    cairo_line_to(cr, std::max(from.x, to.x) + (dx < 0 ? 1 : 0), from.y + 0.5);
    return;
  }
  if (dx == 0) {
    cairo_move_to(cr, from.x + 0.5, std::min(from.y, to.y) + (dy < 0 ? 1 : 0));
    cairo_line_to(cr, from.x + 0.5, std::max(from.y, to.y) + (dy < 0 ? 1 : 0));
    return;
  }
  // A slanted line is shortened by half a pixel along its own direction, so it stops short of the
  // last pixel's centre.
  end_x -= dx / length * 0.5;
  end_y -= dy / length * 0.5;
  cairo_line_to(cr, end_x + 0.5, end_y + 0.5);
}

// Source pixels of a DC for copies, in surface coordinates.
struct Source {
  DrawTarget target;
  bool Open(HDC hdc) { return FindDc(hdc) && ResolveDrawTarget(hdc, &target); }
};

// A private copy of part of a surface, so a copy from a surface onto itself reads the old pixels.
cairo_surface_t* CopyOfArea(cairo_surface_t* surface, int x, int y, int w, int h) {
  // At least one pixel each way, so that an empty area still gives a valid surface. The caller
  // owns the result and must check its status.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
  cairo_t* cr = cairo_create(copy);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Shifts the wanted area to the copy's origin. Parts outside the source surface come out
  // transparent.
  cairo_set_source_surface(cr, surface, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

// The source area read in place, without a copy, where that reads the same pixels: the area
// lies within its surface and, on the destination's own surface, clear of what is written.
// An opaque source reads the same bytes with their alpha ignored. Null where a copy is needed.
bool CanReadInPlace(cairo_surface_t* surface, const RECT& area, const RECT& written, cairo_surface_t* destination) {
  const int surface_w = cairo_image_surface_get_width(surface), surface_h = cairo_image_surface_get_height(surface);
  // A view is raw memory with no edges of its own, so an area that sticks out would read the
  // neighbouring row or beyond the buffer.
  if (area.left < 0 || area.top < 0 || area.right > surface_w || area.bottom > surface_h || RectIsEmpty(area))
    return false;
  return surface != destination || RectIsEmpty(IntersectRects(area, written));
}

cairo_surface_t* SourceView(cairo_surface_t* surface, const RECT& area, const RECT& written,
                            cairo_surface_t* destination, bool opaque) {
  if (!CanReadInPlace(surface, area, written, destination)) return nullptr;
  // Pending drawing must reach memory first, as the view reads the bytes without going through the
  // original surface.
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Four bytes per pixel. The view keeps the full surface's stride, so each of its rows starts in
  // the right place on the next line.
  unsigned char* first = cairo_image_surface_get_data(surface) + area.top * stride + area.left * 4;
  // RGB24 has the same layout but ignores the top byte, which makes the source opaque without
  // touching it. The view does not own the pixels, so `surface` must outlive it.
  cairo_surface_t* view = cairo_image_surface_create_for_data(first, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                              area.right - area.left, area.bottom - area.top, stride);
  if (cairo_surface_status(view) == CAIRO_STATUS_SUCCESS) return view;
  cairo_surface_destroy(view);
  return nullptr;
}

// Combines one pixel bit by bit. The alpha bits get mixed as well, so they are replaced at the
// end: SRCINVERT of 0xFFFF0000 and 0xFF00FF00 gives 0x00FFFF00, stored as 0xFFFFFF00. A code not
// listed here acts as a plain copy.
std::uint32_t RopPixel(DWORD rop, std::uint32_t src, std::uint32_t dst, std::uint32_t pattern) {
  std::uint32_t out;
  switch (rop) {
    case SRCPAINT: out = src | dst; break;
    case SRCAND: out = src & dst; break;
    case SRCINVERT: out = src ^ dst; break;
    case SRCERASE: out = src & ~dst; break;
    case NOTSRCCOPY: out = ~src; break;
    case DSTINVERT: out = ~dst; break;
    case PATCOPY: out = pattern; break;
    case PATINVERT: out = pattern ^ dst; break;
    case BLACKNESS: out = 0; break;
    case WHITENESS: out = 0xFFFFFF; break;
    default: out = src; break;
  }
  return 0xFF000000u | (out & 0xFFFFFF);
}

// Lists the operations that ignore the source, which lets PatBlt pass a null source DC. It must
// agree with RopPixel: a new case there that does without a source belongs here too.
bool RopNeedsSource(DWORD rop) {
  return rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT;
}

// Raster operations other than a plain copy, pixel by pixel within the clip.
BOOL BlitWithRop(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  DrawTarget to;
  DcData* dc = FindDc(dest);
  if (!dc || !ResolveDrawTarget(dest, &to)) return FALSE;
  Source from;
  bool need_source = RopNeedsSource(rop);
  if (need_source && !from.Open(src)) return FALSE;
  int surface_w = cairo_image_surface_get_width(to.surface), surface_h = cairo_image_surface_get_height(to.surface);
  // Only what can change is read: the destination rectangle within the surface and the clip.
  RECT area = IntersectRects(RECT{to.origin_x + x, to.origin_y + y, to.origin_x + x + w, to.origin_y + y + h},
                             IntersectRects(RECT{0, 0, surface_w, surface_h}, to.clip.Bounds()));
  // Nothing visible to change counts as success.
  if (RectIsEmpty(area)) return TRUE;
  cairo_surface_t* source = nullptr;
  if (need_source) {
    // Skips as much of the source as was cut from the destination: with x at -10 and the origin at
    // 0, the area starts at 0 and reading starts at sx + 10.
    int source_x = from.target.origin_x + sx + (area.left - (to.origin_x + x));
    int source_y = from.target.origin_y + sy + (area.top - (to.origin_y + y));
    // Copied even when both DCs share a surface, because the loop below overwrites pixels it could
    // still have to read.
    source = CopyOfArea(from.target.surface, source_x, source_y, area.right - area.left, area.bottom - area.top);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(source);
      return FALSE;
    }
    cairo_surface_flush(source);
  }
  std::uint32_t pattern = 0;
  // Without a brush the pattern stays 0, black.
  if (GdiObject* brush = FindGdi(dc->state.brush, GdiKind::brush)) {
    COLORREF c = BrushColour(*brush, *dc);
    pattern = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  cairo_surface_flush(to.surface);
  unsigned char* data = cairo_image_surface_get_data(to.surface);
  int stride = cairo_image_surface_get_stride(to.surface);
  for (const RECT& clip : to.clip.Intersect(area).Rects()) {
    for (int py = clip.top; py < clip.bottom; ++py) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + py * stride);
      for (int px = clip.left; px < clip.right; ++px) {
        std::uint32_t s = 0;
        if (source) {
          // The copy begins at the area's corner, so the indices are relative to the area and not
          // to the clip rectangle.
          int u = px - area.left, v = py - area.top;
          s = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(source) +
                                               v * cairo_image_surface_get_stride(source))[u];
        }
        row[px] = RopPixel(rop, s, row[px], pattern);
      }
    }
  }
  cairo_surface_mark_dirty(to.surface);
  if (source) cairo_surface_destroy(source);
  // This path has no Drawing context to report the change at its end, so the root is told here, in
  // surface coordinates.
  if (to.root) NoteRootChanged(to.root, area);
  return TRUE;
}

// Copies from a source already resolved (scaled when the sizes differ; negative sizes mirror)
// with the given operator and alpha.
BOOL CopyPixelsFrom(const Source& from, HDC dest, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    cairo_operator_t op, double alpha, bool force_opaque_source, bool smooth) {
  Drawing d;
  if (!FindDc(dest) || !ResolveDrawTarget(dest, &d.target)) return FALSE;
  // An empty copy on a valid DC succeeds without drawing.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
  const bool unscaled = w == sw && h == sh && w > 0 && h > 0;
  if (unscaled) {
    // An unscaled copy needs only the source behind the visible part of the destination.
    RECT visible = OffsetRectBy(d.target.clip.Bounds(), -d.target.origin_x, -d.target.origin_y);
    // Both rectangles are in DC coordinates here. For x = 0, w = 100 and sx = 5 with only 40 to 60
    // visible, the copy shrinks to x = 40, w = 20 and sx = 45.
    RECT part = IntersectRects(RECT{x, y, x + w, y + h}, visible);
    if (RectIsEmpty(part)) return TRUE;
    sx += part.left - x;
    sy += part.top - y;
    x = part.left;
    y = part.top;
    w = sw = part.right - part.left;
    h = sh = part.bottom - part.top;
  }
  // A negative size runs back from the start: sx = 20 with sw = -10 covers 10 to 20, so left is
  // 10.
  int left = std::min(sx, sx + sw), top = std::min(sy, sy + sh);
  int source_w = std::abs(sw), source_h = std::abs(sh);
  // Refuses more than 67,108,864 source pixels, which 8192 by 8192 just reaches. The product is
  // 64-bit so that it cannot overflow, and an unscaled copy is measured after trimming to its
  // visible part.
  if (static_cast<long long>(source_w) * source_h > 64LL * 1024 * 1024) return FALSE;
  d.bounds = Normalised(x, y, x + w, y + h);
  const RECT source_area = OffsetRectBy(RECT{left, top, left + source_w, top + source_h}, from.target.origin_x,
                                        from.target.origin_y);
  const RECT dest_area = OffsetRectBy(d.bounds, d.target.origin_x, d.target.origin_y);
  // Copied as it stands, or made opaque and put over: either way the source's pixels replace the destination's.
  const bool replaces = alpha >= 1.0 && (op == CAIRO_OPERATOR_SOURCE || (op == CAIRO_OPERATOR_OVER && force_opaque_source));
  // The direct way has no scaling, blending or temporary surface. It needs CanReadInPlace because
  // memcpy must not be given overlapping rows, and because the source rows have to exist in full.
  if (unscaled && replaces && WritesPixelsDirectly(d.target.surface) && WritesPixelsDirectly(from.target.surface) &&
      CanReadInPlace(from.target.surface, source_area, dest_area, d.target.surface)) {
    const PixelRows in_rows(from.target.surface), out_rows(d.target.surface);
    ForEachClipRect(d.target.clip, IntersectRects(dest_area, SurfaceRect(d.target.surface)), [&](const RECT& part) {
      const int count = part.right - part.left;
      for (int row = part.top; row < part.bottom; ++row) {
        const std::uint32_t* in =
            in_rows.Row(source_area.top + row - dest_area.top) + (source_area.left + part.left - dest_area.left);
        std::uint32_t* out = out_rows.Row(row) + part.left;
        if (!force_opaque_source) {
          std::memcpy(out, in, static_cast<std::size_t>(count) * 4);
          continue;
        }
        for (int col = 0; col < count; ++col) out[col] = in[col] | 0xFF000000u;
      }
    });
    out_rows.Changed();
    // `d.cr` is still null on this path, so the destructor reports nothing and the change has to
    // be noted by hand.
    if (d.target.root) NoteRootChanged(d.target.root, IntersectRects(dest_area, d.target.clip.Bounds()));
    return TRUE;
  }
  // Opened only now, so copies that return earlier do not pay for a context.
  d.OpenOnTarget(dest);
  // Read in place when possible; otherwise a copy is made, and its alpha is forced by hand because
  // CopyOfArea makes ARGB32 surfaces.
  cairo_surface_t* source = SourceView(from.target.surface, source_area, dest_area, d.target.surface, force_opaque_source);
  if (!source) {
    source = CopyOfArea(from.target.surface, source_area.left, source_area.top, source_w, source_h);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(source);
      return FALSE;
    }
    if (force_opaque_source) {
      cairo_surface_flush(source);
      unsigned char* data = cairo_image_surface_get_data(source);
      int stride = cairo_image_surface_get_stride(source);
      for (int row = 0; row < source_h; ++row) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(data + row * stride);
        for (int col = 0; col < source_w; ++col) pixels[col] |= 0xFF000000u;
      }
      cairo_surface_mark_dirty(source);
    }
  }
  cairo_rectangle(d.cr, d.bounds.left, d.bounds.top, d.bounds.right - d.bounds.left, d.bounds.bottom - d.bounds.top);
  // The padded source goes on without end, so this clip is what keeps the paint inside the
  // destination rectangle.
  cairo_clip(d.cr);
  cairo_translate(d.cr, x, y);
  // Opposite signs give a negative scale, which mirrors. With w = 10 and sw = -10 the scale is -1,
  // and the source, placed from -10 to 0, lands on 0 to 10 reversed.
  cairo_scale(d.cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
  // In source units now, with the source's (sx, sy) at the origin.
  cairo_set_source_surface(d.cr, source, left - sx, top - sy);
  cairo_pattern_set_filter(cairo_get_source(d.cr), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Repeats the edge pixels outwards, so a smooth filter does not blend transparent surroundings
  // into the border when scaling.
  cairo_pattern_set_extend(cairo_get_source(d.cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(d.cr, op);
  if (alpha >= 1.0) cairo_paint(d.cr);
  else cairo_paint_with_alpha(d.cr, alpha);
  // Drops either the view or the copy; the pixels behind a view stay with the source surface.
  cairo_surface_destroy(source);
  return TRUE;
}

// Opens the source before the destination is looked at, so a bad source DC fails even for an empty
// copy.
BOOL CopyPixels(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                cairo_operator_t op, double alpha, bool force_opaque_source, bool smooth) {
  Source from;
  if (!from.Open(src)) return FALSE;
  return CopyPixelsFrom(from, dest, x, y, w, h, sx, sy, sw, sh, op, alpha, force_opaque_source, smooth);
}

}  // namespace

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH hbr) {
  GdiObject* brush = ResolveBrush(hbr);
  DcData* dc = FindDc(hdc);
  DrawTarget target;
  if (!rect || !brush || !dc || !ResolveDrawTarget(hdc, &target)) return 0;
  // A hollow brush or an empty rectangle is a success with nothing drawn.
  if (brush->brush.hollow || RectIsEmpty(*rect)) return 1;
  const COLORREF colour = BrushColour(*brush, *dc);
  if (WritesPixelsDirectly(target.surface)) {
    const RECT changed = FillDirectly(target, *rect, colour);
    // FillDirectly bypasses EndDraw, so a change on a root window is noted here.
    if (target.root) NoteRootChanged(target.root, changed);
    return 1;
  }
  // Other surface types go through cairo, reusing the target already resolved instead of calling
  // Open.
  Drawing d;
  d.dc = dc;
  d.target = std::move(target);
  d.OpenOnTarget(hdc);
  d.bounds = *rect;
  cairo_rectangle(d.cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  FillOpaque(d.cr, colour);
  return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH hbr) {
  GdiObject* brush = ResolveBrush(hbr);
  Drawing d;
  if (!rect || !brush || !d.Open(hdc)) return 0;
  if (brush->brush.hollow || RectIsEmpty(*rect)) return 1;
  d.bounds = *rect;
  double w = rect->right - rect->left, h = rect->bottom - rect->top;
  cairo_rectangle(d.cr, rect->left, rect->top, w, h);
  // The inner rectangle cancels the inside under the even-odd rule, which leaves a one-pixel ring:
  // a 10 by 10 frame keeps everything outside its inner 8 by 8. At 2 pixels or less in either
  // direction there is no inside, so all of it is filled.
  if (w > 2 && h > 2) cairo_rectangle(d.cr, rect->left + 1, rect->top + h - 1, w - 2, -(h - 2));
  cairo_set_fill_rule(d.cr, CAIRO_FILL_RULE_EVEN_ODD);
  FillOpaque(d.cr, BrushColour(*brush, *d.dc));
  return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return DrawShape(hdc, left, top, right, bottom, 0, 0, false);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return DrawShape(hdc, left, top, right, bottom, 0, 0, true);
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h) {
  return DrawShape(hdc, left, top, right, bottom, w, h, false);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  DcData* dc = FindDc(hdc);
  if (!dc) return FALSE;
  // The old position is handed out before it is overwritten.
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Drawing d;
  if (!d.Open(hdc)) return FALSE;
  POINT from = d.dc->state.position;
  POINT to{x, y};
  // The position moves even when there is no pen to draw with, so the next LineTo starts from the
  // right point.
  d.dc->state.position = to;
  GdiObject* pen = CurrentPen(*d.dc);
  if (!pen) return TRUE;
  d.bounds = Normalised(from.x - pen->pen.width, from.y - pen->pen.width, to.x + pen->pen.width, to.y + pen->pen.width);
  // Horizontal and vertical lines lie exactly on pixels and stay sharp; only slanted ones are
  // smoothed.
  if (from.x != to.x && from.y != to.y) cairo_set_antialias(d.cr, CAIRO_ANTIALIAS_DEFAULT);
  LinePath(d.cr, from, to);
  cairo_set_line_cap(d.cr, CAIRO_LINE_CAP_BUTT);
  StrokeWithPen(d.cr, *pen, *d.dc);
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  DcData* dc = FindDc(hdc);
  if (!dc) return FALSE;
  // Segments are drawn through the DC's current position, which is put back at the end because the
  // caller must not see it move. Each LineTo omits its end pixel and the next one starts there, so
  // only the last point of the whole line is left out.
  POINT saved = dc->state.position;
  MoveToEx(hdc, points[0].x, points[0].y, nullptr);
  for (int i = 1; i < count; ++i) LineTo(hdc, points[i].x, points[i].y);
  dc->state.position = saved;
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) {
  Drawing d;
  if (!points || count < 2 || !d.Open(hdc)) return FALSE;
  RECT bounds{points[0].x, points[0].y, points[0].x, points[0].y};
  cairo_new_path(d.cr);
  for (int i = 0; i < count; ++i) {
    // Half a pixel puts the corners on pixel centres. The first cairo_line_to on an empty path
    // acts as a move, so no separate start is needed.
    cairo_line_to(d.cr, points[i].x + 0.5, points[i].y + 0.5);
    // Right and bottom are exclusive, so each point adds one to take in its own pixel.
    bounds = RECT{std::min(bounds.left, points[i].x), std::min(bounds.top, points[i].y),
                  std::max(bounds.right, points[i].x + 1), std::max(bounds.bottom, points[i].y + 1)};
  }
  cairo_close_path(d.cr);
  d.bounds = bounds;
  if (GdiObject* brush = CurrentBrush(*d.dc)) {
    cairo_set_operator(d.cr, CAIRO_OPERATOR_SOURCE);
    SetSourceColour(d.cr, BrushColour(*brush, *d.dc));
    // Keeps the path, because the pen strokes the same outline afterwards.
    cairo_fill_preserve(d.cr);
  }
  if (GdiObject* pen = CurrentPen(*d.dc)) StrokeWithPen(d.cr, *pen, *d.dc);
  cairo_new_path(d.cr);
  return TRUE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DrawTarget target;
  if (!ResolveDrawTarget(hdc, &target)) return CLR_INVALID;
  int px = target.origin_x + x, py = target.origin_y + y;
  // The clip is in surface coordinates, so the origin is added before the test. A point outside it
  // gives CLR_INVALID rather than a colour.
  if (!target.clip.Contains(px, py)) return CLR_INVALID;
  cairo_surface_flush(target.surface);
  auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target.surface) +
                                               py * cairo_image_surface_get_stride(target.surface));
  std::uint32_t pixel = row[px];
  // Swaps the channels back into COLORREF order: 0xFF336699 gives RGB(0x33, 0x66, 0x99), and the
  // alpha is dropped.
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  Drawing d;
  if (!d.Open(hdc)) return CLR_INVALID;
  d.bounds = RECT{x, y, x + 1, y + 1};
  cairo_rectangle(d.cr, x, y, 1, 1);
  FillOpaque(d.cr, colour);
  return colour & 0xFFFFFF;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // Negative sizes extend to the left or up, so x = 50 with w = -20 becomes 30 with width 20.
  return BlitWithRop(hdc, std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h), nullptr, 0, 0, rop);
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (rop != SRCCOPY) return BlitWithRop(dest, x, y, w, h, src, sx, sy, rop);
  // The source alpha is copied as it is, so a picture with transparency keeps it in a memory DC
  // and can be blended later.
  return CopyPixels(dest, x, y, w, h, src, sx, sy, w, h, CAIRO_OPERATOR_SOURCE, 1.0, false, false);
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (rop != SRCCOPY) {
    if (w == sw && h == sh) return BlitWithRop(dest, x, y, w, h, src, sx, sy, rop);
    // BlitWithRop has no scaling, so a raster operation other than SRCCOPY is accepted only at
    // equal sizes.
    return FALSE;
  }
  DcData* dc = FindDc(dest);
  // HALFTONE asks for smoothing; any other stretch mode picks the nearest source pixel. An unknown
  // DC is left for CopyPixels to refuse.
  bool smooth = dc && dc->state.stretch_mode == HALFTONE;
  return CopyPixels(dest, x, y, w, h, src, sx, sy, sw, sh, CAIRO_OPERATOR_SOURCE, 1.0, false, smooth);
}

BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                       BLENDFUNCTION blend) {
  if (blend.BlendOp != AC_SRC_OVER || w < 0 || h < 0 || sw < 0 || sh < 0) return FALSE;
  Source from;
  if (!from.Open(src)) return FALSE;
  const DrawTarget& source = from.target;
  int source_w = cairo_image_surface_get_width(source.surface), source_h = cairo_image_surface_get_height(source.surface);
  // The source rectangle must lie within the source surface.
  if (FindDc(src)->memory &&
      (sx < 0 || sy < 0 || source.origin_x + sx + sw > source_w || source.origin_y + sy + sh > source_h))
    return FALSE;
  // Fully transparent, so the destination stays as it is, but only after the arguments have passed
  // the checks above.
  if (blend.SourceConstantAlpha == 0) return TRUE;
  // Without AC_SRC_ALPHA the source's alpha bytes have no meaning and are forced opaque. With it
  // they are used directly, as both GDI and cairo expect colours already multiplied by alpha. The
  // constant alpha applies on top: 128 gives 128 / 255, about 0.5.
  bool per_pixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  return CopyPixelsFrom(from, dest, x, y, w, h, sx, sy, sw, sh, CAIRO_OPERATOR_OVER,
                        blend.SourceConstantAlpha / 255.0, !per_pixel, true);
}
