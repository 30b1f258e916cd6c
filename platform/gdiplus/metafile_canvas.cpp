/*
 * Turns the outlines, pictures and text that metafile records describe into flat API calls on a
 * graphics laid over the target's surface. A Shape gathers path segments and remembers whether a
 * coordinate was out of range, a Picture owns a loaded bitmap, and Canvas draws both. Canvas
 * copies the target's drawing settings once, when it is built. Each call of Use then rebuilds the
 * world matrix, the clip and the usable flag that the drawing calls read, so a new mapping must be
 * set before anything is drawn under it. Input that fails the range checks is dropped silently,
 * not reported.
 */
#include "platform/gdiplus/metafile_canvas.h"

#include <cmath>
#include <algorithm>
#include <cstring>


using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace gdiplus_metafile {

namespace {

// Coordinates beyond this are damage, not drawing: cairo's fixed point would wrap.
constexpr double kFar = 1e7;

// NaN and infinity fail here too, so this one test is enough before a value goes to cairo. The
// limit itself passes.
bool Near(double v) { return std::isfinite(v) && std::fabs(v) <= kFar; }

// Glyphs larger than this on the device are damage, not text: cairo cannot hold them.
constexpr double kLargestGlyph = 4096;

// Bytes in one bitmap row, padded to a multiple of four. For 3 pixels at 24 bits, (72 + 31) / 32
// is 3, giving 12 bytes. Widening to size_t first keeps the product from overflowing an int.
std::size_t Stride(int width, int bits) { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }

}  // namespace

// One bad coordinate marks the whole shape for good, since the flag is not set back. Fill, Stroke
// and AreaOf then skip the shape instead of handing cairo part of it.
void Shape::Note(double x, double y) {
  if (!Near(x) || !Near(y)) finite_ = false;
  has_point_ = true;
  last_x_ = x, last_y_ = y;
}

void Shape::MoveTo(double x, double y) {
  Note(x, y);
  path_->segments.push_back({gdiplus::Path::Step::Move, {x, y}});
  path_->figure_open = true;
}

void Shape::LineTo(double x, double y) {
  // Without an open figure there is no point to draw from, so the line's end becomes the start of
  // a new figure.
  if (!path_->figure_open) return MoveTo(x, y);
  Note(x, y);
  path_->segments.push_back({gdiplus::Path::Step::Line, {x, y}});
}

void Shape::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  // A curve needs a current point. With no open figure it starts at its own first control point.
  if (!path_->figure_open) MoveTo(x1, y1);
  Note(x1, y1);
  Note(x2, y2);
  Note(x3, y3);
  path_->segments.push_back({gdiplus::Path::Step::Curve, {x1, y1, x2, y2, x3, y3}});
}

void Shape::Close() {
  // Closing twice, or before the first point, adds no segment. After a close, the next LineTo
  // begins a new figure.
  if (path_->figure_open) path_->segments.push_back({gdiplus::Path::Step::Close, {}});
  path_->figure_open = false;
}

void Shape::Rectangle(double left, double top, double right, double bottom) {
  MoveTo(left, top);
  LineTo(right, top);
  LineTo(right, bottom);
  LineTo(left, bottom);
  Close();
}

void Shape::Ellipse(double left, double top, double right, double bottom) {
  Arc(left, top, right, bottom, 0, 360, false);
  Close();
}

