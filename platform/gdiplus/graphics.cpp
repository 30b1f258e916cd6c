// Graphics objects: made on a surface, their rendering state and world transform.
#include <cmath>

#include "platform/gdiplus/gdiplus_objects.h"

namespace gdiplus {

// Keeps a graphics' rendering state apart from its cairo context and applies it for the length of
// one drawing. The setters below just store values; BeginDraw turns them into cairo's matrix,
// clip, antialiasing and operator inside a cairo_save, and EndDraw undoes that, so each BeginDraw
// needs its EndDraw. Exported functions look handles up with Live and answer InvalidParameter when
// it gives null. The object owns its clip, the clips in its saved states and its cairo context,
// and destroys them here.
Graphics::~Graphics() {
  if (clip) cairo_region_destroy(clip);
  for (SavedState& state : saved)
    if (state.clip) cairo_region_destroy(state.clip);
  // Runs while the cairo context still exists. The clips are freed by now but their pointers are
  // not cleared, so the callback must not use them.
  if (on_drawn) on_drawn();
  // Drops the context's reference to its surface, so on_delete runs when this object no longer
  // holds the surface.
  cairo_destroy(cr);
  if (on_delete) on_delete();
}

std::unique_ptr<Graphics> NewGraphicsOnSurface(cairo_surface_t* surface, double origin_x, double origin_y) {
  auto graphics = std::make_unique<Graphics>();
  // cairo_create takes its own reference to the surface; the caller still has its own to release.
  graphics->cr = cairo_create(surface);
  graphics->origin_x = origin_x;
  graphics->origin_y = origin_y;
  return graphics;
}

// Each matrix is appended, so a point goes through world, then page scale, then origin and offset.
// With a world translation of 10, page_scale 2 in UnitWorld, origin_x 5 and the 0.5 offset, x = 3
// lands on (3 + 10) * 2 + 5 + 0.5 = 31.5.
void Graphics::BeginDraw(bool antialias_allowed, bool image) {
  // The image is looked up anew for each drawing, and told before any pixel changes.
  if (Image* target = drawn_image ? Live<Image>(drawn_image) : nullptr) target->SurfaceChanging();
  // A cairo clip can only shrink until a restore, so without this save the clip of one drawing
  // would still limit the next.
  cairo_save(cr);
  // GDI+ puts pixel centres on whole coordinates unless the offset mode says half.
  bool half = pixel_offset == PixelOffsetModeHalf || pixel_offset == PixelOffsetModeHighQuality;
  // In cairo the centre of pixel 10 is at 10.5, so a one-pixel line at x = 10 needs the half pixel
  // to fill that column and not straddle two. Images go without it, so that one placed at 10
  // starts on the pixel's edge.
  double offset = (half || image) ? 0.0 : 0.5;
  // UnitWorld has no size of its own, so the scale stands alone; other units are first turned into
  // pixels at this dpi.
  double page = page_unit == UnitWorld ? page_scale : page_scale * UnitToPixels(page_unit, dpi);
  cairo_matrix_t m = world;
  cairo_matrix_t scale;
  cairo_matrix_init_scale(&scale, page, page);
  MultiplyMatrix(m, scale, MatrixOrderAppend);
  cairo_matrix_t device;
  cairo_matrix_init_translate(&device, origin_x + offset, origin_y + offset);
  MultiplyMatrix(m, device, MatrixOrderAppend);
  if (clip != nullptr) {
    // The clip is in device pixels from the origin, whatever the transforms.
    cairo_identity_matrix(cr);
    // The half-pixel offset is left out: a region is made of whole pixels, and the shift would run
    // its edges through the middle of them.
    cairo_translate(cr, origin_x, origin_y);
    AddRegionRects(cr, clip);
    // An empty clip adds no rectangles, and clipping to an empty path lets nothing through,
    // whereas a null clip skips this block and sets no limit.
    cairo_clip(cr);
  }
  // Comes after the clip because it replaces the matrix the clip was placed with; the clip itself
  // stays put in device space.
  cairo_set_matrix(cr, &m);
  bool smooth = smoothing == SmoothingModeHighQuality || smoothing == SmoothingModeAntiAlias ||
                smoothing == SmoothingModeAntiAlias8x8;
  // Callers can turn antialiasing off but not force it on: the smoothing mode must ask for it too.
  cairo_set_antialias(cr, antialias_allowed && smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // SOURCE overwrites the pixels, alpha included; OVER blends with what is there.
  cairo_set_operator(cr, compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void Graphics::EndDraw() {
  cairo_restore(cr);
  // Makes cairo drop what it may have cached of the surface, which matters if pixels were written
  // directly during the drawing.
  cairo_surface_mark_dirty(cairo_get_target(cr));
}

}  // namespace gdiplus

using gdiplus::Graphics;
using gdiplus::Image;
using gdiplus::Live;

Status WINAPI Gdiplus::DllExports::GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  Image* held = Live<Image>(image);
  if (held == nullptr || graphics == nullptr) return InvalidParameter;
  // PixelFormatIndexed is a flag bit shared by the palette formats, so one test catches them all.
  if (held->pixel_format & PixelFormatIndexed) return OutOfMemory;  // as GDI+ refuses indexed bitmaps
  auto made = gdiplus::NewGraphicsOnSurface(held->Surface(), 0, 0);
  // The horizontal resolution serves both axes; GdipGetDpiY answers with it as well.
  made->dpi = static_cast<REAL>(held->decoded.dpi_x);
  made->drawn_image = image;
  return gdiplus::HandOut(std::move(made), graphics);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteGraphics(GpGraphics* graphics) { return gdiplus::Destroy<Graphics>(graphics); }

Status WINAPI Gdiplus::DllExports::GdipFlush(GpGraphics* graphics, INT) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  // Pending drawing must reach the surface before on_drawn is told about it.
  cairo_surface_flush(cairo_get_target(held->cr));
  if (held->on_drawn) held->on_drawn();
  return Ok;
}

// A setter and a getter for one rendering setting, with its valid range.
#define TAVREL_GRAPHICS_SETTING(setter, getter, type, field, lowest, highest)         \
  Status WINAPI Gdiplus::DllExports::setter(GpGraphics* graphics, type value) {                            \
    Graphics* held = Live<Graphics>(graphics);                                         \
    if (held == nullptr || value < (lowest) || value > (highest)) return InvalidParameter; \
    held->field = value;                                                               \
    return Ok;                                                                         \
  }                                                                                    \
  Status WINAPI Gdiplus::DllExports::getter(GpGraphics* graphics, type* value) {                           \
    Graphics* held = Live<Graphics>(graphics);                                         \
    if (held == nullptr || value == nullptr) return InvalidParameter;                  \
    *value = held->field;                                                              \
    return Ok;                                                                         \
  }

// Both ends of each range are accepted, and a refused value leaves the stored one alone. Nothing
// is sent to cairo here; a new smoothing mode takes effect at the next BeginDraw.
TAVREL_GRAPHICS_SETTING(GdipSetSmoothingMode, GdipGetSmoothingMode, SmoothingMode, smoothing,
                        SmoothingModeDefault, SmoothingModeAntiAlias8x8)
TAVREL_GRAPHICS_SETTING(GdipSetPixelOffsetMode, GdipGetPixelOffsetMode, PixelOffsetMode, pixel_offset,
                        PixelOffsetModeDefault, PixelOffsetModeHalf)
TAVREL_GRAPHICS_SETTING(GdipSetInterpolationMode, GdipGetInterpolationMode, InterpolationMode, interpolation,
                        InterpolationModeDefault, InterpolationModeHighQualityBicubic)
TAVREL_GRAPHICS_SETTING(GdipSetTextRenderingHint, GdipGetTextRenderingHint, TextRenderingHint, text_hint,
                        TextRenderingHintSystemDefault, TextRenderingHintClearTypeGridFit)
TAVREL_GRAPHICS_SETTING(GdipSetCompositingMode, GdipGetCompositingMode, CompositingMode, compositing,
                        CompositingModeSourceOver, CompositingModeSourceCopy)
TAVREL_GRAPHICS_SETTING(GdipSetCompositingQuality, GdipGetCompositingQuality, CompositingQuality,
                        compositing_quality, CompositingQualityDefault, CompositingQualityAssumeLinear)
TAVREL_GRAPHICS_SETTING(GdipSetPageUnit, GdipGetPageUnit, GpUnit, page_unit, UnitWorld, UnitMillimeter)
#undef TAVREL_GRAPHICS_SETTING

Status WINAPI Gdiplus::DllExports::GdipSetTextContrast(GpGraphics* graphics, UINT contrast) {
  Graphics* held = Live<Graphics>(graphics);
  // The value is unsigned, so an upper bound is enough: 0 to 12 pass.
  if (held == nullptr || contrast > 12) return InvalidParameter;
  held->text_contrast = contrast;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetTextContrast(GpGraphics* graphics, UINT* contrast) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr || contrast == nullptr) return InvalidParameter;
  *contrast = held->text_contrast;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetPageScale(GpGraphics* graphics, REAL scale) {
  Graphics* held = Live<Graphics>(graphics);
  // Written as !(scale > 0) so that NaN, which fails every comparison, is refused along with zero
  // and negatives; the upper bound stops infinity.
  if (held == nullptr || !(scale > 0) || scale > 1e9f) return InvalidParameter;
  held->page_scale = scale;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPageScale(GpGraphics* graphics, REAL* scale) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr || scale == nullptr) return InvalidParameter;
  *scale = held->page_scale;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetRenderingOrigin(GpGraphics* graphics, INT x, INT y) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  // BeginDraw does not read these, so they move no shape.
  held->rendering_origin_x = x, held->rendering_origin_y = y;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetRenderingOrigin(GpGraphics* graphics, INT* x, INT* y) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr || x == nullptr || y == nullptr) return InvalidParameter;
  *x = held->rendering_origin_x, *y = held->rendering_origin_y;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetDpiX(GpGraphics* graphics, REAL* dpi) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr || dpi == nullptr) return InvalidParameter;
  *dpi = held->dpi;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetDpiY(GpGraphics* graphics, REAL* dpi) { return GdipGetDpiX(graphics, dpi); }

