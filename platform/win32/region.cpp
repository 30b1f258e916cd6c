/*
 * Computes with sets of pixels: it builds them from rectangles, rounded rectangles and ellipses,
 * merges them with set operations and answers questions about the result. A set is a top-to-bottom
 * list of bands, each holding the sorted spans shared by its rows. Combine cuts both operands at
 * their band edges, CombineSpans works out one strip, and AppendBand collects the strips. Because
 * touching equal pieces are joined on the way, a given set of pixels has one representation, which
 * IsRectangle and operator== depend on. Right and bottom edges are exclusive.
 */
#include "platform/win32/region.h"

#include <algorithm>
#include <cmath>

namespace win32 {

bool RectIsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (RectIsEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

RECT OffsetRectBy(const RECT& r, int dx, int dy) {
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

PixelRegion PixelRegion::FromRect(const RECT& rect) {
  PixelRegion region;
  if (!RectIsEmpty(rect)) region.bands_.push_back(Band{rect.top, rect.bottom, {{rect.left, rect.right}}});
  return region;
}

PixelRegion PixelRegion::FromRects(const std::vector<RECT>& rects) {
  PixelRegion region;
  for (const RECT& rect : rects) region = region.Combine(FromRect(rect), Op::unite);
  return region;
}

// Works row by row, sampling the corner ellipse at the row's centre. For a 10 by 10 rectangle with
// 4 by 4 corners the radii are 2: row 0 has dy 1.5 and t 0.75, giving an inset of 1 and the span
// [1, 9), while rows 1 to 8 round to inset 0 and merge into one band.
PixelRegion PixelRegion::FromRoundRect(const RECT& rect, int corner_w, int corner_h) {
  if (RectIsEmpty(rect)) return PixelRegion();
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  double rx = std::min(std::abs(corner_w), width) / 2.0;
  double ry = std::min(std::abs(corner_h), height) / 2.0;
  // Reached when a corner size is 0. It also keeps ry from being zero in the division below.
  if (rx < 0.5 || ry < 0.5) return FromRect(rect);
  PixelRegion region;
  for (int y = rect.top; y < rect.bottom; ++y) {
    double row_centre = y + 0.5;
    double dy = 0;
    if (row_centre < rect.top + ry) dy = rect.top + ry - row_centre;
    if (row_centre > rect.bottom - ry) dy = row_centre - (rect.bottom - ry);
    double t = std::min(1.0, dy / ry);
    int inset = static_cast<int>(std::lround(rx * (1.0 - std::sqrt(1.0 - t * t))));
    int left = rect.left + inset;
    int right = rect.right - inset;
    // Insets can meet in a narrow shape: an ellipse 2 wide and 20 high has inset 1 in row 0, so
    // that row is left out and Bounds starts one row lower.
    if (right > left) region.AppendBand(y, y + 1, {{left, right}});
  }
  return region;
}

PixelRegion PixelRegion::FromEllipse(const RECT& rect) {
  return FromRoundRect(rect, rect.right - rect.left, rect.bottom - rect.top);
}

// Bands must arrive from top to bottom, since nothing here sorts them. A band that touches the
// last one and has equal spans only extends it.
void PixelRegion::AppendBand(int top, int bottom, Spans spans) {
  if (spans.empty() || bottom <= top) return;
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back(Band{top, bottom, std::move(spans)});
}

// Finds the first band whose bottom lies below y, then checks for a gap: with bands [0, 5) and [8,
// 10), y = 6 finds the second band, whose top is 8, and gives null. The pointer refers into bands_
// and is good until the bands change.
const PixelRegion::Spans* PixelRegion::SpansAt(int y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                             [](int value, const Band& band) { return value < band.bottom; });
  if (it == bands_.end() || y < it->top) return nullptr;
  return &it->spans;
}

static bool Keep(bool in_a, bool in_b, PixelRegion::Op op) {
  switch (op) {
    case PixelRegion::Op::intersect: return in_a && in_b;
    case PixelRegion::Op::unite: return in_a || in_b;
    case PixelRegion::Op::exclusive_or: return in_a != in_b;
    case PixelRegion::Op::subtract: return in_a && !in_b;
  }
  return false;
}

static bool InSpans(const std::vector<std::pair<int, int>>& spans, int x) {
  for (const auto& span : spans)
    if (x >= span.first && x < span.second) return true;
  return false;
}

// Between two neighbouring edges membership cannot change, so testing the left edge decides the
// whole piece. Subtracting [4, 6) from [0, 10) gives edges 0, 4, 6, 10 and leaves [0, 4) and [6,
// 10).
PixelRegion::Spans PixelRegion::CombineSpans(const Spans& a, const Spans& b, Op op) {
  std::vector<int> edges;
  for (const auto& s : a) edges.insert(edges.end(), {s.first, s.second});
  for (const auto& s : b) edges.insert(edges.end(), {s.first, s.second});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  Spans out;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    int x = edges[i];
    if (!Keep(InSpans(a, x), InSpans(b, x), op)) continue;
    if (!out.empty() && out.back().second == x)
      out.back().second = edges[i + 1];
    else
      out.emplace_back(x, edges[i + 1]);
  }
  return out;
}

PixelRegion PixelRegion::Combine(const PixelRegion& other, Op op) const {
  // Clips and update areas are mostly single rectangles: answer those without the band sweep.
  if (op == Op::intersect && IsRectangle() && other.IsRectangle()) return FromRect(IntersectRects(Bounds(), other.Bounds()));
  // Nothing to add, toggle or remove, so the set stays as it is. Intersection must not take this
  // exit, as its result is empty.
  if (other.IsEmpty() && op != Op::intersect) return *this;
  if (IsEmpty() && (op == Op::intersect || op == Op::subtract)) return PixelRegion();
  std::vector<int> rows;
  for (const Band& band : bands_) rows.insert(rows.end(), {band.top, band.bottom});
  for (const Band& band : other.bands_) rows.insert(rows.end(), {band.top, band.bottom});
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  static const Spans kNone;
  PixelRegion result;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const Spans* mine = SpansAt(rows[i]);
    const Spans* theirs = other.SpansAt(rows[i]);
    // Strips in which no pixel survives give empty spans, which AppendBand drops.
    result.AppendBand(rows[i], rows[i + 1], CombineSpans(mine ? *mine : kNone, theirs ? *theirs : kNone, op));
  }
  return result;
}

