// Font faces by family name through fontconfig, with the program's own aliases.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

#include "platform/win32/surface.h"

namespace win32 {
namespace {

// The CJK families the layouts name map to the CJK font the program ships with.
const char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>宋体</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>SimSun</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>新宋体</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>NSimSun</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>黑体</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>SimHei</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>微软雅黑</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>Microsoft YaHei</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>MS Shell Dlg</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>MS Shell Dlg 2</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>System</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
  <alias binding="same"><family>Tahoma</family><prefer><family>WenQuanYi Zen Hei</family></prefer></alias>
</fontconfig>
)";

// Must run before the first match, since the aliases work only once they are in the current
// configuration. FcInit comes first so that there is a loaded configuration to add them to;
// call_once keeps them from being added twice.
void LoadAliasesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    FcInit();
    FcConfig* config = FcConfigGetCurrent();
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliases), FcTrue);
  });
}

// Returns a new face reference that the caller owns. Weight and slant are part of the request, so
// fontconfig picks the nearest installed font rather than failing when there is no exact one.
cairo_font_face_t* MatchFace(const std::string& family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Applies the configuration's rules, including the aliases: a request for SimSun gains WenQuanYi
  // Zen Hei ahead of it. FcFontMatch expects both this substitution and the default one to have
  // been done.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  // With no match at all, cairo's toy face still gives the caller something to draw with.
  if (!match) return cairo_toy_font_face_create(family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                                bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  // The face holds its own reference to the pattern, so this one can go.
  FcPatternDestroy(match);
  return face;
}

}  // namespace

// The returned face belongs to the cache, so a caller that wants to own it must take its own
// reference.
cairo_font_face_t* ResolveFontFace(const std::string& family_utf8, bool bold, bool italic) {
  LoadAliasesOnce();
  // Allocated once and not destroyed at exit, so the faces live as long as the process. The key
  // compares family names exactly, so two spellings that differ in case take two entries, even if
  // both lead to the same font.
  static auto* cache = new std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*>();
  auto key = std::make_tuple(family_utf8, bold, italic);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  cairo_font_face_t* face = MatchFace(family_utf8, bold, italic);
  (*cache)[key] = face;
  return face;
}

}  // namespace win32
