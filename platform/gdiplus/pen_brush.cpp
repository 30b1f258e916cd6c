// Pens and solid brushes.
#include <cmath>

#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::Brush;
using gdiplus::Live;
using gdiplus::Pen;

namespace {

// Written so that NaN and infinity fail along with negative widths. Zero passes: StrokeWithPen
// widens any pen thinner than a device pixel to one pixel, so a width of 0 still draws a line.
bool ValidWidth(REAL width) { return std::isfinite(width) && width >= 0; }

// Carries over the type and the colour and nothing else, into a separately owned brush. A field
// added to Brush has to be copied here too, or clones and brushes read back from pens would lose
// it.
std::unique_ptr<Brush> CopyBrush(const Brush& source) {
  auto copy = std::make_unique<Brush>();
  copy->type = source.type;
  copy->color = source.color;
  return copy;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
  // Arguments are judged before the library's started state, so a bad argument gives
  // InvalidParameter even when GDI+ is not running. UnitDisplay lies inside the tested range and
  // therefore needs its own exclusion.
  if (pen == nullptr || !ValidWidth(width) || unit < UnitWorld || unit > UnitMillimeter || unit == UnitDisplay)
    return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<Pen>();
  made->color = color;
  made->width = width;
  // The width is stored in the caller's unit, not converted. StrokeWithPen turns it into pixels at
  // drawing time for units other than UnitWorld, since the resolution belongs to the graphics and
  // not to the pen.
  made->unit = unit;
  return gdiplus::HandOut(std::move(made), pen);
}

// The pen takes the brush's colour at this moment and keeps no link to the brush, so recolouring
// or deleting the brush later leaves the pen as it was. GdipCreatePen1 does the remaining checks.
Status WINAPI Gdiplus::DllExports::GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen) {
  Brush* fill = Live<Brush>(brush);
  if (fill == nullptr) return InvalidParameter;
  Status status = GdipCreatePen1(fill->color, width, unit, pen);
  // The new handle may be read only after Ok; on failure *pen cannot be relied on to hold a pen.
  if (status == Ok) Live<Pen>(*pen)->has_brush = true;
  return status;
}

