// Drawing and measuring strings: lines broken at line feeds and, inside the layout
// width, at spaces and between CJK characters; aligned and clipped as the format says.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "platform/gdiplus/font_faces.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace gdiplus {
double FontEmPixels(const Font& font, double dpi);
}

using gdiplus::Font;
using gdiplus::Graphics;
using gdiplus::Live;
using gdiplus::StringFormat;

namespace {

// Applied in two ways by Prepare: a longer explicit length is refused, while a null-terminated
// string is simply read no further than this.
constexpr INT kMaxTextUnits = 1 << 20;

// cairo makes no glyph larger than this many pixels: its scaled fonts fail there and keep
// what they had made. Larger text is laid out at this size and scaled, and drawn as outlines.
constexpr double kLargestGlyph = 4096;
// Glyphs this large on the device would overflow cairo's coordinates; nothing is drawn.
constexpr double kLargestOutline = 1 << 20;

struct CachedFont;

// The four vectors run in parallel, one entry per glyph, and must be grown and cut together. Glyph
// y stays 0 here; the baseline is filled in when the line is drawn.
struct Line {
  std::vector<cairo_glyph_t> glyphs;  // x relative to the line start
  std::vector<CachedFont*> fonts;     // per glyph: the font it comes from
  std::vector<int> first_units;       // per glyph: the UTF-16 offset of its character
  std::vector<double> advances;       // per glyph
  double width = 0;
  int units = 0;  // UTF-16 units the line consumed, its break included
};

// Sizes are in user space, the same units as the layout box. The padding applies to each side of a
// line and is not part of Line::width.
struct Layout {
  std::vector<Line> lines;
  double line_height = 0;
  double ascent = 0;
  double padding = 0;
  int units_fitted = 0;
};

bool BreaksAround(char32_t c) { return c >= 0x2e80; }  // CJK text breaks between any two characters

// unit_counts receives one entry for each character returned, which lets LayOut translate
// character positions back to UTF-16 offsets. A surrogate without its partner passes through as a
// character of its own.
std::u32string Decode(const WCHAR* text, INT length, INT hotkey_prefix, std::vector<int>& unit_counts) {
  std::u32string out;
  for (INT i = 0; i < length; ++i) {
    char32_t c = text[i];
    int units = 1;
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < length && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
      // The pair d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
      c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
      ++i, units = 2;
    }
    if (c == '&' && hotkey_prefix != HotkeyPrefixNone) {
      if (i + 1 < length && text[i + 1] == '&') ++i, units = 2;  // "&&" is one ampersand
      else continue;
    }
    out.push_back(c);
    unit_counts.push_back(units);
  }
  return out;
}

// One character as a font sets it: its glyph, its advance, and the font the glyph is from
// (the font itself, or the fallback that has the character).
struct CachedGlyph {
  unsigned long index = 0;
  // Measured at the cached font's size; Shaper::Advance applies the scale on the way out.
  double advance = 0;
  CachedFont* font = nullptr;
};

// A scaled font in user space with the glyph and advance of every character it has
// drawn, so that a string costs one lookup per character after its first use; with the
// fonts of the same size that give it the characters its face lacks.
struct CachedFont {
  // Fallback fonts go with their owner through the map, so the font pointers in the glyph cache,
  // which name this font or one of its fallbacks, last as long as the cache that holds them.
  ~CachedFont() {
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
  }
  // The fallback font of this size for a face.
  CachedFont& Fallback(cairo_font_face_t* face);

  cairo_scaled_font_t* scaled = nullptr;
  cairo_font_options_t* options = nullptr;
  // Size and antialiasing are kept so that Fallback can make its fonts to match.
  double em = 0;
  bool aliased = false;
  std::string family;  // where fallbacks are looked for; empty in a fallback itself
  int style = 0;
  std::unordered_map<char32_t, CachedGlyph> glyphs;
  std::map<cairo_font_face_t*, std::unique_ptr<CachedFont>> fallbacks;
};