// Builds the arc from Bézier curves of at most 90 degrees each. A sweep of 270 gives 3 pieces of
// 90 degrees, with k = 4/3 * tan(22.5°), about 0.5523. Angles are applied before the radii scale
// them, so on a flattened ellipse they are not the angles seen on the page.
void Shape::Arc(double left, double top, double right, double bottom, double start, double sweep, bool connect) {
  double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
  // There is no point to compute from such angles, so a NaN is noted to mark the shape as not
  // finite and keep it from being drawn.
  if (!std::isfinite(start) || !std::isfinite(sweep)) return Note(NAN, NAN);
  // More than a full turn would only retrace the ellipse, and the limit also bounds the number of
  // pieces at four.
  sweep = std::fmax(-360.0, std::fmin(360.0, sweep));
  int pieces = static_cast<int>(std::ceil(std::fabs(sweep) / 90.0));
  // A sweep of zero would otherwise divide by zero below. It yields one curve that starts and ends
  // at the same point.
  if (pieces == 0) pieces = 1;
  double step = sweep / pieces * M_PI / 180, a = start * M_PI / 180;
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double x0 = cx + rx * std::cos(a), y0 = cy + ry * std::sin(a);
  if (connect && path_->figure_open) LineTo(x0, y0);
  else MoveTo(x0, y0);
  for (int i = 0; i < pieces; ++i, a += step) {
    double b = a + step;
    // Each control point lies k along the tangent from its end of the piece. A negative sweep
    // makes both step and k negative, so the same formula runs the other way round.
    CurveTo(cx + rx * (std::cos(a) - k * std::sin(a)), cy + ry * (std::sin(a) + k * std::cos(a)),
            cx + rx * (std::cos(b) + k * std::sin(b)), cy + ry * (std::sin(b) - k * std::cos(b)),
            cx + rx * std::cos(b), cy + ry * std::sin(b));
  }
}

// Takes over the image, which the destructor disposes. The size is read once here, so width() and
// height() need no further calls.
Picture::Picture(GpImage* image) : image_(image) {
  UINT w = 0, h = 0;
  GdipGetImageWidth(image_, &w);
  GdipGetImageHeight(image_, &h);
  width_ = static_cast<int>(w), height_ = static_cast<int>(h);
}

Picture::~Picture() { GdipDisposeImage(image_); }

std::unique_ptr<Picture> Picture::FromBytes(const std::uint8_t* data, std::size_t size) {
  // Metafile bytes are turned away before the loader sees them, so a record's picture cannot start
  // another metafile playing. The size limit is 256 MiB.
  if (data == nullptr || size == 0 || size > (256u << 20) || LooksLikeMetafile(data, size)) return nullptr;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  std::memcpy(GlobalLock(memory), data, size);
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  // TRUE makes the stream free the memory when its last reference goes. If creating the stream
  // fails, the memory still belongs to this function and must be freed by hand.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    return nullptr;
  }
  GpImage* image = nullptr;
  Status status = GdipLoadImageFromStream(stream, &image);
  // Released before the status is looked at, so that a failed load does not leak the stream and
  // its memory.
  stream->Release();
  if (status != Ok) return nullptr;
  ImageType type = ImageTypeUnknown;
  GdipGetImageType(image, &type);
  // No Picture owns the image yet, so it has to be disposed here before giving up.
  if (type != ImageTypeBitmap) {  // pictures inside a metafile are never metafiles here
    GdipDisposeImage(image);
    return nullptr;
  }
  return std::unique_ptr<Picture>(new Picture(image));
}

std::unique_ptr<Picture> Picture::FromPixels(int width, int height, int stride, PixelFormat format,
                                             const std::uint8_t* pixels) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, stride, format, const_cast<BYTE*>(pixels), &bitmap) != Ok)
    return nullptr;
  return std::unique_ptr<Picture>(new Picture(reinterpret_cast<GpImage*>(bitmap)));
}

