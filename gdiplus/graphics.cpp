/*
 * Draws, measures, clips and transforms through one GDI+ graphics handle, made from a window, a
 * device context, an image or an off-screen buffer. In the buffered case CreateBuffered builds a
 * memory DC with a bitmap, drawing calls paint into it, and BlitTo, BlitAll or AlphaBlendTo copy
 * it to TargetDc; Delete takes it all down again. Methods taking a list send it through WithBlock
 * as one array, and text is converted to UTF-16 before GDI+ sees it. GDI+ results normally go to
 * LastStatus, while the blits report only through their return value.
 */
#include "gdiplus/graphics.h"

#include <algorithm>
#include <vector>

#include "gdiplus/text_convert.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The default 0 is MatrixOrderPrepend: the new step acts on a point before the existing transform.
// With a scale of 2 in place, translating by 10 takes x = 1 to (1 + 10) * 2 = 22; with order 1,
// append, it gives 1 * 2 + 10 = 12.
GpMatrixOrder OrderOf(const OptionalArg<std::int32_t>& order) { return static_cast<GpMatrixOrder>(order.Or(0)); }
// The default 0 is FillModeAlternate, which leaves areas enclosed an even number of times
// unfilled, such as the centre of a five-pointed star drawn in one stroke. Mode 1, winding, fills
// that centre.
GpFillMode FillModeOf(const OptionalArg<std::int32_t>& mode) { return static_cast<GpFillMode>(mode.Or(0)); }

// A list of records handed over as one block, and copied back after the call.
template <class Record, class Call>
bool WithBlock(List<Record>& list, Call call) {
  // GDI+ wants a plain array and a count, so the records are copied into contiguous storage that
  // lives until the call returns.
  std::vector<Record> block(list.begin(), list.end());
  // An empty list goes out as null with count 0, and GDI+ decides whether that is an error.
  Status status = call(block.empty() ? nullptr : block.data(), static_cast<INT>(block.size()));
  // List counts from 1, so block[0] returns to list[1]. This is how TransformPoints delivers its
  // results; it runs whatever the status, and the list must not change size during the call.
  for (std::size_t i = 0; i < block.size(); ++i) list[static_cast<int>(i) + 1] = block[i];
  return CheckStatus(status);
}

// The three corners of a destination parallelogram: upper-left, upper-right, lower-left.
template <class PointT, class Value>
List<PointT> ThreePoints(Value x1, Value y1, Value x2, Value y2, Value x3, Value y3) {
  // The order is fixed by GDI+, which works out the fourth corner as second plus third minus
  // first: (0,0), (100,0), (0,50) imply (100,50). Swapping the last two mirrors the image.
  List<PointT> corners;
  corners.Append(PointT{x1, y1});
  corners.Append(PointT{x2, y2});
  corners.Append(PointT{x3, y3});
  return corners;
}

// The clip setters pass 0, CombineModeReplace, as the fallback, so leaving out the mode discards
// the old clip instead of narrowing it.
CombineMode ModeOr(const OptionalArg<std::int32_t>& mode, std::int32_t fallback) {
  return static_cast<CombineMode>(mode.Or(fallback));
}

// UTF-16 units before the terminating zero of AnsiToUtf16's result.
INT UnitsOf(const ByteSet& wide) {
  // Counts 16-bit units, neither bytes nor characters: "Ab" gives 2, and a character stored as a
  // surrogate pair adds 2. The scan has no other bound than the zero, so the buffer must be
  // terminated.
  const WCHAR* units = WideOf(wide);
  INT length = 0;
  while (units[length] != 0) ++length;
  return length;
}

}  // namespace

// Also cleans up after a CreateBuffered that stopped halfway, since each GDI object is tested
// before use. The result is false when no graphics was held, even if a memory DC was released.
bool Graphics::Delete() {
  // Remembered now because the handle is null by the time the result is computed.
  bool held = TypedHandle != nullptr;
  Status status = Ok;
  // The graphics goes before the memory DC it draws on.
  if (held) {
    status = GdipDeleteGraphics(TypedHandle);
    LastStatus = status;
    SetNativeHandle(nullptr);
  }
  if (MemoryDc != nullptr) {
    // GDI will not delete a bitmap that is still selected into a DC, so the DC's original bitmap
    // goes back in first; without this step the buffer's bitmap would leak.
    if (PreviousBitmap != nullptr) SelectObject(MemoryDc, PreviousBitmap);
    if (Bitmap != nullptr) DeleteObject(Bitmap);
    DeleteDC(MemoryDc);
  }
  // Clearing the members makes a second Delete do nothing and return false. TargetDc is merely
  // forgotten, not released: it came from the caller, who remains responsible for it.
  MemoryDc = nullptr;
  Bitmap = nullptr;
  PreviousBitmap = nullptr;
  TargetDc = nullptr;
  Window = nullptr;
  return held && status == Ok;
}

bool Graphics::CreateFromHWND(HWND window, OptionalArg<bool> use_icm) {
  // The ICM variant makes a graphics that applies colour management; it is used only when asked
  // for.
  Status status = use_icm.Or(false) ? GdipCreateFromHWNDICM(window, &TypedHandle)
                                    : GdipCreateFromHWND(window, &TypedHandle);
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Graphics::BlitTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      OptionalArg<std::int32_t> rop) {
  // Coordinates x and y are in the target, while SourceX and SourceY choose where reading starts
  // in the buffer. With SourceX 5 and SourceY 0, BlitTo(10, 20, 100, 50) copies buffer columns 5
  // to 104 and rows 0 to 49 to (10, 20).
  return BitBlt(TargetDc, x, y, width, height, MemoryDc, SourceX, SourceY,
                static_cast<DWORD>(rop.Or(static_cast<std::int32_t>(SRCCOPY)))) != FALSE;
}

