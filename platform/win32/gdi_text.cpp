// Text on DCs: GBK bytes in, drawn through cairo with the DC's font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi_objects.h"
#include "platform/win32/surface.h"

using namespace win32;

namespace {

// Measures and draws GBK text for the GDI text calls. An entry point looks up the DC, takes its
// font through DcFont, and gets line height and baseline from the pixel size in MetricsOf. Widths
// come from one shared AdvanceCache, which wrapping, ellipsis, alignment and extents read through
// AdvanceOf or WidthOf, so layout and drawing agree. DrawTextA first turns its text into finished
// lines and then places them; both drawing calls go through DrawLine, between BeginDraw and
// EndDraw. Text stays in GBK bytes until cairo needs UTF-8.
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double height = 0;
};

// A cairo context that only measures.
cairo_t* Measurer() {
  // One context serves all measuring and is never destroyed. It keeps whatever font was set last,
  // so Measure calls UseFont before it reads extents.
  static cairo_t* cr = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* made = cairo_create(surface);
    // The context holds its own reference to the surface, so this drops only the local one.
    cairo_surface_destroy(surface);
    return made;
  }();
  return cr;
}

// A font handle that no longer resolves falls back to the default GUI font, which must itself
// resolve, as it is used without a test. The reference points into the GDI object: use it within
// the call and do not keep it.
const FontData& DcFont(HDC hdc) {
  GdiObject* font = FindGdi(GetDcFont(hdc), GdiKind::font);
  if (!font) font = FindGdi(DefaultGuiFont(), GdiKind::font);
  return font->font;
}

// Hinted metrics, with or without antialiasing: made once, as every line drawn sets them.
const cairo_font_options_t* FontOptions(bool antialiased) {
  static cairo_font_options_t* const kOptions[2] = {[] {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    return options;
  }(), [] {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    return options;
  }()};
  return kOptions[antialiased ? 1 : 0];
}

// Drawing and measuring both set the font here. If they used different options, the cached
// advances would no longer match the glyphs drawn.
void UseFont(cairo_t* cr, const FontData& font) {
  cairo_set_font_face(cr, font.face);
  cairo_set_font_size(cr, font.pixel_size);
  cairo_set_font_options(cr, FontOptions(font.logfont.lfQuality != NONANTIALIASED_QUALITY));
}

// The layouts were made for a CJK font whose cell is its em (ascent 0.86 em): keep that cell,
// so text fits the boxes it was placed in whatever the installed font's own line gap.
FontMetrics MetricsOf(const FontData& font) {
  // Height and ascent are rounded to whole pixels and the descent is what remains, so ascent plus
  // descent equals the height. At 16 pixels the height is 16, the ascent round(13.76) = 14 and the
  // descent 2.
  FontMetrics metrics;
  metrics.height = std::max(1.0, std::round(font.pixel_size));
  metrics.ascent = std::round(font.pixel_size * 0.86);
  metrics.descent = metrics.height - metrics.ascent;
  return metrics;
}

// Byte length of the GBK character at `i`: lead bytes 0x81-0xFE take a trail byte.
std::size_t CharLength(const std::string& text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  // A lead byte that ends the string has no trail byte and counts as one, so a walk by this length
  // does not step past the end.
  if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) return 2;
  return 1;
}

// Each character's advance, measured once per font. With hinted metrics every glyph advances
// a whole pixel and cairo's text does no kerning, so a text's advance is the sum of its
// characters' advances.
class AdvanceCache {
 public:
  // Measures only characters not yet seen in this font. The sum is left unrounded, so callers can
  // add pieces together and round once at the end.
  double Advance(const FontData& font, const std::string& gbk) {
    std::unordered_map<std::uint32_t, double>& advances = AdvancesOf(font);
    double total = 0;
    // Text is handed to cairo as a C string, so it ends at a NUL.
    const std::size_t end = std::min(gbk.size(), gbk.find('\0'));
    for (std::size_t i = 0; i < end;) {
      // CharLength looks at the whole string, so a lead byte just before the NUL would take the
      // NUL as its trail byte. The test against `end` makes it a single byte.
      const std::size_t length = i + 1 < end ? CharLength(gbk, i) : 1;
      std::uint32_t code = static_cast<unsigned char>(gbk[i]);
      // Single bytes give keys up to 0xFF and pairs give 0x8100 or more, so the two kinds cannot
      // collide. The bytes 41 D6 D0 are looked up as 0x41 and 0xD6D0.
      if (length == 2) code = code << 8 | static_cast<unsigned char>(gbk[i + 1]);
      auto it = advances.find(code);
      if (it == advances.end()) it = advances.emplace(code, Measure(font, gbk.substr(i, length))).first;
      total += it->second;
      i += length;
    }
    return total;
  }

