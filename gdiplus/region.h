// One GDI+ region, and beside it one GDI window region: a rounded rectangle that can
// be given to a window as its shape.
#pragma once

#include <cstdint>

#include "gdiplus/gdip_object.h"

class Graphics;

class Region : public GdipObject {
  GDIP_WRAPPER_HANDLE(Region, Gdiplus::GpRegion)
 public:
  // A window region never given to a window is deleted too, so no GDI object is left behind.
  ~Region() override {
    Delete();
    if (WindowRegion != nullptr) DeleteObject(WindowRegion);
  }
  // Releases the GDI+ region only; the window region stays as it is.
  bool Delete();
  bool Create();
  bool CreateFromRect(const RectF& rect);
  // The window region; the one held before, if any, is deleted first.
  bool MakeRoundRectHrgn(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t ellipse_width, std::int32_t ellipse_height);
  // Gives the window region to the window, which owns it from then on.
  bool ApplyToWindow(HWND window, OptionalArg<std::int32_t> redraw = {});
  bool CreateFromRectI(const Gdiplus::Rect& rect);
  bool CreateFromPath(const GdipObject& path);
  bool CreateFromHrgn(HRGN region);
  bool CreateFromData(const ByteSet& data, std::int32_t size);
  bool Clone(Region& target);
  bool MakeInfinite();
  bool MakeEmpty();
  bool CombineRect(const RectF& rect, OptionalArg<std::int32_t> mode = {});
  bool CombineRectI(const Gdiplus::Rect& rect, OptionalArg<std::int32_t> mode = {});
  bool CombineRegion(const Region& other, OptionalArg<std::int32_t> mode = {});
  bool CombinePath(const GdipObject& path, OptionalArg<std::int32_t> mode = {});
  bool Translate(float dx, float dy);
  bool TranslateI(std::int32_t dx, std::int32_t dy);
  bool Transform(const GdipObject& matrix);
  RectF GetBounds(const Graphics& graphics);
  Gdiplus::Rect GetBoundsI(const Graphics& graphics);
  std::uint32_t GetDataSize();
  ByteSet GetData(std::int32_t buffer_size, std::uint32_t& size_filled);
  HRGN GetHrgn(const Graphics& graphics);
  bool IsEmpty(const Graphics& graphics);
  bool IsInfinite(const Graphics& graphics);
  bool Equals(const Region& other, const Graphics& graphics);
  bool IsVisiblePoint(const PointF& point, const Graphics& graphics);
  bool IsVisiblePointI(const Gdiplus::Point& point, const Graphics& graphics);
  bool IsVisibleRect(const RectF& rect, const Graphics& graphics);
  bool IsVisibleRectI(const Gdiplus::Rect& rect, const Graphics& graphics);
  std::uint32_t GetScansCount(const GdipObject& matrix);
  std::int32_t GetScans(const GdipObject& matrix, List<RectF>& scans);
  std::int32_t GetScansI(const GdipObject& matrix, List<Gdiplus::Rect>& scans);

  HRGN WindowRegion = nullptr;
};
