// Font families, font collections and fonts.
#include <cmath>
#include <cstring>

#include "platform/gdiplus/font_faces.h"
#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::Font;
using gdiplus::FontCollection;
using gdiplus::FontFamily;
using gdiplus::Live;

namespace gdiplus {

// Pixels per em of the font at `dpi`.
double FontEmPixels(const Font& font, double dpi) { return font.size * UnitToPixels(font.unit, dpi); }

}  // namespace gdiplus

namespace {

// Makes a separate object with the same two names, so the receiver can delete it without touching
// the source, and it does not depend on the collection the source belongs to.
std::unique_ptr<FontFamily> FamilyCopy(const FontFamily& source) {
  auto copy = std::make_unique<FontFamily>();
  copy->name = source.name;
  copy->fontconfig_name = source.fontconfig_name;
  return copy;
}

// One collection is shared by all callers, built on first use and never freed.
// GdipDeletePrivateFontCollection refuses it because of its installed mark.
FontCollection* InstalledCollection() {
  static FontCollection* installed = [] {
    auto* collection = new FontCollection;
    collection->installed = true;
    gdiplus::Register(collection, false);
    for (const std::string& name : gdiplus::InstalledFamilyNames()) {
      auto family = std::make_unique<FontFamily>();
      family->name = codepage::Utf8ToUtf16(name);
      family->fontconfig_name = name;
      // Registering before the move is fine: moving the unique_ptr leaves the family at the same
      // address.
      gdiplus::Register(family.get(), false);
      collection->families.push_back(std::move(family));
    }
    return collection;
  }();
  return installed;
}

// Keeps the Windows name for reporting and the resolved one for drawing. Where "Courier New" is
// not installed, the family still calls itself that while fontconfig_name holds the monospace font
// found in its place.
Status GenericFamily(const char* name, GpFontFamily** family) {
  if (family == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<FontFamily>();
  made->name = codepage::Utf8ToUtf16(name);
  made->fontconfig_name = gdiplus::ResolveFamilyName(name);
  if (made->fontconfig_name.empty()) return FontFamilyNotFound;
  return gdiplus::HandOut(std::move(made), family);
}

// Reads a family metric for a live family.
template <class Field>
Status FamilyMetric(const GpFontFamily* family, INT style, UINT16* out, Field field) {
  // The metrics are looked up under fontconfig_name, not the name the family reports, since only
  // the former is sure to stand for an installed font. Of the style, just bold and italic matter.
  FontFamily* held = Live<FontFamily>(family);
  if (held == nullptr || out == nullptr) return InvalidParameter;
  gdiplus::FaceMetrics metrics = gdiplus::MetricsFor(held->fontconfig_name, style);
  *out = static_cast<UINT16>(field(metrics));
  return Ok;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection,
                                           GpFontFamily** family) {
  if (name == nullptr || family == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  FontCollection* source = nullptr;
  // A null collection means the installed fonts, but a collection that is given and not live is an
  // error rather than a reason to fall back.
  if (collection != nullptr && (source = Live<FontCollection>(collection)) == nullptr) return InvalidParameter;
  std::u16string requested(name);
  std::string utf8 = codepage::Utf16ToUtf8(requested);
  auto made = std::make_unique<FontFamily>();
  made->name = requested;
  // A private collection is searched among its own members only, with an exact comparison that
  // respects case. The installed fonts go through ResolveFamilyName, which ignores case and knows
  // substitutes.
  if (source != nullptr && !source->installed) {
    for (const auto& member : source->families)
      if (codepage::Utf16ToUtf8(member->name) == utf8) made->fontconfig_name = member->fontconfig_name;
  } else {
    made->fontconfig_name = gdiplus::ResolveFamilyName(utf8);
  }
  // An empty fontconfig_name marks a failed lookup on both paths; the unfinished family is freed
  // on return.
  if (made->fontconfig_name.empty()) return FontFamilyNotFound;
  return gdiplus::HandOut(std::move(made), family);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteFontFamily(GpFontFamily* family) {
  if (Live<FontFamily>(family) == nullptr) return InvalidParameter;
  // Reporting success lets callers delete what GdipGetFontCollectionFamilyList gave them in the
  // same way as a family they created.
  if (!gdiplus::IsCounted(family)) return Ok;  // a collection's own family stays with it
  return gdiplus::Destroy<FontFamily>(family);
}

Status WINAPI Gdiplus::DllExports::GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone) {
  FontFamily* held = Live<FontFamily>(family);
  if (held == nullptr || clone == nullptr) return InvalidParameter;
  // The clone belongs to the caller even when the source is a collection's own family, so it
  // outlasts that collection.
  return gdiplus::HandOut(FamilyCopy(*held), clone);
}

Status WINAPI Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(GpFontFamily** family) {
  // Goes through the same lookup as a requested name, so an installed font of this name is
  // preferred to a substitute.
  return GenericFamily("Microsoft Sans Serif", family);
}
Status WINAPI Gdiplus::DllExports::GdipGetGenericFontFamilySerif(GpFontFamily** family) { return GenericFamily("Times New Roman", family); }
Status WINAPI Gdiplus::DllExports::GdipGetGenericFontFamilyMonospace(GpFontFamily** family) { return GenericFamily("Courier New", family); }

Status WINAPI Gdiplus::DllExports::GdipGetFamilyName(const GpFontFamily* family, WCHAR name[LF_FACESIZE], LANGID) {
  FontFamily* held = Live<FontFamily>(family);
  if (held == nullptr || name == nullptr) return InvalidParameter;
  // Leaves room for the terminator: with LF_FACESIZE at 32, a name of 40 units is cut to its first
  // 31. The language argument has no influence.
  std::size_t count = std::min<std::size_t>(held->name.size(), LF_FACESIZE - 1);
  std::memcpy(name, held->name.data(), count * sizeof(WCHAR));
  name[count] = 0;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipIsStyleAvailable(const GpFontFamily* family, INT, BOOL* available) {
  // The style is not examined; a live family is enough for the answer to be yes.
  if (Live<FontFamily>(family) == nullptr || available == nullptr) return InvalidParameter;
  *available = TRUE;  // bold and italic are synthesised where the family lacks them
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* height) {
  // The value is in font units, the scale against which the ascent, descent and line spacing of
  // the same family and style are measured.
  return FamilyMetric(family, style, height, [](const gdiplus::FaceMetrics& m) { return m.em_height; });
}
Status WINAPI Gdiplus::DllExports::GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent) {
  return FamilyMetric(family, style, ascent, [](const gdiplus::FaceMetrics& m) { return m.ascent; });
}
Status WINAPI Gdiplus::DllExports::GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent) {
  return FamilyMetric(family, style, descent, [](const gdiplus::FaceMetrics& m) { return m.descent; });
}
Status WINAPI Gdiplus::DllExports::GdipGetLineSpacing(const GpFontFamily* family, INT style, UINT16* spacing) {
  return FamilyMetric(family, style, spacing, [](const gdiplus::FaceMetrics& m) { return m.line_spacing; });
}

// Hands out the shared collection, so repeated calls give the same handle and the caller has
// nothing to free.
Status WINAPI Gdiplus::DllExports::GdipNewInstalledFontCollection(GpFontCollection** collection) {
  if (collection == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  *collection = reinterpret_cast<GpFontCollection*>(static_cast<gdiplus::Object*>(InstalledCollection()));
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipNewPrivateFontCollection(GpFontCollection** collection) {
  if (collection == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  // Starts empty and, unlike the installed collection, belongs to the caller until
  // GdipDeletePrivateFontCollection.
  return gdiplus::HandOut(std::make_unique<FontCollection>(), collection);
}

Status WINAPI Gdiplus::DllExports::GdipDeletePrivateFontCollection(GpFontCollection** collection) {
  if (collection == nullptr) return InvalidParameter;
  FontCollection* held = Live<FontCollection>(*collection);
  if (held == nullptr || held->installed) return InvalidParameter;
  // The families are freed together with the collection, so they are unregistered first; otherwise
  // their addresses would stay registered after the memory is gone. Handles from
  // GdipGetFontCollectionFamilyList end here too.
  for (auto& family : held->families) gdiplus::Unregister(family.get());
  gdiplus::Destroy<FontCollection>(held);
  *collection = nullptr;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipPrivateAddFontFile(GpFontCollection* collection, const WCHAR* filename) {
  FontCollection* held = Live<FontCollection>(collection);
  if (held == nullptr || held->installed || filename == nullptr) return InvalidParameter;
  std::string path = codepage::Utf16ToUtf8(std::u16string(filename));
  // This also makes the file's fonts known to fontconfig, so that they can later be matched by
  // name.
  std::vector<std::string> names = gdiplus::FamilyNamesInFile(path);
  // A file that exists but holds no readable face gives the same status as a missing one.
  if (names.empty()) return FileNotFound;
  held->files.push_back(path);
  for (const std::string& name : names) {
    bool known = false;
    // Compares with the list as it grows, so a name that repeats within one file is caught as well
    // as one from an earlier file. Adding a regular and then a bold file of one family leaves one
    // entry.
    for (const auto& family : held->families) known = known || family->fontconfig_name == name;
    if (known) continue;
    auto family = std::make_unique<FontFamily>();
    family->name = codepage::Utf8ToUtf16(name);
    family->fontconfig_name = name;
    gdiplus::Register(family.get(), false);
    held->families.push_back(std::move(family));
  }
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetFontCollectionFamilyCount(GpFontCollection* collection, INT* count) {
  FontCollection* held = Live<FontCollection>(collection);
  if (held == nullptr || count == nullptr) return InvalidParameter;
  *count = static_cast<INT>(held->families.size());
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetFontCollectionFamilyList(GpFontCollection* collection, INT wanted, GpFontFamily** families,
                                              INT* found) {
  FontCollection* held = Live<FontCollection>(collection);
  if (held == nullptr || families == nullptr || found == nullptr || wanted < 0) return InvalidParameter;
  // The caller's capacity may be larger or smaller than the collection. Asking for 10 of 3
  // families fills 3 slots and reports 3, and the remaining slots are left untouched.
  INT count = std::min<INT>(wanted, static_cast<INT>(held->families.size()));
  // The handles are borrowed: the collection goes on owning the families.
  for (INT i = 0; i < count; ++i)
    families[i] = reinterpret_cast<GpFontFamily*>(static_cast<gdiplus::Object*>(held->families[i].get()));
  *found = count;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipCreateFont(const GpFontFamily* family, REAL size, INT style, INT unit, GpFont** font) {
  FontFamily* held = Live<FontFamily>(family);
  // Written as !(size > 0) so that NaN is rejected along with zero and negative sizes.
  if (held == nullptr || font == nullptr || !(size > 0) || size > 1e5f) return InvalidParameter;
  // The accepted units are a continuous range with UnitDisplay taken out, so the cast to GpUnit
  // below is given a known value.
  if (unit < UnitWorld || unit > UnitMillimeter || unit == UnitDisplay) return InvalidParameter;
  auto made = std::make_unique<Font>();
  // The names are taken over into the font, so the family may be deleted while the font is in use.
  made->family.name = held->name;
  made->family.fontconfig_name = held->fontconfig_name;
  made->size = size;
  made->style = style;
  made->unit = static_cast<GpUnit>(unit);
  return gdiplus::HandOut(std::move(made), font);
}

// A face name GDI+ cannot find falls back to the default UI font rather than failing the paint.
Status WINAPI Gdiplus::DllExports::GdipCreateFontFromLogfontA(HDC, const LOGFONTA* logfont, GpFont** font) {
  if (logfont == nullptr || font == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  // A face name may fill the whole array without a terminator, so the length is bounded by the
  // array size.
  std::string face(logfont->lfFaceName, strnlen(logfont->lfFaceName, LF_FACESIZE));
  // The narrow face name is read as GBK; GdipGetLogFontA writes it in the same encoding.
  std::string utf8 = codepage::GbkToUtf8(face);
  auto made = std::make_unique<Font>();
  made->family.fontconfig_name = gdiplus::ResolveFamilyName(utf8);
  made->family.name = codepage::Utf8ToUtf16(utf8);
  // Both names are replaced together, so the font reports the fallback it really uses instead of
  // the name that was asked for.
  if (made->family.fontconfig_name.empty()) {
    made->family.fontconfig_name = gdiplus::ResolveFamilyName("MS Shell Dlg");
    made->family.name = u"MS Shell Dlg";
  }
  int style = FontStyleRegular;
  // LOGFONT weights are a scale while GDI+ has a single bold bit: 700 becomes bold, 500 stays
  // regular.
  if (logfont->lfWeight >= 600) style |= FontStyleBold;
  if (logfont->lfItalic) style |= FontStyleItalic;
  if (logfont->lfUnderline) style |= FontStyleUnderline;
  if (logfont->lfStrikeOut) style |= FontStyleStrikeout;
  made->style = style;
  made->unit = UnitWorld;
  // Converting to double before taking the absolute value avoids the overflow that the most
  // negative LONG would cause. A negative lfHeight is already the em height and needs no further
  // scaling.
  double height = std::abs(static_cast<double>(logfont->lfHeight));
  if (logfont->lfHeight > 0) {
    // A positive height is the cell height: ascent plus descent.
    gdiplus::FaceMetrics m = gdiplus::MetricsFor(made->family.fontconfig_name, style);
    // Scales the cell height down to the em height. With an em of 2048, an ascent of 1854 and a
    // descent of 434, a height of 16 gives 16 * 2048 / 2288, about 14.3. The lower limit of 1
    // prevents a division by zero.
    height = height * m.em_height / std::max(1, m.ascent + m.descent);
  }
  // A height of zero asks for a default, which is 12 here.
  made->size = static_cast<REAL>(height > 0 ? height : 12.0);
  return gdiplus::HandOut(std::move(made), font);
}

Status WINAPI Gdiplus::DllExports::GdipCloneFont(GpFont* font, GpFont** clone) {
  Font* held = Live<Font>(font);
  if (held == nullptr || clone == nullptr) return InvalidParameter;
  return gdiplus::HandOut(std::make_unique<Font>(*held), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteFont(GpFont* font) { return gdiplus::Destroy<Font>(font); }

Status WINAPI Gdiplus::DllExports::GdipGetFamily(GpFont* font, GpFontFamily** family) {
  Font* held = Live<Font>(font);
  if (held == nullptr || family == nullptr) return InvalidParameter;
  // The caller receives a family of its own and has to delete it; the font keeps the one inside
  // it.
  return gdiplus::HandOut(FamilyCopy(held->family), family);
}

Status WINAPI Gdiplus::DllExports::GdipGetFontStyle(GpFont* font, INT* style) {
  Font* held = Live<Font>(font);
  if (held == nullptr || style == nullptr) return InvalidParameter;
  *style = held->style;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetFontSize(GpFont* font, REAL* size) {
  Font* held = Live<Font>(font);
  if (held == nullptr || size == nullptr) return InvalidParameter;
  *size = held->size;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetFontUnit(GpFont* font, GpUnit* unit) {
  Font* held = Live<Font>(font);
  if (held == nullptr || unit == nullptr) return InvalidParameter;
  *unit = held->unit;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height) {
  Font* held = Live<Font>(font);
  // The negated comparison turns away a NaN resolution as well as zero and negative ones.
  if (held == nullptr || height == nullptr || !(dpi > 0)) return InvalidParameter;
  // Line spacing is a fraction of the em, so it scales with the em size in pixels: at 16 pixels
  // per em, a spacing of 2355 on an em of 2048 gives about 18.4. MetricsFor never returns an em
  // height of zero.
  gdiplus::FaceMetrics m = gdiplus::MetricsFor(held->family.fontconfig_name, held->style);
  *height = static_cast<REAL>(gdiplus::FontEmPixels(*held, dpi) * m.line_spacing / m.em_height);
  return Ok;
}

// In the graphics' page units, or in the font's own unit without a graphics.
Status WINAPI Gdiplus::DllExports::GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height) {
  Font* held = Live<Font>(font);
  if (held == nullptr || height == nullptr) return InvalidParameter;
  const gdiplus::Graphics* g = nullptr;
  // No graphics is allowed, but a graphics handle that is not live is an error.
  if (graphics != nullptr && (g = Live<gdiplus::Graphics>(graphics)) == nullptr) return InvalidParameter;
  double dpi = g ? g->dpi : 96.0;
  REAL pixels = 0;
  // The height is first worked out in pixels and then converted, so both functions share one
  // formula.
  GdipGetFontHeightGivenDPI(font, static_cast<REAL>(dpi), &pixels);
  // Pixels in one unit of the result. The page scale is part of it, so a scale of 2 halves the
  // returned height.
  double per_unit = g ? gdiplus::UnitToPixels(g->page_unit, dpi) * g->page_scale : gdiplus::UnitToPixels(held->unit, dpi);
  *height = static_cast<REAL>(pixels / per_unit);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetLogFontA(GpFont* font, GpGraphics* graphics, LOGFONTA* logfont) {
  Font* held = Live<Font>(font);
  gdiplus::Graphics* g = Live<gdiplus::Graphics>(graphics);
  if (held == nullptr || g == nullptr || logfont == nullptr) return InvalidParameter;
  *logfont = LOGFONTA{};
  // Negative because it states the em height, not the cell height. GdipCreateFontFromLogfontA
  // reads it the same way, so the size survives a round trip apart from rounding: 15.6 pixels
  // becomes -16.
  logfont->lfHeight = -static_cast<LONG>(std::lround(gdiplus::FontEmPixels(*held, g->dpi)));
  // FW_BOLD lies above the limit of 600 used when reading a LOGFONT, so bold survives the round
  // trip too.
  logfont->lfWeight = (held->style & FontStyleBold) ? FW_BOLD : 400;
  logfont->lfItalic = (held->style & FontStyleItalic) ? 1 : 0;
  logfont->lfUnderline = (held->style & FontStyleUnderline) ? 1 : 0;
  logfont->lfStrikeOut = (held->style & FontStyleStrikeout) ? 1 : 0;
  logfont->lfCharSet = DEFAULT_CHARSET;
  std::string face = codepage::Utf16ToGbk(held->family.name);
  // One byte is held back for the terminator, which is already there because the structure was
  // zeroed above.
  std::size_t count = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  // Keep a double-byte character whole at the cut.
  std::size_t whole = 0;
  while (whole < count) {
    // A byte from 0x81 up starts a two-byte character. Sixteen such characters take 32 bytes
    // against a limit of 31, so the loop stops at 30 and drops the last one whole.
    std::size_t step = static_cast<unsigned char>(face[whole]) >= 0x81 ? 2 : 1;
    if (whole + step > count) break;
    whole += step;
  }
  std::memcpy(logfont->lfFaceName, face.data(), whole);
  return Ok;
}
