// String formats: how text is laid out in its rectangle.
#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::Live;
using gdiplus::StringFormat;

namespace {

// Creates, copies and edits the string format objects that the text calls lay strings out by. The
// three ways to make a format meet in NewFormat; after that each call looks its handle up with
// Live, checks its arguments and then reads or writes fields of the object. A setter that returns
// InvalidParameter has changed nothing. The fields only take effect when text is measured or drawn
// with the format.
Status NewFormat(INT flags, LANGID language, bool typographic, GpStringFormat** format) {
  if (format == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<StringFormat>();
  made->flags = flags;
  made->language = language;
  if (typographic) {
    // Added to the caller's flags. LayOut in text.cpp drops the side padding when
    // StringFormatFlagsNoFitBlackBox is set and trimming is none, so these two settings belong
    // together.
    made->flags |= StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
    made->trimming = StringTrimmingNone;
  }
  return gdiplus::HandOut(std::move(made), format);
}

// Relies on near, center and far being consecutive enum values; a caller of the flat API can pass
// any integer cast to the enum.
bool ValidAlignment(StringAlignment a) { return a >= StringAlignmentNear && a <= StringAlignmentFar; }

}  // namespace

// The flags are stored as given, with no check for unknown bits.
Status WINAPI Gdiplus::DllExports::GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format) {
  return NewFormat(flags, language, false, format);
}
// Makes a new format on each call, so changing one does not alter what the next caller gets.
Status WINAPI Gdiplus::DllExports::GdipStringFormatGetGenericDefault(GpStringFormat** format) { return NewFormat(0, 0, false, format); }
Status WINAPI Gdiplus::DllExports::GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  return NewFormat(0, 0, true, format);
}

Status WINAPI Gdiplus::DllExports::GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  StringFormat* held = Live<StringFormat>(format);
  if (held == nullptr || clone == nullptr) return InvalidParameter;
  // Copies the whole object, lists included, so a field added to StringFormat is cloned without a
  // change here.
  return gdiplus::HandOut(std::make_unique<StringFormat>(*held), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteStringFormat(GpStringFormat* format) { return gdiplus::Destroy<StringFormat>(format); }

// A plain setter and getter of one format field.
#define TAVREL_FORMAT_FIELD(setter, getter, type, field, valid)              \
  Status WINAPI Gdiplus::DllExports::setter(GpStringFormat* format, type value) {                 \
    StringFormat* held = Live<StringFormat>(format);                         \
    if (held == nullptr || !(valid)) return InvalidParameter;                \
    held->field = value;                                                     \
    return Ok;                                                               \
  }                                                                          \
  Status WINAPI Gdiplus::DllExports::getter(const GpStringFormat* format, type* value) {          \
    StringFormat* held = Live<StringFormat>(format);                         \
    if (held == nullptr || value == nullptr) return InvalidParameter;        \
    *value = held->field;                                                    \
    return Ok;                                                               \
  }

// The last argument is an expression evaluated inside the setter, where it can use the parameter
// named value. Flags accept anything; the others take a range that depends on the order of the
// enum's values, so a new value outside the named ends needs its check widened.
TAVREL_FORMAT_FIELD(GdipSetStringFormatFlags, GdipGetStringFormatFlags, INT, flags, true)
TAVREL_FORMAT_FIELD(GdipSetStringFormatAlign, GdipGetStringFormatAlign, StringAlignment, align,
                    ValidAlignment(value))
TAVREL_FORMAT_FIELD(GdipSetStringFormatLineAlign, GdipGetStringFormatLineAlign, StringAlignment, line_align,
                    ValidAlignment(value))
TAVREL_FORMAT_FIELD(GdipSetStringFormatTrimming, GdipGetStringFormatTrimming, StringTrimming, trimming,
                    value >= StringTrimmingNone && value <= StringTrimmingEllipsisPath)
TAVREL_FORMAT_FIELD(GdipSetStringFormatHotkeyPrefix, GdipGetStringFormatHotkeyPrefix, INT, hotkey_prefix,
                    value >= HotkeyPrefixNone && value <= HotkeyPrefixHide)
#undef TAVREL_FORMAT_FIELD

Status WINAPI Gdiplus::DllExports::GdipSetStringFormatTabStops(GpStringFormat* format, REAL first_offset, INT count, const REAL* stops) {
  StringFormat* held = Live<StringFormat>(format);
  // A null array is accepted only with a count of 0, which clears the stops.
  if (held == nullptr || count < 0 || (count > 0 && stops == nullptr) || first_offset < 0) return InvalidParameter;
  held->first_tab_offset = first_offset;
  // Stops are kept as steps, not positions: NextTab in text.cpp adds them up, so a first offset of
  // 10 with stops 20 and 30 puts tabs at 30 and 60.
  held->tab_stops.assign(stops, stops + count);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetStringFormatTabStopCount(const GpStringFormat* format, INT* count) {
  // Gives the array size that GdipGetStringFormatTabStops needs to return every stop.
  StringFormat* held = Live<StringFormat>(format);
  if (held == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<INT>(held->tab_stops.size());
  return Ok;
}

// Writes no more than `count` stops: the caller's array holds that many.
Status WINAPI Gdiplus::DllExports::GdipGetStringFormatTabStops(const GpStringFormat* format, INT count, REAL* first_offset, REAL* stops) {
  StringFormat* held = Live<StringFormat>(format);
  if (held == nullptr || first_offset == nullptr || count < 0 || (count > 0 && stops == nullptr))
    return InvalidParameter;
  *first_offset = held->first_tab_offset;
  // When the caller asks for more stops than are held, the remaining entries of the array are left
  // untouched.
  for (INT i = 0; i < count && i < static_cast<INT>(held->tab_stops.size()); ++i) stops[i] = held->tab_stops[i];
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetStringFormatDigitSubstitution(GpStringFormat* format, LANGID language,
                                                   StringDigitSubstitute method) {
  StringFormat* held = Live<StringFormat>(format);
  // The method is checked before either field is written, so language and method change together
  // or not at all.
  if (held == nullptr || method < StringDigitSubstituteUser || method > StringDigitSubstituteTraditional)
    return InvalidParameter;
  held->digit_language = language;
  held->digit_method = method;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetStringFormatDigitSubstitution(const GpStringFormat* format, LANGID* language,
                                                   StringDigitSubstitute* method) {
  StringFormat* held = Live<StringFormat>(format);
  if (held == nullptr) return InvalidParameter;
  // Either result may be left out by passing null, unlike in the other getters here.
  if (language != nullptr) *language = held->digit_language;
  if (method != nullptr) *method = held->digit_method;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, INT count,
                                                           const CharacterRange* ranges) {
  StringFormat* held = Live<StringFormat>(format);
  // At most 32 ranges are taken, and a count of 0 clears them.
  if (held == nullptr || count < 0 || count > 32 || (count > 0 && ranges == nullptr)) return InvalidParameter;
  // Replaces the earlier ranges. Their positions count UTF-16 units and are not compared with any
  // text here; GdipMeasureCharacterRanges matches them to glyphs later.
  held->ranges.assign(ranges, ranges + count);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetStringFormatMeasurableCharacterRangeCount(const GpStringFormat* format, INT* count) {
  // GdipMeasureCharacterRanges demands exactly this many regions, so callers ask here before
  // creating them.
  StringFormat* held = Live<StringFormat>(format);
  if (held == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<INT>(held->ranges.size());
  return Ok;
}
