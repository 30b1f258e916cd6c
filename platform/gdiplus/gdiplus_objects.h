// The objects behind the flat API's handles, and the registry that tells live
// handles from null, stale or mistyped ones.
#pragma once

#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/gdiplus/image_decode.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace gdiplus_metafile {
struct Metafile;
int MetafileWidth(const Metafile& metafile);
int MetafileHeight(const Metafile& metafile);
}  // namespace gdiplus_metafile

namespace gdiplus {

enum class Kind {
  Image, Graphics, Pen, Brush, Font, FontFamily, FontCollection, StringFormat, ImageAttributes, Matrix, Path, Region, CachedBitmap
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
};

// Registers an object the caller owns (counted) or one the layer owns (not counted).
void Register(Object* object, bool counted = true);
void Unregister(Object* object);
bool IsLive(const void* handle, Kind kind);
// False for objects the layer owns (a collection's families, the installed collection).
bool IsCounted(const void* handle);

template <class T>
T* Live(const void* handle) {
  if (!IsLive(handle, T::kKind)) return nullptr;
  return static_cast<T*>(static_cast<Object*>(const_cast<void*>(handle)));
}

// Hands a new object out through `out`: registers it and converts to the flat handle type.
template <class Handle, class T>
Status HandOut(std::unique_ptr<T> object, Handle** out) {
  Register(object.get());
  *out = reinterpret_cast<Handle*>(static_cast<Object*>(object.release()));
  return Ok;
}

template <class T>
Status Destroy(const void* handle) {
  T* object = Live<T>(handle);
  if (object == nullptr) return InvalidParameter;
  Unregister(object);
  delete object;
  return Ok;
}

// A 2-D affine matrix as cairo holds it.
struct Matrix : Object {
  static constexpr Kind kKind = Kind::Matrix;
  Matrix() : Object(kKind) { cairo_matrix_init_identity(&m); }
  cairo_matrix_t m;
};

// Multiplies `target` by `by` in GDI+'s order (prepend: `by` applies first).
void MultiplyMatrix(cairo_matrix_t& target, const cairo_matrix_t& by, GpMatrixOrder order);
// The same for a translation, a scale (never by 0) and a rotation in degrees.
Status TranslateMatrix(cairo_matrix_t& target, double dx, double dy, GpMatrixOrder order);
Status ScaleMatrix(cairo_matrix_t& target, double sx, double sy, GpMatrixOrder order);
Status RotateMatrix(cairo_matrix_t& target, double degrees, GpMatrixOrder order);

// A path as figures of points: each figure starts with a move and may end closed.
struct Path : Object {
  static constexpr Kind kKind = Kind::Path;
  Path() : Object(kKind) {}
  enum class Step { Move, Line, Curve, Close };
  struct Segment {
    Step step;
    double points[6];  // Line: 1 point; Curve: 3 points
  };
  std::vector<Segment> segments;
  GpFillMode fill_mode = FillModeAlternate;
  bool figure_open = false;
  int point_count = 0;
};

// Adds the path's figures to cr's current path.
void AppendPath(cairo_t* cr, const Path& path);

// A region as whole-pixel rectangles.
struct Region : Object {
  static constexpr Kind kKind = Kind::Region;
  Region() : Object(kKind), area(cairo_region_create()) {}
  Region(const Region& other) : Object(kKind), area(cairo_region_copy(other.area)) {}
  ~Region() override { cairo_region_destroy(area); }
  cairo_region_t* area;
};

// Adds the region's rectangles to cr's path, kept within cairo's coordinate range.
void AddRegionRects(cairo_t* cr, const cairo_region_t* area);
// The region through a matrix (exact for scales and moves, rasterised otherwise); new.
cairo_region_t* TransformedRegion(const cairo_region_t* area, const cairo_matrix_t& m);
// The filled area of a path or rectangle under a matrix, at whole pixels; new.
cairo_region_t* RegionOfPath(const Path& path, const cairo_matrix_t& m);
cairo_region_t* RegionOfRect(double x, double y, double width, double height, const cairo_matrix_t& m);
// Applies a GDI+ combine mode to `target` with `other` (which stays the caller's).
void CombineRegions(cairo_region_t*& target, const cairo_region_t* other, CombineMode mode);
// The pixels of a GDI region (a large one is taken as its bounding box); new, or null
// for a handle that is not a region.
cairo_region_t* RegionOfHrgn(HRGN hrgn);
// The infinite region GDI+ has: a new region.
cairo_region_t* InfiniteRegion();

// A bitmap's pixels kept ready to be copied to a graphics.
struct CachedBitmap : Object {
  static constexpr Kind kKind = Kind::CachedBitmap;
  CachedBitmap() : Object(kKind) {}
  ~CachedBitmap() override { cairo_surface_destroy(pixels); }
  cairo_surface_t* pixels = nullptr;
};

struct Brush : Object {
  static constexpr Kind kKind = Kind::Brush;
  Brush() : Object(kKind) {}
  GpBrushType type = BrushTypeSolidColor;
  ARGB color = 0;
};

struct Pen : Object {
  static constexpr Kind kKind = Kind::Pen;
  Pen() : Object(kKind) { cairo_matrix_init_identity(&transform); }
  ARGB color = 0xff000000;
  REAL width = 1;
  GpUnit unit = UnitWorld;
  GpLineCap start_cap = LineCapFlat, end_cap = LineCapFlat;
  GpDashCap dash_cap = DashCapFlat;
  GpLineJoin join = LineJoinMiter;
  REAL miter_limit = 10;
  GpPenAlignment alignment = PenAlignmentCenter;
  GpDashStyle dash_style = DashStyleSolid;
  REAL dash_offset = 0;
  std::vector<REAL> dashes;
  std::vector<REAL> compound;
  cairo_matrix_t transform;
  bool has_brush = false;
  Brush brush;
};

struct Image : Object {
  static constexpr Kind kKind = Kind::Image;
  Image() : Object(kKind) {}
  ~Image() override;
  gdiplus_decode::DecodedImage decoded;  // frames are the pixels, whether decoded or created
  GUID raw_format{};
  PixelFormat pixel_format = PixelFormat32bppARGB;
  UINT flags = 0;
  int active_frame = 0;
  IStream* stream = nullptr;  // the stream it was loaded from, held as GDI+ holds it
  std::vector<std::uint8_t> palette_block;  // set by GdipSetImagePalette, else from the decoder
  // One page of a multi-page save: a held reference, and its straight pixels if kept.
  struct SavedPage {
    cairo_surface_t* surface = nullptr;
    std::vector<std::uint32_t> straight;
  };
  // A multi-page save in progress: where it goes and the pages so far.
  struct PendingSave {
    IStream* stream = nullptr;  // held; or a file path
    std::string path;
    std::vector<SavedPage> pages;
  };
  std::unique_ptr<PendingSave> pending_save;
  // Set for metafiles: their records and header. The frame is then only a picture of it.
  std::shared_ptr<const gdiplus_metafile::Metafile> metafile;
  // Pixels lent out by GdipBitmapLockBits: the area, how, and our buffer if the caller gave none.
  struct Lock {
    Rect area{};
    UINT flags = 0;
    PixelFormat format = 0;
    std::vector<std::uint8_t> buffer;
  };
  std::unique_ptr<Lock> lock;