// Adds up header, separate masks and colour table, and answers 0 unless the sum fits in the
// available bytes. A 40-byte header at 8 bits with no colour count gives 40 + 256 * 4 = 1064.
std::size_t DibInfoSize(const std::uint8_t* info, std::size_t available) {
  Bytes b(info, available);
  std::uint32_t header = b.U32(0);
  if (b.bad() || header < 12 || header > available) return 0;
  // This header has no colour count, so the depth alone decides the table: at 8 bits it is 12 +
  // 256 * 3 = 780 bytes, and above 8 bits there is no table.
  if (header == 12) {  // the old core header: three-byte colours
    int bits = b.U16(10);
    std::size_t colours = bits <= 8 ? (1u << bits) : 0;
    return 12 + colours * 3 <= available ? 12 + colours * 3 : 0;
  }
  int bits = b.U16(14);
  // The colour count sits at bytes 32 to 35, so it is read only when the header reaches that far.
  std::uint32_t compression = b.U32(16), used = header >= 36 ? b.U32(32) : 0;
  // A stated count wins. Zero means the full table for depths up to 8 bits and no table above
  // that.
  std::size_t colours = used ? used : (bits <= 8 ? (1u << bits) : 0);
  // Also keeps the sum below small, whatever count the data claims.
  if (colours > 256) return 0;
  // Only the 40-byte header is followed by masks of its own, three or four of four bytes each;
  // longer headers hold them inside. A 16-bit picture with compression 3 and no colours takes 40 +
  // 12 = 52 bytes.
  std::size_t masks = (header == 40 && (compression == 3 || compression == 6)) ? (compression == 3 ? 12 : 16) : 0;
  std::size_t total = header + masks + colours * 4;
  return total <= available ? total : 0;
}

std::unique_ptr<Picture> PictureFromDib(const std::uint8_t* info, std::size_t info_size, const std::uint8_t* bits,
                                        std::size_t bits_size) {
  if (info == nullptr || bits == nullptr || info_size < 12 || bits_size == 0) return nullptr;
  Bytes b(info, info_size);
  std::uint32_t header = b.U32(0);
  if (header >= 40) {
    std::uint32_t compression = b.U32(16);
    if (compression == 4 || compression == 5)  // the bits are a whole JPEG or PNG
      return Picture::FromBytes(bits, bits_size);
    int width = b.I32(4), height = b.I32(8), depth = b.U16(14);
    // A negative height is valid and means the rows run from top to bottom, so only its magnitude
    // is limited.
    if (width <= 0 || width > 16384 || height == 0 || height < -16384 || height > 16384) return nullptr;
    // Only uncompressed rows have a size that follows from the dimensions. 100 by 50 pixels at 24
    // bits need 300 * 50 = 15000 bytes, and fewer are refused before the reader could run past
    // them.
    if (compression == 0 && Stride(width, depth) * std::abs(static_cast<long long>(height)) > bits_size)
      return nullptr;
  }
  // A DIB is a BMP file without its file header: give it one and let the BMP reader read it.
  std::vector<std::uint8_t> file(14 + info_size + bits_size);
  // The pixels are placed straight after the info block, so info_size must cover exactly the
  // header, masks and colours. With a bare 40-byte header the offset is 54.
  std::uint32_t total = static_cast<std::uint32_t>(file.size()), offset = static_cast<std::uint32_t>(14 + info_size);
  file[0] = 'B', file[1] = 'M';
  // The fields at bytes 2 and 10 are not aligned for a 32-bit store, hence the copies. The vector
  // starts zeroed, which leaves the reserved bytes 6 to 9 at 0.
  std::memcpy(&file[2], &total, 4);
  std::memcpy(&file[10], &offset, 4);
  std::memcpy(&file[14], info, info_size);
  std::memcpy(&file[14 + info_size], bits, bits_size);
  return Picture::FromBytes(file.data(), file.size());
}

// Takes over the caller's reference, so the caller must not destroy the region itself.
SharedRegion Share(cairo_region_t* region) { return SharedRegion(region, cairo_region_destroy); }

