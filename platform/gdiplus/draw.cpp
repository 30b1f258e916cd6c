// Lines, rectangles, ellipses and images drawn through cairo.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/gdiplus/decode_internal.h"
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/metafile_player.h"

using gdiplus::Brush;
using gdiplus::Graphics;
using gdiplus::Image;
using gdiplus::ImageAttributes;
using gdiplus::Live;
using gdiplus::Pen;

namespace {

// Implements the line, rectangle, ellipse and image calls of the GDI+ flat API on cairo. Shape
// calls check their numbers and pass a path-building callback to StrokeShape or FillShape, which
// resolve the handles and do the painting between BeginDraw and EndDraw. The image calls narrow
// down to DrawImageMapped, which takes a source rectangle and a matrix for the destination. Finite
// stands in front of both routes and turns away NaN, infinities and magnitudes above 1e7 before
// they reach cairo.
bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v) || std::fabs(v) > 1e7) return false;
  return true;
}

// Draws a unit circle under a matrix that stretches it to the box: x = 10 and width = 40 give
// centre 30 and radius 20. The matrix is restored before the caller strokes, so the pen is not
// stretched along with the circle, while the path keeps its shape. Width and height must not be
// zero: such a scale has no inverse and puts the cairo context into an error state.
void EllipsePath(cairo_t* cr, double x, double y, double width, double height) {
  cairo_save(cr);
  cairo_translate(cr, x + width / 2, y + height / 2);
  cairo_scale(cr, width / 2, height / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);  // a closed figure: joined at its seam, and inset pens know its inside
  cairo_restore(cr);
}