  cairo_surface_t* Surface() const { return decoded.frames[active_frame].surface; }
  // Straight pixels are kept for formats whose alpha is not premultiplied.
  bool KeepsStraight() const { return (pixel_format & PixelFormatAlpha) && !(pixel_format & PixelFormatPAlpha); }
  // The active frame's pixel, unpremultiplied; and setting one, exactly where kept.
  ARGB PixelAt(int x, int y) const;
  void SetPixel(int x, int y, ARGB colour);
  // Before anything draws on the surface: the straight copy no longer tells the truth.
  void SurfaceChanging() { decoded.frames[active_frame].straight.clear(); }
  int Width() const { return metafile ? gdiplus_metafile::MetafileWidth(*metafile) : cairo_image_surface_get_width(Surface()); }
  int Height() const { return metafile ? gdiplus_metafile::MetafileHeight(*metafile) : cairo_image_surface_get_height(Surface()); }
};

// An image that is a bitmap: the calls made for bitmaps refuse a metafile, whose pixels
// are only a picture of its records.
inline Image* LiveBitmap(const void* handle) {
  Image* image = Live<Image>(handle);
  return image != nullptr && !image->metafile ? image : nullptr;
}

struct FontFamily : Object {
  static constexpr Kind kKind = Kind::FontFamily;
  FontFamily() : Object(kKind) {}
  std::u16string name;         // as the caller asked for it
  std::string fontconfig_name;  // the installed family it resolves to (UTF-8)
};

struct FontCollection : Object {
  static constexpr Kind kKind = Kind::FontCollection;
  FontCollection() : Object(kKind) {}
  bool installed = false;
  std::vector<std::string> files;                       // private collections
  std::vector<std::unique_ptr<FontFamily>> families;    // owned by the collection
};

struct Font : Object {
  static constexpr Kind kKind = Kind::Font;
  Font() : Object(kKind) {}
  FontFamily family;  // a copy: the font outlives the family it was made from
  REAL size = 0;
  INT style = FontStyleRegular;
  GpUnit unit = UnitPoint;
};

struct StringFormat : Object {
  static constexpr Kind kKind = Kind::StringFormat;
  StringFormat() : Object(kKind) {}
  INT flags = 0;
  LANGID language = 0;
  StringAlignment align = StringAlignmentNear;
  StringAlignment line_align = StringAlignmentNear;
  StringTrimming trimming = StringTrimmingCharacter;
  INT hotkey_prefix = HotkeyPrefixNone;
  REAL first_tab_offset = 0;
  std::vector<REAL> tab_stops;
  LANGID digit_language = 0;
  StringDigitSubstitute digit_method = StringDigitSubstituteUser;
  std::vector<CharacterRange> ranges;
};

// One colour-adjust type's settings.
struct ColorAdjust {
  bool no_op = false;
  bool has_matrix = false;
  ColorMatrix matrix{};
  bool has_gray_matrix = false;
  ColorMatrix gray_matrix{};
  ColorMatrixFlags matrix_flags = ColorMatrixFlagsDefault;
  bool has_threshold = false;
  REAL threshold = 0;
  bool has_gamma = false;
  REAL gamma = 1;
  bool has_color_key = false;
  ARGB key_low = 0, key_high = 0;
  bool has_output_channel = false;
  ColorChannelFlags output_channel = ColorChannelFlagsC;
  std::u16string output_profile;
  std::vector<ColorMap> remap;