 private:
  // Holds what UseFont hands to cairo: face, size, and the quality that picks antialiasing. A new
  // setting there that can change advances must be added here too. Faces are compared by address.
  struct FontKey {
    cairo_font_face_t* face;
    double pixel_size;
    BYTE quality;
    bool operator<(const FontKey& other) const {
      return std::tie(face, pixel_size, quality) < std::tie(other.face, other.pixel_size, other.quality);
    }
  };

  std::unordered_map<std::uint32_t, double>& AdvancesOf(const FontData& font) {
    const FontKey key{font.face, font.pixel_size, font.logfont.lfQuality};
    // Repeated calls with one font skip the map search. FontKey has only operator<, so two keys
    // are equal when neither is less than the other.
    if (last_ && !(last_key_ < key) && !(key < last_key_)) return *last_;
    last_key_ = key;
    // A std::map does not move its elements when others are inserted, and nothing is erased from
    // this one, so the pointer stays good. A container that moves its elements would break
    // `last_`.
    last_ = &fonts_[key];
    return *last_;
  }

  double Measure(const FontData& font, const std::string& gbk) {
    cairo_t* cr = Measurer();
    UseFont(cr, font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, codepage::GbkToUtf8(gbk).c_str(), &extents);
    // The advance is how far the pen moves, so a space has one. The extents' width covers ink only
    // and would be zero for a space.
    return extents.x_advance;
  }

  std::map<FontKey, std::unordered_map<std::uint32_t, double>> fonts_;
  FontKey last_key_{};
  std::unordered_map<std::uint32_t, double>* last_ = nullptr;
};

// The advance of the text before rounding.
double AdvanceOf(const FontData& font, const std::string& gbk) {
  static AdvanceCache* cache = new AdvanceCache();
  return cache->Advance(font, gbk);
}

double WidthOf(const FontData& font, const std::string& gbk) { return std::round(AdvanceOf(font, gbk)); }

// Drops a single '&' and keeps the character after it; "&&" gives one '&', and an '&' at the very
// end vanishes. "&File && x" becomes "File & x". Going byte by byte is enough, as GBK trail bytes
// start at 0x40 and '&' is 0x26.
std::string WithoutPrefixes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
      if (i + 1 < text.size()) ++i;
      else continue;
      if (text[i] == '&') continue;
    }
    out += text[i];
  }
  return out;
}

std::string ExpandTabs(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') out += "        ";
    else out += c;
  }
  return out;
}