// The whole buffer, as far as the window reaches: the copy is sized from the window's
// width and height, never from its screen coordinates.
bool Graphics::BlitAll(OptionalArg<std::int32_t> rop) {
  std::int32_t width = Width, height = Height;
  // WindowRect is the rectangle CreateBuffered recorded, and it is not read again here. With a
  // buffer 800 wide and a window from left 100 to right 700, 600 columns are copied. A target DC
  // without a window gets the full buffer size.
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
  // Only the low byte counts: 0 is invisible, 128 about half, 255 opaque, while 256 wraps to 0 and
  // -1 becomes 255.
  blend.SourceConstantAlpha = static_cast<BYTE>(alpha & 0xff);
  // With no alpha format set, the constant alpha applies evenly and any alpha stored in the
  // buffer's pixels is ignored.
  blend.AlphaFormat = 0;
  // Source and target sizes are the same, so the blend never stretches.
  return AlphaBlend(TargetDc, x, y, width, height, MemoryDc, SourceX, SourceY, width, height, blend) != FALSE;
}

bool Graphics::CreateFromHDC(HDC dc, OptionalArg<HANDLE> device) {
  // The choice depends on whether a device was given, not on its value: an explicit null handle
  // still takes the two-argument call.
  Status status = device.given ? GdipCreateFromHDC2(dc, device.value, &TypedHandle)
                               : GdipCreateFromHDC(dc, &TypedHandle);
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

// Builds the back buffer in dependency order: memory DC, bitmap, then graphics. A false return may
// leave part of it in the members, where Delete, or the next CreateBuffered, releases it.
bool Graphics::CreateBuffered(HDC target, std::int32_t width, std::int32_t height) {
  // Earlier handles have to go first, because the assignments below would overwrite the only
  // references to them.
  if (TypedHandle != nullptr || MemoryDc != nullptr) Delete();
  TargetDc = target;
  // Null when the DC belongs to no window, for example a memory DC; BlitAll then skips its window
  // limit.
  Window = WindowFromDC(TargetDc);
  if (TargetDc == nullptr) return false;
  MemoryDc = CreateCompatibleDC(TargetDc);
  if (MemoryDc == nullptr) return false;
  // Screen coordinates, kept only for the differences BlitAll takes. If Window is null the call
  // fails, which does no harm because BlitAll tests Window before using the rectangle.
  GetWindowRect(Window, &WindowRect);
  Width = width;
  Height = height;
  // Must be made from TargetDc. A new memory DC holds a 1 by 1 monochrome bitmap, so a bitmap
  // compatible with MemoryDc would be monochrome too.
  Bitmap = CreateCompatibleBitmap(TargetDc, width, height);
  if (Bitmap == nullptr) return false;
  // Selected before the graphics is created, so that the graphics covers the full buffer and not
  // the 1 by 1 default. The old bitmap is kept for Delete to put back.
  PreviousBitmap = SelectObject(MemoryDc, Bitmap);
  // Unchecked, and LastStatus is left alone; a graphics that could not be made
  // makes the result false instead of a buffer nobody can draw into.
  GdipCreateFromHDC(MemoryDc, &TypedHandle);
  SetNativeHandle(TypedHandle);
  // Affects plain GDI text drawn on the memory DC, which then leaves the background around its
  // letters untouched; GDI+ drawing does not use this mode.
  SetBkMode(MemoryDc, TRANSPARENT);
  return PreviousBitmap != nullptr && TypedHandle != nullptr;
}

bool Graphics::SetSmoothingMode(std::int32_t mode) {
  // The number is cast without a range check, as in the other mode setters, so an unsupported
  // value shows up only as a failed status.
  return CheckStatus(GdipSetSmoothingMode(TypedHandle, static_cast<SmoothingMode>(mode)));
}

bool Graphics::DrawLine(const Pen& pen, float x1, float y1, float x2, float y2) {
  return CheckStatus(GdipDrawLine(TypedHandle, HandleOf<GpPen>(pen), x1, y1, x2, y2));
}

bool Graphics::DrawRectangle(const Pen& pen, float x, float y, float width, float height) {
  return CheckStatus(GdipDrawRectangle(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height));
}

// The brush is any wrapper, and HandleOf casts its untyped handle to GpBrush. The compiler
// therefore cannot catch a pen or matrix passed by mistake; the caller must pass a brush. The same
// holds for matrix, path and region arguments typed as GdipObject.
bool Graphics::FillRectangle(const GdipObject& brush, float x, float y, float width, float height) {
  return CheckStatus(GdipFillRectangle(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height));
}

bool Graphics::DrawString(const Text& text, const Font& font, const GdipObject& brush, const RectF& layout,
                          const StringFormat* format) {
  // Held in a local for the length of the call, because both the text pointer and the unit count
  // are taken from it. A null format lets GDI+ use its default layout.
  ByteSet wide = AnsiToUtf16(text);
  return CheckStatus(GdipDrawString(TypedHandle, WideOf(wide), UnitsOf(wide), HandleOf<GpFont>(font), &layout,
                              HandleOf<GpStringFormat>(format), HandleOf<GpBrush>(brush)));
}

// Stretches the whole image into the target rectangle: a 200 by 100 image drawn at 50 by 25
// shrinks to a quarter in each direction.
bool Graphics::DrawImage(Image& image, float x, float y, float width, float height, OptionalArg<std::int32_t> unit) {
  auto* handle = HandleOf<GpImage>(image);
  // The size is asked for before drawing, so the final LastStatus is that of the draw. It is in
  // pixels, which matches the default UnitPixel for the source rectangle.
  float image_width = static_cast<float>(image.GetWidth());
  float image_height = static_cast<float>(image.GetHeight());
  // The trailing nulls mean no colour adjustment, no abort callback and no callback data.
  return CheckStatus(GdipDrawImageRectRect(TypedHandle, handle, x, y, width, height, 0.0f, 0.0f, image_width, image_height,
                                     static_cast<GpUnit>(unit.Or(UnitPixel)), nullptr, nullptr, nullptr));
}

// Scales the chosen source rectangle to the target one; unit describes the source values, not the
// target. A source of 50 by 50 drawn at 100 by 100 is doubled.
bool Graphics::DrawImageRectRect(const Image& image, float x, float y, float width, float height, float source_x,
                                 float source_y, float source_width, float source_height,
                                 OptionalArg<std::int32_t> unit, const ImageAttributes* attributes) {
  return CheckStatus(GdipDrawImageRectRect(TypedHandle, HandleOf<GpImage>(image), x, y, width, height, source_x, source_y,
                                     source_width, source_height, static_cast<GpUnit>(unit.Or(UnitPixel)),
                                     HandleOf<GpImageAttributes>(attributes), nullptr, nullptr));
}

bool Graphics::CreateFromImage(const Image& image) {
  // Drawing on this graphics changes the image itself, so the image must stay alive until the
  // graphics is deleted. GDI+ refuses images with an indexed pixel format.
  return CreateInto(TypedHandle, [&](GpGraphics** out) { return GdipGetImageGraphicsContext(HandleOf<GpImage>(image), out); });
}

// Until the DC is given back through ReleaseHdc, GDI+ treats the graphics as busy and other calls
// on it fail. Returns null on failure.
HDC Graphics::GetHdc() {
  return GdipGetValue<HDC>([&](HDC* out) { return GdipGetDC(TypedHandle, out); });
}

// Pass the same DC that GetHdc returned.
bool Graphics::ReleaseHdc(HDC dc) { return CheckStatus(GdipReleaseDC(TypedHandle, dc)); }

// A failure returns 0, which is also CompositingModeSourceOver, so check LastStatus when the
// difference matters.
std::int32_t Graphics::GetCompositingMode() {
  return GdipGetValue<CompositingMode>([&](CompositingMode* out) { return GdipGetCompositingMode(TypedHandle, out); });
}

bool Graphics::SetCompositingMode(std::int32_t mode) {
  return CheckStatus(GdipSetCompositingMode(TypedHandle, static_cast<CompositingMode>(mode)));
}

bool Graphics::GetRenderingOrigin(std::int32_t& x, std::int32_t& y) {
  return CheckStatus(GdipGetRenderingOrigin(TypedHandle, &x, &y));
}

// The origin anchors hatch patterns and dithering. Moving it along with scrolled content keeps the
// pattern aligned across separately painted areas.
bool Graphics::SetRenderingOrigin(std::int32_t x, std::int32_t y) {
  return CheckStatus(GdipSetRenderingOrigin(TypedHandle, x, y));
}

std::int32_t Graphics::GetCompositingQuality() {
  return GdipGetValue<CompositingQuality>([&](CompositingQuality* out) { return GdipGetCompositingQuality(TypedHandle, out); });
}

bool Graphics::SetCompositingQuality(std::int32_t quality) {
  return CheckStatus(GdipSetCompositingQuality(TypedHandle, static_cast<CompositingQuality>(quality)));
}

// Both a failed query and SmoothingModeDefault come back as 0. The text hint, interpolation and
// pixel offset getters share this overlap with their own zero values.
std::int32_t Graphics::GetSmoothingMode() {
  return GdipGetValue<SmoothingMode>([&](SmoothingMode* out) { return GdipGetSmoothingMode(TypedHandle, out); });
}

bool Graphics::SetTextRenderingHint(std::int32_t hint) {
  return CheckStatus(GdipSetTextRenderingHint(TypedHandle, static_cast<TextRenderingHint>(hint)));
}

std::int32_t Graphics::GetTextRenderingHint() {
  return GdipGetValue<TextRenderingHint>([&](TextRenderingHint* out) { return GdipGetTextRenderingHint(TypedHandle, out); });
}

bool Graphics::SetInterpolationMode(std::int32_t mode) {
  return CheckStatus(GdipSetInterpolationMode(TypedHandle, static_cast<InterpolationMode>(mode)));
}

std::int32_t Graphics::GetInterpolationMode() {
  return GdipGetValue<InterpolationMode>([&](InterpolationMode* out) { return GdipGetInterpolationMode(TypedHandle, out); });
}

bool Graphics::SetPixelOffsetMode(std::int32_t mode) {
  return CheckStatus(GdipSetPixelOffsetMode(TypedHandle, static_cast<PixelOffsetMode>(mode)));
}

std::int32_t Graphics::GetPixelOffsetMode() {
  return GdipGetValue<PixelOffsetMode>([&](PixelOffsetMode* out) { return GdipGetPixelOffsetMode(TypedHandle, out); });
}

// Replaces the world transform outright; MultiplyTransform is the one that combines with it.
bool Graphics::SetTransform(const GdipObject& matrix) {
  return CheckStatus(GdipSetWorldTransform(TypedHandle, HandleOf<GpMatrix>(matrix)));
}

// GDI+ writes into the matrix object already held by the wrapper, which is why the argument can be
// const. An empty wrapper passes null, and nothing can be returned through it.
bool Graphics::GetTransform(const GdipObject& matrix) {
  return CheckStatus(GdipGetWorldTransform(TypedHandle, HandleOf<GpMatrix>(matrix)));
}

bool Graphics::ResetTransform() {
  return CheckStatus(GdipResetWorldTransform(TypedHandle));
}

// Order matters because matrix products do not commute. Omitted, the given matrix acts on points
// first and the current transform afterwards.
bool Graphics::MultiplyTransform(const GdipObject& matrix, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipMultiplyWorldTransform(TypedHandle, HandleOf<GpMatrix>(matrix), OrderOf(order)));
}