std::unique_ptr<CachedFont> MakeFont(cairo_font_face_t* face, double em, bool aliased) {
  auto made = std::make_unique<CachedFont>();
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, em, em);
  // An identity transform keeps the advances in user space, independent of how the graphics is
  // scaled or turned.
  cairo_matrix_init_identity(&identity);
  made->options = cairo_font_options_create();
  cairo_font_options_set_antialias(made->options, aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  // Hinted metrics would round advances to whole pixels, and layout would then no longer scale
  // evenly.
  cairo_font_options_set_hint_metrics(made->options, CAIRO_HINT_METRICS_OFF);
  // cairo returns an error object instead of null on failure; for the main font, Prepare reads its
  // status.
  made->scaled = cairo_scaled_font_create(face, &size, &identity, made->options);
  made->em = em;
  made->aliased = aliased;
  return made;
}

CachedFont& CachedFont::Fallback(cairo_font_face_t* face) {
  std::unique_ptr<CachedFont>& font = fallbacks[face];
  // The family of a font made here stays empty, and Shaper::Find stops on an empty family, so
  // fallbacks never look for fallbacks of their own.
  if (!font) font = MakeFont(face, em, aliased);
  return *font;
}

using FontKey = std::tuple<cairo_font_face_t*, double, bool>;

// Faces are never released (FaceFor), so a face address names one face for good.
CachedFont& FontFor(cairo_font_face_t* face, double em, bool aliased, const std::string& family, int style) {
  static std::map<FontKey, std::unique_ptr<CachedFont>> cache;
  FontKey key{face, em, aliased};
  auto found = cache.find(key);
  if (found != cache.end()) return *found->second;
  // Clearing destroys every cached font, so a pointer from an earlier call must not be used after
  // another FontFor. Each text call asks once, in Prepare, and the clearing comes before the new
  // font is added.
  if (cache.size() >= 64) cache.clear();  // sizes and faces a program uses are few
  std::unique_ptr<CachedFont> made = MakeFont(face, em, aliased);
  made->family = family;
  made->style = style;
  return *cache.emplace(key, std::move(made)).first->second;
}

// A light view that owns nothing: glyphs it looks up are stored in the cached font and outlive it.
struct Shaper {
  CachedFont* font;
  double scale = 1;  // the text's size over the font's
  double space_advance = 0;

  // Advance and glyph of one character (a line break or tab gives no glyph), and the font
  // the glyph is from.
  double Advance(char32_t c, unsigned long* index, CachedFont** from = nullptr) {
    auto known = font->glyphs.find(c);
    // Results are stored whether or not a glyph was found, so a missing character also costs only
    // one search.
    if (known == font->glyphs.end()) known = font->glyphs.emplace(c, Find(c)).first;
    *index = known->second.index;
    if (from != nullptr) *from = known->second.font;
    // For text of 8192 set with a font of 4096 the scale is 2, so a cached advance of 2000 becomes
    // 4000.
    return known->second.advance * scale;
  }

  // A character the face lacks (glyph 0) comes from the first fallback face that has it.
  CachedGlyph Find(char32_t c) const {
    CachedGlyph own = Measure(font, c);
    // Control characters are not worth a search, and fonts without a family are fallbacks
    // themselves.
    if (own.index != 0 || c < 0x20 || font->family.empty()) return own;
    cairo_font_face_t* face = gdiplus::FallbackFaceFor(font->family, font->style, c);
    // If the search leads back to the same face, measuring again would only give glyph 0 again.
    if (face == nullptr || face == cairo_scaled_font_get_font_face(font->scaled)) return own;
    CachedGlyph borrowed = Measure(&font->Fallback(face), c);
    return borrowed.index != 0 ? borrowed : own;
  }

