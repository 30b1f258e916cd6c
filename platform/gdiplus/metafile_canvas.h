// What the record players draw with: a graphics of the layer's own on the target's
// surface, kept within the destination and the target's clip, and the shapes, pens and
// pictures the records describe.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/metafile_records.h"

namespace gdiplus_metafile {

// An object of the layer made for one player and never handed to a caller (not counted).
template <class T>
class Temp {
 public:
  Temp() : object_(std::make_unique<T>()) { gdiplus::Register(object_.get(), false); }
  ~Temp() { gdiplus::Unregister(object_.get()); }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
  T& operator*() const { return *object_; }
  T* operator->() const { return object_.get(); }
  template <class Handle>
  Handle* As() {
    return reinterpret_cast<Handle*>(static_cast<gdiplus::Object*>(object_.get()));
  }

 private:
  std::unique_ptr<T> object_;
};

// A figure-by-figure outline in drawing coordinates.
class Shape {
 public:
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void Close();
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  // The part of the ellipse in the box from `start` to `end` degrees clockwise (y down).
  void Arc(double left, double top, double right, double bottom, double start, double sweep, bool connect);
  bool empty() const { return path_->segments.empty(); }
  bool finite() const { return finite_; }
  bool has_point() const { return has_point_; }
  double last_x() const { return last_x_; }
  double last_y() const { return last_y_; }
  void SetFillMode(GpFillMode mode) { path_->fill_mode = mode; }
  GpPath* handle() { return path_.As<GpPath>(); }
  const gdiplus::Path& path() { return *path_; }

 private:
  void Note(double x, double y);
  Temp<gdiplus::Path> path_;
  bool finite_ = true;
  bool has_point_ = false;
  double last_x_ = 0, last_y_ = 0;
};

struct PenLook {
  Gdiplus::ARGB color = 0xff000000;
  double width = 0;  // in drawing coordinates (of `unit`); 0 is one device pixel
  Gdiplus::GpUnit unit = Gdiplus::UnitWorld;
  Gdiplus::GpLineCap start_cap = Gdiplus::LineCapFlat, end_cap = Gdiplus::LineCapFlat;
  Gdiplus::GpLineJoin join = Gdiplus::LineJoinMiter;
  double miter_limit = 10;
  Gdiplus::GpDashStyle dash_style = Gdiplus::DashStyleSolid;
  std::vector<Gdiplus::REAL> dashes;
  double dash_offset = 0;
  Gdiplus::GpPenAlignment alignment = Gdiplus::PenAlignmentCenter;
  bool has_transform = false;
  cairo_matrix_t transform{1, 0, 0, 1, 0, 0};
};

struct FontLook {
  std::u16string face;
  double size = 12;  // em size in drawing coordinates (of `unit`)
  int style = 0;     // FontStyle bits
  Gdiplus::GpUnit unit = Gdiplus::UnitWorld;
};

// A picture loaded for drawing; disposed with it.
class Picture {
 public:
  static std::unique_ptr<Picture> FromBytes(const std::uint8_t* data, std::size_t size);
  // 32 bits per pixel rows (`format` one of the 32-bit formats), copied.
  static std::unique_ptr<Picture> FromPixels(int width, int height, int stride, Gdiplus::PixelFormat format,
                                             const std::uint8_t* pixels);
  ~Picture();
  Gdiplus::GpImage* handle() const { return image_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  explicit Picture(Gdiplus::GpImage* image);
  Gdiplus::GpImage* image_;
  int width_ = 0, height_ = 0;
};

// A device-independent bitmap (BITMAPINFO and bits) as a picture; null when damaged.
std::unique_ptr<Picture> PictureFromDib(const std::uint8_t* info, std::size_t info_size, const std::uint8_t* bits,
                                        std::size_t bits_size);
// The size of the BITMAPINFO at `info` (header, masks and colours), 0 when damaged.
std::size_t DibInfoSize(const std::uint8_t* info, std::size_t available);

// The device pixels a path covers under `m`; new.
cairo_region_t* DeviceArea(const gdiplus::Path& path, const cairo_matrix_t& m);

// Deletes a region when the last holder lets go: lets DC states be copied freely.
using SharedRegion = std::shared_ptr<cairo_region_t>;
SharedRegion Share(cairo_region_t* region);

class Canvas {
 public:
  // `to_device` maps metafile pixels to the target's device pixels; `bounds` is the clip
  // that nothing drawn leaves (device pixels, consumed).
  Canvas(gdiplus::Graphics& target, const cairo_matrix_t& to_device, cairo_region_t* bounds, double dpi);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // What maps drawing coordinates to metafile pixels, and the clip (device pixels, null for
  // none) that applies within the bounds.
  void Use(const cairo_matrix_t& to_metafile, const cairo_region_t* clip);
  // The device pixels a shape or rectangle covers under the current mapping; new.
  cairo_region_t* AreaOf(Shape& shape);
  cairo_region_t* AreaOfRect(double x, double y, double width, double height);
  const cairo_matrix_t& to_metafile() const { return to_metafile_; }

