/*
 * Exposes GDI+ pens and solid brushes as methods that forward to the flat API with the object's
 * handle. Setters cast plain integers to the GDI+ enums and return whether the call succeeded; the
 * integers are not range-checked here, so a bad value is left to GDI+. Simple getters read through
 * GdipGetValue, arrays through FillFloats, and calls that yield another GDI+ object place its
 * handle in a target through OutputTo. A pen or brush has to be created, or be the target of such
 * a call, before the other methods have a handle to work on.
 */
#include "gdiplus/pen.h"

#include <cmath>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// An order left out becomes 0, which is MatrixOrderPrepend: the new transform applies before the
// one the pen already has.
GpMatrixOrder OrderOf(const OptionalArg<std::int32_t>& order) { return static_cast<GpMatrixOrder>(order.Or(0)); }

// Fills a list of floats in two steps: the count, then the values.
template <class CountCall, class ArrayCall>
std::int32_t FillFloats(List<float>& list, CountCall count_call, ArrayCall array_call) {
  // When the count cannot be read, the result is 0 and the caller's list keeps its old content.
  INT count = 0;
  if (!CheckStatus(count_call(&count))) return 0;
  // A negative count would turn into a huge size, so it is raised to 0. The zeros are what the
  // list receives if the second call writes nothing.
  std::vector<float> values(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
  list.Clear();
  CheckStatus(array_call(values.data(), count));
  for (float value : values) list.Append(value);
  // The count comes from the first call, so it does not tell whether reading the values succeeded.
  return count;
}

// GDI+ takes a pointer to consecutive floats, so the list is copied into a vector, which the
// caller must keep until the call returns.
std::vector<float> Floats(const List<float>& list) { return std::vector<float>(list.begin(), list.end()); }

}  // namespace

// The call is passed as a lambda, so TypedHandle is read when ReleaseWith runs it.
bool Pen::Delete() {
  return ReleaseWith([&] { return GdipDeletePen(TypedHandle); });
}

// A unit left out becomes 0, UnitWorld, so the width scales with the transform of the drawing
// surface.
bool Pen::Create(ARGB color, float width, OptionalArg<std::int32_t> unit) {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreatePen1(color, width, static_cast<GpUnit>(unit.Or(0)), out); });
}

// The brush is taken as a general GdipObject, so the compiler does not stop a caller from passing
// another kind; the handle must really be a brush.
bool Pen::CreateFromBrush(const GdipObject& brush, float width, OptionalArg<std::int32_t> unit) {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreatePen2(HandleOf<GpBrush>(brush), width, static_cast<GpUnit>(unit.Or(0)), out); });
}

bool Pen::Clone(Pen& target) {
  return OutputTo<GpPen>(target, [&](GpPen** out) { return GdipClonePen(TypedHandle, out); });
}

float Pen::GetWidth() { return GdipGetValue<REAL>([&](REAL* out) { return GdipGetPenWidth(TypedHandle, out); }); }
bool Pen::SetWidth(float width) { return CheckStatus(GdipSetPenWidth(TypedHandle, width)); }
std::int32_t Pen::GetUnit() { return GdipGetValue<GpUnit>([&](GpUnit* out) { return GdipGetPenUnit(TypedHandle, out); }); }
// The fraction is dropped toward zero before the cast: 2.9 selects unit 2.
bool Pen::SetUnit(double unit) { return CheckStatus(GdipSetPenUnit(TypedHandle, static_cast<GpUnit>(std::trunc(unit)))); }