  // The font's own glyph and advance for a character; glyph 0 when it has none.
  static CachedGlyph Measure(CachedFont* font, char32_t c) {
    std::u16string units;
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      // The reverse of Decode: 0x1f600 is split into d83d and de00 before the conversion to UTF-8.
      units.push_back(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
    }
    std::string encoded = codepage::Utf16ToUtf8(units);
    // Starting from null makes cairo allocate the array, so each path below has to release it with
    // cairo_glyph_free.
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font->scaled, 0, 0, encoded.data(), static_cast<int>(encoded.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS ||
        count < 1) {
      cairo_glyph_free(glyphs);
      // A failed conversion counts as a missing glyph of no width, which still lets Find try a
      // fallback.
      return CachedGlyph{0, 0, font};
    }
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font->scaled, glyphs, 1, &extents);
    CachedGlyph found{glyphs[0].index, extents.x_advance, font};
    cairo_glyph_free(glyphs);
    return found;
  }
};

// Returns a position strictly beyond x, so a tab always moves forward from a stop it already
// stands on.
double NextTab(double x, const StringFormat* format, double space) {
  if (format != nullptr && !format->tab_stops.empty()) {
    double stop = format->first_tab_offset;
    for (REAL step : format->tab_stops) {
      // Stops are distances from one another: an offset of 0 with steps 50 and 30 gives stops at
      // 50 and 80.
      stop += step;
      if (stop > x) return stop;
    }
    // Past the listed stops the last step repeats: 110, 140 and so on after 80. A step of zero or
    // less could never get beyond x, so four spaces are used instead.
    double last = format->tab_stops.back() > 0 ? format->tab_stops.back() : space * 4;
    while (stop <= x) stop += last;
    return stop;
  }
  double width = space * 8;
  // With spaces 5 wide the stops are 40 apart: x 39 goes to 40, and x 40 goes to 80.
  return (std::floor(x / width) + 1) * width;
}

