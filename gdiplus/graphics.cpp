#include "gdiplus/graphics.h"

#include <algorithm>

#include "gdiplus/text_convert.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

bool Graphics::Delete() {
  bool held = TypedHandle != nullptr;
  Status status = Ok;
  // The graphics goes before the memory DC it draws on.
  if (held) {
    status = GdipDeleteGraphics(TypedHandle);
    LastStatus = status;
    SetNativeHandle(nullptr);
  }
  if (MemoryDc != nullptr) {
    if (PreviousBitmap != nullptr) SelectObject(MemoryDc, PreviousBitmap);
    if (Bitmap != nullptr) DeleteObject(Bitmap);
    DeleteDC(MemoryDc);
  }
  MemoryDc = nullptr;
  Bitmap = nullptr;
  PreviousBitmap = nullptr;
  TargetDc = nullptr;
  Window = nullptr;
  return held && status == Ok;
}

bool Graphics::CreateFromHWND(HWND window, OptionalArg<bool> use_icm) {
  Status status = use_icm.Or(false) ? GdipCreateFromHWNDICM(window, &TypedHandle)
                                    : GdipCreateFromHWND(window, &TypedHandle);
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Graphics::BlitTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      OptionalArg<std::int32_t> rop) {
  return BitBlt(TargetDc, x, y, width, height, MemoryDc, SourceX, SourceY,
                static_cast<DWORD>(rop.Or(static_cast<std::int32_t>(SRCCOPY)))) != FALSE;
}

// The whole buffer, as far as the window reaches: the copy is sized from the window's
// width and height, never from its screen coordinates.
bool Graphics::BlitAll(OptionalArg<std::int32_t> rop) {
  std::int32_t width = Width, height = Height;
  if (Window != nullptr) {
    width = std::min<std::int32_t>(width, WindowRect.right - WindowRect.left);
    height = std::min<std::int32_t>(height, WindowRect.bottom - WindowRect.top);
  }
  return BitBlt(TargetDc, 0, 0, width, height, MemoryDc, SourceX, SourceY,
                static_cast<DWORD>(rop.Or(static_cast<std::int32_t>(SRCCOPY)))) != FALSE;
}

bool Graphics::AlphaBlendTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::int32_t alpha) {
  BLENDFUNCTION blend{};
  blend.BlendOp = AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = static_cast<BYTE>(alpha & 0xff);
  blend.AlphaFormat = 0;
  return AlphaBlend(TargetDc, x, y, width, height, MemoryDc, SourceX, SourceY, width, height, blend) != FALSE;
}

bool Graphics::CreateFromHDC(HDC dc, OptionalArg<HANDLE> device) {
  Status status = device.given ? GdipCreateFromHDC2(dc, device.value, &TypedHandle)
                               : GdipCreateFromHDC(dc, &TypedHandle);
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Graphics::CreateBuffered(HDC target, std::int32_t width, std::int32_t height) {
  if (TypedHandle != nullptr || MemoryDc != nullptr) Delete();
  TargetDc = target;
  Window = WindowFromDC(TargetDc);
  if (TargetDc == nullptr) return false;
  MemoryDc = CreateCompatibleDC(TargetDc);
  if (MemoryDc == nullptr) return false;
  GetWindowRect(Window, &WindowRect);
  Width = width;
  Height = height;
  Bitmap = CreateCompatibleBitmap(TargetDc, width, height);
  if (Bitmap == nullptr) return false;
  PreviousBitmap = SelectObject(MemoryDc, Bitmap);
  // Unchecked, and LastStatus is left alone; a graphics that could not be made
  // makes the result false instead of a buffer nobody can draw into.
  GdipCreateFromHDC(MemoryDc, &TypedHandle);
  SetNativeHandle(TypedHandle);
  SetBkMode(MemoryDc, TRANSPARENT);
  return PreviousBitmap != nullptr && TypedHandle != nullptr;
}

bool Graphics::SetSmoothingMode(std::int32_t mode) {
  return CheckStatus(GdipSetSmoothingMode(TypedHandle, static_cast<SmoothingMode>(mode)));
}

bool Graphics::DrawLine(const Pen& pen, float x1, float y1, float x2, float y2) {
  return CheckStatus(GdipDrawLine(TypedHandle, HandleOf<GpPen>(pen), x1, y1, x2, y2));
}

bool Graphics::DrawRectangle(const Pen& pen, float x, float y, float width, float height) {
  return CheckStatus(GdipDrawRectangle(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height));
}

bool Graphics::FillRectangle(const GdipObject& brush, float x, float y, float width, float height) {
  return CheckStatus(GdipFillRectangle(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height));
}

bool Graphics::DrawString(const Text& text, const Font& font, const GdipObject& brush, const RectF& layout,
                          const StringFormat* format) {
  ByteSet wide = AnsiToUtf16(text);
  const WCHAR* units = WideOf(wide);
  INT length = 0;
  while (units[length] != 0) ++length;
  return CheckStatus(GdipDrawString(TypedHandle, units, length, HandleOf<GpFont>(font), &layout,
                              HandleOf<GpStringFormat>(format), HandleOf<GpBrush>(brush)));
}

bool Graphics::DrawImage(Image& image, float x, float y, float width, float height, OptionalArg<std::int32_t> unit) {
  auto* handle = HandleOf<GpImage>(image);
  float image_width = static_cast<float>(image.GetWidth());
  float image_height = static_cast<float>(image.GetHeight());
  return CheckStatus(GdipDrawImageRectRect(TypedHandle, handle, x, y, width, height, 0.0f, 0.0f, image_width, image_height,
                                     static_cast<GpUnit>(unit.Or(UnitPixel)), nullptr, nullptr, nullptr));
}

bool Graphics::DrawImageRectRect(const Image& image, float x, float y, float width, float height, float source_x,
                                 float source_y, float source_width, float source_height,
                                 OptionalArg<std::int32_t> unit, const ImageAttributes* attributes) {
  return CheckStatus(GdipDrawImageRectRect(TypedHandle, HandleOf<GpImage>(image), x, y, width, height, source_x, source_y,
                                     source_width, source_height, static_cast<GpUnit>(unit.Or(UnitPixel)),
                                     HandleOf<GpImageAttributes>(attributes), nullptr, nullptr));
}