  bool IsIdentity() const {
    return !has_matrix && !has_threshold && !has_gamma && !has_color_key && !has_output_channel && remap.empty();
  }
};

struct ImageAttributes : Object {
  static constexpr Kind kKind = Kind::ImageAttributes;
  ImageAttributes() : Object(kKind) {}
  ColorAdjust adjust[ColorAdjustTypeCount];
  bool type_set[ColorAdjustTypeCount] = {};
  WrapMode wrap = WrapModeClamp;
  ARGB wrap_color = 0;
  // Until a wrap mode is set, edges are drawn as with no attributes at all.
  bool wrap_set = false;

  // The settings used for `type`: its own when set, else the default type's.
  const ColorAdjust& For(ColorAdjustType type) const {
    return type_set[type] ? adjust[type] : adjust[ColorAdjustTypeDefault];
  }
};

// The address of pixel (x, y) of an ARGB32 surface.
std::uint32_t* PixelAddress(cairo_surface_t* surface, int x, int y);
// A new surface: the source turned by quarter turns clockwise, then flipped as `type` says.
cairo_surface_t* RotatedFlipped(cairo_surface_t* source, RotateFlipType type);
// The same for straight pixels of a surface's size; empty stays empty.
std::vector<std::uint32_t> RotatedFlippedPixels(std::vector<std::uint32_t>& straight, cairo_surface_t* surface,
                                                RotateFlipType type);

// Applies the settings to one non-premultiplied colour.
ARGB AdjustColor(const ColorAdjust& adjust, ARGB color);

struct Graphics : Object {
  static constexpr Kind kKind = Kind::Graphics;
  Graphics() : Object(kKind) { cairo_matrix_init_identity(&world); }
  ~Graphics() override;
  cairo_t* cr = nullptr;
  HDC hdc = nullptr;       // the DC it was made on, if any
  HWND hwnd = nullptr;     // the window it was made for, if any
  bool dc_taken = false;   // GdipGetDC handed the DC out
  // For a bitmap graphics, the memory DC GdipGetDC made over its pixels.
  HDC lent_dc = nullptr;
  HBITMAP lent_bitmap = nullptr;
  HGDIOBJ lent_previous = nullptr;
  double origin_x = 0, origin_y = 0;  // device origin within the surface
  cairo_matrix_t world;
  SmoothingMode smoothing = SmoothingModeNone;
  PixelOffsetMode pixel_offset = PixelOffsetModeNone;
  InterpolationMode interpolation = InterpolationModeBilinear;
  TextRenderingHint text_hint = TextRenderingHintSystemDefault;
  UINT text_contrast = 4;
  CompositingMode compositing = CompositingModeSourceOver;
  CompositingQuality compositing_quality = CompositingQualityDefault;
  GpUnit page_unit = UnitDisplay;
  REAL page_scale = 1;
  INT rendering_origin_x = 0, rendering_origin_y = 0;
  REAL dpi = 96;
  // The clip in device pixels relative to the origin; null means no clip.
  cairo_region_t* clip = nullptr;
  // What Save and BeginContainer keep, newest last.
  struct SavedState {
    GraphicsState id;
    cairo_matrix_t world;
    cairo_region_t* clip;
    SmoothingMode smoothing;
    PixelOffsetMode pixel_offset;
    InterpolationMode interpolation;
    TextRenderingHint text_hint;
    CompositingMode compositing;
    CompositingQuality compositing_quality;
    GpUnit page_unit;
    REAL page_scale;
  };
  std::vector<SavedState> saved;
  GraphicsState next_state_id = 1;
  std::function<void()> on_drawn;   // tells a DC's owner that its pixels changed
  const void* drawn_image = nullptr;  // the bitmap it draws on, if any: told before each change
  std::function<void()> on_delete;  // gives back what the graphics borrowed