// Fills lines greedily, one character at a time. When a character does not fit, the line is cut at
// the last remembered break, or directly before that character. unit_counts must have one entry
// per character of text, as Decode makes it.
Layout LayOut(CachedFont* font, double scale, const gdiplus::FaceMetrics& metrics, double em, const std::u32string& text,
              const std::vector<int>& unit_counts, const RectF& box, const StringFormat* format) {
  Layout layout;
  layout.line_height = em * metrics.line_spacing / metrics.em_height;
  layout.ascent = em * metrics.ascent / metrics.em_height;
  bool typographic = format != nullptr && (format->flags & StringFormatFlagsNoFitBlackBox) &&
                     format->trimming == StringTrimmingNone;
  layout.padding = typographic ? 0 : em / 6;
  // Padding comes off both sides: em 12 pads by 2, so a box 100 wide leaves 96. Without a width,
  // or with wrapping turned off, the limit is too large to be reached.
  double limit = box.Width > 0 && !(format && (format->flags & StringFormatFlagsNoWrap))
                     ? box.Width - 2 * layout.padding
                     : 1e30;
  std::vector<int> unit_offsets(text.size(), 0);
  // Running sums: counts of 1, 2, 1 give offsets 0, 1, 3.
  for (std::size_t i = 1; i < text.size(); ++i) unit_offsets[i] = unit_offsets[i - 1] + unit_counts[i - 1];
  Shaper shaper{font, scale};
  // Tabs are stored with the space glyph, which keeps an entry for them in every vector without
  // drawing a mark.
  unsigned long space_glyph = 0;
  shaper.space_advance = shaper.Advance(' ', &space_glyph);

  Line line;
  // The index is that of the first glyph to move to the next line, with -1 for no break yet; units
  // and width describe what stays behind.
  int last_break_glyph = -1, last_break_units = 0;  // where the line may be cut
  double last_break_width = 0;
  auto finish = [&](Line& done) {
    layout.lines.push_back(std::move(done));
    done = Line();
    // The remembered index belongs to the line just stored and would point at the wrong glyph in
    // the next one.
    last_break_glyph = -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    int units = unit_counts[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // The line feed that follows ends the line, so the pair makes one break and both units count
      // towards the line it closes.
      line.units += units;
      continue;
    }
    if (c == '\n' || c == '\r') {
      line.units += units;
      finish(line);
      continue;
    }
    unsigned long glyph = 0;
    CachedFont* from = font;
    double advance = c == '\t' ? NextTab(line.width, format, shaper.space_advance) - line.width
                               : shaper.Advance(c, &glyph, &from);
    bool is_space = c == ' ' || c == '\t';
    // Spaces may run past the limit, so they never start a new line by themselves. The check for
    // an empty line lets a character wider than the box stand alone instead of wrapping forever.
    if (!is_space && line.width + advance > limit && !line.glyphs.empty()) {
      if (last_break_glyph > 0 && !BreaksAround(c)) {
        // Carry the word after the last break to a new line.
        Line rest;
        // Take "ab cd" with advances of 10 and a limit of 45. At d the width is 40 and the break
        // is at glyph 3, so the shift is 30: "ab" is stored with width 20 and 3 units, and c
        // starts the next line at x 0 with width 10 and 1 unit.
        double shift = line.glyphs[last_break_glyph].x;
        rest.glyphs.assign(line.glyphs.begin() + last_break_glyph, line.glyphs.end());
        rest.fonts.assign(line.fonts.begin() + last_break_glyph, line.fonts.end());
        rest.first_units.assign(line.first_units.begin() + last_break_glyph, line.first_units.end());
        rest.advances.assign(line.advances.begin() + last_break_glyph, line.advances.end());
        line.first_units.resize(last_break_glyph);
        line.fonts.resize(last_break_glyph);
        line.advances.resize(last_break_glyph);
        for (auto& g : rest.glyphs) g.x -= shift;
        rest.width = line.width - shift;
        rest.units = line.units - last_break_units;
        line.glyphs.resize(last_break_glyph);
        line.width = last_break_width;
        line.units = last_break_units;
        // Finishing only after the tail has been copied matters, because it moves the line's
        // vectors away and forgets the break.
        finish(line);
        line = std::move(rest);
      } else {
        // A CJK character can break right before itself. For other text this is a word with no
        // earlier break on its line, cut where it reaches the limit.
        finish(line);
      }
    }
    // Glyphs on the line mean an earlier character was handled, so i - 1 is a valid index. Spaces
    // are left out here because their break comes after them, set further down.
    if (is_space || BreaksAround(c) || (!line.glyphs.empty() && BreaksAround(text[i - 1]))) {
      // A break before this character keeps the text up to here on the line.
      if (!is_space) last_break_glyph = static_cast<int>(line.glyphs.size()), last_break_width = line.width,
                     last_break_units = line.units;
    }
    line.glyphs.push_back(cairo_glyph_t{c == '\t' ? space_glyph : glyph, line.width, 0});
    line.fonts.push_back(from);
    line.first_units.push_back(unit_offsets[i]);
    line.advances.push_back(advance);
    line.width += advance;
    line.units += units;
    if (is_space) {
      last_break_glyph = static_cast<int>(line.glyphs.size());
      last_break_width = line.width - advance;  // trailing spaces do not count at the cut
      last_break_units = line.units;
    }
  }
  // Empty text still gives one line, so measuring it yields a line height. Text that ends in a
  // line feed gets no extra empty line after it.
  if (!line.glyphs.empty() || layout.lines.empty() || line.units > 0) finish(line);
  // Whole lines only, when the height is limited and the format says so.
  if (box.Height > 0 && format && (format->flags & StringFormatFlagsLineLimit)) {
    // A height of 50 with lines of 20 keeps two; a box lower than one line still keeps one.
    std::size_t fit = static_cast<std::size_t>(std::max(1.0, std::floor(box.Height / layout.line_height)));
    if (layout.lines.size() > fit) layout.lines.resize(fit);
  }
  // Counted after the cut, so lines dropped for height do not count as fitted.
  for (const Line& l : layout.lines) layout.units_fitted += l.units;
  return layout;
}

// Filled by Prepare and used within a single call; it owns none of the objects it points to.
struct TextSetup {
  Graphics* graphics = nullptr;
  Font* font = nullptr;
  StringFormat* format = nullptr;
  CachedFont* cached = nullptr;  // for layout, in user space; owned by the cache
  gdiplus::FaceMetrics metrics;
  double em = 0;
  double scale = 1;  // em over the cached font's size, which is at most kLargestGlyph