// A copy of the image's pixels with the attributes' bitmap adjustments applied.
cairo_surface_t* AdjustedSurface(cairo_surface_t* source, const gdiplus::ColorAdjust& adjust) {
  int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  // The caller owns this new surface and has to destroy it; `source` keeps its pixels.
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Pixels may be touched directly only after a flush has finished pending drawing, and
  // cairo_surface_mark_dirty must follow the writes so that cairo does not rely on stale contents.
  cairo_surface_flush(source);
  cairo_surface_flush(out);
  for (int y = 0; y < height; ++y) {
    auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(source) +
                                                       y * cairo_image_surface_get_stride(source));
    auto* dst = gdiplus_decode::SurfaceRow(out, y);
    for (int x = 0; x < width; ++x) {
      // The adjustment works on straight colours while cairo stores premultiplied ones, so each
      // pixel is converted there and back.
      ARGB adjusted = gdiplus::AdjustColor(adjust, gdiplus_decode::UnpremultipliedPixel(src[x]));
      dst[x] = gdiplus_decode::PremultipliedPixel((adjusted >> 16) & 0xff, (adjusted >> 8) & 0xff,
                                                  adjusted & 0xff, adjusted >> 24);
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

// cairo's reflection mirrors along both axes, and the three flip modes share it. Clamping gives
// transparency outside the image.
cairo_extend_t ExtendOf(WrapMode wrap) {
  switch (wrap) {
    case WrapModeTile: return CAIRO_EXTEND_REPEAT;
    case WrapModeTileFlipX:
    case WrapModeTileFlipY:
    case WrapModeTileFlipXY: return CAIRO_EXTEND_REFLECT;
    case WrapModeClamp: break;
  }
  return CAIRO_EXTEND_NONE;
}

// Modes not named here, the default one among them, are drawn bilinear.
cairo_filter_t FilterOf(InterpolationMode mode) {
  switch (mode) {
    case InterpolationModeNearestNeighbor:
    case InterpolationModeLowQuality: return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQuality:
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeBicubic: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

// Draws the source rectangle of the image into the parallelogram `to` maps the unit square onto.
Status DrawImageMapped(GpGraphics* graphics, GpImage* image, const cairo_matrix_t& to, double sx, double sy,
                       double sw, double sh, GpUnit src_unit, const GpImageAttributes* attributes,
                       DrawImageAbort callback, VOID* callback_data) {
  // The checks run before anything is drawn, and the abort callback is asked once, after them, so
  // a cancelled call leaves the graphics as it was.
  Graphics* g = Live<Graphics>(graphics);
  Image* img = Live<Image>(image);
  if (g == nullptr || img == nullptr) return InvalidParameter;
  const ImageAttributes* attrs = nullptr;
  // Null attributes are allowed, but a pointer that is given must be live.
  if (attributes != nullptr && (attrs = Live<ImageAttributes>(attributes)) == nullptr) return InvalidParameter;
  if (!Finite({to.xx, to.yx, to.xy, to.yy, to.x0, to.y0, sx, sy, sw, sh})) return InvalidParameter;
  if (src_unit < UnitWorld || src_unit > UnitMillimeter) return InvalidParameter;
  if (callback != nullptr && callback(callback_data)) return Aborted;
  // Pixel, world and display units all count as image pixels; other units are converted with the
  // image's own resolution, not that of the graphics.
  double scale = (src_unit == UnitPixel || src_unit == UnitWorld || src_unit == UnitDisplay)
                     ? 1.0
                     : gdiplus::UnitToPixels(src_unit, img->decoded.dpi_x);
  sx *= scale, sy *= scale, sw *= scale, sh *= scale;
  // cairo_matrix_invert overwrites its argument, so the test runs on a copy. A destination
  // squeezed to a line or a point has no inverse, and cairo_transform would put the context into
  // an error state.
  cairo_matrix_t check = to;
  if (sw == 0 || sh == 0 || cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return Ok;  // nothing to cover
  // A metafile is played, not sampled, so the attributes and the filter have no part in it.
  if (img->metafile) return gdiplus_metafile::DrawMetafile(*g, *img->metafile, to, sx, sy, sw, sh);

  cairo_surface_t* pixels = img->Surface();
  // Kept apart from `pixels`, because only a copy made here may be destroyed at the end; the
  // image's own surface is just borrowed.
  cairo_surface_t* adjusted = nullptr;
  if (attrs != nullptr) {
    const gdiplus::ColorAdjust& adjust = attrs->For(ColorAdjustTypeBitmap);
    if (!adjust.no_op && !adjust.IsIdentity()) pixels = adjusted = AdjustedSurface(pixels, adjust);
  }
  g->BeginDraw(true, true);
  cairo_t* cr = g->cr;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pixels);
  cairo_matrix_t user_to_source;
  if (to.xy == 0 && to.yx == 0 && to.xx == sw && to.yy == sh) {
    // Drawn at its own size: a plain offset, with no scale that rounds to almost one, lets
    // cairo copy the pixels instead of resampling them.
    cairo_translate(cr, to.x0, to.y0);
    // A pattern matrix leads from user space to the source, not the other way: after the
    // translation, user point (0, 0) has to read source point (sx, sy).
    cairo_matrix_init_translate(&user_to_source, sx, sy);
    cairo_rectangle(cr, 0, 0, sw, sh);
  } else {
    cairo_transform(cr, &to);
    // Here the destination is the unit square, so the matrix spreads 0..1 over the source
    // rectangle. With a source of 16 by 16 at (16, 0), user point (0.5, 0.5) reads (24, 8).
    cairo_matrix_init(&user_to_source, sw, 0, 0, sh, sx, sy);
    cairo_rectangle(cr, 0, 0, 1, 1);
  }
  cairo_pattern_set_matrix(pattern, &user_to_source);
  cairo_pattern_set_filter(pattern, FilterOf(g->interpolation));
  // Padding repeats the edge pixels, so that filtering at the image's border does not blend in
  // transparency. Only attributes with an explicit wrap mode replace it.
  cairo_pattern_set_extend(pattern, attrs && attrs->wrap_set ? ExtendOf(attrs->wrap) : CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
  g->EndDraw();
  // Null when nothing was adjusted, which cairo accepts.
  cairo_surface_destroy(adjusted);
  return Ok;
}

// Maps the unit square onto the rectangle. A negative size mirrors the image: x = 50 with width =
// -20 covers 30 to 50, with the image's left edge at 50.
cairo_matrix_t RectMatrix(double x, double y, double width, double height) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, width, 0, 0, height, x, y);
  return m;
}

// The points are where the source's upper left, upper right and lower left corners go; the fourth
// corner follows from them. For (0, 0), (10, 0) and (5, 20) the matrix columns are (10, 0) and (5,
// 20), which puts the fourth at (15, 20).
Status DrawImageOnPoints(GpGraphics* graphics, GpImage* image, const double (&p)[6], INT count, double sx,
                         double sy, double sw, double sh, GpUnit unit, const GpImageAttributes* attributes,
                         DrawImageAbort callback, VOID* data) {
  if (count != 3) return count == 4 ? NotImplemented : InvalidParameter;
  cairo_matrix_t to;
  cairo_matrix_init(&to, p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[0], p[1]);
  return DrawImageMapped(graphics, image, to, sx, sy, sw, sh, unit, attributes, callback, data);
}

// Flattens the first three points of either point type into x, y pairs. A larger count passes
// here, because DrawImageOnPoints picks the status for it.
template <class PointT>
bool ReadPoints(const PointT* points, INT count, double (&out)[6]) {
  if (points == nullptr || count < 3) return false;
  for (int i = 0; i < 3; ++i) out[2 * i] = points[i].X, out[2 * i + 1] = points[i].Y;
  return true;
}

}  // namespace

namespace gdiplus {

// `path` is called once, and only when both handles are live. It should do no more than add to the
// current path, since the stroke follows it here.
Status StrokeShape(GpGraphics* graphics, GpPen* pen, const std::function<void(cairo_t*)>& path) {
  Graphics* g = Live<Graphics>(graphics);
  Pen* p = Live<Pen>(pen);
  if (g == nullptr || p == nullptr) return InvalidParameter;
  g->BeginDraw(true);
  path(g->cr);
  gdiplus::StrokeWithPen(*g, *p);
  g->EndDraw();
  return Ok;
}

// Works like StrokeShape, but paints the inside in the brush's single colour. `mode` matters for
// paths that overlap themselves: winding fills areas that alternate leaves open.
Status FillShape(GpGraphics* graphics, GpBrush* brush, GpFillMode mode, const std::function<void(cairo_t*)>& path) {
  Graphics* g = Live<Graphics>(graphics);
  Brush* b = Live<Brush>(brush);
  if (g == nullptr || b == nullptr) return InvalidParameter;
  g->BeginDraw(true);
  cairo_set_fill_rule(g->cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  path(g->cr);
  gdiplus::SetSourceArgb(g->cr, b->color);
  cairo_fill(g->cr);
  g->EndDraw();
  return Ok;
}

// Opens the file-local ellipse path to other code, with the same demand for nonzero sizes.
void EllipseShape(cairo_t* cr, double x, double y, double width, double height) { EllipsePath(cr, x, y, width, height); }

bool FiniteValues(std::initializer_list<double> values) { return Finite(values); }

}  // namespace gdiplus

using gdiplus::StrokeShape;

// Capturing by reference works because StrokeShape runs the callback before it returns.
Status WINAPI Gdiplus::DllExports::GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  if (!Finite({x1, y1, x2, y2})) return InvalidParameter;
  return StrokeShape(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
  });
}

// Integers up to 16777216 convert to REAL exactly, and Finite rejects anything beyond 1e7, so no
// accepted coordinate is rounded on the way.
Status WINAPI Gdiplus::DllExports::GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2) {
  return GdipDrawLine(graphics, pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                      static_cast<REAL>(y2));
}

