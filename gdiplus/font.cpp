/*
 * Creates, copies, queries and deletes GDI+ font families, fonts and font collections through
 * their flat-API handles. Creation goes from a family name, a logical font record or a device
 * context to a handle, which the wrapper then adopts. Font and FontFamily work in pairs: a font is
 * built from a family, and GetFamily hands one back through a second wrapper. Calls made through
 * CheckStatus or GdipGetValue leave their result in the shared LastStatus, so a caller must read
 * it before the next wrapper call.
 */
#include <vector>

#include "gdiplus/graphics.h"
#include "gdiplus/pen.h"
#include "gdiplus/string_format.h"
#include "gdiplus/text_convert.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Family metric getters share one shape: style in, 16-bit value out.
template <class Call>
std::uint16_t Metric(Call call) {
  // A failed call returns 0, because GdipGetValue starts from a zeroed value; LastStatus tells
  // that apart from a real metric.
  return GdipGetValue<UINT16>(call);
}

}  // namespace

bool FontFamily::Delete() {
  return ReleaseWith([&] { return GdipDeleteFontFamily(TypedHandle); });
}

bool FontFamily::CreateFromName(const Text& name, const FontCollection* collection) {
  // The converted name is kept in a local because WideOf only points into it, and GDI+ reads it
  // during the call.
  ByteSet wide = AnsiToUtf16(name);
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreateFontFamilyFromName(WideOf(wide), HandleOf<GpFontCollection>(collection), out); });
}

bool FontFamily::GenericSansSerif() {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipGetGenericFontFamilySansSerif(out); });
}

bool FontFamily::GenericSerif() {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipGetGenericFontFamilySerif(out); });
}

bool FontFamily::GenericMonospace() {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipGetGenericFontFamilyMonospace(out); });
}

// The copy is stored in target without releasing what target held, so pass an empty wrapper.
bool FontFamily::Clone(FontFamily& target) {
  return OutputTo<GpFontFamily>(target, [&](GpFontFamily** out) { return GdipCloneFontFamily(TypedHandle, out); });
}

Text FontFamily::GetFamilyName() {
  // LF_FACESIZE is 32, so the buffer takes 31 characters and a terminator. It is zeroed first, so
  // a failed call yields an empty name.
  WCHAR buffer[LF_FACESIZE] = {};
  CheckStatus(GdipGetFamilyName(TypedHandle, buffer, 0));
  return Utf16ToText(buffer);
}

bool FontFamily::IsStyleAvailable(std::int32_t style) {
  // An error also reads as false; only LastStatus separates it from a style the family lacks.
  return GdipGetValue<BOOL>([&](BOOL* out) { return GdipIsStyleAvailable(TypedHandle, style, out); }) != FALSE;
}

// This and the next three metrics are in font design units. To scale one, multiply by the font
// size and divide by the em height: ascent 1854 with em height 2048 at size 16 is about 14.5.
std::uint16_t FontFamily::GetEmHeight(std::int32_t style) {
  return Metric([&](UINT16* out) { return GdipGetEmHeight(TypedHandle, style, out); });
}
std::uint16_t FontFamily::GetCellAscent(std::int32_t style) {
  return Metric([&](UINT16* out) { return GdipGetCellAscent(TypedHandle, style, out); });
}
std::uint16_t FontFamily::GetCellDescent(std::int32_t style) {
  return Metric([&](UINT16* out) { return GdipGetCellDescent(TypedHandle, style, out); });
}
std::uint16_t FontFamily::GetLineSpacing(std::int32_t style) {
  return Metric([&](UINT16* out) { return GdipGetLineSpacing(TypedHandle, style, out); });
}

bool Font::Delete() {
  return ReleaseWith([&] { return GdipDeleteFont(TypedHandle); });
}

bool Font::Create(const FontFamily& family, float size, OptionalArg<std::int32_t> style,
                  OptionalArg<std::int32_t> unit) {
  // Omitted arguments become 0, which is FontStyleRegular for the style and UnitWorld for the
  // unit.
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreateFont(HandleOf<GpFontFamily>(family), size, style.Or(0), unit.Or(0), out); });
}

bool Font::CreateDefaultGui() {
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  auto* record = static_cast<LOGFONTA*>(Alloc(sizeof(LOGFONTA)));
  // This exit and the one for an unreadable record come before GDI+ is asked for a font, so
  // LastStatus keeps its earlier value.
  if (record == nullptr) return false;
  if (GetObjectA(stock, sizeof(LOGFONTA), record) == 0) {
    Free(record);
    return false;
  }
  // The record's height is resolved against the screen DC, which is borrowed and has to be
  // released after the call.
  HDC screen = GetDC(nullptr);
  Status status = GdipCreateFontFromLogfontA(screen, record, &TypedHandle);
  LastStatus = status;
  ReleaseDC(nullptr, screen);
  Free(record);
  SetNativeHandle(TypedHandle);
  return status == Ok;
}