  // Each run of glyphs from one font (`fonts` has one per glyph) is drawn with that font.
  void ShowGlyphs(cairo_t* cr, const std::vector<cairo_glyph_t>& glyphs, const std::vector<CachedFont*>& fonts) const {
    // Fonts A A B A make three runs. Each run is copied because ShowRun may change the positions
    // it is given.
    for (std::size_t start = 0, end = 0; start < glyphs.size(); start = end) {
      end = start + 1;
      while (end < glyphs.size() && fonts[end] == fonts[start]) ++end;
      std::vector<cairo_glyph_t> run(glyphs.begin() + static_cast<std::ptrdiff_t>(start),
                                     glyphs.begin() + static_cast<std::ptrdiff_t>(end));
      ShowRun(cr, run, *fonts[start]);
    }
  }

  // Drawing goes through the face and size, so cairo fits the glyphs to the real transform;
  // glyphs too large for cairo are filled as outlines taken at the cached size.
  void ShowRun(cairo_t* cr, std::vector<cairo_glyph_t>& glyphs, const CachedFont& font) const {
    if (glyphs.empty()) return;
    cairo_matrix_t to_device;
    cairo_get_matrix(cr, &to_device);
    // The root of the determinant is the mean scale of the transform: stretching by 2 and by 8
    // counts as 4, so an em of 12 becomes 48.
    const double device_em = em * std::sqrt(std::fabs(to_device.xx * to_device.yy - to_device.xy * to_device.yx));
    if (device_em <= kLargestGlyph) {
      if (scale == 1) {
        cairo_set_scaled_font(cr, font.scaled);
      } else {
        // The cached font is smaller than the text here, but the transform shrinks the result
        // below cairo's limit, so the face is set at the full size with the same options.
        cairo_set_font_face(cr, cairo_scaled_font_get_font_face(font.scaled));
        cairo_set_font_size(cr, em);
        cairo_set_font_options(cr, font.options);
      }
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      return;
    }
    // Written as a negation so that a size that is not a number is turned away too.
    if (!(device_em <= kLargestOutline)) return;
    // Positions are brought down to the cached size to match the outlines; cairo_scale below
    // enlarges both together. At scale 2, an x of 300 becomes 150 and is drawn at 300 again.
    for (auto& glyph : glyphs) glyph.x /= scale, glyph.y /= scale;
    // The scratch context has no transform, so the outline is taken at the cached size whatever
    // the target's transform is.
    cairo_surface_t* scratch_surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* scratch = cairo_create(scratch_surface);
    cairo_set_scaled_font(scratch, font.scaled);
    cairo_glyph_path(scratch, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_path_t* outline = cairo_copy_path(scratch);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_scale(cr, scale, scale);
    cairo_append_path(cr, outline);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_path_destroy(outline);
    cairo_destroy(scratch);
    cairo_surface_destroy(scratch_surface);
  }
};

// Checks the arguments and makes the scaled font in the graphics' user space.
Status Prepare(GpGraphics* graphics, const WCHAR* string, INT& length, const GpFont* font, const RectF* layout,
               const GpStringFormat* format, TextSetup& setup) {
  setup.graphics = Live<Graphics>(graphics);
  setup.font = Live<Font>(font);
  if (setup.graphics == nullptr || setup.font == nullptr || layout == nullptr) return InvalidParameter;
  // Comes before the length is counted, so a null string is accepted only with length 0 and is
  // never scanned.
  if (string == nullptr && length != 0) return InvalidParameter;
  if (format != nullptr && (setup.format = Live<StringFormat>(format)) == nullptr) return InvalidParameter;
  if (!std::isfinite(layout->X) || !std::isfinite(layout->Y) || !std::isfinite(layout->Width) ||
      !std::isfinite(layout->Height))
    return InvalidParameter;
  if (length < 0) {
    length = 0;
    while (length < kMaxTextUnits && string[length] != 0) ++length;
  }
  if (length > kMaxTextUnits) return InvalidParameter;
  Graphics& g = *setup.graphics;
  // Pixels per user unit. A font of 16 pixels on a page with 2 pixels per unit has an em of 8,
  // while a font sized in world units is already in user space.
  double page = g.page_unit == UnitWorld ? g.page_scale : g.page_scale * gdiplus::UnitToPixels(g.page_unit, g.dpi);
  double em_pixels = gdiplus::FontEmPixels(*setup.font, g.dpi);
  setup.em = setup.font->unit == UnitWorld ? setup.font->size : em_pixels / page;
  setup.metrics = gdiplus::MetricsFor(setup.font->family.fontconfig_name, setup.font->style);
  bool aliased = g.text_hint == TextRenderingHintSingleBitPerPixel ||
                 g.text_hint == TextRenderingHintSingleBitPerPixelGridFit;
  const double font_em = std::min(setup.em, kLargestGlyph);
  // An em of 8192 is capped at 4096 with scale 2; up to the cap the scale is exactly 1, which
  // ShowRun tests for.
  setup.scale = font_em > 0 ? setup.em / font_em : 1;
  const std::string& family = setup.font->family.fontconfig_name;
  setup.cached = &FontFor(gdiplus::FaceFor(family, setup.font->style), font_em, aliased, family, setup.font->style);
  return cairo_scaled_font_status(setup.cached->scaled) == CAIRO_STATUS_SUCCESS ? Ok : GenericError;
}

// With room 100 and 60 used the offsets are 20 for centre and 40 for far. Room 0 gives -30 and
// -60, so the text is centred on the point or ends at it.
double AlignedOffset(StringAlignment align, double room, double used) {
  if (align == StringAlignmentCenter) return (room - used) / 2;
  if (align == StringAlignmentFar) return room - used;
  return 0;
}

// Where each line starts, in user space.
struct Placed {
  double x, y;
};

// Gives one entry per line in the same order, so callers use one index for both. Drawing and
// measuring share it and therefore agree on positions.
std::vector<Placed> Place(const Layout& layout, const RectF& box, const StringFormat* format) {
  StringAlignment align = format ? format->align : StringAlignmentNear;
  StringAlignment line_align = format ? format->line_align : StringAlignmentNear;
  double total = layout.line_height * layout.lines.size();
  double top = box.Y + (box.Height > 0 ? AlignedOffset(line_align, box.Height, total)
                                       : AlignedOffset(line_align, 0, total));
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    double used = layout.lines[i].width + 2 * layout.padding;
    double left = box.X + (box.Width > 0 ? AlignedOffset(align, box.Width, used) : AlignedOffset(align, 0, used));
    placed.push_back({left + layout.padding, top + i * layout.line_height});
  }
  return placed;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                             const RectF* layout, const GpStringFormat* format, const GpBrush* brush) {
  gdiplus::Brush* fill = Live<gdiplus::Brush>(brush);
  TextSetup setup;
  Status status = Prepare(graphics, string, length, font, layout, format, setup);
  if (status != Ok) return status;
  // The last check, made before BeginDraw, so no return lies between BeginDraw and EndDraw.
  if (fill == nullptr) return InvalidParameter;
  std::vector<int> unit_counts;
  std::u32string text = Decode(string, length, setup.format ? setup.format->hotkey_prefix : 0, unit_counts);
  Layout laid = LayOut(setup.cached, setup.scale, setup.metrics, setup.em, text, unit_counts, *layout, setup.format);
  std::vector<Placed> placed = Place(laid, *layout, setup.format);

  Graphics& g = *setup.graphics;
  g.BeginDraw(true);
  cairo_t* cr = g.cr;
  // A box without a width or height is only an anchor point, and clipping to it would hide all the
  // text.
  bool clip = layout->Width > 0 && layout->Height > 0 &&
              !(setup.format && (setup.format->flags & StringFormatFlagsNoClip));
  if (clip) {
    cairo_rectangle(cr, layout->X, layout->Y, layout->Width, layout->Height);
    cairo_clip(cr);
  }
  gdiplus::SetSourceArgb(cr, fill->color);
  for (std::size_t i = 0; i < laid.lines.size(); ++i) {
    // A copy, since the stored positions are relative to the line and are moved here to their
    // place in user space.
    std::vector<cairo_glyph_t> glyphs = laid.lines[i].glyphs;
    double baseline = placed[i].y + laid.ascent;
    for (auto& glyph : glyphs) glyph.x += placed[i].x, glyph.y = baseline;
    setup.ShowGlyphs(cr, glyphs, laid.lines[i].fonts);
    int style = setup.font->style;
    // An em of 28 gives a rule 2 thick; small text never gets less than 1 user unit.
    double thickness = std::max(1.0, setup.em / 14);
    auto rule = [&](double y) {
      cairo_rectangle(cr, placed[i].x, y, laid.lines[i].width, thickness);
      cairo_fill(cr);
    };
    if (style & FontStyleUnderline) rule(baseline + thickness);
    if (style & FontStyleStrikeout) rule(baseline - laid.ascent / 3);
  }
  g.EndDraw();
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                                const RectF* layout, const GpStringFormat* format, RectF* bounds,
                                INT* codepoints_fitted, INT* lines_filled) {
  if (bounds == nullptr) return InvalidParameter;
  TextSetup setup;
  Status status = Prepare(graphics, string, length, font, layout, format, setup);
  if (status != Ok) return status;
  std::vector<int> unit_counts;
  std::u32string text = Decode(string, length, setup.format ? setup.format->hotkey_prefix : 0, unit_counts);
  Layout laid = LayOut(setup.cached, setup.scale, setup.metrics, setup.em, text, unit_counts, *layout, setup.format);
  std::vector<Placed> placed = Place(laid, *layout, setup.format);
  double widest = 0, left = 1e30;
  for (std::size_t i = 0; i < laid.lines.size(); ++i) {
    widest = std::max(widest, laid.lines[i].width + 2 * laid.padding);
    // Place put x inside the padding, so it is taken off again to report the outer edge, matching
    // the padded width.
    left = std::min(left, placed[i].x - laid.padding);
  }
  double height = laid.line_height * laid.lines.size();
  // Text wider or higher than a limited box is reported as no larger than the box.
  if (layout->Width > 0) widest = std::min<double>(widest, layout->Width);
  if (layout->Height > 0) height = std::min<double>(height, layout->Height);
  *bounds = RectF{static_cast<REAL>(laid.lines.empty() ? layout->X : left),
                  static_cast<REAL>(placed.empty() ? layout->Y : placed.front().y), static_cast<REAL>(widest),
                  static_cast<REAL>(height)};
  // Counts UTF-16 units, line breaks included, not characters.
  if (codepoints_fitted) *codepoints_fitted = laid.units_fitted;
  if (lines_filled) *lines_filled = static_cast<INT>(laid.lines.size());
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipMeasureCharacterRanges(GpGraphics* graphics, const WCHAR* string, INT length,
                                                              const GpFont* font, const RectF& layout,
                                                              const GpStringFormat* format, INT count,
                                                              GpRegion** regions) {
  TextSetup setup;
  Status status = Prepare(graphics, string, length, font, &layout, format, setup);
  if (status != Ok) return status;
  if (setup.format == nullptr || (count > 0 && regions == nullptr) ||
      count != static_cast<INT>(setup.format->ranges.size()))
    return InvalidParameter;
  // Every region is checked before any is changed, so a bad one leaves the others as they were.
  for (INT i = 0; i < count; ++i)
    if (Live<gdiplus::Region>(regions[i]) == nullptr) return InvalidParameter;
  std::vector<int> unit_counts;
  std::u32string text = Decode(string, length, setup.format->hotkey_prefix, unit_counts);
  Layout laid = LayOut(setup.cached, setup.scale, setup.metrics, setup.em, text, unit_counts, layout, setup.format);
  std::vector<Placed> placed = Place(laid, layout, setup.format);
  for (INT i = 0; i < count; ++i) {
    const CharacterRange& range = setup.format->ranges[static_cast<std::size_t>(i)];
    cairo_region_t* covered = cairo_region_create();
    for (std::size_t line = 0; line < laid.lines.size(); ++line) {
      const Line& l = laid.lines[line];
      for (std::size_t g = 0; g < l.glyphs.size(); ++g) {
        int unit = l.first_units[g];
        // The end is exclusive: First 2 with Length 3 takes units 2, 3 and 4. A surrogate pair is
        // matched by its first unit alone.
        if (unit < range.First || unit >= range.First + range.Length) continue;
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        // Each cell is as wide as the glyph's advance and as high as the line, whatever the
        // glyph's ink covers; the identity matrix adds no transform.
        cairo_region_t* cell = gdiplus::RegionOfRect(placed[line].x + l.glyphs[g].x, placed[line].y,
                                                     l.advances[g], laid.line_height, identity);
        cairo_region_union(covered, cell);
        cairo_region_destroy(cell);
      }
    }
    auto* region = Live<gdiplus::Region>(regions[i]);
    cairo_region_destroy(region->area);
    // The region takes over the new area, so it is not destroyed here; its old one was released
    // just above.
    region->area = covered;
  }
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipDrawDriverString(GpGraphics* graphics, const UINT16* text, INT length,
                                                        const GpFont* font, const GpBrush* brush,
                                                        const PointF* positions, INT flags, const GpMatrix* matrix) {
  gdiplus::Brush* fill = Live<gdiplus::Brush>(brush);
  // Prepare requires a layout box, but no box takes part in placing these glyphs.
  RectF anywhere{0, 0, 0, 0};
  TextSetup setup;
  Status status = Prepare(graphics, reinterpret_cast<const WCHAR*>(text), length, font, &anywhere, nullptr, setup);
  if (status != Ok) return status;
  const gdiplus::Matrix* transform = nullptr;
  if (matrix != nullptr && (transform = Live<gdiplus::Matrix>(matrix)) == nullptr) return InvalidParameter;
  if (transform != nullptr) {
    // Inverting overwrites its argument, so a copy is tested. A matrix without an inverse would
    // put the cairo context into an error state.
    cairo_matrix_t check = transform->m;
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  }
  if (fill == nullptr || positions == nullptr) return InvalidParameter;
  bool realized = (flags & DriverStringOptionsRealizedAdvance) != 0;
  Shaper shaper{setup.cached, setup.scale};
  std::vector<cairo_glyph_t> glyphs;
  std::vector<CachedFont*> fonts;
  double pen_x = positions[0].X, pen_y = positions[0].Y;
  for (INT i = 0; i < length; ++i) {
    // Without the lookup flag the values are already glyph indices and are used as they stand;
    // with it they are characters for the shaper to look up.
    unsigned long index = text[i];
    double advance = 0;
    CachedFont* from = setup.cached;
    if (flags & DriverStringOptionsCmapLookup) {
      advance = shaper.Advance(text[i], &index, &from);
    } else {
      cairo_glyph_t probe{index, 0, 0};
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(setup.cached->scaled, &probe, 1, &extents);
      advance = extents.x_advance * setup.scale;
    }
    // With realized advances only the first position counts: starting at 10 with advances 6 and 7,
    // glyphs stand at 10, 16 and 23 on one baseline. Otherwise each glyph has its own position.
    double x = realized ? pen_x : positions[i].X, y = realized ? pen_y : positions[i].Y;
    glyphs.push_back(cairo_glyph_t{index, x, y});
    fonts.push_back(from);
    pen_x = x + advance;
  }
  Graphics& g = *setup.graphics;
  g.BeginDraw(true);
  if (transform != nullptr) {
    cairo_matrix_t m = transform->m;
    // Joined to the graphics' own transform, so glyph positions pass through the caller's matrix
    // first.
    cairo_transform(g.cr, &m);
  }
  gdiplus::SetSourceArgb(g.cr, fill->color);
  setup.ShowGlyphs(g.cr, glyphs, fonts);
  g.EndDraw();
  return Ok;
}