bool Graphics::TranslateTransform(float dx, float dy, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipTranslateWorldTransform(TypedHandle, dx, dy, OrderOf(order)));
}

bool Graphics::ScaleTransform(float sx, float sy, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipScaleWorldTransform(TypedHandle, sx, sy, OrderOf(order)));
}

// The angle is in degrees and, with y pointing down, positive values turn clockwise about the
// origin. To turn about another point, combine it with translations.
bool Graphics::RotateTransform(float angle, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipRotateWorldTransform(TypedHandle, angle, OrderOf(order)));
}

bool Graphics::SetPageUnit(std::int32_t unit) {
  // The unit sets what one page unit measures: 2, UnitPixel, is one device pixel, and 3,
  // UnitPoint, is 1/72 inch.
  return CheckStatus(GdipSetPageUnit(TypedHandle, static_cast<GpUnit>(unit)));
}

std::int32_t Graphics::GetPageUnit() {
  return GdipGetValue<GpUnit>([&](GpUnit* out) { return GdipGetPageUnit(TypedHandle, out); });
}

// Multiplies page units on their way to the device: in UnitPixel with scale 2, a length of 10
// covers 20 pixels.
bool Graphics::SetPageScale(float scale) {
  return CheckStatus(GdipSetPageScale(TypedHandle, scale));
}

float Graphics::GetPageScale() {
  return GdipGetValue<REAL>([&](REAL* out) { return GdipGetPageScale(TypedHandle, out); });
}