// A separate graphics lets the records change mapping, clip and modes without touching the
// target's own state. The settings are copied by value, so later changes to the target do not
// reach this canvas.
Canvas::Canvas(gdiplus::Graphics& target, const cairo_matrix_t& to_device, cairo_region_t* bounds, double dpi)
    : graphics_(gdiplus::NewGraphicsOnSurface(cairo_get_target(target.cr), target.origin_x, target.origin_y)),
      to_device_(to_device),
      bounds_(bounds) {
  gdiplus::Graphics& g = *graphics_;
  g.smoothing = target.smoothing;
  g.pixel_offset = target.pixel_offset;
  g.interpolation = target.interpolation;
  g.text_hint = target.text_hint;
  g.text_contrast = target.text_contrast;
  g.compositing = target.compositing;
  g.compositing_quality = target.compositing_quality;
  // World units at scale 1 leave the world matrix as the whole mapping, with no page transform on
  // top of it.
  g.page_unit = UnitWorld;
  g.page_scale = 1;
  g.dpi = static_cast<REAL>(dpi);
  // The flat calls below look handles up among the registered objects, so this must come before
  // any drawing.
  gdiplus::Register(graphics_.get(), false);
  Use(to_metafile_, nullptr);
}

Canvas::~Canvas() {
  // The handle is withdrawn while the object still exists; the graphics itself is destroyed after
  // this body, with the members.
  gdiplus::Unregister(graphics_.get());
  cairo_surface_flush(cairo_get_target(graphics_->cr));
  cairo_region_destroy(bounds_);
}

void Canvas::Use(const cairo_matrix_t& to_metafile, const cairo_region_t* clip) {
  gdiplus::Graphics& g = *graphics_;
  to_metafile_ = to_metafile;
  // The order matters: drawing coordinates go to metafile pixels first and from there to the
  // device.
  cairo_matrix_multiply(&g.world, &to_metafile_, &to_device_);
  // A mapping that flattens everything or runs off to infinity draws nothing (cairo would
  // fail the whole context on it).
  const cairo_matrix_t& w = g.world;
  // The determinant is the area scale. A mapping that shrinks both axes to 1e-7 has 1e-14 and
  // counts as flat, though it could still be inverted.
  usable_ = UsableMatrix(w) && std::fabs(w.xx * w.yy - w.xy * w.yx) > 1e-12;
  if (g.clip) cairo_region_destroy(g.clip);
  // Intersecting changes the region in place, so each call starts from a fresh copy. Otherwise
  // every clip would narrow the bounds for those that follow.
  g.clip = cairo_region_copy(bounds_);
  if (clip != nullptr) cairo_region_intersect(g.clip, clip);
}

cairo_region_t* DeviceArea(const gdiplus::Path& path, const cairo_matrix_t& m) {
  // The points are taken to the device first, so the area is found at device pixels
  // whatever the mapping turns or skews.
  gdiplus::Path moved;
  moved.fill_mode = path.fill_mode;
  for (gdiplus::Path::Segment s : path.segments) {
    // A segment holds coordinate pairs according to its step: three for a curve, none for a close,
    // one for a move or line. The loop variable is a copy, so the caller's path keeps its own
    // points.
    int points = s.step == gdiplus::Path::Step::Curve ? 3 : s.step == gdiplus::Path::Step::Close ? 0 : 1;
    for (int i = 0; i < points; ++i) cairo_matrix_transform_point(&m, &s.points[2 * i], &s.points[2 * i + 1]);
    moved.segments.push_back(s);
  }
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  return gdiplus::RegionOfPath(moved, identity);
}

cairo_region_t* Canvas::AreaOf(Shape& shape) {
  // Nothing to cover is an empty region, not null, so callers can combine and destroy the result
  // without a test.
  if (!usable_ || !shape.finite()) return cairo_region_create();
  return DeviceArea(shape.path(), graphics_->world);
}

cairo_region_t* Canvas::AreaOfRect(double x, double y, double width, double height) {
  // The far corner is checked later, when the shape notes it: x and width of 8e6 each pass here,
  // but their sum of 1.6e7 makes the shape not finite and the area empty.
  if (!Near(x) || !Near(y) || !Near(width) || !Near(height)) return cairo_region_create();
  Shape box;
  box.Rectangle(x, y, x + width, y + height);
  return AreaOf(box);
}