Status WINAPI Gdiplus::DllExports::GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  Graphics* held = Live<Graphics>(graphics);
  gdiplus::Matrix* source = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || source == nullptr) return InvalidParameter;
  cairo_matrix_t copy = source->m;
  // cairo_matrix_invert overwrites its argument, hence the copy. A matrix that flattens the plane,
  // such as a scale of 0 in x, is refused: cairo_set_matrix would put the context into a lasting
  // error state, and the clip code needs the way back from device to world.
  if (cairo_matrix_invert(&copy) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  held->world = source->m;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  Graphics* held = Live<Graphics>(graphics);
  gdiplus::Matrix* target = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || target == nullptr) return InvalidParameter;
  // The values are copied, so later changes to the world transform do not reach the caller's
  // matrix.
  target->m = held->world;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipResetWorldTransform(GpGraphics* graphics) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  cairo_matrix_init_identity(&held->world);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, GpMatrixOrder order) {
  Graphics* held = Live<Graphics>(graphics);
  gdiplus::Matrix* by = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || by == nullptr) return InvalidParameter;
  gdiplus::MultiplyMatrix(held->world, by->m, order);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  // Order decides the result. With a world scale of 2 and dx = 10, x = 1 goes to (1 + 10) * 2 = 22
  // when prepended and to 1 * 2 + 10 = 12 when appended.
  return gdiplus::TranslateMatrix(held->world, dx, dy, order);
}

Status WINAPI Gdiplus::DllExports::GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, GpMatrixOrder order) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  return gdiplus::ScaleMatrix(held->world, sx, sy, order);
}

Status WINAPI Gdiplus::DllExports::GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, GpMatrixOrder order) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  return gdiplus::RotateMatrix(held->world, angle, order);
}

Status WINAPI Gdiplus::DllExports::GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  Graphics* held = Live<Graphics>(graphics);
  if (held == nullptr) return InvalidParameter;
  // This also applies the clip, so just the area inside it is cleared.
  held->BeginDraw(false);
  // Must follow BeginDraw, which sets an operator of its own. With SOURCE a transparent colour
  // erases; with OVER it would change nothing.
  cairo_set_operator(held->cr, CAIRO_OPERATOR_SOURCE);
  gdiplus::SetSourceArgb(held->cr, color);
  cairo_paint(held->cr);
  held->EndDraw();
  return Ok;
}