// Returns 0 on failure, so test the value before dividing by it.
float Graphics::GetDpiX() {
  return GdipGetValue<REAL>([&](REAL* out) { return GdipGetDpiX(TypedHandle, out); });
}

float Graphics::GetDpiY() {
  return GdipGetValue<REAL>([&](REAL* out) { return GdipGetDpiY(TypedHandle, out); });
}

// Converts the points in place; the destination space comes before the source. Spaces are 0 world,
// 1 page and 2 device. With a translation of (10, 5), pixel units and page scale 1, destination 2
// and source 0 turn (1, 1) into (11, 6).
bool Graphics::TransformPoints(std::int32_t destination, std::int32_t source, List<PointF>& points) {
  return WithBlock(points, [&](PointF* block, INT count) {
    return GdipTransformPoints(TypedHandle, static_cast<GpCoordinateSpace>(destination),
                               static_cast<GpCoordinateSpace>(source), block, count);
  });
}

// Results are whole numbers, so fractions from scaling or rotation are lost and a round trip may
// not return the starting points.
bool Graphics::TransformPointsI(std::int32_t destination, std::int32_t source, List<Point>& points) {
  return WithBlock(points, [&](Point* block, INT count) {
    return GdipTransformPointsI(TypedHandle, static_cast<GpCoordinateSpace>(destination),
                                static_cast<GpCoordinateSpace>(source), block, count);
  });
}

ARGB Graphics::GetNearestColor(ARGB color) {
  // The by-value parameter serves as both input and output, so the caller's own colour is not
  // altered.
  CheckStatus(GdipGetNearestColor(TypedHandle, &color));
  return color;
}

bool Graphics::DrawLineI(const Pen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return CheckStatus(GdipDrawLineI(TypedHandle, HandleOf<GpPen>(pen), x1, y1, x2, y2));
}

// Joins consecutive points without closing the figure: three points give two segments.
bool Graphics::DrawLines(const Pen& pen, List<PointF>& list) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawLines(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawLinesI(const Pen& pen, List<Point>& list) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawLinesI(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

// The rectangle bounds the full ellipse. Angles are degrees clockwise from the positive x axis, so
// start 0 and sweep 90 run from the rightmost point to the bottom one.
bool Graphics::DrawArc(const Pen& pen, float x, float y, float width, float height, float start, float sweep) {
  return CheckStatus(GdipDrawArc(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height, start, sweep));
}

bool Graphics::DrawArcI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float start, float sweep) {
  return CheckStatus(GdipDrawArcI(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height, start, sweep));
}

// Points 1 and 4 are the ends; 2 and 3 are control points that pull the curve without normally
// lying on it.
bool Graphics::DrawBezier(const Pen& pen, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  return CheckStatus(GdipDrawBezier(TypedHandle, HandleOf<GpPen>(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}

bool Graphics::DrawBezierI(const Pen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  return CheckStatus(GdipDrawBezierI(TypedHandle, HandleOf<GpPen>(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}

// Each curve begins where the last one ended, so the list needs 3n + 1 points: 4 for one curve, 7
// for two.
bool Graphics::DrawBeziers(const Pen& pen, List<PointF>& list) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawBeziers(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawBeziersI(const Pen& pen, List<Point>& list) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawBeziersI(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawRectangleI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return CheckStatus(GdipDrawRectangleI(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height));
}

bool Graphics::DrawRectangles(const Pen& pen, List<RectF>& list) {
  return WithBlock(list, [&](RectF* block, INT count) { return GdipDrawRectangles(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawRectanglesI(const Pen& pen, List<Rect>& list) {
  return WithBlock(list, [&](Rect* block, INT count) { return GdipDrawRectanglesI(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawEllipse(const Pen& pen, float x, float y, float width, float height) {
  return CheckStatus(GdipDrawEllipse(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height));
}

bool Graphics::DrawEllipseI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return CheckStatus(GdipDrawEllipseI(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height));
}

// Outlines the arc plus the two radii to the ellipse's centre, where DrawArc draws the arc alone.
bool Graphics::DrawPie(const Pen& pen, float x, float y, float width, float height, float start, float sweep) {
  return CheckStatus(GdipDrawPie(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height, start, sweep));
}

bool Graphics::DrawPieI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float start, float sweep) {
  return CheckStatus(GdipDrawPieI(TypedHandle, HandleOf<GpPen>(pen), x, y, width, height, start, sweep));
}

// GDI+ joins the last point to the first, so the starting point need not be repeated.
bool Graphics::DrawPolygon(const Pen& pen, List<PointF>& list) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawPolygon(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawPolygonI(const Pen& pen, List<Point>& list) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawPolygonI(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawPath(const Pen& pen, const GdipObject& path) {
  return CheckStatus(GdipDrawPath(TypedHandle, HandleOf<GpPen>(pen), HandleOf<GpPath>(path)));
}

// The curve passes through the listed points with GDI+'s default tension of 0.5; DrawCurve2 lets
// the caller set it.
bool Graphics::DrawCurve(const Pen& pen, List<PointF>& list) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawCurve(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawCurveI(const Pen& pen, List<Point>& list) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawCurveI(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

// Tension 0 gives straight segments; larger values bend the curve more.
bool Graphics::DrawCurve2(const Pen& pen, List<PointF>& list, float tension) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawCurve2(TypedHandle, HandleOf<GpPen>(pen), block, count, tension); });
}

bool Graphics::DrawCurve2I(const Pen& pen, List<Point>& list, float tension) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawCurve2I(TypedHandle, HandleOf<GpPen>(pen), block, count, tension); });
}

// Draws part of a spline while the remaining points still shape it. The offset counts from 0,
// unlike List: with five points, offset 1 and segments 2 draw from list entry 2 through 3 to 4, so
// offset plus segments must stay below the count.
bool Graphics::DrawCurve3(const Pen& pen, List<PointF>& list, std::int32_t offset, std::int32_t segments, float tension) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawCurve3(TypedHandle, HandleOf<GpPen>(pen), block, count, offset, segments, tension); });
}

bool Graphics::DrawCurve3I(const Pen& pen, List<Point>& list, std::int32_t offset, std::int32_t segments, float tension) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawCurve3I(TypedHandle, HandleOf<GpPen>(pen), block, count, offset, segments, tension); });
}

// Adds a curved segment from the last point back to the first; GDI+ needs at least three points.
bool Graphics::DrawClosedCurve(const Pen& pen, List<PointF>& list) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawClosedCurve(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawClosedCurveI(const Pen& pen, List<Point>& list) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawClosedCurveI(TypedHandle, HandleOf<GpPen>(pen), block, count); });
}

bool Graphics::DrawClosedCurve2(const Pen& pen, List<PointF>& list, float tension) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipDrawClosedCurve2(TypedHandle, HandleOf<GpPen>(pen), block, count, tension); });
}

bool Graphics::DrawClosedCurve2I(const Pen& pen, List<Point>& list, float tension) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipDrawClosedCurve2I(TypedHandle, HandleOf<GpPen>(pen), block, count, tension); });
}