// Breaks a paragraph into lines no wider than `width`: at spaces, or between any two
// double-byte characters, as Chinese text may break anywhere. Each piece is measured once
// and the line's advance kept as a sum, so the work grows with the paragraph, not its square.
std::vector<std::string> WrapParagraph(const FontData& font, const std::string& text, double width) {
  // A paragraph that fits is one line as it stands: the greedy breaks below would keep it whole.
  if (WidthOf(font, text) <= width) return {text};
  // With 8-pixel letters and spaces and a width of 50, "hello world" goes like this: "hello" makes
  // 40, the space 48, and "world" would make 88, so "hello" is stored without its space and
  // "world" starts the next line.
  std::vector<std::string> lines;
  std::string line;
  double line_advance = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    std::size_t len = CharLength(text, i);
    std::size_t end = start + len;
    if (len == 1 && text[start] != ' ') {
      while (end < text.size() && CharLength(text, end) == 1 && text[end] != ' ') ++end;  // one word
    }
    std::string piece = text.substr(start, end - start);
    const double piece_advance = AdvanceOf(font, piece);
    // The sum is rounded as WidthOf rounds it, so fitting is judged here by the same measure as in
    // DrawTextA. An empty line is not flushed, or a piece wider than the box would add blank
    // lines.
    if (!line.empty() && std::round(line_advance + piece_advance) > width) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line.clear();
      line_advance = 0;
      // The space that did not fit is used up by the break, so it does not indent the next line.
      if (piece == " ") {
        i = end;
        continue;
      }
    }
    // This comes after the flush above, so a long word starts on a fresh line before it is cut.
    // Only words of single bytes are cut; a double-byte character wider than the box is added
    // whole below.
    if (line.empty() && std::round(piece_advance) > width && piece.size() > 1 && len == 1) {
      // A word wider than the line breaks where it must.
      std::size_t cut = 1;
      // The first byte is taken without a width test, so the loop moves forward even in a box of
      // width 0. With 8-pixel letters and a width of 20, "hello" gives "he", then "ll", and the
      // last "o" fits and takes the normal path.
      double cut_advance = AdvanceOf(font, piece.substr(0, 1));
      while (cut < piece.size()) {
        const double longer = cut_advance + AdvanceOf(font, piece.substr(cut, 1));
        if (std::round(longer) > width) break;
        cut_advance = longer;
        ++cut;
      }
      lines.push_back(piece.substr(0, cut));
      i = start + cut;
      continue;
    }
    line += piece;
    line_advance += piece_advance;
    i = end;
  }
  lines.push_back(line);
  return lines;
}

// CR, LF and CR LF each end one line, so "a", CR LF, "b" gives two lines. Text that ends in a
// break gives a last empty line, which counts in DrawTextA's height.
std::vector<std::string> SplitLines(const std::string& text) {
  if (text.find_first_of("\r\n") == std::string::npos) return {text};
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += text[i];
  }
  lines.push_back(line);
  return lines;
}

std::string EllipsisToFit(const FontData& font, const std::string& text, double width) {
  if (WidthOf(font, text) <= width) return text;
  // The room for the dots is set aside before any character is kept. With 8-pixel characters and
  // dots and a width of 50, three characters stay (24 + 24 = 48), as a fourth would make 56. When
  // nothing fits, the result is the dots alone, even if they are wider than the box.
  const double ellipsis = AdvanceOf(font, "...");
  std::string kept;
  double kept_advance = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = CharLength(text, i);
    const double longer = kept_advance + AdvanceOf(font, text.substr(i, len));
    if (std::round(longer + ellipsis) > width) break;
    kept.append(text, i, len);
    kept_advance = longer;
    i += len;
  }
  return kept + "...";
}

