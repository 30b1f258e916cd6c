/*
 * Implements Region on the flat GDI+ API around two handles that never mix. TypedHandle is the
 * GDI+ region: the create methods fill it, the combine, move and transform methods change it in
 * place, and the queries read it through out parameters. WindowRegion is a plain GDI region that
 * MakeRoundRectHrgn builds and ApplyToWindow hands over, in that order. Queries that take a
 * Graphics use its transform and resolution, so the same region can give different answers for
 * different surfaces.
 */
#include "gdiplus/region.h"

#include <algorithm>
#include <vector>

#include "gdiplus/graphics.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// A missing mode means 1, CombineModeIntersect, so combining without a mode keeps just the common
// area. A region spanning x 0 to 10 combined with a rectangle spanning 5 to 15 shrinks to 5 to 10;
// mode 2, union, would give 0 to 15.
CombineMode ModeOf(const OptionalArg<std::int32_t>& mode) { return static_cast<CombineMode>(mode.Or(1)); }

// A truth-value query: false also when the call fails.
template <class Call>
bool Answer(Call call) {
  return GdipGetValue<BOOL>(call) != FALSE;
}

// Shared by GetScans and GetScansI, which differ in rectangle type and scan call. It asks for the
// count, lets GDI+ fill a block of that size, then copies the block into the list. If the count
// call fails, it returns 0 and leaves the list as it was.
template <class Rect, class CountCall, class ScanCall>
std::int32_t FillScans(List<Rect>& scans, CountCall count_call, ScanCall scan_call) {
  UINT count = 0;
  if (!CheckStatus(count_call(&count))) return 0;
  std::vector<Rect> block(count, Rect{});
  INT written = static_cast<INT>(count);
  Status status = scan_call(block.empty() ? nullptr : block.data(), &written);
  // The number written bounds the copy below, so it is forced into the block's range. With a count
  // of 3, a reported 2 copies two rectangles, and a reported 5 is cut to 3.
  written = std::clamp<INT>(written, 0, static_cast<INT>(count));
  // The old contents go only now, after the count call has succeeded; the new scans replace them
  // and are not added to them.
  scans.Clear();
  for (INT i = 0; i < written; ++i) scans.Append(block[static_cast<std::size_t>(i)]);
  CheckStatus(status);
  return written;
}

}  // namespace

bool Region::Delete() {
  return ReleaseWith([&] { return GdipDeleteRegion(TypedHandle); });
}

bool Region::Create() {
  return CreateInto(TypedHandle, [&](GpRegion** out) { return GdipCreateRegion(out); });
}

bool Region::CreateFromRect(const RectF& rect) {
  return CreateInto(TypedHandle, [&](GpRegion** out) { return GdipCreateRegionRect(&rect, out); });
}

bool Region::MakeRoundRectHrgn(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::int32_t ellipse_width, std::int32_t ellipse_height) {
  // SetWindowRgn takes over a region, but one still held here belongs to this object and would
  // leak if overwritten.
  if (WindowRegion != nullptr) DeleteObject(WindowRegion);
  // GDI wants the right and bottom edges, not a size: x 10 with width 100 gives a right edge of
  // 110. On failure the member becomes null, so the deleted handle is not kept.
  WindowRegion = CreateRoundRectRgn(x, y, x + width, y + height, ellipse_width, ellipse_height);
  return WindowRegion != nullptr;
}

bool Region::ApplyToWindow(HWND window, OptionalArg<std::int32_t> redraw) {
  // With no window region held, this passes null, which removes the window's shape and gives it
  // back its full rectangle. On failure ownership does not pass, so the handle stays here for
  // another try or for the destructor. Redraw defaults to 1, TRUE.
  if (SetWindowRgn(window, WindowRegion, redraw.Or(1)) == 0) return false;
  WindowRegion = nullptr;  // the window owns it now
  return true;
}

bool Region::CreateFromRectI(const Gdiplus::Rect& rect) {
  return CreateInto(TypedHandle, [&](GpRegion** out) { return GdipCreateRegionRectI(&rect, out); });
}