bool Graphics::Clear(OptionalArg<ARGB> color) {
  // The default is opaque white in alpha, red, green, blue order. The colour replaces what is
  // there, so 0 on a surface with an alpha channel makes it fully transparent.
  return CheckStatus(GdipGraphicsClear(TypedHandle, color.Or(0xFFFFFFFFu)));
}

bool Graphics::FillRectangleRectF(const GdipObject& brush, const RectF& rect) {
  return CheckStatus(GdipFillRectangle(TypedHandle, HandleOf<GpBrush>(brush), rect.X, rect.Y, rect.Width, rect.Height));
}

bool Graphics::FillRectangleI(const GdipObject& brush, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return CheckStatus(GdipFillRectangleI(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height));
}

bool Graphics::FillRectangles(const GdipObject& brush, List<RectF>& list) {
  return WithBlock(list, [&](RectF* block, INT count) { return GdipFillRectangles(TypedHandle, HandleOf<GpBrush>(brush), block, count); });
}

bool Graphics::FillRectanglesI(const GdipObject& brush, List<Rect>& list) {
  return WithBlock(list, [&](Rect* block, INT count) { return GdipFillRectanglesI(TypedHandle, HandleOf<GpBrush>(brush), block, count); });
}

// The fill mode matters only when edges cross or overlap; a simple polygon looks the same either
// way.
bool Graphics::FillPolygon(const GdipObject& brush, List<PointF>& list, OptionalArg<std::int32_t> mode) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipFillPolygon(TypedHandle, HandleOf<GpBrush>(brush), block, count, FillModeOf(mode)); });
}

bool Graphics::FillPolygonI(const GdipObject& brush, List<Point>& list, OptionalArg<std::int32_t> mode) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipFillPolygonI(TypedHandle, HandleOf<GpBrush>(brush), block, count, FillModeOf(mode)); });
}

bool Graphics::FillEllipse(const GdipObject& brush, float x, float y, float width, float height) {
  return CheckStatus(GdipFillEllipse(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height));
}

bool Graphics::FillEllipseI(const GdipObject& brush, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return CheckStatus(GdipFillEllipseI(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height));
}

// Fills the wedge between the two radii, using the same clockwise degrees as DrawPie.
bool Graphics::FillPie(const GdipObject& brush, float x, float y, float width, float height, float start, float sweep) {
  return CheckStatus(GdipFillPie(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height, start, sweep));
}

bool Graphics::FillPieI(const GdipObject& brush, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float start, float sweep) {
  return CheckStatus(GdipFillPieI(TypedHandle, HandleOf<GpBrush>(brush), x, y, width, height, start, sweep));
}

// There is no mode argument because the path carries its own fill mode.
bool Graphics::FillPath(const GdipObject& brush, const GdipObject& path) {
  return CheckStatus(GdipFillPath(TypedHandle, HandleOf<GpBrush>(brush), HandleOf<GpPath>(path)));
}

// Uses GDI+'s default tension and alternate filling; FillClosedCurve2 is needed to choose either.
bool Graphics::FillClosedCurve(const GdipObject& brush, List<PointF>& list) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipFillClosedCurve(TypedHandle, HandleOf<GpBrush>(brush), block, count); });
}

bool Graphics::FillClosedCurve2(const GdipObject& brush, List<PointF>& list, float tension, OptionalArg<std::int32_t> mode) {
  return WithBlock(list, [&](PointF* block, INT count) { return GdipFillClosedCurve2(TypedHandle, HandleOf<GpBrush>(brush), block, count, tension, FillModeOf(mode)); });
}

bool Graphics::FillClosedCurveI(const GdipObject& brush, List<Point>& list) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipFillClosedCurveI(TypedHandle, HandleOf<GpBrush>(brush), block, count); });
}

bool Graphics::FillClosedCurve2I(const GdipObject& brush, List<Point>& list, float tension, OptionalArg<std::int32_t> mode) {
  return WithBlock(list, [&](Point* block, INT count) { return GdipFillClosedCurve2I(TypedHandle, HandleOf<GpBrush>(brush), block, count, tension, FillModeOf(mode)); });
}

bool Graphics::FillRegion(const GdipObject& brush, const GdipObject& region) {
  return CheckStatus(GdipFillRegion(TypedHandle, HandleOf<GpBrush>(brush), HandleOf<GpRegion>(region)));
}

// The layout rectangle limits wrapping, and box receives the position and size of the text within
// it. Use the same font and format as for DrawString, or the measurement will not match the
// drawing.
bool Graphics::MeasureString(const Text& text, const Font& font, const RectF& layout, const StringFormat* format,
                             RectF& box) {
  ByteSet wide = AnsiToUtf16(text);
  // The last two nulls skip the counts of characters fitted and lines filled.
  return CheckStatus(GdipMeasureString(TypedHandle, WideOf(wide), UnitsOf(wide), HandleOf<GpFont>(font), &layout,
                                       HandleOf<GpStringFormat>(format), &box, nullptr, nullptr));
}

