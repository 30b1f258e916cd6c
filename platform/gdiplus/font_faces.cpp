/*
 * Turns family names and style bits into cairo font faces and design metrics, with fontconfig
 * choosing the fonts and FreeType supplying the numbers. A requested name is first resolved to an
 * installed family, and that family with its bold and italic bits then keys the caches of faces,
 * fallback lists and metrics. Primary and fallback faces are built through the same two helpers,
 * one making the request pattern and one turning a match into a face. Results are kept in
 * function-local statics for the life of the process, so faces handed out stay owned here and
 * callers must not destroy them.
 */
#include "platform/gdiplus/font_faces.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/gdiplus/gdiplus_flat.h"

using namespace Gdiplus;

namespace gdiplus {
namespace {

// Works byte by byte on UTF-8. The cast to unsigned char is needed because tolower is undefined
// for negative values, which bytes of non-ASCII characters are where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What fontconfig matches for a pattern text such as "sans-serif:lang=zh-cn".
std::string MatchedFamily(const char* pattern_text) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
  if (pattern == nullptr) return "";
  // Both substitutions must run before FcFontMatch: the first applies the configured aliases and
  // rules, the second fills in whatever the pattern leaves unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string family;
  FcChar8* name = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
    family = reinterpret_cast<const char*>(name);
  // The name points into the match, so it had to be copied into family before this frees it.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

// The comparison is exact, so the caller passes lowered text and new table entries must be written
// in lower case. Returns null for a name without an alias.
const char* GenericFor(const std::string& lower) {
  static const std::pair<const char*, const char*> kAliases[] = {
      {"宋体", "sans-serif:lang=zh-cn"}, {"simsun", "sans-serif:lang=zh-cn"},
      {"新宋体", "sans-serif:lang=zh-cn"}, {"nsimsun", "sans-serif:lang=zh-cn"},
      {"黑体", "sans-serif:lang=zh-cn"}, {"simhei", "sans-serif:lang=zh-cn"},
      {"微软雅黑", "sans-serif:lang=zh-cn"}, {"microsoft yahei", "sans-serif:lang=zh-cn"},
      {"楷体", "sans-serif:lang=zh-cn"}, {"仿宋", "sans-serif:lang=zh-cn"},
      {"ms shell dlg", "sans-serif:lang=zh-cn"}, {"ms shell dlg 2", "sans-serif:lang=zh-cn"},
      {"microsoft sans serif", "sans-serif"}, {"arial", "sans-serif"}, {"tahoma", "sans-serif"},
      {"verdana", "sans-serif"}, {"segoe ui", "sans-serif"}, {"ms sans serif", "sans-serif"},
      {"times new roman", "serif"}, {"courier new", "monospace"}, {"sans-serif", "sans-serif"},
      {"serif", "serif"}, {"monospace", "monospace"},
  };
  for (const auto& [name, generic] : kAliases)
    if (lower == name) return generic;
  return nullptr;
}

// The fontconfig pattern that asks for a family in a style, substituted as for matching; new.
FcPattern* StylePattern(const std::string& family_utf8, int style) {
  // The caller owns the result and must destroy it or keep it. Only the bold and italic bits are
  // read; other style bits change nothing.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & FontStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & FontStyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// A face for a matched pattern (consumed). Bold or italic that the family lacks is made up,
// as GDI+ does.
cairo_font_face_t* FaceOfMatch(FcPattern* match, int style) {
  FcPatternDel(match, FC_EMBOLDEN);
  FcPatternAddBool(match, FC_EMBOLDEN, (style & FontStyleBold) != 0);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  return face;
}

// The fonts fontconfig would fall back on for a family and style, in order, with the face
// made for each when first needed and the face found for each character asked about.
struct FallbackList {
  FcPattern* pattern = nullptr;
  FcFontSet* fonts = nullptr;
  // Runs parallel to fonts->fonts, index for index; null marks a face not made yet.
  std::vector<cairo_font_face_t*> faces;
  // A null value is an answer too: the list was searched and gave no face for that character.
  std::unordered_map<char32_t, cairo_font_face_t*> by_character;
};

}  // namespace

// The list is gathered on the first call and stays fixed afterwards, so the returned reference
// remains valid.
const std::vector<std::string>& InstalledFamilyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* name = nullptr;
      // One font can carry several family names, for instance in different languages, so the index
      // runs until fontconfig has no more.
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
        found.emplace_back(reinterpret_cast<const char*>(name));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    std::sort(found.begin(), found.end());
    // unique drops only neighbouring repeats, hence the sort first. Repeats are normal, as regular
    // and bold fonts of one family share its name.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  return names;
}

// Keys are lowered, so "Arial" and "ARIAL" share one cache entry; a failed lookup is cached as ""
// as well.
std::string ResolveFamilyName(const std::string& requested_utf8) {
  static std::map<std::string, std::string> cache;
  std::string lower = Lower(requested_utf8);
  auto cached = cache.find(lower);
  if (cached != cache.end()) return cached->second;
  std::string resolved;
  // Returns the installed spelling, not the requested one. There is no early exit, so among names
  // differing only in case the last in sorted order wins.
  for (const std::string& installed : InstalledFamilyNames())
    if (Lower(installed) == lower) resolved = installed;
  // Aliases apply only when the family itself is not installed. "SimSun" becomes "simsun", which
  // then yields whatever family fontconfig matches for "sans-serif:lang=zh-cn".
  if (resolved.empty() && !lower.empty())
    if (const char* generic = GenericFor(lower)) resolved = MatchedFamily(generic);
  cache[lower] = resolved;
  return resolved;
}

std::vector<std::string> FamilyNamesInFile(const std::string& path_utf8) {
  std::vector<std::string> names;
  const auto* file = reinterpret_cast<const FcChar8*>(path_utf8.c_str());
  int count = 0;
  FcBlanks* blanks = nullptr;
  // A collection file holds several faces, and the query reports their number in count. With count
  // 1 the loop ends after index 0; at most 16 faces are read. Faces sharing a family add its name
  // repeatedly.
  for (int index = 0; index < 16; ++index) {
    FcPattern* face = FcFreeTypeQuery(file, index, blanks, &count);
    if (face == nullptr) break;
    FcChar8* name = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &name) == FcResultMatch)
      names.emplace_back(reinterpret_cast<const char*>(name));
    FcPatternDestroy(face);
    if (index + 1 >= count) break;
  }
  if (!names.empty()) FcConfigAppFontAddFile(nullptr, file);  // so the faces can be drawn
  return names;
}