// All points are checked before drawing starts, so a bad one in the middle does not leave half a
// figure. The segments form one open path, so the pen joins them at inner points and caps only the
// two ends.
Status WINAPI Gdiplus::DllExports::GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count) {
  if (points == nullptr || count < 2) return InvalidParameter;
  for (INT i = 0; i < count; ++i)
    if (!Finite({points[i].X, points[i].Y})) return InvalidParameter;
  return StrokeShape(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
  });
}

Status WINAPI Gdiplus::DllExports::GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count) {
  // The count has to be tested before the vector is sized, as a negative one would turn into a
  // huge size.
  if (points == nullptr || count < 2) return InvalidParameter;
  std::vector<GpPointF> real(count);
  for (INT i = 0; i < count; ++i) real[i] = {static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y)};
  return GdipDrawLines(graphics, pen, real.data(), count);
}

// cairo_rectangle adds a closed figure, so the pen joins all four corners.
Status WINAPI Gdiplus::DllExports::GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  if (!Finite({x, y, width, height})) return InvalidParameter;
  return StrokeShape(graphics, pen, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
}

Status WINAPI Gdiplus::DllExports::GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
  return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

Status WINAPI Gdiplus::DllExports::GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (!Finite({x, y, width, height})) return InvalidParameter;
  return gdiplus::FillShape(graphics, brush, FillModeAlternate, [&](cairo_t* cr) {
    // An empty or negative rectangle adds no path, yet still goes through FillShape, so dead
    // handles are reported and live ones give Ok.
    if (width > 0 && height > 0) cairo_rectangle(cr, x, y, width, height);
  });
}

Status WINAPI Gdiplus::DllExports::GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
  return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

Status WINAPI Gdiplus::DllExports::GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  if (!Finite({x, y, width, height})) return InvalidParameter;
  return StrokeShape(graphics, pen, [&](cairo_t* cr) {
    // Keeps a zero size away from the scale in EllipsePath. The path is then empty and the call
    // still succeeds with live handles.
    if (width != 0 && height != 0) EllipsePath(cr, x, y, width, height);
  });
}

Status WINAPI Gdiplus::DllExports::GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (!Finite({x, y, width, height})) return InvalidParameter;
  return gdiplus::FillShape(graphics, brush, FillModeAlternate, [&](cairo_t* cr) {
    // Negative sizes are let through, as they only mirror the circle about its centre: x = 50 with
    // width = -20 fills from 30 to 50.
    if (width != 0 && height != 0) EllipsePath(cr, x, y, width, height);
  });
}