bool Graphics::MeasureCharacterRanges(const Text& text, const Font& font, const RectF& layout,
                                      const StringFormat* format, std::int32_t count, List<Region>& regions) {
  // Rejected before GDI+ is called: regions and LastStatus both stay as they were.
  if (count < 0) return false;
  ByteSet wide = AnsiToUtf16(text);
  regions.Clear();
  // The list is filled completely before handles are collected, because copying a wrapper yields
  // an empty one; an append after collection could separate an entry from its handle.
  for (std::int32_t i = 0; i < count; ++i) regions.Append(Region());
  std::vector<GpRegion*> handles;
  for (Region& region : regions) {
    // GDI+ fills existing regions and does not make them, so each entry needs its own region
    // object beforehand. The list's wrappers own them afterwards.
    region.Create();
    handles.push_back(region.TypedHandle);
  }
  // The count has to agree with the measurable ranges set on the format: one region is filled for
  // each range, in the same order.
  return CheckStatus(GdipMeasureCharacterRanges(TypedHandle, WideOf(wide), UnitsOf(wide), HandleOf<GpFont>(font),
                                                layout, HandleOf<GpStringFormat>(format), count,
                                                handles.empty() ? nullptr : handles.data()));
}

bool Graphics::DrawDriverString(const Text& text, const Font& font, const GdipObject& brush, List<PointF>& positions,
                                OptionalArg<std::int32_t> flags, const GdipObject* matrix) {
  ByteSet wide = AnsiToUtf16(text);
  INT units = UnitsOf(wide);
  // By default the units are characters that GDI+ maps to glyphs. A caller who passes flags
  // without this bit has the same units read as glyph indices.
  std::int32_t options = flags.Or(DriverStringOptionsCmapLookup);
  // With realized advance, GDI+ places later glyphs from the first position, so one is enough. For
  // "abc" that means 1 position instead of 3; for empty text it is 0 either way.
  INT needed = (options & DriverStringOptionsRealizedAdvance) ? std::min<INT>(units, 1) : units;
  // GDI+ gets no length for the positions, so a short list would make it read beyond the block.
  // Surplus positions are accepted.
  if (positions.Count() < needed) {
    LastStatus = InvalidParameter;
    return false;
  }
  // The block's own count is ignored because the call expects the number of text units, which may
  // differ from the number of positions.
  return WithBlock(positions, [&](PointF* block, INT) {
    return GdipDrawDriverString(TypedHandle, reinterpret_cast<const UINT16*>(WideOf(wide)), units,
                                HandleOf<GpFont>(font), HandleOf<GpBrush>(brush), block, options,
                                HandleOf<GpMatrix>(matrix));
  });
}

// Influences antialiased and ClearType text only. GDI+ accepts 0 to 12.
bool Graphics::SetTextContrast(std::uint32_t contrast) {
  return CheckStatus(GdipSetTextContrast(TypedHandle, contrast));
}

std::uint32_t Graphics::GetTextContrast() {
  return GdipGetValue<UINT>([&](UINT* out) { return GdipGetTextContrast(TypedHandle, out); });
}

// Without a target size, GDI+ draws at the image's physical size: 100 pixels stored at 192 dpi
// cover 50 pixels on a 96 dpi surface. Use DrawImage with a size when pixels must map predictably.
bool Graphics::DrawImageAt(const Image& image, float x, float y) {
  return CheckStatus(GdipDrawImage(TypedHandle, HandleOf<GpImage>(image), x, y));
}

bool Graphics::DrawImageAtI(const Image& image, std::int32_t x, std::int32_t y) {
  return CheckStatus(GdipDrawImageI(TypedHandle, HandleOf<GpImage>(image), x, y));
}

bool Graphics::DrawCachedBitmap(const GdipObject& cached, float x, float y) {
  // The flat call takes whole coordinates, so fractions are cut toward zero: 10.9 becomes 10 and
  // -0.5 becomes 0. GDI+ also refuses a cached bitmap when the transform does more than translate.
  return CheckStatus(GdipDrawCachedBitmap(TypedHandle, HandleOf<GpCachedBitmap>(cached), static_cast<INT>(x), static_cast<INT>(y)));
}

bool Graphics::DrawImageI(Image& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          OptionalArg<std::int32_t> unit) {
  // Like DrawImage, takes the full image as its source, with integer sizes throughout.
  auto* handle = HandleOf<GpImage>(image);
  INT image_width = static_cast<INT>(image.GetWidth());
  INT image_height = static_cast<INT>(image.GetHeight());
  return CheckStatus(GdipDrawImageRectRectI(TypedHandle, handle, x, y, width, height, 0, 0, image_width, image_height,
                                            static_cast<GpUnit>(unit.Or(UnitPixel)), nullptr, nullptr, nullptr));
}

// Maps the whole image onto a parallelogram, so it can be rotated, sheared or mirrored without
// touching the world transform.
bool Graphics::DrawImagePoints(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3) {
  List<PointF> corners = ThreePoints<PointF>(x1, y1, x2, y2, x3, y3);
  // The copy back reaches only the local list, so the caller's coordinates are unaffected.
  return WithBlock(corners, [&](PointF* block, INT count) {
    return GdipDrawImagePoints(TypedHandle, HandleOf<GpImage>(image), block, count);
  });
}

bool Graphics::DrawImagePointsI(const Image& image, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                std::int32_t x3, std::int32_t y3) {
  List<Point> corners = ThreePoints<Point>(x1, y1, x2, y2, x3, y3);
  return WithBlock(corners, [&](Point* block, INT count) {
    return GdipDrawImagePointsI(TypedHandle, HandleOf<GpImage>(image), block, count);
  });
}

// Draws a cut-out of the image at its own size; only the position is chosen, so nothing is
// stretched to fit a rectangle.
bool Graphics::DrawImagePointRect(const Image& image, float x, float y, float source_x, float source_y, float source_width,
                          float source_height, OptionalArg<std::int32_t> unit) {
  return CheckStatus(GdipDrawImagePointRect(TypedHandle, HandleOf<GpImage>(image), x, y, source_x, source_y, source_width, source_height,
                                            static_cast<GpUnit>(unit.Or(UnitPixel))));
}

bool Graphics::DrawImagePointRectI(const Image& image, std::int32_t x, std::int32_t y, std::int32_t source_x, std::int32_t source_y,
                           std::int32_t source_width, std::int32_t source_height, OptionalArg<std::int32_t> unit) {
  return CheckStatus(GdipDrawImagePointRectI(TypedHandle, HandleOf<GpImage>(image), x, y, source_x, source_y, source_width, source_height,
                                             static_cast<GpUnit>(unit.Or(UnitPixel))));
}

