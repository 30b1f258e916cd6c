// One GDI+ graphics, optionally with an off-screen buffer: a memory DC compatible with
// a target DC, a compatible bitmap in it, and a graphics drawing into that bitmap.
#pragma once

#include <cstdint>

#include "gdiplus/gdip_object.h"
#include "gdiplus/image.h"
#include "gdiplus/pen.h"
#include "gdiplus/string_format.h"

class Graphics : public GdipObject {
 public:
  Graphics() = default;
  // A copy has the same fields but holds nothing: the handles have one owner.
  Graphics(const Graphics& other) : GdipObject(other), WindowRect(other.WindowRect), Width(other.Width),
                                    Height(other.Height) {}
  Graphics& operator=(const Graphics&) = delete;
  ~Graphics() override { Delete(); }

  void SetTypedHandle(void* handle) override { TypedHandle = static_cast<Gdiplus::GpGraphics*>(handle); }

  // Releases the graphics and the buffer, never the target DC. False when no graphics was held.
  bool Delete();
  bool CreateFromHWND(HWND window, OptionalArg<bool> use_icm = {});
  // The copies to the target DC start at (SourceX, SourceY) of the buffer.
  bool BlitTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              OptionalArg<std::int32_t> rop = {});
  bool BlitAll(OptionalArg<std::int32_t> rop = {});
  bool AlphaBlendTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t alpha);
  bool CreateFromHDC(HDC dc, OptionalArg<HANDLE> device = {});
  // Deletes what is held, then builds a width x height buffer on `target`.
  bool CreateBuffered(HDC target, std::int32_t width, std::int32_t height);
  HDC GetMemoryDC() const { return MemoryDc; }

  bool SetSmoothingMode(std::int32_t mode);
  bool DrawLine(const Pen& pen, float x1, float y1, float x2, float y2);
  bool DrawRectangle(const Pen& pen, float x, float y, float width, float height);
  bool FillRectangle(const GdipObject& brush, float x, float y, float width, float height);
  bool DrawString(const Text& text, const Font& font, const GdipObject& brush, const Gdiplus::RectF& layout,
                  const StringFormat* format = nullptr);
  bool DrawImage(Image& image, float x, float y, float width, float height, OptionalArg<std::int32_t> unit = {});
  bool DrawImageRectRect(const Image& image, float x, float y, float width, float height, float source_x,
                         float source_y, float source_width, float source_height,
                         OptionalArg<std::int32_t> unit = {}, const ImageAttributes* attributes = nullptr);

  Gdiplus::GpGraphics* TypedHandle = nullptr;
  HDC TargetDc = nullptr;
  HDC MemoryDc = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ PreviousBitmap = nullptr;
  HWND Window = nullptr;
  RECT WindowRect{0, 0, 0, 0};
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t SourceX = 0;
  std::int32_t SourceY = 0;
};