Status WINAPI Gdiplus::DllExports::GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                                    REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                                    GpUnit src_unit, const GpImageAttributes* attributes, DrawImageAbort callback,
                                    VOID* callback_data) {
  return DrawImageMapped(graphics, image, RectMatrix(dstx, dsty, dstwidth, dstheight), srcx, srcy, srcwidth,
                         srcheight, src_unit, attributes, callback, callback_data);
}

// The integers go straight to double, which holds every INT exactly, without a detour through
// REAL.
Status WINAPI Gdiplus::DllExports::GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth,
                                     INT dstheight, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                                     GpUnit src_unit, const GpImageAttributes* attributes, DrawImageAbort callback,
                                     VOID* callback_data) {
  return DrawImageMapped(graphics, image, RectMatrix(dstx, dsty, dstwidth, dstheight), srcx, srcy, srcwidth,
                         srcheight, src_unit, attributes, callback, callback_data);
}

Status WINAPI Gdiplus::DllExports::GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  // The image is resolved here because its size is read before DrawImageMapped gets to check the
  // handle; the graphics handle is left to that check.
  Image* img = Live<Image>(image);
  if (img == nullptr) return InvalidParameter;
  return GdipDrawImageRectRect(graphics, image, x, y, width, height, 0, 0, static_cast<REAL>(img->Width()),
                               static_cast<REAL>(img->Height()), UnitPixel, nullptr, nullptr, nullptr);
}

Status WINAPI Gdiplus::DllExports::GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) {
  return GdipDrawImageRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

// At the image's own physical size: its pixels scaled by the graphics' DPI over the image's.
Status WINAPI Gdiplus::DllExports::GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y) {
  Graphics* g = Live<Graphics>(graphics);
  Image* img = Live<Image>(image);
  if (g == nullptr || img == nullptr) return InvalidParameter;
  // A 300-pixel-wide image at 150 dpi comes out 192 wide on a 96 dpi graphics. Each axis has its
  // own factor, so images with unequal resolutions keep their physical proportions.
  double sx = g->dpi / img->decoded.dpi_x, sy = g->dpi / img->decoded.dpi_y;
  return GdipDrawImageRect(graphics, image, x, y, static_cast<REAL>(img->Width() * sx),
                           static_cast<REAL>(img->Height() * sy));
}

Status WINAPI Gdiplus::DllExports::GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
  return GdipDrawImage(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y));
}

Status WINAPI Gdiplus::DllExports::GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const GpPointF* points, INT count,
                                      REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit src_unit,
                                      const GpImageAttributes* attributes, DrawImageAbort callback,
                                      VOID* callback_data) {
  double p[6];
  // Null or fewer than three points fail here; a count of 4 gets through and ends as
  // NotImplemented in DrawImageOnPoints.
  if (!ReadPoints(points, count, p)) return InvalidParameter;
  return DrawImageOnPoints(graphics, image, p, count, srcx, srcy, srcwidth, srcheight, src_unit, attributes,
                           callback, callback_data);
}

Status WINAPI Gdiplus::DllExports::GdipDrawImagePointsRectI(GpGraphics* graphics, GpImage* image, const GpPoint* points, INT count,
                                       INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit src_unit,
                                       const GpImageAttributes* attributes, DrawImageAbort callback,
                                       VOID* callback_data) {
  double p[6];
  if (!ReadPoints(points, count, p)) return InvalidParameter;
  return DrawImageOnPoints(graphics, image, p, count, srcx, srcy, srcwidth, srcheight, src_unit, attributes,
                           callback, callback_data);
}

// Takes the whole image as the source, so the handle must be resolved before its width and height
// can be read.
Status WINAPI Gdiplus::DllExports::GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const GpPointF* points, INT count) {
  Image* img = Live<Image>(image);
  if (img == nullptr) return InvalidParameter;
  return GdipDrawImagePointsRect(graphics, image, points, count, 0, 0, static_cast<REAL>(img->Width()),
                                 static_cast<REAL>(img->Height()), UnitPixel, nullptr, nullptr, nullptr);
}

Status WINAPI Gdiplus::DllExports::GdipDrawImagePointsI(GpGraphics* graphics, GpImage* image, const GpPoint* points, INT count) {
  Image* img = Live<Image>(image);
  if (img == nullptr) return InvalidParameter;
  // Width and height are passed on as integers, and the points are converted later, in ReadPoints.
  return GdipDrawImagePointsRectI(graphics, image, points, count, 0, 0, img->Width(), img->Height(), UnitPixel,
                                  nullptr, nullptr, nullptr);
}