bool Graphics::DrawImageRectRectI(const Image& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t source_x, std::int32_t source_y, std::int32_t source_width,
                          std::int32_t source_height, OptionalArg<std::int32_t> unit, const ImageAttributes* attributes) {
  return CheckStatus(GdipDrawImageRectRectI(TypedHandle, HandleOf<GpImage>(image), x, y, width, height, source_x, source_y, source_width,
                                            source_height, static_cast<GpUnit>(unit.Or(UnitPixel)), HandleOf<GpImageAttributes>(attributes),
                                            nullptr, nullptr));
}

// Combines a crop with a parallelogram: the source rectangle's upper-left, upper-right and
// lower-left corners land on the three given points.
bool Graphics::DrawImagePointsRect(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3,
                                   float source_x, float source_y, float source_width, float source_height,
                                   OptionalArg<std::int32_t> unit, const ImageAttributes* attributes) {
  List<PointF> corners = ThreePoints<PointF>(x1, y1, x2, y2, x3, y3);
  return WithBlock(corners, [&](PointF* block, INT count) {
    return GdipDrawImagePointsRect(TypedHandle, HandleOf<GpImage>(image), block, count, source_x, source_y,
                                   source_width, source_height, static_cast<GpUnit>(unit.Or(UnitPixel)),
                                   HandleOf<GpImageAttributes>(attributes), nullptr, nullptr);
  });
}

bool Graphics::DrawImagePointsRectI(const Image& image, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                    std::int32_t y2, std::int32_t x3, std::int32_t y3, std::int32_t source_x,
                                    std::int32_t source_y, std::int32_t source_width, std::int32_t source_height,
                                    OptionalArg<std::int32_t> unit, const ImageAttributes* attributes) {
  List<Point> corners = ThreePoints<Point>(x1, y1, x2, y2, x3, y3);
  return WithBlock(corners, [&](Point* block, INT count) {
    return GdipDrawImagePointsRectI(TypedHandle, HandleOf<GpImage>(image), block, count, source_x, source_y,
                                    source_width, source_height, static_cast<GpUnit>(unit.Or(UnitPixel)),
                                    HandleOf<GpImageAttributes>(attributes), nullptr, nullptr);
  });
}

// GDI+ calls routine for each metafile record, passing data through untouched, and stops early if
// it returns FALSE. The routine has to play a record itself for it to appear. The image must hold
// a metafile, because its handle is cast without a check.
bool Graphics::EnumerateMetafileDestPoint(const Image& metafile, const PointF& destination,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileDestPoint(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

bool Graphics::EnumerateMetafileDestPointI(const Image& metafile, const Gdiplus::Point& destination,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileDestPointI(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

// The points are the parallelogram corners in the order ThreePoints uses, so three are expected.
bool Graphics::EnumerateMetafileDestPoints(const Image& metafile, List<PointF>& destinations,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return WithBlock(destinations, [&](PointF* block, INT count) {
    return GdipEnumerateMetafileDestPoints(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), block, count, routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes));
  });
}

bool Graphics::EnumerateMetafileDestPointsI(const Image& metafile, List<Gdiplus::Point>& destinations,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return WithBlock(destinations, [&](Point* block, INT count) {
    return GdipEnumerateMetafileDestPointsI(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), block, count, routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes));
  });
}

// Scales the metafile to fill the rectangle, whereas the point version only positions it.
bool Graphics::EnumerateMetafileDestRect(const Image& metafile, const RectF& destination,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileDestRect(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

bool Graphics::EnumerateMetafileDestRectI(const Image& metafile, const Gdiplus::Rect& destination,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileDestRectI(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

// Only the source part of the metafile is used, measured in unit. Unlike in the image calls, unit
// has no default here and must be supplied.
bool Graphics::EnumerateMetafileSrcRectDestPoint(const Image& metafile, const PointF& destination, const RectF& source, std::int32_t unit,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileSrcRectDestPoint(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, source, static_cast<Unit>(unit), routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

bool Graphics::EnumerateMetafileSrcRectDestPointI(const Image& metafile, const Gdiplus::Point& destination, const Gdiplus::Rect& source, std::int32_t unit,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileSrcRectDestPointI(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, source, static_cast<Unit>(unit), routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

// The source rectangle is mapped onto the parallelogram given by the destination points.
bool Graphics::EnumerateMetafileSrcRectDestPoints(const Image& metafile, List<PointF>& destinations, const RectF& source, std::int32_t unit,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return WithBlock(destinations, [&](PointF* block, INT count) {
    return GdipEnumerateMetafileSrcRectDestPoints(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), block, count, source, static_cast<Unit>(unit), routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes));
  });
}

bool Graphics::EnumerateMetafileSrcRectDestPointsI(const Image& metafile, List<Gdiplus::Point>& destinations, const Gdiplus::Rect& source, std::int32_t unit,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return WithBlock(destinations, [&](Point* block, INT count) {
    return GdipEnumerateMetafileSrcRectDestPointsI(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), block, count, source, static_cast<Unit>(unit), routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes));
  });
}

// The ratio of the two rectangles sets the scale: a source 100 wide drawn into 300 is enlarged
// three times.
bool Graphics::EnumerateMetafileSrcRectDestRect(const Image& metafile, const RectF& destination, const RectF& source, std::int32_t unit,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileSrcRectDestRect(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, source, static_cast<Unit>(unit), routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

bool Graphics::EnumerateMetafileSrcRectDestRectI(const Image& metafile, const Gdiplus::Rect& destination, const Gdiplus::Rect& source, std::int32_t unit,
                 EnumerateMetafileProc routine, OptionalArg<void*> data,
                 const ImageAttributes* attributes) {
  return CheckStatus(GdipEnumerateMetafileSrcRectDestRectI(TypedHandle, reinterpret_cast<const GpMetafile*>(metafile.GetNativeHandle()), destination, source, static_cast<Unit>(unit), routine, data.Or(nullptr), HandleOf<GpImageAttributes>(attributes)));
}

// Takes the clip of the other graphics as it is now; later changes there do not carry over.
bool Graphics::SetClipGraphics(const Graphics& other, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipSetClipGraphics(TypedHandle, HandleOf<GpGraphics>(other), ModeOr(mode, 0)));
}

bool Graphics::SetClipPath(const GdipObject& path, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipSetClipPath(TypedHandle, HandleOf<GpPath>(path), ModeOr(mode, 0)));
}

// Mode 1 intersects: a clip spanning x 0 to 100 combined with a rectangle from 50 to 150 leaves 50
// to 100. With the mode omitted, 50 to 150 would replace it.
bool Graphics::SetClipRect(float x, float y, float width, float height, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipSetClipRect(TypedHandle, x, y, width, height, ModeOr(mode, 0)));
}

bool Graphics::SetClipRectI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipSetClipRectI(TypedHandle, x, y, width, height, ModeOr(mode, 0)));
}

bool Graphics::SetClipRegion(const Region& region, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipSetClipRegion(TypedHandle, HandleOf<GpRegion>(region), ModeOr(mode, 0)));
}