void Canvas::Fill(Shape& shape, ARGB color) {
  if (!usable_ || shape.empty() || !shape.finite()) return;
  Temp<gdiplus::Brush> brush;
  GdipSetSolidFillColor(brush.As<GpSolidFill>(), color);
  GdipFillPath(handle(), brush.As<GpBrush>(), shape.handle());
}

void Canvas::Stroke(Shape& shape, const PenLook& look) {
  if (!usable_ || shape.empty() || !shape.finite() || !Near(look.width)) return;
  Temp<gdiplus::Pen> pen;
  GpPen* p = pen.As<GpPen>();
  GdipSetPenColor(p, look.color);
  // A display unit is passed to the pen as pixels, the same reading FontObjects gives it for
  // fonts.
  GdipSetPenUnit(p, look.unit == UnitDisplay ? UnitPixel : look.unit);
  GdipSetPenWidth(p, static_cast<REAL>(std::fabs(look.width)));
  GdipSetPenLineCap197819(p, look.start_cap, look.end_cap, DashCapFlat);
  GdipSetPenLineJoin(p, look.join);
  GdipSetPenMiterLimit(p, static_cast<REAL>(look.miter_limit));
  // Explicit dash lengths take the place of the named style; the style is used only when there are
  // none.
  if (!look.dashes.empty()) GdipSetPenDashArray(p, look.dashes.data(), static_cast<INT>(look.dashes.size()));
  else GdipSetPenDashStyle(p, look.dash_style);
  GdipSetPenDashOffset(p, static_cast<REAL>(look.dash_offset));
  GdipSetPenMode(p, look.alignment);
  if (look.has_transform) {
    Temp<gdiplus::Matrix> m;
    m->m = look.transform;
    GdipSetPenTransform(p, m.As<GpMatrix>());
  }
  GdipDrawPath(handle(), p, shape.handle());
}

// Turns the region's rectangles into one path and fills it in a single call, with the mapping set
// aside for the duration.
void Canvas::FillArea(const cairo_region_t* area, ARGB color) {
  if (!usable_ || area == nullptr) return;
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(area, &extents);
  if (extents.width <= 0 || extents.height <= 0) return;
  Shape pixels;
  // An infinite region is filled as far as the bounds reach.
  cairo_rectangle_int_t within;
  cairo_region_get_extents(bounds_, &within);
  for (int i = 0, n = cairo_region_num_rectangles(area); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(area, i, &r);
    // The edges are worked out as doubles because x + width of a very large rectangle could
    // overflow an int. A rectangle from -1000000 with width 2000000, inside bounds of 0 to 800,
    // becomes 0 to 800.
    double left = std::max(r.x, within.x), top = std::max(r.y, within.y);
    double right = std::min(static_cast<double>(r.x) + r.width, static_cast<double>(within.x) + within.width);
    double bottom = std::min(static_cast<double>(r.y) + r.height, static_cast<double>(within.y) + within.height);
    if (right > left && bottom > top) pixels.Rectangle(left, top, right, bottom);
  }
  cairo_matrix_t world = graphics_->world;
  // The rectangles are device pixels already, so the world matrix would move them a second time.
  // It is put back after the fill.
  cairo_matrix_init_identity(&graphics_->world);
  PixelOffsetMode offset = graphics_->pixel_offset;
  graphics_->pixel_offset = PixelOffsetModeHalf;  // device pixels lie on whole coordinates
  Fill(pixels, color);
  graphics_->pixel_offset = offset;
  graphics_->world = world;
}

void Canvas::Clear(ARGB color) {
  if (usable_) GdipGraphicsClear(handle(), color);
}