Status WINAPI Gdiplus::DllExports::GdipClonePen(GpPen* pen, GpPen** clone) {
  Pen* source = Live<Pen>(pen);
  if (source == nullptr || clone == nullptr) return InvalidParameter;
  // Copies the whole Pen, so the dash pattern, compound array and transform come along, and later
  // setters on one pen do not reach the other.
  auto copy = std::make_unique<Pen>(*source);
  return gdiplus::HandOut(std::move(copy), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDeletePen(GpPen* pen) { return gdiplus::Destroy<Pen>(pen); }

// A plain setter and getter of one pen field.
#define TAVREL_PEN_FIELD(setter, getter, type, field, valid)              \
  Status WINAPI Gdiplus::DllExports::setter(GpPen* pen, type value) {                          \
    Pen* held = Live<Pen>(pen);                                           \
    if (held == nullptr || !(valid)) return InvalidParameter;             \
    held->field = value;                                                  \
    return Ok;                                                            \
  }                                                                       \
  Status WINAPI Gdiplus::DllExports::getter(GpPen* pen, type* value) {                         \
    Pen* held = Live<Pen>(pen);                                           \
    if (held == nullptr || value == nullptr) return InvalidParameter;     \
    *value = held->field;                                                 \
    return Ok;                                                            \
  }

// Each use below makes one setter and one getter. The last argument is an expression over `value`,
// tested before the store, so a refused value leaves the pen unchanged. The ranges accept more
// than the drawing code tells apart: a cap that AddCap has no case for adds nothing at the line's
// end, and a miter limit below 1 is stored as given but raised to 1 when stroking.
TAVREL_PEN_FIELD(GdipSetPenWidth, GdipGetPenWidth, REAL, width, ValidWidth(value))
TAVREL_PEN_FIELD(GdipSetPenUnit, GdipGetPenUnit, GpUnit, unit,
                 value >= UnitWorld && value <= UnitMillimeter && value != UnitDisplay)
TAVREL_PEN_FIELD(GdipSetPenStartCap, GdipGetPenStartCap, GpLineCap, start_cap, value >= 0 && value <= LineCapCustom)
TAVREL_PEN_FIELD(GdipSetPenEndCap, GdipGetPenEndCap, GpLineCap, end_cap, value >= 0 && value <= LineCapCustom)
TAVREL_PEN_FIELD(GdipSetPenDashCap197819, GdipGetPenDashCap197819, GpDashCap, dash_cap,
                 value == DashCapFlat || value == DashCapRound || value == DashCapTriangle)
TAVREL_PEN_FIELD(GdipSetPenLineJoin, GdipGetPenLineJoin, GpLineJoin, join,
                 value >= LineJoinMiter && value <= LineJoinMiterClipped)
TAVREL_PEN_FIELD(GdipSetPenMiterLimit, GdipGetPenMiterLimit, REAL, miter_limit, std::isfinite(value))
TAVREL_PEN_FIELD(GdipSetPenMode, GdipGetPenMode, GpPenAlignment, alignment,
                 value == PenAlignmentCenter || value == PenAlignmentInset)
TAVREL_PEN_FIELD(GdipSetPenDashOffset, GdipGetPenDashOffset, REAL, dash_offset, std::isfinite(value))
#undef TAVREL_PEN_FIELD

Status WINAPI Gdiplus::DllExports::GdipSetPenLineCap197819(GpPen* pen, GpLineCap start, GpLineCap end, GpDashCap dash) {
  // Goes through the three single setters so that each value meets its own range check. The first
  // one refused ends the chain and its status is returned.
  Pen* held = Live<Pen>(pen);
  if (held == nullptr) return InvalidParameter;
  Status status = GdipSetPenStartCap(pen, start);
  if (status == Ok) status = GdipSetPenEndCap(pen, end);
  if (status == Ok) status = GdipSetPenDashCap197819(pen, dash);
  return status;
}

// No custom caps can be made here, so none is ever live to be set; a pen has none to give.
Status WINAPI Gdiplus::DllExports::GdipSetPenCustomStartCap(GpPen*, GpCustomLineCap*) { return InvalidParameter; }
// Forwards to the start cap's setter, which refuses whatever it is given, so both ends answer
// alike.
Status WINAPI Gdiplus::DllExports::GdipSetPenCustomEndCap(GpPen* pen, GpCustomLineCap* cap) { return GdipSetPenCustomStartCap(pen, cap); }
Status WINAPI Gdiplus::DllExports::GdipGetPenCustomStartCap(GpPen* pen, GpCustomLineCap** cap) {
  // A live pen with no custom cap is a success with a null result, not an error; InvalidParameter
  // is kept for a bad pen handle or a null output pointer.
  if (Live<Pen>(pen) == nullptr || cap == nullptr) return InvalidParameter;
  *cap = nullptr;
  return Ok;
}
Status WINAPI Gdiplus::DllExports::GdipGetPenCustomEndCap(GpPen* pen, GpCustomLineCap** cap) { return GdipGetPenCustomStartCap(pen, cap); }

// Accepts only invertible matrices. StrokeWithPen hands the transform to cairo_transform, and a
// singular matrix, such as a scale by 0, would put the drawing context into an error state that
// stops its later drawing as well.
Status WINAPI Gdiplus::DllExports::GdipSetPenTransform(GpPen* pen, GpMatrix* matrix) {
  Pen* held = Live<Pen>(pen);
  auto* source = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || source == nullptr) return InvalidParameter;
  // cairo_matrix_invert overwrites its argument, so the test runs on a copy and the pen receives
  // the matrix as supplied.
  cairo_matrix_t check = source->m;
  if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  held->transform = source->m;
  return Ok;
}

// Writes into a matrix the caller already owns; no new handle is made, unlike GdipGetPenBrushFill.
Status WINAPI Gdiplus::DllExports::GdipGetPenTransform(GpPen* pen, GpMatrix* matrix) {
  Pen* held = Live<Pen>(pen);
  auto* target = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || target == nullptr) return InvalidParameter;
  target->m = held->transform;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipResetPenTransform(GpPen* pen) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr) return InvalidParameter;
  // With the identity, StrokeWithPen measures the pen's width in the graphics' own user space,
  // with no extra scaling or turning.
  cairo_matrix_init_identity(&held->transform);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipMultiplyPenTransform(GpPen* pen, const GpMatrix* matrix, GpMatrixOrder order) {
  Pen* held = Live<Pen>(pen);
  auto* by = Live<gdiplus::Matrix>(matrix);
  if (held == nullptr || by == nullptr) return InvalidParameter;
  // `order` decides on which side the new matrix is multiplied, which matters as soon as scaling
  // or rotation meets translation. The translate, scale and rotate calls below pass it on in the
  // same way, but also return their helper's status.
  gdiplus::MultiplyMatrix(held->transform, by->m, order);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipTranslatePenTransform(GpPen* pen, REAL dx, REAL dy, GpMatrixOrder order) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr) return InvalidParameter;
  return gdiplus::TranslateMatrix(held->transform, dx, dy, order);
}