// Sets both ends and the dash cap in one call; SetStartCap, SetEndCap and SetDashCap change one of
// them and leave the others.
bool Pen::SetLineCap(std::int32_t start, std::int32_t end, std::int32_t dash) {
  return CheckStatus(GdipSetPenLineCap197819(TypedHandle, static_cast<GpLineCap>(start), static_cast<GpLineCap>(end),
                                       static_cast<GpDashCap>(dash)));
}
// A second name for the same operation; it forwards, so a change to SetLineCap applies here too.
bool Pen::SetLineCapDuplicate(std::int32_t start, std::int32_t end, std::int32_t dash) {
  return SetLineCap(start, end, dash);
}
bool Pen::SetStartCap(std::int32_t cap) { return CheckStatus(GdipSetPenStartCap(TypedHandle, static_cast<GpLineCap>(cap))); }
bool Pen::SetEndCap(std::int32_t cap) { return CheckStatus(GdipSetPenEndCap(TypedHandle, static_cast<GpLineCap>(cap))); }
bool Pen::SetDashCap(std::int32_t cap) {
  return CheckStatus(GdipSetPenDashCap197819(TypedHandle, static_cast<GpDashCap>(cap)));
}
std::int32_t Pen::GetStartCap() {
  return GdipGetValue<GpLineCap>([&](GpLineCap* out) { return GdipGetPenStartCap(TypedHandle, out); });
}
std::int32_t Pen::GetEndCap() {
  return GdipGetValue<GpLineCap>([&](GpLineCap* out) { return GdipGetPenEndCap(TypedHandle, out); });
}
std::int32_t Pen::GetDashCap() {
  return GdipGetValue<GpDashCap>([&](GpDashCap* out) { return GdipGetPenDashCap197819(TypedHandle, out); });
}
std::int32_t Pen::GetDashCapDuplicate() { return GetDashCap(); }
bool Pen::SetLineJoin(std::int32_t join) { return CheckStatus(GdipSetPenLineJoin(TypedHandle, static_cast<GpLineJoin>(join))); }
std::int32_t Pen::GetLineJoin() {
  return GdipGetValue<GpLineJoin>([&](GpLineJoin* out) { return GdipGetPenLineJoin(TypedHandle, out); });
}

// The cap must hold a custom line cap handle; the predefined caps are plain numbers and go through
// SetStartCap.
bool Pen::SetCustomStartCap(const GdipObject& cap) {
  return CheckStatus(GdipSetPenCustomStartCap(TypedHandle, HandleOf<GpCustomLineCap>(cap)));
}
bool Pen::SetCustomEndCap(const GdipObject& cap) {
  return CheckStatus(GdipSetPenCustomEndCap(TypedHandle, HandleOf<GpCustomLineCap>(cap)));
}
// The cap handle goes to the target, separate from the pen's own handle.
bool Pen::GetCustomStartCap(GdipObject& target) {
  return OutputTo<GpCustomLineCap>(target, [&](GpCustomLineCap** out) { return GdipGetPenCustomStartCap(TypedHandle, out); });
}
bool Pen::GetCustomEndCap(GdipObject& target) {
  return OutputTo<GpCustomLineCap>(target, [&](GpCustomLineCap** out) { return GdipGetPenCustomEndCap(TypedHandle, out); });
}

// Matters only for mitered joins: it limits how far the point of a sharp corner may reach,
// relative to the pen width.
bool Pen::SetMiterLimit(float limit) { return CheckStatus(GdipSetPenMiterLimit(TypedHandle, limit)); }
float Pen::GetMiterLimit() { return GdipGetValue<REAL>([&](REAL* out) { return GdipGetPenMiterLimit(TypedHandle, out); }); }
bool Pen::SetMode(std::int32_t alignment) {
  return CheckStatus(GdipSetPenMode(TypedHandle, static_cast<GpPenAlignment>(alignment)));
}
std::int32_t Pen::GetMode() {
  return GdipGetValue<GpPenAlignment>([&](GpPenAlignment* out) { return GdipGetPenMode(TypedHandle, out); });
}

bool Pen::SetTransform(const GdipObject& matrix) {
  return CheckStatus(GdipSetPenTransform(TypedHandle, HandleOf<GpMatrix>(matrix)));
}
// The matrix must already exist: GDI+ writes the values into it and makes no new one. The
// parameter can be const because the wrapper keeps its handle and only the matrix behind it
// changes.
bool Pen::GetTransform(const GdipObject& matrix) {
  return CheckStatus(GdipGetPenTransform(TypedHandle, HandleOf<GpMatrix>(matrix)));
}
bool Pen::ResetTransform() { return CheckStatus(GdipResetPenTransform(TypedHandle)); }
// Matrix products depend on order, so prepending and appending the same matrix usually give
// different results.
bool Pen::MultiplyTransform(const GdipObject& matrix, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipMultiplyPenTransform(TypedHandle, HandleOf<GpMatrix>(matrix), OrderOf(order)));
}
bool Pen::RotateTransform(float angle, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipRotatePenTransform(TypedHandle, angle, OrderOf(order)));
}
bool Pen::ScaleTransform(float sx, float sy, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipScalePenTransform(TypedHandle, sx, sy, OrderOf(order)));
}
bool Pen::TranslateTransform(float dx, float dy, OptionalArg<std::int32_t> order) {
  return CheckStatus(GdipTranslatePenTransform(TypedHandle, dx, dy, OrderOf(order)));
}