void Canvas::Draw(const Picture& picture, double x, double y, double width, double height, double src_x, double src_y,
                  double src_width, double src_height, bool smooth) {
  if (!usable_) return;
  InterpolationMode mode = graphics_->interpolation;
  // The mode belongs to the shared graphics, so it is changed for this call only and restored
  // below.
  if (!smooth) graphics_->interpolation = InterpolationModeNearestNeighbor;
  GdipDrawImageRectRect(handle(), picture.handle(), static_cast<REAL>(x), static_cast<REAL>(y),
                        static_cast<REAL>(width), static_cast<REAL>(height), static_cast<REAL>(src_x),
                        static_cast<REAL>(src_y), static_cast<REAL>(src_width), static_cast<REAL>(src_height),
                        UnitPixel, nullptr, nullptr, nullptr);
  graphics_->interpolation = mode;
}

void Canvas::DrawOnPoints(const Picture& picture, const PointF (&points)[3], double src_x, double src_y,
                          double src_width, double src_height) {
  if (!usable_) return;
  GdipDrawImagePointsRect(handle(), picture.handle(), points, 3, static_cast<REAL>(src_x), static_cast<REAL>(src_y),
                          static_cast<REAL>(src_width), static_cast<REAL>(src_height), UnitPixel, nullptr, nullptr,
                          nullptr);
}

bool Canvas::FontFits(const FontLook& look, const cairo_matrix_t* local) const {
  cairo_matrix_t m = graphics_->world;
  if (local != nullptr) cairo_matrix_multiply(&m, local, &graphics_->world);
  double per_unit = look.unit == UnitWorld || look.unit == UnitDisplay || look.unit == UnitPixel
                        ? 1.0
                        : gdiplus::UnitToPixels(look.unit, graphics_->dpi);
  // The square root of the determinant is the mean scale of both axes. Scales of 3 and 12 give 6,
  // so a size of 600 passes at 3600 and 700 fails at 4200. A NaN size compares false and does not
  // fit.
  return look.size * per_unit * std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)) <= kLargestGlyph;
}

// A family and font for one drawing call; the default face when the named one is missing.
struct Canvas::FontObjects {
  explicit FontObjects(const FontLook& look) {
    std::u16string face = look.face;
    // Any failure to find the named face falls back to the generic sans serif, so text is still
    // drawn, if in another face.
    if (face.empty() || GdipCreateFontFamilyFromName(reinterpret_cast<const WCHAR*>(face.c_str()), nullptr, &family) != Ok)
      GdipGetGenericFontFamilySansSerif(&family);
    GpUnit unit = look.unit == UnitDisplay ? UnitPixel : look.unit;
    // Zero, negative, huge and NaN sizes all fail this test and become 12.
    double size = look.size > 0 && look.size < 1e5 ? look.size : 12;
    // The mask keeps the bold, italic, underline and strikeout bits. Without a family, font stays
    // null, which the callers test for.
    if (family) GdipCreateFont(family, static_cast<REAL>(size), look.style & 15, unit, &font);
  }
  ~FontObjects() {
    if (font) GdipDeleteFont(font);
    if (family) GdipDeleteFontFamily(family);
  }
  GpFontFamily* family = nullptr;
  GpFont* font = nullptr;
};

void Canvas::FontMetrics(const FontLook& look, double* ascent, double* descent) {
  FontObjects objects(look);
  UINT16 em = 0, up = 0, down = 0;
  // Only bold and italic select a different face; underline and strikeout do not change its
  // metrics.
  int style = look.style & 3;
  // Without usable design metrics the size is split 80 to 20, so ascent and descent still add up
  // to it. Otherwise they are design units scaled by size / em: with an em of 2048, an ascent of
  // 1536 and a size of 12, the ascent is 9.
  if (objects.family == nullptr || GdipGetEmHeight(objects.family, style, &em) != Ok || em == 0) {
    *ascent = look.size * 0.8, *descent = look.size * 0.2;
    return;
  }
  GdipGetCellAscent(objects.family, style, &up);
  GdipGetCellDescent(objects.family, style, &down);
  *ascent = look.size * up / em;
  *descent = look.size * down / em;
}