bool Font::CreateByName(const Text& name, float size, OptionalArg<std::int32_t> style,
                        OptionalArg<std::int32_t> unit) {
  FontFamily family;
  {
    FontCollection installed;
    family.CreateFromName(name, &installed);
  }
  Status status =
      GdipCreateFont(HandleOf<GpFontFamily>(family), size, style.Or(0), unit.Or(0), &TypedHandle);
  LastStatus = status;
  SetNativeHandle(TypedHandle);
  family.Delete();
  // The saved status decides the result, because family.Delete() stores its own status in
  // LastStatus when a family was held.
  return status == Ok;
}

bool Font::CreateFromDC(HDC dc) {
  return CreateInto(TypedHandle, [&](auto** out) { return GdipCreateFontFromDC(dc, out); });
}

bool Font::CreateFromHFont(HDC dc, HFONT font) {
  Status status = Ok;
  // Without a font handle, or when its record cannot be read, the font currently selected into dc
  // is used instead.
  if (font == nullptr) {
    status = GdipCreateFontFromDC(dc, &TypedHandle);
  } else {
    auto* record = static_cast<LOGFONTA*>(Alloc(sizeof(LOGFONTA)));
    if (record != nullptr && GetObjectA(font, sizeof(LOGFONTA), record) != 0)
      status = GdipCreateFontFromLogfontA(dc, record, &TypedHandle);
    else
      status = GdipCreateFontFromDC(dc, &TypedHandle);
    Free(record);
  }
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Font::CreateFromLogFont(HDC dc, const LOGFONTA* record) {
  Status status = record != nullptr ? GdipCreateFontFromLogfontA(dc, record, &TypedHandle)
                                    : GdipCreateFontFromDC(dc, &TypedHandle);
  SetNativeHandle(TypedHandle);
  return CheckStatus(status);
}

bool Font::Clone(Font& target) {
  return OutputTo<GpFont>(target, [&](GpFont** out) { return GdipCloneFont(TypedHandle, out); });
}

bool Font::GetFamily(FontFamily& target) {
  return OutputTo<GpFontFamily>(target, [&](GpFontFamily** out) { return GdipGetFamily(TypedHandle, out); });
}

std::int32_t Font::GetStyle() { return GdipGetValue<INT>([&](INT* out) { return GdipGetFontStyle(TypedHandle, out); }); }
float Font::GetSize() { return GdipGetValue<REAL>([&](REAL* out) { return GdipGetFontSize(TypedHandle, out); }); }
std::int32_t Font::GetUnit() {
  return GdipGetValue<GpUnit>([&](GpUnit* out) { return GdipGetFontUnit(TypedHandle, out); });
}
float Font::GetHeight(const Graphics* graphics) {
  return GdipGetValue<REAL>(
      [&](REAL* out) { return GdipGetFontHeight(TypedHandle, HandleOf<GpGraphics>(graphics), out); });
}
float Font::GetHeightGivenDPI(float dpi) {
  return GdipGetValue<REAL>([&](REAL* out) { return GdipGetFontHeightGivenDPI(TypedHandle, dpi, out); });
}
bool Font::GetLogFontA(const Graphics& graphics, LOGFONTA* record) {
  return CheckStatus(GdipGetLogFontA(TypedHandle, HandleOf<GpGraphics>(graphics), record));
}

std::int32_t FontCollection::GetFamilyCount() {
  return GdipGetValue<INT>([&](INT* out) { return GdipGetFontCollectionFamilyCount(TypedHandle, out); });
}

std::int32_t FontCollection::GetFamilies(std::int32_t sought, List<FontFamily>& families) {
  // Refused before the list is touched, so families keeps its old entries.
  if (sought < 1) {
    LastStatus = InvalidParameter;
    return 0;
  }
  std::vector<GpFontFamily*> handles(static_cast<std::size_t>(sought), nullptr);
  families.Clear();
  for (std::int32_t i = 0; i < sought; ++i) families.Append(FontFamily());
  INT found = 0;
  bool listed = CheckStatus(GdipGetFontCollectionFamilyList(TypedHandle, sought, handles.data(), &found));
  // List counts from 1 and the vector from 0, hence i + 1. With sought 5 and 3 families found,
  // entries 1 to 3 get handles, 4 and 5 stay empty, and 3 is returned.
  if (listed)
    for (std::int32_t i = 0; i < sought; ++i) families[i + 1].SetNativeHandle(handles[static_cast<std::size_t>(i)]);
  return found;
}
