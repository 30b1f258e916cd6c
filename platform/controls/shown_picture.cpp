/*
 * Owns one decoded cairo surface, which Load replaces and Clear frees, and copies it into a
 * temporary bitmap for each Draw.
 */
#include "platform/controls/shown_picture.h"

#include "platform/gdiplus/image_decode.h"
#include "platform/win32/surface.h"

namespace controls {

bool ShownPicture::Load(const std::uint8_t* data, std::size_t size) {
  Clear();
  if (!data || size == 0) return false;
  surface_ = DecodeImageToSurface(data, size);
  return surface_ != nullptr;
}

void ShownPicture::Clear() {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

int ShownPicture::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int ShownPicture::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }

void ShownPicture::Draw(HDC dc, int x, int y) const {
  if (!surface_) return;
  HBITMAP bitmap = win32::CreateBitmapFromSurface(surface_);
  if (!bitmap) return;
  HDC memory = CreateCompatibleDC(dc);
  if (memory) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // A constant alpha of 255 leaves the blending to each pixel's own alpha.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, width(), height(), memory, 0, 0, width(), height(), blend);
    // The bitmap must leave the memory DC first, because GDI does not delete a bitmap that is
    // still selected.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  DeleteObject(bitmap);
}

}  // namespace controls