double Canvas::TextWidth(const std::u16string& text, const FontLook& look) {
  // Written as a negated comparison so that a NaN size also gives 0.
  if (text.empty() || !(look.size <= kLargestGlyph)) return 0;
  FontObjects objects(look);
  if (objects.font == nullptr) return 0;
  // Measured without the drawing transform: the font's own units.
  auto probe = gdiplus::NewGraphicsOnSurface(cairo_get_target(graphics_->cr), 0, 0);
  // The probe has its own mapping and origin, so the width does not depend on the last call of
  // Use. The resolution is still copied, as font units other than pixels need it.
  probe->page_unit = UnitWorld;
  probe->dpi = graphics_->dpi;
  gdiplus::Register(probe.get(), false);
  RectF layout{0, 0, 0, 0}, box{0, 0, 0, 0};
  Temp<gdiplus::StringFormat> format;
  GdipSetStringFormatFlags(format.As<GpStringFormat>(), 0x00004000 /* no clipping */ | 0x00000800 /* trailing spaces */);
  GdipMeasureString(reinterpret_cast<GpGraphics*>(static_cast<gdiplus::Object*>(probe.get())),
                    reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<INT>(text.size()), objects.font,
                    &layout, format.As<GpStringFormat>(), &box, nullptr, nullptr);
  gdiplus::Unregister(probe.get());
  return box.Width;
}

void Canvas::Glyphs(const std::u16string& text, const std::vector<PointF>& positions, const FontLook& look,
                    ARGB color, bool glyph_indices, const cairo_matrix_t* local) {
  // One position for five characters is a start point. One position for one character is the
  // ordinary case and needs no flag.
  bool realized = positions.size() == 1 && text.size() > 1;  // one start, the font's own advances
  // Surplus positions are accepted, but too few are refused, since the driver call would read past
  // the end of the vector.
  if (!usable_ || text.empty() || (positions.size() < text.size() && !realized)) return;
  for (const PointF& p : positions)
    if (!Near(p.X) || !Near(p.Y)) return;
  if (!FontFits(look, local)) return;
  FontObjects objects(look);
  if (objects.font == nullptr) return;
  Temp<gdiplus::Brush> brush;
  GdipSetSolidFillColor(brush.As<GpSolidFill>(), color);
  cairo_matrix_t saved = graphics_->world;
  if (local != nullptr) {
    // Leaving here is possible because the world matrix has not been changed yet; once it is, the
    // restore at the end must run.
    if (!UsableMatrix(*local)) return;
    cairo_matrix_multiply(&graphics_->world, local, &saved);
  }
  // The lookup flag makes the call map characters to glyphs. Without it, the same 16-bit values
  // are taken as glyph indices.
  GdipDrawDriverString(handle(), reinterpret_cast<const UINT16*>(text.data()), static_cast<INT>(text.size()),
                       objects.font, brush.As<GpBrush>(), positions.data(),
                       (glyph_indices ? 0 : DriverStringOptionsCmapLookup) | (realized ? DriverStringOptionsRealizedAdvance : 0),
                       nullptr);
  graphics_->world = saved;
}

void Canvas::Text(const std::u16string& text, const RectF& layout, const FontLook& look, ARGB color,
                  GpStringFormat* format) {
  if (!usable_ || text.empty() || !Near(layout.X) || !Near(layout.Y) || !Near(layout.Width) || !Near(layout.Height))
    return;
  // The layout box was checked in drawing coordinates, but the glyph size depends on the mapping
  // as well, so it needs a test of its own.
  if (!FontFits(look, nullptr)) return;
  FontObjects objects(look);
  if (objects.font == nullptr) return;
  Temp<gdiplus::Brush> brush;
  GdipSetSolidFillColor(brush.As<GpSolidFill>(), color);
  GdipDrawString(handle(), reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<INT>(text.size()), objects.font,
                 &layout, format, brush.As<GpBrush>());
}

}  // namespace gdiplus_metafile
