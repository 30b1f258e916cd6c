// A set of pixels as horizontal bands of spans: what regions, update areas and clips are.
#pragma once

#include <utility>
#include <vector>

#include "platform/win32/win32_types.h"

namespace win32 {

class PixelRegion {
 public:
  enum class Op { intersect, unite, exclusive_or, subtract };

  PixelRegion() = default;
  static PixelRegion FromRect(const RECT& rect);
  static PixelRegion FromRects(const std::vector<RECT>& rects);
  // Ellipse corners `corner_w` by `corner_h` pixels, as GDI's round-rectangle region.
  static PixelRegion FromRoundRect(const RECT& rect, int corner_w, int corner_h);
  static PixelRegion FromEllipse(const RECT& rect);

  PixelRegion Combine(const PixelRegion& other, Op op) const;
  PixelRegion Intersect(const RECT& rect) const { return Combine(FromRect(rect), Op::intersect); }
  void Offset(int dx, int dy);

  bool IsEmpty() const { return bands_.empty(); }
  bool Contains(int x, int y) const;
  RECT Bounds() const;
  bool IsRectangle() const;
  std::vector<RECT> Rects() const;
  bool operator==(const PixelRegion& other) const;

 private:
  using Spans = std::vector<std::pair<int, int>>;  // [left, right), sorted, disjoint
  struct Band {
    int top;
    int bottom;
    Spans spans;
  };
  static Spans CombineSpans(const Spans& a, const Spans& b, Op op);
  const Spans* SpansAt(int y) const;
  void AppendBand(int top, int bottom, Spans spans);

  std::vector<Band> bands_;  // sorted by top, disjoint, no empty bands
};

bool RectIsEmpty(const RECT& r);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT OffsetRectBy(const RECT& r, int dx, int dy);

}  // namespace win32