void PixelRegion::Offset(int dx, int dy) {
  for (Band& band : bands_) {
    band.top += dy;
    band.bottom += dy;
    for (auto& span : band.spans) {
      span.first += dx;
      span.second += dx;
    }
  }
}

bool PixelRegion::Contains(int x, int y) const {
  const Spans* spans = SpansAt(y);
  return spans && InSpans(*spans, x);
}

RECT PixelRegion::Bounds() const {
  if (bands_.empty()) return RECT{0, 0, 0, 0};
  RECT bounds{bands_.front().spans.front().first, bands_.front().top, bands_.front().spans.back().second,
              bands_.back().bottom};
  for (const Band& band : bands_) {
    bounds.left = std::min<LONG>(bounds.left, band.spans.front().first);
    bounds.right = std::max<LONG>(bounds.right, band.spans.back().second);
  }
  return bounds;
}

bool PixelRegion::IsRectangle() const { return bands_.size() == 1 && bands_.front().spans.size() == 1; }

std::vector<RECT> PixelRegion::Rects() const {
  std::vector<RECT> rects;
  for (const Band& band : bands_)
    for (const auto& span : band.spans) rects.push_back(RECT{span.first, band.top, span.second, band.bottom});
  return rects;
}

bool PixelRegion::operator==(const PixelRegion& other) const {
  if (bands_.size() != other.bands_.size()) return false;
  for (std::size_t i = 0; i < bands_.size(); ++i) {
    const Band& a = bands_[i];
    const Band& b = other.bands_[i];
    if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans) return false;
  }
  return true;
}

}  // namespace win32