Status WINAPI Gdiplus::DllExports::GdipScalePenTransform(GpPen* pen, REAL sx, REAL sy, GpMatrixOrder order) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr) return InvalidParameter;
  return gdiplus::ScaleMatrix(held->transform, sx, sy, order);
}

Status WINAPI Gdiplus::DllExports::GdipRotatePenTransform(GpPen* pen, REAL angle, GpMatrixOrder order) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr) return InvalidParameter;
  return gdiplus::RotateMatrix(held->transform, angle, order);
}

// A plain colour replaces whatever fill the pen had, so has_brush is cleared together with the
// store. GdipSetPenBrushFill is the counterpart that sets it, and the two fields should change
// together.
Status WINAPI Gdiplus::DllExports::GdipSetPenColor(GpPen* pen, ARGB color) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr) return InvalidParameter;
  held->color = color;
  held->has_brush = false;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPenColor(GpPen* pen, ARGB* color) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || color == nullptr) return InvalidParameter;
  *color = held->color;
  return Ok;
}

// Takes a snapshot of the brush's colour, as GdipCreatePen2 does. The brush stays the caller's and
// may be deleted straight afterwards.
Status WINAPI Gdiplus::DllExports::GdipSetPenBrushFill(GpPen* pen, GpBrush* brush) {
  Pen* held = Live<Pen>(pen);
  Brush* fill = Live<Brush>(brush);
  if (held == nullptr || fill == nullptr) return InvalidParameter;
  held->color = fill->color;
  held->has_brush = true;
  return Ok;
}

// The pen's fill as a new brush the caller deletes.
Status WINAPI Gdiplus::DllExports::GdipGetPenBrushFill(GpPen* pen, GpBrush** brush) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || brush == nullptr) return InvalidParameter;
  // The pen holds a colour rather than a brush, so a temporary brush is filled in and copied to
  // the heap. Its type is left at Brush's default, the same one GdipCreateSolidFill relies on.
  Brush fill;
  fill.color = held->color;
  return gdiplus::HandOut(CopyBrush(fill), brush);
}

