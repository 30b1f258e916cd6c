// Graphics on device contexts and windows: they draw into the DC's own pixels,
// inside its clip, so GDI and GDI+ drawing meet in one buffer.
#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/win32/surface.h"

namespace {

Status GraphicsOnDc(HDC hdc, HWND window, GpGraphics** graphics) {
  if (graphics == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  win32::DcTarget target;
  if (hdc == nullptr || !win32::GetDcTarget(hdc, &target) || target.surface == nullptr) return OutOfMemory;
  auto made = gdiplus::NewGraphicsOnSurface(target.surface, target.origin_x, target.origin_y);
  win32::ClipToTarget(made->cr, target);
  made->hdc = hdc;
  made->hwnd = window;
  int width = cairo_image_surface_get_width(target.surface), height = cairo_image_surface_get_height(target.surface);
  RECT changed{-target.origin_x, -target.origin_y, width - target.origin_x, height - target.origin_y};
  made->on_drawn = [hdc, changed] { win32::NoteSurfaceChanged(hdc, changed); };
  return gdiplus::HandOut(std::move(made), graphics);
}

void ReturnLentDc(gdiplus::Graphics& graphics) {
  if (graphics.lent_dc == nullptr) return;
  SelectObject(graphics.lent_dc, graphics.lent_previous);
  DeleteDC(graphics.lent_dc);
  DeleteObject(graphics.lent_bitmap);
  graphics.lent_dc = nullptr, graphics.lent_bitmap = nullptr, graphics.lent_previous = nullptr;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) { return GraphicsOnDc(hdc, nullptr, graphics); }

Status WINAPI Gdiplus::DllExports::GdipCreateFromHDC2(HDC hdc, HANDLE, GpGraphics** graphics) { return GdipCreateFromHDC(hdc, graphics); }

// A window graphics holds the window's DC for its life and gives it back when deleted.
Status WINAPI Gdiplus::DllExports::GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics) {
  if (graphics == nullptr || hwnd == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return OutOfMemory;
  Status status = GraphicsOnDc(dc, hwnd, graphics);
  if (status != Ok) {
    ReleaseDC(hwnd, dc);
    return status;
  }
  gdiplus::Live<gdiplus::Graphics>(*graphics)->on_delete = [hwnd, dc] { ReleaseDC(hwnd, dc); };
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipCreateFromHWNDICM(HWND hwnd, GpGraphics** graphics) { return GdipCreateFromHWND(hwnd, graphics); }

// A bitmap graphics lends a memory DC over its own pixels until GdipReleaseDC.
Status WINAPI Gdiplus::DllExports::GdipGetDC(GpGraphics* graphics, HDC* hdc) {
  auto* held = gdiplus::Live<gdiplus::Graphics>(graphics);
  if (held == nullptr || hdc == nullptr) return InvalidParameter;
  if (held->dc_taken) return ObjectBusy;
  if (auto* target = held->drawn_image ? gdiplus::Live<gdiplus::Image>(held->drawn_image) : nullptr)
    target->SurfaceChanging();  // GDI may draw on the pixels through the DC
  cairo_surface_flush(cairo_get_target(held->cr));
  if (held->hdc == nullptr) {
    held->lent_bitmap = win32::CreateBitmapFromSurface(cairo_get_target(held->cr));
    held->lent_dc = CreateCompatibleDC(nullptr);
    if (held->lent_bitmap == nullptr || held->lent_dc == nullptr) {
      if (held->lent_dc) DeleteDC(held->lent_dc);
      if (held->lent_bitmap) DeleteObject(held->lent_bitmap);
      held->lent_dc = nullptr, held->lent_bitmap = nullptr;
      return OutOfMemory;
    }
    held->lent_previous = SelectObject(held->lent_dc, held->lent_bitmap);
    held->on_delete = [held] { ReturnLentDc(*held); };  // a graphics deleted with its DC still out
  }
  held->dc_taken = true;
  *hdc = held->hdc ? held->hdc : held->lent_dc;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipReleaseDC(GpGraphics* graphics, HDC hdc) {
  auto* held = gdiplus::Live<gdiplus::Graphics>(graphics);
  if (held == nullptr || !held->dc_taken || hdc != (held->hdc ? held->hdc : held->lent_dc)) return InvalidParameter;
  ReturnLentDc(*held);
  held->dc_taken = false;
  cairo_surface_mark_dirty(cairo_get_target(held->cr));
  return Ok;
}

// The font selected into the DC, described by its LOGFONTA.
Status WINAPI Gdiplus::DllExports::GdipCreateFontFromDC(HDC hdc, GpFont** font) {
  if (hdc == nullptr || font == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  HFONT selected = win32::GetDcFont(hdc);
  LOGFONTA logfont{};
  if (selected == nullptr || GetObjectA(selected, sizeof logfont, &logfont) == 0) return InvalidParameter;
  return GdipCreateFontFromLogfontA(hdc, &logfont, font);
}
