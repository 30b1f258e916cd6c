/*
 * Implements StringFormat and ImageAttributes as thin layers over the flat GDI+ API. Scalars and
 * enums are cast and passed straight through, while lists are first copied into contiguous arrays
 * that live for the length of the call. Getters that return arrays ask for the count, size a block
 * and copy it back. In ImageAttributes the Set and Clear methods of a pair share one GDI+ function
 * and differ in its enable flag, and the optional adjust type selects which group of settings is
 * touched.
 */
#include "gdiplus/string_format.h"

#include <vector>

#include "gdiplus/text_convert.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// A missing type means 0, ColorAdjustTypeDefault, which covers the kinds of graphics that have no
// settings of their own.
ColorAdjustType TypeOf(const OptionalArg<std::int32_t>& type) { return static_cast<ColorAdjustType>(type.Or(0)); }

}  // namespace

bool StringFormat::Delete() {
  return ReleaseWith([&] { return GdipDeleteStringFormat(TypedHandle); });
}

bool StringFormat::Create(OptionalArg<std::int32_t> flags, OptionalArg<std::int32_t> language) {
  // Missing arguments become 0: no format flags, and the neutral language.
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreateStringFormat(flags.Or(0), static_cast<LANGID>(language.Or(0)), out); });
}

bool StringFormat::GenericDefault() {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipStringFormatGetGenericDefault(out); });
}

bool StringFormat::GenericTypographic() {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipStringFormatGetGenericTypographic(out); });
}

bool StringFormat::Clone(StringFormat& target) {
  return OutputTo<GpStringFormat>(target, [&](GpStringFormat** out) { return GdipCloneStringFormat(TypedHandle, out); });
}

// Replaces the whole set of flags. To add one, OR it with what GetFormatFlags returns: 0x1000 held
// and 0x4000 added must be passed as 0x5000.
bool StringFormat::SetFormatFlags(std::int32_t flags) { return CheckStatus(GdipSetStringFormatFlags(TypedHandle, flags)); }
std::int32_t StringFormat::GetFormatFlags() {
  return GdipGetValue<INT>([&](INT* out) { return GdipGetStringFormatFlags(TypedHandle, out); });
}
// Alignment along the line of text: 0 near, 1 centre, 2 far. Near is the left side for
// left-to-right text and the right side for right-to-left text.
bool StringFormat::SetAlignment(std::int32_t alignment) {
  return CheckStatus(GdipSetStringFormatAlign(TypedHandle, static_cast<StringAlignment>(alignment)));
}
std::int32_t StringFormat::GetAlignment() {
  return GdipGetValue<StringAlignment>([&](StringAlignment* out) { return GdipGetStringFormatAlign(TypedHandle, out); });
}
// The same three values across the lines, so for horizontal text 0 is the top of the layout
// rectangle and 2 the bottom.
bool StringFormat::SetLineAlignment(std::int32_t alignment) {
  return CheckStatus(GdipSetStringFormatLineAlign(TypedHandle, static_cast<StringAlignment>(alignment)));
}
std::int32_t StringFormat::GetLineAlignment() {
  return GdipGetValue<StringAlignment>(
      [&](StringAlignment* out) { return GdipGetStringFormatLineAlign(TypedHandle, out); });
}
bool StringFormat::SetTrimming(std::int32_t trimming) {
  return CheckStatus(GdipSetStringFormatTrimming(TypedHandle, static_cast<StringTrimming>(trimming)));
}
std::int32_t StringFormat::GetTrimming() {
  return GdipGetValue<StringTrimming>([&](StringTrimming* out) { return GdipGetStringFormatTrimming(TypedHandle, out); });
}
// Says how an ampersand in the text is treated: 0 draws it as it is, 1 underlines the character
// after it, 2 hides it without underlining.
bool StringFormat::SetHotkeyPrefix(std::int32_t prefix) {
  return CheckStatus(GdipSetStringFormatHotkeyPrefix(TypedHandle, prefix));
}
std::int32_t StringFormat::GetHotkeyPrefix() {
  return GdipGetValue<INT>([&](INT* out) { return GdipGetStringFormatHotkeyPrefix(TypedHandle, out); });
}

bool StringFormat::SetTabStops(float first_offset, const List<float>& stops) {
  std::vector<float> values(stops.begin(), stops.end());
  return CheckStatus(GdipSetStringFormatTabStops(TypedHandle, first_offset, stops.Count(), values.data()));
}