// GDI+ reads the GDI region without taking it over, so the caller still has to delete it.
bool Graphics::SetClipHrgn(HRGN region, OptionalArg<std::int32_t> mode) {
  return CheckStatus(GdipSetClipHrgn(TypedHandle, region, ModeOr(mode, 0)));
}

// Makes the clip infinite again, so only the edges of the drawing surface limit output.
bool Graphics::ResetClip() {
  return CheckStatus(GdipResetClip(TypedHandle));
}

bool Graphics::TranslateClip(float dx, float dy) {
  return CheckStatus(GdipTranslateClip(TypedHandle, dx, dy));
}

bool Graphics::TranslateClipI(std::int32_t dx, std::int32_t dy) {
  return CheckStatus(GdipTranslateClipI(TypedHandle, dx, dy));
}

// The region wrapper must already hold a created region, since GDI+ overwrites its contents and
// makes no new one.
bool Graphics::GetClip(const Region& region) {
  return CheckStatus(GdipGetClip(TypedHandle, HandleOf<GpRegion>(region)));
}

RectF Graphics::GetClipBounds() {
  // Zeroed first so that a failed call returns an empty rectangle; the other bounds getters do the
  // same.
  RectF rect{0, 0, 0, 0};
  CheckStatus(GdipGetClipBounds(TypedHandle, &rect));
  return rect;
}

Rect Graphics::GetClipBoundsI() {
  Rect rect{0, 0, 0, 0};
  CheckStatus(GdipGetClipBoundsI(TypedHandle, &rect));
  return rect;
}

// The visible clip is the clip intersected with the surface's own visible area, so it stays finite
// even when no clip is set.
RectF Graphics::GetVisibleClipBounds() {
  RectF rect{0, 0, 0, 0};
  CheckStatus(GdipGetVisibleClipBounds(TypedHandle, &rect));
  return rect;
}

Rect Graphics::GetVisibleClipBoundsI() {
  Rect rect{0, 0, 0, 0};
  CheckStatus(GdipGetVisibleClipBoundsI(TypedHandle, &rect));
  return rect;
}

bool Graphics::IsClipEmpty() {
  // False can also mean that the query failed, so it proves a non-empty clip only when LastStatus
  // is Ok. The visibility tests below share this.
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsClipEmpty(TypedHandle, out); }) != FALSE;
}

bool Graphics::IsVisibleClipEmpty() {
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsVisibleClipEmpty(TypedHandle, out); }) != FALSE;
}

bool Graphics::IsVisiblePoint(float x, float y) {
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsVisiblePoint(TypedHandle, x, y, out); }) != FALSE;
}

bool Graphics::IsVisiblePointI(std::int32_t x, std::int32_t y) {
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsVisiblePointI(TypedHandle, x, y, out); }) != FALSE;
}

// True as soon as any part of the rectangle lies in the visible clip, which makes it useful for
// skipping drawing that cannot show.
bool Graphics::IsVisibleRect(float x, float y, float width, float height) {
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsVisibleRect(TypedHandle, x, y, width, height, out); }) != FALSE;
}

bool Graphics::IsVisibleRectI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsVisibleRectI(TypedHandle, x, y, width, height, out); }) != FALSE;
}

// Stores transform, clip and quality settings under a number for Restore. States are stacked:
// after saving A and then B, restoring A also discards B. A result of 0 comes from a failed call.
std::uint32_t Graphics::Save() {
  return GdipGetValue<GraphicsState>([&](GraphicsState* out) { return GdipSaveGraphics(TypedHandle, out); });
}

bool Graphics::Restore(std::uint32_t state) {
  return CheckStatus(GdipRestoreGraphics(TypedHandle, state));
}

// Opens a nested coordinate system that maps source onto destination: a source of 100 by 100 and a
// destination of 200 by 200 double everything drawn inside. Keep the returned number for
// EndContainer.
std::uint32_t Graphics::BeginContainer(const RectF& destination, const RectF& source, OptionalArg<std::int32_t> unit) {
  return GdipGetValue<GraphicsContainer>([&](GraphicsContainer* out) {
    return GdipBeginContainer(TypedHandle, &destination, &source, static_cast<GpUnit>(unit.Or(0)), out);
  });
}

std::uint32_t Graphics::BeginContainerI(const Rect& destination, const Rect& source, OptionalArg<std::int32_t> unit) {
  return GdipGetValue<GraphicsContainer>([&](GraphicsContainer* out) {
    return GdipBeginContainerI(TypedHandle, &destination, &source, static_cast<GpUnit>(unit.Or(0)), out);
  });
}

// Opens a container without any mapping, so the outer transform keeps acting on what is drawn
// inside.
std::uint32_t Graphics::BeginContainer2() {
  return GdipGetValue<GraphicsContainer>([&](GraphicsContainer* out) { return GdipBeginContainer2(TypedHandle, out); });
}

// Brings back the state from before the matching begin call. Close inner containers first, because
// ending an outer one drops those opened within it.
bool Graphics::EndContainer(std::uint32_t state) {
  return CheckStatus(GdipEndContainer(TypedHandle, state));
}

bool Graphics::Comment(const ByteSet& data) {
  // A comment matters only while a metafile is being recorded, where the bytes are stored as a
  // record. An empty set is sent as null with length 0.
  return CheckStatus(GdipComment(TypedHandle, static_cast<UINT>(data.size()), data.empty() ? nullptr : data.data()));
}