bool Region::CreateFromPath(const GdipObject& path) {
  return CreateInto(TypedHandle, [&](GpRegion** out) { return GdipCreateRegionPath(HandleOf<GpPath>(path), out); });
}

// The HRGN is neither stored nor deleted here, so it stays the caller's to release.
bool Region::CreateFromHrgn(HRGN region) {
  return CreateInto(TypedHandle, [&](GpRegion** out) { return GdipCreateRegionHrgn(region, out); });
}

// No more than the bytes given are read, whatever size says.
bool Region::CreateFromData(const ByteSet& data, std::int32_t size) {
  // Ten bytes with a size of 64 give 10; ten bytes with a size of 4 give 4.
  INT usable = std::min<INT>(size, static_cast<INT>(data.size()));
  return CreateInto(TypedHandle, [&](GpRegion** out) {
    return GdipCreateRegionRgnData(data.empty() ? nullptr : data.data(), usable, out);
  });
}

// Copies the GDI+ region only; WindowRegion has a single owner and stays with this object.
bool Region::Clone(Region& target) {
  return OutputTo<GpRegion>(target, [&](GpRegion** out) { return GdipCloneRegion(TypedHandle, out); });
}

// This and MakeEmpty change the region already held and do not make one, so a create method has to
// run first.
bool Region::MakeInfinite() { return CheckStatus(GdipSetInfinite(TypedHandle)); }
bool Region::MakeEmpty() { return CheckStatus(GdipSetEmpty(TypedHandle)); }
bool Region::CombineRect(const RectF& rect, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipCombineRegionRect(TypedHandle, &rect, ModeOf(mode)));
}
bool Region::CombineRectI(const Gdiplus::Rect& rect, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipCombineRegionRectI(TypedHandle, &rect, ModeOf(mode)));
}
bool Region::CombineRegion(const Region& other, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipCombineRegionRegion(TypedHandle, HandleOf<GpRegion>(other), ModeOf(mode)));
}
bool Region::CombinePath(const GdipObject& path, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipCombineRegionPath(TypedHandle, HandleOf<GpPath>(path), ModeOf(mode)));
}
bool Region::Translate(float dx, float dy) { return CheckStatus(GdipTranslateRegion(TypedHandle, dx, dy)); }
bool Region::TranslateI(std::int32_t dx, std::int32_t dy) {
  return CheckStatus(GdipTranslateRegionI(TypedHandle, dx, dy));
}
bool Region::Transform(const GdipObject& matrix) {
  return CheckStatus(GdipTransformRegion(TypedHandle, HandleOf<GpMatrix>(matrix)));
}

RectF Region::GetBounds(const Graphics& graphics) {
  // Zeroed first, so that a call that writes nothing yields a defined rectangle. All zeros can
  // therefore mean a failed call as well as an empty region.
  RectF rect{0, 0, 0, 0};
  CheckStatus(GdipGetRegionBounds(TypedHandle, HandleOf<GpGraphics>(graphics), &rect));
  return rect;
}

Gdiplus::Rect Region::GetBoundsI(const Graphics& graphics) {
  Gdiplus::Rect rect{0, 0, 0, 0};
  CheckStatus(GdipGetRegionBoundsI(TypedHandle, HandleOf<GpGraphics>(graphics), &rect));
  return rect;
}

std::uint32_t Region::GetDataSize() {
  return GdipGetValue<UINT>([&](UINT* out) { return GdipGetRegionDataSize(TypedHandle, out); });
}

ByteSet Region::GetData(std::int32_t buffer_size, std::uint32_t& size_filled) {
  // A negative size becomes 0. The buffer keeps the requested length and is not cut to the bytes
  // written, so callers need size_filled to know where the data ends; GetDataSize gives the length
  // to ask for.
  ByteSet buffer(static_cast<std::size_t>(std::max(buffer_size, 0)), 0);
  UINT filled = 0;
  CheckStatus(GdipGetRegionData(TypedHandle, buffer.empty() ? nullptr : buffer.data(),
                                static_cast<UINT>(buffer.size()), &filled));
  size_filled = filled;
  return buffer;
}