std::int32_t StringFormat::GetTabStops(float& first_offset, List<float>& stops) {
  INT count = 0;
  // When the count cannot be read, both outputs keep their old values and the result is 0.
  if (!CheckStatus(GdipGetStringFormatTabStopCount(TypedHandle, &count))) return 0;
  // The block must have room for count floats before the next call, as GDI+ writes that many; max
  // keeps a negative count from turning into a huge size.
  std::vector<float> values(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
  stops.Clear();
  CheckStatus(GdipGetStringFormatTabStops(TypedHandle, count, &first_offset, values.data()));
  for (float value : values) stops.Append(value);
  return count;
}

// LANGID is 16 bits wide, so only the low half of language is passed on; 1033, US English, fits
// unchanged.
bool StringFormat::SetDigitSubstitution(std::int32_t method, OptionalArg<std::int32_t> language) {
  return CheckStatus(GdipSetStringFormatDigitSubstitution(TypedHandle, static_cast<LANGID>(language.Or(0)),
                                                    static_cast<StringDigitSubstitute>(method)));
}

bool StringFormat::GetDigitSubstitution(std::int32_t& method, std::int32_t* language) {
  LANGID got_language = 0;
  StringDigitSubstitute got_method = StringDigitSubstituteUser;
  // A null language is passed on as null, telling GDI+ that the caller does not want it. Results
  // land in locals first, so a failed call leaves the caller's variables untouched.
  bool ok = CheckStatus(GdipGetStringFormatDigitSubstitution(TypedHandle, language ? &got_language : nullptr, &got_method));
  if (ok) {
    method = got_method;
    if (language) *language = got_language;
  }
  return ok;
}

// The ranges given replace the earlier ones. GDI+ accepts at most 32, and a longer list makes the
// call fail.
bool StringFormat::SetMeasurableCharacterRanges(const List<CharacterRange>& ranges) {
  std::vector<CharacterRange> block(ranges.begin(), ranges.end());
  return CheckStatus(GdipSetStringFormatMeasurableCharacterRanges(TypedHandle, ranges.Count(),
                                                            block.empty() ? nullptr : block.data()));
}

std::int32_t StringFormat::GetMeasurableCharacterRangeCount() {
  return GdipGetValue<INT>([&](INT* out) { return GdipGetStringFormatMeasurableCharacterRangeCount(TypedHandle, out); });
}

// The one release without the empty test: an empty object still asks GDI+.
bool ImageAttributes::Dispose() {
  Status status = GdipDisposeImageAttributes(TypedHandle);
  // The handle is dropped whether or not the release worked, and before the status is checked, so
  // a second Dispose or the destructor cannot pass the same handle again.
  SetNativeHandle(nullptr);
  return CheckStatus(status);
}

bool ImageAttributes::Create() {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreateImageAttributes(out); });
}

bool ImageAttributes::Clone(ImageAttributes& target) {
  return OutputTo<GpImageAttributes>(target, [&](GpImageAttributes** out) { return GdipCloneImageAttributes(TypedHandle, out); });
}