ARGB Pen::GetColor() { return GdipGetValue<ARGB>([&](ARGB* out) { return GdipGetPenColor(TypedHandle, out); }); }
// Makes the pen draw in a solid colour, replacing a brush set earlier.
bool Pen::SetColor(ARGB color) { return CheckStatus(GdipSetPenColor(TypedHandle, color)); }
bool Pen::SetBrush(const GdipObject& brush) { return CheckStatus(GdipSetPenBrushFill(TypedHandle, HandleOf<GpBrush>(brush))); }
// GDI+ creates a new brush for this, so the target has its own object to delete and does not share
// the pen's.
bool Pen::GetBrush(GdipObject& target) {
  return OutputTo<GpBrush>(target, [&](GpBrush** out) { return GdipGetPenBrushFill(TypedHandle, out); });
}
// Tells what kind of fill the pen uses, which is worth checking before GetColor, as a pen made
// from a texture or gradient has no single colour.
std::int32_t Pen::GetFillType() {
  return GdipGetValue<GpPenType>([&](GpPenType* out) { return GdipGetPenFillType(TypedHandle, out); });
}
bool Pen::SetDashStyle(std::int32_t style) {
  return CheckStatus(GdipSetPenDashStyle(TypedHandle, static_cast<GpDashStyle>(style)));
}
std::int32_t Pen::GetDashStyle() {
  return GdipGetValue<GpDashStyle>([&](GpDashStyle* out) { return GdipGetPenDashStyle(TypedHandle, out); });
}
float Pen::GetDashOffset() { return GdipGetValue<REAL>([&](REAL* out) { return GdipGetPenDashOffset(TypedHandle, out); }); }
bool Pen::SetDashOffset(float offset) { return CheckStatus(GdipSetPenDashOffset(TypedHandle, offset)); }

// Lengths are in multiples of the pen width. A pattern of 3 and 1 fills the list with those two
// values and returns 2; on a pen 2 wide it draws 6 and skips 2.
std::int32_t Pen::GetDashArray(List<float>& dashes) {
  return FillFloats(
      dashes, [&](INT* count) { return GdipGetPenDashCount(TypedHandle, count); },
      [&](REAL* values, INT count) { return GdipGetPenDashArray(TypedHandle, values, count); });
}
bool Pen::SetDashArray(const List<float>& dashes) {
  std::vector<float> values = Floats(dashes);
  // The vector has one float per list element, so the list's count is also the length of the
  // array.
  return CheckStatus(GdipSetPenDashArray(TypedHandle, values.data(), dashes.Count()));
}
// Splits the line into parallel stripes. The values are rising fractions of the pen width, in
// pairs of start and end: 0, 0.2, 0.8, 1 on a pen 10 wide draws two stripes of 2 with a gap of 6
// between them.
bool Pen::SetCompoundArray(const List<float>& values) {
  std::vector<float> floats = Floats(values);
  return CheckStatus(GdipSetPenCompoundArray(TypedHandle, floats.data(), values.Count()));
}
std::int32_t Pen::GetCompoundArray(List<float>& values) {
  return FillFloats(
      values, [&](INT* count) { return GdipGetPenCompoundCount(TypedHandle, count); },
      [&](REAL* floats, INT count) { return GdipGetPenCompoundArray(TypedHandle, floats, count); });
}

// Deletes through TypedHandle, like Clone and GetType, which use calls that work on any GDI+
// brush. The colour methods use SolidFillHandle, so both fields must refer to the same brush.
bool SolidBrush::Delete() {
  return ReleaseWith([&] { return GdipDeleteBrush(TypedHandle); });
}

bool SolidBrush::Clone(SolidBrush& target) {
  return OutputTo<GpBrush>(target, [&](GpBrush** out) { return GdipCloneBrush(TypedHandle, out); });
}

std::int32_t SolidBrush::GetType() {
  return GdipGetValue<GpBrushType>([&](GpBrushType* out) { return GdipGetBrushType(TypedHandle, out); });
}

bool SolidBrush::Create(ARGB color) {
  // GDI+ returns a solid fill pointer here, not a general brush pointer, so the typed field for
  // solid fills receives it.
  return CreateInto(SolidFillHandle, [&](auto** out) { return GdipCreateSolidFill(color, out); });
}

// Changes the existing brush in place, so its handle stays valid and no new brush is needed for
// another colour.
bool SolidBrush::SetColor(ARGB color) { return CheckStatus(GdipSetSolidFillColor(SolidFillHandle, color)); }
ARGB SolidBrush::GetColor() {
  return GdipGetValue<ARGB>([&](ARGB* out) { return GdipGetSolidFillColor(SolidFillHandle, out); });
}
