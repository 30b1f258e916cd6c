// Source rectangles at their own size, and cached bitmaps.
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/metafile_image.h"

using gdiplus::Live;

// Draws the source rectangle at its natural size by turning its extent into pixels and handing
// both rectangles to GdipDrawImageRectRect, which does the drawing.
Status WINAPI Gdiplus::DllExports::GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y,
                                                          REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                                                          GpUnit src_unit) {
  gdiplus::Image* held = Live<gdiplus::Image>(image);
  if (held == nullptr) return InvalidParameter;
  // The factor is pixels per source unit at the image's own resolution. A source 2 inches wide in
  // a 96 dpi image becomes 192 wide at the destination, while the source values themselves are
  // passed on unscaled with their unit.
  double scale = (src_unit == UnitPixel || src_unit == UnitWorld || src_unit == UnitDisplay)
                     ? 1.0
                     : gdiplus::UnitToPixels(src_unit, held->decoded.dpi_x);
  return GdipDrawImageRectRect(graphics, image, x, y, static_cast<REAL>(srcwidth * scale),
                               static_cast<REAL>(srcheight * scale), srcx, srcy, srcwidth, srcheight, src_unit,
                               nullptr, nullptr, nullptr);
}

Status WINAPI Gdiplus::DllExports::GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y,
                                                           INT srcx, INT srcy, INT srcwidth, INT srcheight,
                                                           GpUnit src_unit) {
  return GdipDrawImagePointRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(srcx),
                                static_cast<REAL>(srcy), static_cast<REAL>(srcwidth), static_cast<REAL>(srcheight),
                                src_unit);
}

Status WINAPI Gdiplus::DllExports::GdipCreateCachedBitmap(GpBitmap* bitmap, GpGraphics* graphics,
                                                          GpCachedBitmap** cached) {
  gdiplus::Image* held = Live<gdiplus::Image>(bitmap);
  // The graphics is only checked for being live; the copy made below takes nothing from it.
  if (held == nullptr || Live<gdiplus::Graphics>(graphics) == nullptr || cached == nullptr) return InvalidParameter;
  auto made = std::make_unique<gdiplus::CachedBitmap>();
  if (held->metafile) {
    // Its records played at its own size, not its smaller picture stretched.
    made->pixels = gdiplus_metafile::PictureOf(*held->metafile, held->Width(), held->Height());
    if (made->pixels == nullptr) return OutOfMemory;
    return gdiplus::HandOut(std::move(made), cached);
  }
  cairo_surface_t* source = held->Surface();
  made->pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, held->Width(), held->Height());
  cairo_t* cr = cairo_create(made->pixels);
  cairo_set_source_surface(cr, source, 0, 0);
  // SOURCE copies colour and alpha as they are instead of blending them with what the surface
  // holds.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  // Only the drawing context goes here. The surface lives on through the reference held in
  // made->pixels.
  cairo_destroy(cr);
  return gdiplus::HandOut(std::move(made), cached);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteCachedBitmap(GpCachedBitmap* cached) {
  return gdiplus::Destroy<gdiplus::CachedBitmap>(cached);
}

Status WINAPI Gdiplus::DllExports::GdipDrawCachedBitmap(GpGraphics* graphics, GpCachedBitmap* cached, INT x, INT y) {
  gdiplus::Graphics* g = Live<gdiplus::Graphics>(graphics);
  gdiplus::CachedBitmap* held = Live<gdiplus::CachedBitmap>(cached);
  if (g == nullptr || held == nullptr) return InvalidParameter;
  // BeginDraw and EndDraw bracket the use of the context, so every path past this point must reach
  // EndDraw.
  g->BeginDraw(false, true);
  cairo_t* cr = g->cr;
  // The mapping is reset so that no world transform moves or stretches the cached pixels. x and y
  // therefore count device pixels from the graphics' origin.
  cairo_identity_matrix(cr);
  cairo_translate(cr, g->origin_x, g->origin_y);
  cairo_set_source_surface(cr, held->pixels, x, y);
  cairo_paint(cr);
  g->EndDraw();
  return Ok;
}