// Gives the type an identity colour matrix, whereas Reset drops all the adjustments of that type.
// The type has no default here.
bool ImageAttributes::SetToIdentity(std::int32_t type) {
  return CheckStatus(GdipSetImageAttributesToIdentity(TypedHandle, static_cast<ColorAdjustType>(type)));
}
bool ImageAttributes::Reset(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipResetImageAttributes(TypedHandle, TypeOf(type)));
}
bool ImageAttributes::SetThreshold(float threshold, OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesThreshold(TypedHandle, TypeOf(type), TRUE, threshold));
}
// The FALSE switches the threshold off, and GDI+ then ignores the 0 beside it. The other Clear
// methods that pass fillers work the same way.
bool ImageAttributes::ClearThreshold(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesThreshold(TypedHandle, TypeOf(type), FALSE, 0.0f));
}
// Suspends colour adjustment for the type without losing its settings; ClearNoOp brings them back
// into force.
bool ImageAttributes::SetNoOp(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesNoOp(TypedHandle, TypeOf(type), TRUE));
}
bool ImageAttributes::ClearNoOp(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesNoOp(TypedHandle, TypeOf(type), FALSE));
}
bool ImageAttributes::SetGamma(float gamma, OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesGamma(TypedHandle, TypeOf(type), TRUE, gamma));
}
bool ImageAttributes::ClearGamma(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesGamma(TypedHandle, TypeOf(type), FALSE, 0.0f));
}
// A pixel turns transparent when each of its components lies between those of low and high. Low
// 0xFFF0F0F0 with high 0xFFFFFFFF removes opaque near-white pixels.
bool ImageAttributes::SetColorKey(ARGB low, ARGB high, OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesColorKeys(TypedHandle, TypeOf(type), TRUE, low, high));
}
bool ImageAttributes::ClearColorKey(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesColorKeys(TypedHandle, TypeOf(type), FALSE, 0, 0));
}
bool ImageAttributes::SetOutputChannel(std::int32_t flags, OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesOutputChannel(TypedHandle, TypeOf(type), TRUE,
                                                   static_cast<ColorChannelFlags>(flags)));
}
bool ImageAttributes::ClearOutputChannel(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesOutputChannel(TypedHandle, TypeOf(type), FALSE, ColorChannelFlagsC));
}
bool ImageAttributes::SetOutputChannelColorProfile(const Text& profile, OptionalArg<std::int32_t> type) {
  // The converted name needs a variable of its own, because WideOf only points into it and the
  // bytes must last until GDI+ has read them.
  ByteSet wide = AnsiToUtf16(profile);
  return CheckStatus(GdipSetImageAttributesOutputChannelColorProfile(TypedHandle, TypeOf(type), TRUE, WideOf(wide)));
}
bool ImageAttributes::ClearOutputChannelColorProfile(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesOutputChannelColorProfile(TypedHandle, TypeOf(type), FALSE, nullptr));
}
bool ImageAttributes::SetRemapTable(const List<ColorMap>& map, OptionalArg<std::int32_t> type) {
  std::vector<ColorMap> block(map.begin(), map.end());
  return CheckStatus(GdipSetImageAttributesRemapTable(TypedHandle, TypeOf(type), TRUE, static_cast<UINT>(block.size()),
                                                block.empty() ? nullptr : block.data()));
}
bool ImageAttributes::ClearRemapTable(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesRemapTable(TypedHandle, TypeOf(type), FALSE, 0, nullptr));
}
// The colour fills the area outside the image and matters only in clamp mode. Left out, it is 0,
// fully transparent. The final FALSE is the clamp argument of the flat API.
bool ImageAttributes::SetWrapMode(std::int32_t wrap, OptionalArg<ARGB> color) {
  return CheckStatus(GdipSetImageAttributesWrapMode(TypedHandle, static_cast<WrapMode>(wrap), color.Or(0), FALSE));
}

bool ImageAttributes::GetAdjustedPalette(::ColorPalette& palette, OptionalArg<std::int32_t> type) {
  // Remembered because it fixes the block's size and later caps the count that GDI+ reports back.
  // The block mirrors the GDI+ palette: one word of flags, one of count, then the colours. At
  // least one colour slot is reserved even for count 0, since the GDI+ struct declares one.
  std::uint32_t count = palette.Count;
  // The block holds Count entries; entries the list lacks go in as 0.
  std::vector<std::uint32_t> block(2 + std::max<std::uint32_t>(count, 1), 0);
  block[0] = palette.Flags;
  block[1] = count;
  // The list counts from 1 and the block's colours start at word 2. With a count of 4 and two
  // listed entries, the block has 6 words: words 2 and 3 take entries 1 and 2, and words 4 and 5
  // stay 0.
  for (std::uint32_t i = 0; i < count && static_cast<int>(i) < palette.Entries.Count(); ++i)
    block[2 + i] = palette.Entries[static_cast<int>(i) + 1];
  Status status = GdipGetImageAttributesAdjustedPalette(
      TypedHandle, reinterpret_cast<Gdiplus::ColorPalette*>(block.data()), TypeOf(type));
  palette.Flags = block[0];
  // Capped at the original count, so the loop below cannot read past the block.
  palette.Count = std::min<std::uint32_t>(block[1], count);
  palette.Entries.Clear();
  for (std::uint32_t i = 0; i < palette.Count; ++i) palette.Entries.Append(block[2 + i]);
  // Checked last, after the palette has been rebuilt from the block; so even a failed call leaves
  // a list with exactly Count entries.
  return CheckStatus(status);
}

bool ImageAttributes::SetColorMatrix(const ColorMatrix& color, const ColorMatrix* gray,
                                     OptionalArg<std::int32_t> flags, OptionalArg<std::int32_t> type) {
  // Without flags the value is 0, ColorMatrixFlagsDefault, which applies the colour matrix to
  // greys too. The gray matrix takes effect only with the flag for alternate greys, value 2, so
  // passing it alone is not enough.
  return CheckStatus(GdipSetImageAttributesColorMatrix(TypedHandle, TypeOf(type), TRUE, &color, gray,
                                                 static_cast<ColorMatrixFlags>(flags.Or(0))));
}

bool ImageAttributes::ClearColorMatrix(OptionalArg<std::int32_t> type) {
  return CheckStatus(GdipSetImageAttributesColorMatrix(TypedHandle, TypeOf(type), FALSE, nullptr, nullptr,
                                                 ColorMatrixFlagsDefault));
}