HRGN Region::GetHrgn(const Graphics& graphics) {
  // GDI+ makes a new GDI region for each call, and the caller must free it with DeleteObject. Null
  // also stands for an infinite region, not just for a failure.
  return GdipGetValue<HRGN>([&](HRGN* out) { return GdipGetRegionHRgn(TypedHandle, HandleOf<GpGraphics>(graphics), out); });
}

bool Region::IsEmpty(const Graphics& graphics) {
  return Answer([&](BOOL* out) { return GdipIsEmptyRegion(TypedHandle, HandleOf<GpGraphics>(graphics), out); });
}

bool Region::IsInfinite(const Graphics& graphics) {
  return Answer([&](BOOL* out) { return GdipIsInfiniteRegion(TypedHandle, HandleOf<GpGraphics>(graphics), out); });
}

// Since a failed call also answers false, false does not prove that the regions differ.
bool Region::Equals(const Region& other, const Graphics& graphics) {
  return Answer([&](BOOL* out) {
    return GdipIsEqualRegion(TypedHandle, HandleOf<GpRegion>(other), HandleOf<GpGraphics>(graphics), out);
  });
}

bool Region::IsVisiblePoint(const PointF& point, const Graphics& graphics) {
  return Answer([&](BOOL* out) {
    return GdipIsVisibleRegionPoint(TypedHandle, point.X, point.Y, HandleOf<GpGraphics>(graphics), out);
  });
}

bool Region::IsVisiblePointI(const Gdiplus::Point& point, const Graphics& graphics) {
  return Answer([&](BOOL* out) {
    return GdipIsVisibleRegionPointI(TypedHandle, point.X, point.Y, HandleOf<GpGraphics>(graphics), out);
  });
}

// True as soon as part of the rectangle meets the region; it need not lie wholly inside.
bool Region::IsVisibleRect(const RectF& rect, const Graphics& graphics) {
  return Answer([&](BOOL* out) {
    return GdipIsVisibleRegionRect(TypedHandle, rect.X, rect.Y, rect.Width, rect.Height,
                                   HandleOf<GpGraphics>(graphics), out);
  });
}

bool Region::IsVisibleRectI(const Gdiplus::Rect& rect, const Graphics& graphics) {
  return Answer([&](BOOL* out) {
    return GdipIsVisibleRegionRectI(TypedHandle, rect.X, rect.Y, rect.Width, rect.Height,
                                    HandleOf<GpGraphics>(graphics), out);
  });
}

std::uint32_t Region::GetScansCount(const GdipObject& matrix) {
  return GdipGetValue<UINT>([&](UINT* out) { return GdipGetRegionScansCount(TypedHandle, out, HandleOf<GpMatrix>(matrix)); });
}

// Both calls get the same matrix, because the transform decides how many rectangles the region
// breaks into and the block is sized from that count.
std::int32_t Region::GetScans(const GdipObject& matrix, List<RectF>& scans) {
  return FillScans(
      scans, [&](UINT* count) { return GdipGetRegionScansCount(TypedHandle, count, HandleOf<GpMatrix>(matrix)); },
      [&](RectF* block, INT* count) { return GdipGetRegionScans(TypedHandle, block, count, HandleOf<GpMatrix>(matrix)); });
}

std::int32_t Region::GetScansI(const GdipObject& matrix, List<Gdiplus::Rect>& scans) {
  return FillScans(
      scans, [&](UINT* count) { return GdipGetRegionScansCount(TypedHandle, count, HandleOf<GpMatrix>(matrix)); },
      [&](Gdiplus::Rect* block, INT* count) {
        return GdipGetRegionScansI(TypedHandle, block, count, HandleOf<GpMatrix>(matrix));
      });
}