  // Sets up cr for drawing in world coordinates: device transform, page, world and the
  // pixel offset (images are placed on pixel edges whatever the offset mode).
  void BeginDraw(bool antialias_allowed, bool image = false);
  void EndDraw();
};

// Makes a graphics that draws into `surface` from (origin_x, origin_y), clipped by the caller.
std::unique_ptr<Graphics> NewGraphicsOnSurface(cairo_surface_t* surface, double origin_x, double origin_y);

// Pixels per unit for lengths given in `unit` (world and display count as pixels).
double UnitToPixels(GpUnit unit, double dpi);

// Strokes or fills, in world coordinates, the path that `path` builds on the graphics.
Status StrokeShape(GpGraphics* graphics, GpPen* pen, const std::function<void(cairo_t*)>& path);
// Strokes the cr's current path with the pen, inside BeginDraw/EndDraw.
void StrokeWithPen(Graphics& g, const Pen& pen);
Status FillShape(GpGraphics* graphics, GpBrush* brush, GpFillMode mode, const std::function<void(cairo_t*)>& path);
void EllipseShape(cairo_t* cr, double x, double y, double width, double height);
// False when a coordinate is not a number or is too large to draw.
bool FiniteValues(std::initializer_list<double> values);

// Sets the cairo source to an ARGB colour.
void SetSourceArgb(cairo_t* cr, ARGB color);

bool StartedOrFail();

}  // namespace gdiplus