// The answer is constant because every way of giving a pen a fill here reduces it to one colour.
Status WINAPI Gdiplus::DllExports::GdipGetPenFillType(GpPen* pen, GpPenType* type) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || type == nullptr) return InvalidParameter;
  *type = PenTypeSolidColor;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetPenDashStyle(GpPen* pen, GpDashStyle style) {
  Pen* held = Live<Pen>(pen);
  // This range check also guards the table lookup below, which uses the style as its index.
  if (held == nullptr || style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
  held->dash_style = style;
  // Patterns are listed in the order of the style values, as on and off lengths in multiples of
  // the pen width. With a width of 2, {3, 1} becomes 6 drawn and 2 skipped in StrokeWithPen. The
  // solid entry is empty, which the stroking code takes as an unbroken line.
  static const std::vector<REAL> kPatterns[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  // Custom has no table entry: the pen keeps the pattern it has, until GdipSetPenDashArray
  // supplies another.
  if (style != DashStyleCustom) held->dashes = kPatterns[style];
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPenDashStyle(GpPen* pen, GpDashStyle* style) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || style == nullptr) return InvalidParameter;
  *style = held->dash_style;
  return Ok;
}

// Gives 0 for a solid pen. GdipGetPenDashArray wants exactly this number back as its count.
Status WINAPI Gdiplus::DllExports::GdipGetPenDashCount(GpPen* pen, INT* count) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<INT>(held->dashes.size());
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || dashes == nullptr || count <= 0) return InvalidParameter;
  // The whole array is checked before anything is stored, so one bad entry leaves the old pattern
  // in place. The negated comparison also catches NaN; {2, 0} is refused because of its zero.
  for (INT i = 0; i < count; ++i)
    if (!(dashes[i] > 0) || !std::isfinite(dashes[i])) return InvalidParameter;
  held->dashes.assign(dashes, dashes + count);
  // The style has to follow the array, or GdipGetPenDashStyle would still name the earlier preset.
  held->dash_style = DashStyleCustom;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPenDashArray(GpPen* pen, REAL* dashes, INT count) {
  Pen* held = Live<Pen>(pen);
  // The count must match exactly; neither a partial read nor a larger buffer is accepted.
  if (held == nullptr || dashes == nullptr || count != static_cast<INT>(held->dashes.size()))
    return InvalidParameter;
  for (INT i = 0; i < count; ++i) dashes[i] = held->dashes[i];
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPenCompoundCount(GpPen* pen, INT* count) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<INT>(held->compound.size());
  return Ok;
}

// Compound values are an even number of rising fractions from 0 to 1.
Status WINAPI Gdiplus::DllExports::GdipSetPenCompoundArray(GpPen* pen, const REAL* values, INT count) {
  Pen* held = Live<Pen>(pen);
  // Values are used in pairs, each pair being one band across the pen. For a width of 8, {0, 0.25,
  // 0.75, 1} gives bands from -4 to -2 and from 2 to 4 around the line.
  if (held == nullptr || values == nullptr || count < 2 || count % 2 != 0) return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    // Written as a negation so that NaN, which fails both comparisons, is refused. Equal
    // neighbours pass the next test.
    if (!(values[i] >= 0 && values[i] <= 1)) return InvalidParameter;
    if (i > 0 && values[i] < values[i - 1]) return InvalidParameter;
  }
  held->compound.assign(values, values + count);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetPenCompoundArray(GpPen* pen, REAL* values, INT count) {
  Pen* held = Live<Pen>(pen);
  if (held == nullptr || values == nullptr || count != static_cast<INT>(held->compound.size()))
    return InvalidParameter;
  for (INT i = 0; i < count; ++i) values[i] = held->compound[i];
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  // The type is not set here, so the solid colour calls below depend on a new Brush starting out
  // as BrushTypeSolidColor.
  if (brush == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<Brush>();
  made->color = color;
  return gdiplus::HandOut(std::move(made), brush);
}

Status WINAPI Gdiplus::DllExports::GdipSetSolidFillColor(GpSolidFill* brush, ARGB color) {
  Brush* held = Live<Brush>(brush);
  // A live handle is not enough: the brush must also be of the solid type before its colour is
  // changed.
  if (held == nullptr || held->type != BrushTypeSolidColor) return InvalidParameter;
  held->color = color;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color) {
  Brush* held = Live<Brush>(brush);
  if (held == nullptr || color == nullptr || held->type != BrushTypeSolidColor) return InvalidParameter;
  *color = held->color;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipCloneBrush(GpBrush* brush, GpBrush** clone) {
  Brush* held = Live<Brush>(brush);
  if (held == nullptr || clone == nullptr) return InvalidParameter;
  return gdiplus::HandOut(CopyBrush(*held), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteBrush(GpBrush* brush) { return gdiplus::Destroy<Brush>(brush); }

Status WINAPI Gdiplus::DllExports::GdipGetBrushType(GpBrush* brush, GpBrushType* type) {
  Brush* held = Live<Brush>(brush);
  if (held == nullptr || type == nullptr) return InvalidParameter;
  *type = held->type;
  return Ok;
}