cairo_font_face_t* FaceFor(const std::string& family_utf8, int style) {
  static std::map<std::pair<std::string, int>, cairo_font_face_t*> cache;
  // Underline and strikeout do not affect the face, so they are masked out of the key: bold with
  // underline (1 | 4 = 5) shares the entry of plain bold (1).
  int key_style = style & (FontStyleBold | FontStyleItalic);
  auto key = std::make_pair(family_utf8, key_style);
  auto cached = cache.find(key);
  if (cached != cache.end()) return cached->second;
  FcPattern* pattern = StylePattern(family_utf8, style);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  // With no match at all a toy face stands in, and it is cached like any other.
  cairo_font_face_t* face =
      match != nullptr ? FaceOfMatch(match, style)
                       : cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cache[key] = face;
  return face;
}

cairo_font_face_t* FallbackFaceFor(const std::string& family_utf8, int style, char32_t c) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<FallbackList>> lists;
  auto key = std::make_pair(family_utf8, style & (FontStyleBold | FontStyleItalic));
  // A reference into the map: a new key starts with a null pointer, which the block below fills
  // once.
  std::unique_ptr<FallbackList>& list = lists[key];
  if (!list) {
    list = std::make_unique<FallbackList>();
    list->pattern = StylePattern(family_utf8, style);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no characters beyond those earlier in the order. The pattern is
    // kept in the list because preparing a font later needs it.
    list->fonts = FcFontSort(nullptr, list->pattern, FcTrue, nullptr, &result);
    list->faces.assign(list->fonts ? list->fonts->nfont : 0, nullptr);
  }
  auto known = list->by_character.find(c);
  if (known != list->by_character.end()) return known->second;
  cairo_font_face_t* face = nullptr;
  // Stops at the first font that covers the character and yields a face; if preparing one fails,
  // the search moves on to the next.
  for (int i = 0; list->fonts && i < list->fonts->nfont && face == nullptr; ++i) {
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(list->fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, c))
      continue;
    // Sorted entries are bare font patterns, so each is merged with the request before use. Doing
    // it here spares the work for fonts no text needs.
    if (list->faces[i] == nullptr)
      if (FcPattern* match = FcFontRenderPrepare(nullptr, list->pattern, list->fonts->fonts[i]))
        list->faces[i] = FaceOfMatch(match, style);
    face = list->faces[i];
  }
  list->by_character.emplace(c, face);
  return face;
}

FaceMetrics MetricsFor(const std::string& family_utf8, int style) {
  static std::map<std::pair<std::string, int>, FaceMetrics> cache;
  auto key = std::make_pair(family_utf8, style & (FontStyleBold | FontStyleItalic));
  auto cached = cache.find(key);
  if (cached != cache.end()) return cached->second;
  FaceMetrics metrics;
  cairo_font_face_t* face = FaceFor(family_utf8, style);
  cairo_matrix_t size, identity;
  // The size 16 does not influence the result, since the values read below are in the font's
  // design units; cairo merely needs some size to make a scaled font.
  cairo_matrix_init_scale(&size, 16, 16);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  // Only a FreeType-backed face may be locked as an FT_Face. Otherwise, or when the lock fails,
  // the defaults in FaceMetrics stand.
  if (cairo_font_face_get_type(face) == CAIRO_FONT_TYPE_FT) {
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(scaled)) {
      // Fonts that are not scalable have no em size, and keep the defaults too.
      if (ft->units_per_EM > 0) {
        metrics.em_height = ft->units_per_EM;
        metrics.ascent = ft->ascender;
        // FreeType's descender is normally negative below the baseline, while descent is stored as
        // a positive distance: -434 becomes 434.
        metrics.descent = -ft->descender;
        // Without a usable height the spacing is ascent plus descent: 1854 - (-434) = 2288.
        metrics.line_spacing = ft->height > 0 ? ft->height : ft->ascender - ft->descender;
      }
      // Must pair with the successful lock and come before the scaled font is destroyed.
      cairo_ft_scaled_font_unlock_face(scaled);
    }
  }
  cairo_scaled_font_destroy(scaled);
  cache[key] = metrics;
  return metrics;
}

}  // namespace gdiplus