  void Fill(Shape& shape, Gdiplus::ARGB color);
  void Stroke(Shape& shape, const PenLook& pen);
  void Clear(Gdiplus::ARGB color);
  // Fills device pixels (a region such as AreaOf gives).
  void FillArea(const cairo_region_t* area, Gdiplus::ARGB color);
  // `smooth` filters a stretched picture; otherwise each pixel takes its nearest source pixel.
  void Draw(const Picture& picture, double x, double y, double width, double height, double src_x, double src_y,
            double src_width, double src_height, bool smooth = true);
  // Draws the picture onto the parallelogram of three points (upper-left, upper-right, lower-left).
  void DrawOnPoints(const Picture& picture, const Gdiplus::PointF (&points)[3], double src_x, double src_y,
                    double src_width, double src_height);
  // Characters (or glyph indices) at baseline positions, under an extra local transform.
  void Glyphs(const std::u16string& text, const std::vector<Gdiplus::PointF>& positions, const FontLook& font,
              Gdiplus::ARGB color, bool glyph_indices, const cairo_matrix_t* local);
  // Text laid out in a box, as DrawString does.
  void Text(const std::u16string& text, const Gdiplus::RectF& layout, const FontLook& font, Gdiplus::ARGB color,
            Gdiplus::GpStringFormat* format);
  // The font's ascent and descent in its own units.
  void FontMetrics(const FontLook& font, double* ascent, double* descent);
  // False for a font too large to draw under the current mapping.
  bool FontFits(const FontLook& font, const cairo_matrix_t* local) const;
  // The width of text set in the font, in the font's units.
  double TextWidth(const std::u16string& text, const FontLook& font);

  gdiplus::Graphics& graphics() { return *graphics_; }
  Gdiplus::GpGraphics* handle() { return reinterpret_cast<Gdiplus::GpGraphics*>(static_cast<gdiplus::Object*>(graphics_.get())); }

 private:
  struct FontObjects;
  std::unique_ptr<gdiplus::Graphics> graphics_;
  cairo_matrix_t to_device_;
  cairo_matrix_t to_metafile_{1, 0, 0, 1, 0, 0};
  cairo_region_t* bounds_;
  bool usable_ = true;
};

// COLORREF (0x00BBGGRR) as an opaque ARGB.
// Finite and invertible: a mapping cairo can draw through.
inline bool UsableMatrix(const cairo_matrix_t& m) {
  cairo_matrix_t check = m;
  return gdiplus::FiniteValues({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) &&
         cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS;
}

inline Gdiplus::ARGB ArgbOf(std::uint32_t colorref) {
  return 0xff000000u | (colorref & 0xff) << 16 | (colorref & 0xff00) | (colorref >> 16 & 0xff);
}

// The two players the Player dispatches to.
class GdiRecords {
 public:
  GdiRecords(const Metafile& metafile, Canvas& canvas);
  ~GdiRecords();
  void PlayEmf(std::int32_t type, const std::uint8_t* data, std::uint32_t size);
  void PlayWmf(std::int32_t function, const std::uint8_t* data, std::uint32_t size);
  struct State;

 private:
  std::unique_ptr<State> state_;
};

class PlusRecords {
 public:
  PlusRecords(const Metafile& metafile, Canvas& canvas);
  ~PlusRecords();
  void Play(std::int32_t type, std::uint32_t flags, const std::uint8_t* data, std::uint32_t size);
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace gdiplus_metafile