void DrawLine(cairo_t* cr, const FontData& font, const FontMetrics& metrics, const DcState& state, double x,
              double top, const std::string& gbk, double width) {
  // The background goes down before the glyphs and replaces the pixels under it. The operator then
  // returns to OVER, so the soft edges of antialiased glyphs blend with what lies beneath.
  if (state.bk_mode == OPAQUE && width > 0) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSourceColour(cr, state.bk_color);
    cairo_rectangle(cr, x, top, width, metrics.height);
    cairo_fill(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  SetSourceColour(cr, state.text_color);
  UseFont(cr, font);
  std::string utf8 = codepage::GbkToUtf8(gbk);
  // cairo places text by its baseline, while callers pass the top of the line, so the ascent is
  // added.
  cairo_move_to(cr, x, top + metrics.ascent);
  cairo_show_text(cr, utf8.c_str());
  // Both rules use the text colour, which is still the source. With an ascent of 14, the underline
  // begins 15 pixels below the line's top and the strike-out 8.4.
  if (font.logfont.lfUnderline) {
    cairo_rectangle(cr, x, top + metrics.ascent + 1, width, 1);
    cairo_fill(cr);
  }
  if (font.logfont.lfStrikeOut) {
    cairo_rectangle(cr, x, top + metrics.ascent * 0.6, width, 1);
    cairo_fill(cr);
  }
}

// A negative count means the text ends at its NUL; otherwise exactly `count` bytes are read, so
// the caller must have that many. Null text gives an empty string whatever the count.
std::string Bytes(LPCSTR text, int count) {
  if (!text) return std::string();
  if (count < 0) return std::string(text);
  return std::string(text, static_cast<std::size_t>(count));
}

}  // namespace

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  DcData* dc = FindDc(hdc);
  DrawTarget target;
  if (!dc || !text || count < 0 || !ResolveDrawTarget(hdc, &target)) return FALSE;
  std::string gbk = Bytes(text, count);
  const FontData& font = DcFont(hdc);
  FontMetrics metrics = MetricsOf(font);
  double width = WidthOf(font, gbk);
  UINT align = dc->state.text_align;
  double left = x, top = y;
  // TA_CENTER (6) contains the TA_RIGHT bit (2), so it is compared whole and tested first; a plain
  // bit test would centre right-aligned text. TA_BASELINE (24) and TA_BOTTOM (8) are told apart in
  // the same way below.
  if ((align & TA_CENTER) == TA_CENTER) left -= width / 2;
  else if (align & TA_RIGHT) left -= width;
  if ((align & TA_BASELINE) == TA_BASELINE) top -= metrics.ascent;
  else if (align & TA_BOTTOM) top -= metrics.height;
  if (align & TA_UPDATECP) {
    left = dc->state.position.x;
    dc->state.position.x += static_cast<LONG>(width);
  }
  cairo_t* cr = BeginDraw(hdc, target);
  DrawLine(cr, font, metrics, dc->state, left, top, gbk, width);
  // Rounded outward with a margin, for ink that reaches past the advance box. A left edge of 10
  // and a width of 20 give 9 to 32.
  RECT bounds{static_cast<LONG>(std::floor(left)) - 1, static_cast<LONG>(std::floor(top)) - 1,
              static_cast<LONG>(std::ceil(left + width)) + 2, static_cast<LONG>(std::ceil(top + metrics.height)) + 2};
  EndDraw(cr, target, bounds);
  return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DcData* dc = FindDc(hdc);
  if (!dc || !text || !rect) return 0;
  std::string gbk = Bytes(text, count);
  const FontData& font = DcFont(hdc);
  FontMetrics metrics = MetricsOf(font);
  // Prefix marks go before anything is measured, so they take no width in wrapping, centring or
  // DT_CALCRECT.
  if (!(format & DT_NOPREFIX) && gbk.find('&') != std::string::npos) gbk = WithoutPrefixes(gbk);
  if (format & DT_EXPANDTABS) gbk = ExpandTabs(gbk);
  double box_width = std::max(0, static_cast<int>(rect->right - rect->left));

  std::vector<std::string> lines;
  // A single line is neither split nor wrapped, even with DT_WORDBREAK set. CR and LF each become
  // a space, so a CR LF pair leaves two.
  if (format & DT_SINGLELINE) {
    std::string flat;
    for (char c : gbk) flat += (c == '\r' || c == '\n') ? ' ' : c;
    lines.push_back(flat);
  } else {
    for (const std::string& paragraph : SplitLines(gbk)) {
      if (format & DT_WORDBREAK) {
        for (std::string& line : WrapParagraph(font, paragraph, box_width)) lines.push_back(std::move(line));
      } else {
        lines.push_back(paragraph);
      }
    }
  }
  if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && !(format & DT_CALCRECT))
    for (std::string& line : lines) line = EllipsisToFit(font, line, box_width);

  double text_height = metrics.height * static_cast<double>(lines.size());
  // Measuring ends here, before a draw target is needed. Left and top stay as given. With
  // DT_WORDBREAK the lines were already wrapped to the incoming width, so the caller must set that
  // before the call.
  if (format & DT_CALCRECT) {
    double widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, WidthOf(font, line));
    rect->right = rect->left + static_cast<LONG>(widest);
    rect->bottom = rect->top + static_cast<LONG>(text_height);
    return static_cast<int>(text_height);
  }

  double top = rect->top;
  if (format & DT_SINGLELINE) {
    // The floor keeps the line on a whole pixel when the rectangle is: a 13-pixel line in a box 20
    // high starts 3 pixels down. A line taller than the box gets a negative offset and sticks out
    // at both ends.
    if (format & DT_VCENTER) top = rect->top + std::floor((rect->bottom - rect->top - metrics.height) / 2);
    else if (format & DT_BOTTOM) top = rect->bottom - metrics.height;
  }
  DrawTarget target;
  // The layout is complete by now, so the height is returned even when there is nothing to draw
  // on.
  if (!ResolveDrawTarget(hdc, &target)) return static_cast<int>(text_height);
  cairo_t* cr = BeginDraw(hdc, target);
  // A box holding all that the DC can show clips nothing.
  const RECT visible = OffsetRectBy(target.clip.Bounds(), -target.origin_x, -target.origin_y);
  const bool box_holds_visible = visible.left >= rect->left && visible.top >= rect->top &&
                                 visible.right <= rect->right && visible.bottom <= rect->bottom;
  if (!(format & DT_NOCLIP) && !box_holds_visible) {
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr);
  }
  for (const std::string& line : lines) {
    double width = WidthOf(font, line);
    double left = rect->left;
    if (format & DT_CENTER) left = rect->left + std::floor((box_width - width) / 2);
    else if (format & DT_RIGHT) left = rect->right - width;
    DrawLine(cr, font, metrics, dc->state, left, top, line, width);
    top += metrics.height;
  }
  EndDraw(cr, target, *rect);
  return static_cast<int>(text_height);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  // Null text is accepted with a count of 0 and gives a width of 0 with the normal line height. A
  // negative count is refused here, so Bytes does not go looking for a NUL.
  if (!FindDc(hdc) || !size || count < 0 || (!text && count > 0)) return FALSE;
  const FontData& font = DcFont(hdc);
  size->cx = static_cast<LONG>(WidthOf(font, Bytes(text, count)));
  size->cy = static_cast<LONG>(MetricsOf(font).height);
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) {
  if (!FindDc(hdc) || !metrics) return FALSE;
  const FontData& font = DcFont(hdc);
  FontMetrics m = MetricsOf(font);
  *metrics = TEXTMETRICA{};
  metrics->tmHeight = static_cast<LONG>(m.height);
  metrics->tmAscent = static_cast<LONG>(m.ascent);
  metrics->tmDescent = static_cast<LONG>(m.descent);
  metrics->tmInternalLeading = std::max(0L, static_cast<long>(m.height - font.pixel_size));
  metrics->tmAveCharWidth = static_cast<LONG>(WidthOf(font, "x"));
  metrics->tmMaxCharWidth = static_cast<LONG>(std::ceil(font.pixel_size));
  // A weight of 0 in a LOGFONT means "don't care", so it is reported as normal.
  metrics->tmWeight = font.logfont.lfWeight ? font.logfont.lfWeight : FW_NORMAL;
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmItalic = font.logfont.lfItalic;
  metrics->tmUnderlined = font.logfont.lfUnderline;
  metrics->tmStruckOut = font.logfont.lfStrikeOut;
  metrics->tmPitchAndFamily = VARIABLE_PITCH | FF_DONTCARE;
  metrics->tmCharSet = GB2312_CHARSET;
  return TRUE;
}

// The face is lent: no reference is added, so a caller that keeps it beyond the font's life must
// take its own. On failure `pixel_size` is left as it was.
cairo_font_face_t* win32::GetFontFace(HFONT font, double* pixel_size) {
  GdiObject* object = FindGdi(font, GdiKind::font);
  if (!object) return nullptr;
  if (pixel_size) *pixel_size = object->font.pixel_size;
  return object->font.face;
}
