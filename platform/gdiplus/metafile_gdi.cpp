// The GDI records of enhanced metafiles and WMF: a device context's state (mapping,
// world transform, selected pen, brush and font, colours, clip, path) and the records
// that draw with it.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/metafile_canvas.h"
#include "platform/win32/codepage.h"

using namespace Gdiplus;

namespace gdiplus_metafile {

namespace {

// The values are the mode numbers found in the records. The records accept a mode by testing the
// range from kMmText to kMmAnisotropic, so the list must stay without gaps.
enum MapMode { kMmText = 1, kMmLoMetric, kMmHiMetric, kMmLoEnglish, kMmHiEnglish, kMmTwips, kMmIsotropic, kMmAnisotropic };
// Set in an object index to name a stock object instead of a table slot: 0x80000005 is stock
// object 5, the empty brush.
constexpr std::uint32_t kStockObject = 0x80000000u;
// These are values of a pen style's low four bits, so styles are masked with 0xf before they are
// compared.
constexpr int kPsNull = 5, kPsInsideFrame = 6, kPsUserStyle = 7;
constexpr int kPsGeometric = 0x10000;
constexpr std::uint32_t kMaxStyleEntries = 64;
constexpr int kBsSolid = 0, kBsNull = 1, kBsHatched = 2;
constexpr int kOpaque = 2;
constexpr int kWinding = 2;
constexpr int kHalftone = 4;  // the stretch mode that filters
// The values share bits: centre (6) contains right (2), and baseline (24) contains bottom (8).
// Tests must therefore compare all the bits of centre and baseline before trying the smaller
// value.
constexpr std::uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr std::uint32_t kEtoOpaque = 2, kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000;
// Bounds the memory that a metafile can claim by saving states over and over; the point limit
// below does the same for point arrays.
constexpr std::size_t kMaxSaved = 1024;
constexpr std::uint32_t kMaxPoints = 1u << 20;

// `style` packs several things: the dash kind in the low four bits, the cap under 0xf00, the join
// under 0xf000 and the geometric flag. The colour is a COLORREF, turned into ARGB only when
// drawing.
struct GdiPen {
  int style = 0;
  double width = 0;
  std::uint32_t color = 0;
  // Dash and gap lengths of a user style: logical units for a geometric pen, device
  // pixels for a cosmetic one.
  std::vector<double> user_style;
};
struct GdiBrush {
  int style = kBsSolid;
  std::uint32_t color = 0xffffff;
};
struct GdiFont {
  // Positive is the height of the character cell, negative the em height, and 0 lets TextOut
  // choose a size.
  double height = 0;
  // Tenths of a degree, counter-clockwise.
  int escapement = 0;
  int weight = 400;
  bool italic = false, underline = false, strike_out = false;
  std::u16string face;
};
// One slot of the object table. `kind` tells which of the three descriptions counts, and Empty
// marks a slot that a WMF record may take.
struct GdiObject {
  enum class Kind { Empty, Pen, Brush, Font, Other } kind = Kind::Empty;
  GdiPen pen;
  GdiBrush brush;
  GdiFont font;
};

// All that SaveDc and RestoreDc carry. Selected objects are held as copies, so deleting or
// replacing a table slot leaves the selected pen, brush or font as it was. Paths and the object
// table are not part of it and survive a restore.
struct DcState {
  int map_mode = kMmText;
  double window_org[2] = {0, 0}, window_ext[2] = {1, 1}, viewport_org[2] = {0, 0}, viewport_ext[2] = {1, 1};
  cairo_matrix_t world{1, 0, 0, 1, 0, 0};
  GdiPen pen;
  GdiBrush brush;
  GdiFont font;
  std::uint32_t text_color = 0, bk_color = 0xffffff;
  int bk_mode = kOpaque;
  int fill_mode = 1;
  int stretch_mode = 1;
  std::uint32_t text_align = 0;
  double x = 0, y = 0;  // the current position
  // Copies of the state share this region, so it is replaced and never changed in place.
  SharedRegion clip;    // device pixels; none when empty
};

// Builds the object afresh at each call, starting from the defaults: index 3 gives a solid brush
// of 0x404040, index 7 a black pen of width 0, and the font indices a font without a face. Unknown
// indices become Other, which selecting ignores.
GdiObject StockObject(std::uint32_t index) {
  GdiObject o;
  switch (index) {
    case 0: case 1: case 2: case 3: case 4: case 18: {  // white, light grey, grey, dark grey, black, DC brush
      static const std::uint32_t greys[] = {0xffffff, 0xc0c0c0, 0x808080, 0x404040, 0x000000};
      o.kind = GdiObject::Kind::Brush;
      o.brush.color = index < 5 ? greys[index] : 0xffffff;
      break;
    }
    case 5: o.kind = GdiObject::Kind::Brush, o.brush.style = kBsNull; break;
    case 6: o.kind = GdiObject::Kind::Pen, o.pen.color = 0xffffff; break;
    case 7: case 19: o.kind = GdiObject::Kind::Pen; break;
    case 8: o.kind = GdiObject::Kind::Pen, o.pen.style = kPsNull; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: o.kind = GdiObject::Kind::Font; break;
    default: o.kind = GdiObject::Kind::Other; break;
  }
  return o;
}

// Mode 5, plain copying, and unknown values both replace the clip.
CombineMode CombineOf(std::uint32_t rgn_mode) {
  switch (rgn_mode) {
    case 1: return CombineModeIntersect;
    case 2: return CombineModeUnion;
    case 3: return CombineModeXor;
    case 4: return CombineModeExclude;
    default: return CombineModeReplace;
  }
}

// No cap bits set means round, so round is the default here and not flat.
GpLineCap CapOf(int style) {
  switch (style & 0xf00) {
    case 0x100: return LineCapSquare;
    case 0x200: return LineCapFlat;
    default: return LineCapRound;
  }
}

GpLineJoin JoinOf(int style) {
  switch (style & 0xf000) {
    case 0x1000: return LineJoinBevel;
    case 0x2000: return LineJoinMiter;
    default: return LineJoinRound;
  }
}

}  // namespace

// All that playing the records needs: the device context, its saved copies, the object table and
// the paths. The metafile and the canvas are borrowed and must outlive it. Records change `dc`
// only; the canvas learns of it through Prepare.
struct GdiRecords::State {
  // The table size comes from the metafile and is capped, which bounds what is allocated for it.
  State(const Metafile& m, Canvas& c) : mf(m), canvas(c), objects(std::min<std::uint32_t>(m.object_slots, 65535)) {
    if (mf.format == Format::WmfPlaceable) {
      // The picture's box is the viewport; the records' window maps onto it.
      dc.map_mode = kMmAnisotropic;
      // Window and viewport start out equal, so the first mapping has scale 1. When a record then
      // sets a window extent of 2000 over a box 1000 wide, the scale becomes 0.5 and the drawing
      // still fills the box.
      dc.window_org[0] = dc.viewport_org[0] = mf.bbox_left;
      dc.window_org[1] = dc.viewport_org[1] = mf.bbox_top;
      dc.window_ext[0] = dc.viewport_ext[0] = mf.bbox_right - mf.bbox_left;
      dc.window_ext[1] = dc.viewport_ext[1] = mf.bbox_bottom - mf.bbox_top;
    }
  }

  const Metafile& mf;
  Canvas& canvas;
  DcState dc;
  // The oldest state comes first and the newest last.
  std::vector<DcState> saved;
  std::vector<GdiObject> objects;
  std::unique_ptr<Shape> path;  // open between BEGINPATH and ENDPATH
  std::unique_ptr<Shape> closed_path;  // ended, waiting to be filled, stroked or clipped with
  // Set and cleared together with `path`; shapes are collected only while both are there.
  bool in_path = false;

  // Logical coordinates to metafile pixels: world transform, then the window-to-viewport mapping.
  cairo_matrix_t ToMetafile() const {
    double sx = 1, sy = 1;
    double per_inch_x = mf.dpi_x, per_inch_y = mf.dpi_y;
    // A window extent of 0 gives scale 1 instead of a division by zero.
    auto ratio = [](double viewport, double window) { return window != 0 ? viewport / window : 1.0; };
    switch (dc.map_mode) {
      // The fixed modes count in parts of an inch (254 tenths of a millimetre here) and have y
      // pointing up, hence the negative sy. At 96 dpi, 254 units are 96 pixels.
      case kMmLoMetric: sx = per_inch_x / 254, sy = -per_inch_y / 254; break;
      case kMmHiMetric: sx = per_inch_x / 2540, sy = -per_inch_y / 2540; break;
      case kMmLoEnglish: sx = per_inch_x / 100, sy = -per_inch_y / 100; break;
      case kMmHiEnglish: sx = per_inch_x / 1000, sy = -per_inch_y / 1000; break;
      case kMmTwips: sx = per_inch_x / 1440, sy = -per_inch_y / 1440; break;
      case kMmIsotropic: {
        sx = ratio(dc.viewport_ext[0], dc.window_ext[0]);
        sy = ratio(dc.viewport_ext[1], dc.window_ext[1]);
        // Both axes take the smaller scale, each with its own sign: scales of -2 and 1 become -1
        // and 1, so mirroring is kept while the proportions stay equal.
        double both = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(both, sx), sy = std::copysign(both, sy);
        break;
      }
      case kMmAnisotropic:
        sx = ratio(dc.viewport_ext[0], dc.window_ext[0]);
        sy = ratio(dc.viewport_ext[1], dc.window_ext[1]);
        break;
      default: break;
    }
    cairo_matrix_t mapping, m;
    // The offset puts the window origin on the viewport origin. With scale 2, window origin 10 and
    // viewport origin 100, the offset is 80 and x = 10 lands on 100.
    cairo_matrix_init(&mapping, sx, 0, 0, sy, dc.viewport_org[0] - dc.window_org[0] * sx,
                      dc.viewport_org[1] - dc.window_org[1] * sy);
    // cairo applies the first matrix of a product first, so the world transform acts before the
    // mapping. Swapping the two would scale the world's translation wrongly.
    cairo_matrix_multiply(&m, &dc.world, &mapping);
    cairo_matrix_t to_pixels;
    // Moves the frame's upper-left corner to pixel (0, 0).
    cairo_matrix_init_translate(&to_pixels, -mf.frame_left, -mf.frame_top);
    cairo_matrix_multiply(&m, &m, &to_pixels);
    return m;
  }

  // Must run before drawing or measuring an area, because records that change the mapping, the
  // world transform or the clip do not touch the canvas themselves.
  void Prepare() { canvas.Use(ToMetafile(), dc.clip.get()); }

  PenLook Pen() const {
    PenLook look;
    look.color = ArgbOf(dc.pen.color);
    look.width = dc.pen.width;
    int dash = dc.pen.style & 0xf;
    // Dash kinds 1 to 4 have the same numbers in GDI and GDI+, so a cast is enough.
    if (dash >= 1 && dash <= 4) look.dash_style = static_cast<GpDashStyle>(dash);
    if (dash == kPsUserStyle) look.dashes = UserDashes();
    // Thin pens keep the flat caps and mitred joins of PenLook; the caps and joins of the style
    // apply to wider ones.
    if (look.width > 1) {
      look.start_cap = look.end_cap = CapOf(dc.pen.style);
      look.join = JoinOf(dc.pen.style);
    }
    if (dash == kPsInsideFrame) look.alignment = PenAlignmentInset;
    return look;
  }
  bool HasPen() const { return (dc.pen.style & 0xf) != kPsNull; }
  // A user style in units of the pen's width, as strokes take dashes: a cosmetic pen is one
  // device pixel wide, so its pixels are already those units; a geometric pen thinner than
  // a pixel is stroked a pixel wide, so its logical units are measured against that.
  // Solid when nothing is dashed.
  std::vector<REAL> UserDashes() const {
    const std::vector<double>& entries = dc.pen.user_style;
    bool geometric = (dc.pen.style & kPsGeometric) && dc.pen.width > 0;
    const cairo_matrix_t& to_device = canvas.graphics().world;
    // Reads the mapping from the canvas, so Prepare has to come before Pen. A mapping without
    // extent along x gives infinity, which the next line leaves out.
    double pixel = 1 / std::hypot(to_device.xx, to_device.yx);  // in logical units, along x as strokes measure
    // For a geometric pen 4 units wide, entries of 8 and 4 become dashes of 2 and 1 pen widths.
    double unit = geometric ? std::max(dc.pen.width, std::isfinite(pixel) ? pixel : 0.0) : 1, total = 0;
    for (double e : entries) total += e;
    // Written as !(total > 0) so that a total that is not a number also ends up solid.
    if (entries.empty() || !(total > 0) || !std::isfinite(total / unit)) return {};
    // A dash of no length is a dot of the caps alone: kept as the shortest dash a stroke takes.
    std::vector<REAL> dashes;
    for (double e : entries) dashes.push_back(static_cast<REAL>(std::max(e / unit, total / unit * 1e-3)));
    // An odd count repeats with dashes and gaps swapped.
    if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    return dashes;
  }
  // Style 3 paints nothing here, just like the null brush.
  bool HasBrush() const { return dc.brush.style != kBsNull && dc.brush.style != 3; }

  // A shape goes into the open path, or is filled and outlined at once.
  void Draw(Shape& shape, bool fill) {
    // The fill mode is taken when the shape is drawn. The interior goes first, so that the outline
    // lies on top of its edge.
    shape.SetFillMode(dc.fill_mode == kWinding ? FillModeWinding : FillModeAlternate);
    Prepare();
    if (fill && HasBrush()) canvas.Fill(shape, ArgbOf(dc.brush.color));
    if (HasPen()) canvas.Stroke(shape, Pen());
  }
  // Gives the open path, or a new shape that `scratch` keeps alive for the caller. Finish must
  // follow with the same shape.
  Shape& Target(std::unique_ptr<Shape>& scratch) {
    if (in_path && path) return *path;
    scratch = std::make_unique<Shape>();
    return *scratch;
  }
  // The address tells whether the shape is the open path. If so nothing is drawn yet: the outline
  // waits for a record that fills, strokes or clips with the closed path.
  void Finish(Shape& shape, bool fill) {
    if (in_path && &shape == path.get()) return;
    Draw(shape, fill);
  }

  // Takes over `area` and destroys it. Having no clip stands for the infinite region, so
  // intersecting with it yields just the area. An existing clip is copied first, since saved
  // states may share it.
  void Combine(cairo_region_t* area, CombineMode mode) {
    cairo_region_t* clip = dc.clip ? cairo_region_copy(dc.clip.get()) : gdiplus::InfiniteRegion();
    gdiplus::CombineRegions(clip, area, mode);
    cairo_region_destroy(area);
    dc.clip = Share(clip);
  }
  // The corners may come in any order. The rectangle becomes device pixels under the mapping of
  // this moment, so later mapping changes do not move the clip.
  void ClipRect(double left, double top, double right, double bottom, CombineMode mode) {
    Prepare();
    Combine(canvas.AreaOfRect(std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                              std::fabs(bottom - top)),
            mode);
  }

  // Indices come straight from the records, so one beyond the table gives null and callers skip
  // the record.
  GdiObject* Slot(std::uint32_t index) { return index < objects.size() ? &objects[index] : nullptr; }
  void Select(std::uint32_t index) {
    // Declared outside the branch because `o` may point at it until the end of the function.
    GdiObject stock;
    const GdiObject* o = nullptr;
    if (index & kStockObject) {
      stock = StockObject(index & ~kStockObject);
      o = &stock;
    } else {
      o = Slot(index);
    }
    if (o == nullptr) return;
    switch (o->kind) {
      case GdiObject::Kind::Pen: dc.pen = o->pen; break;
      case GdiObject::Kind::Brush: dc.brush = o->brush; break;
      case GdiObject::Kind::Font: dc.font = o->font; break;
      default: break;
    }
  }
  // Makes the slot Empty, so that new_object in PlayWmf can hand it out again.
  void Delete(std::uint32_t index) {
    if (GdiObject* o = Slot(index)) *o = GdiObject();
  }
  // Beyond the limit a save is silently dropped, and later restores then count from the states
  // that were kept.
  void SaveDc() {
    if (saved.size() < kMaxSaved) saved.push_back(dc);
  }
  // Takes the chosen state and drops it together with all newer ones. With three states saved, -1
  // gives keep = 2, the newest, and 1 gives keep = 0, the oldest; -4 gives SIZE_MAX and is
  // ignored. The value is widened before it is negated because the smallest int has no positive
  // counterpart.
  void RestoreDc(int which) {
    // Negative counts back from the newest; positive names a saved level from 1.
    std::size_t keep = which < 0 ? (static_cast<std::size_t>(-static_cast<long long>(which)) <= saved.size()
                                        ? saved.size() - static_cast<std::size_t>(-static_cast<long long>(which))
                                        : SIZE_MAX)
                                 : static_cast<std::size_t>(which) - 1;
    if (which == 0 || keep >= saved.size()) return;
    dc = saved[keep];
    saved.resize(keep);
  }

  // Text at a reference point in logical coordinates, with optional per-character advances.
  void TextOut(double x, double y, const std::u16string& text, const std::vector<double>& dx, std::uint32_t options,
               const double* opaque_box) {
    // Without characters nothing is drawn, not even the opaque box.
    if (text.empty()) return;
    Prepare();
    if ((options & kEtoOpaque) && opaque_box != nullptr) {
      Shape box;
      box.Rectangle(opaque_box[0], opaque_box[1], opaque_box[2], opaque_box[3]);
      canvas.Fill(box, ArgbOf(dc.bk_color));
    }
    bool update_cp = (dc.text_align & kTaUpdateCp) != 0;
    // With this alignment flag the current position replaces the reference point of the record.
    if (update_cp) x = dc.x, y = dc.y;
    FontLook font;
    font.face = dc.font.face;
    double height = dc.font.height;
    // This size is provisional for a cell height and is corrected below; a height of 0 falls back
    // to 12.
    font.size = std::fabs(height) > 0 ? std::fabs(height) : 12;
    font.style = (dc.font.weight >= 600 ? FontStyleBold : 0) | (dc.font.italic ? FontStyleItalic : 0) |
                 (dc.font.underline ? FontStyleUnderline : 0) | (dc.font.strike_out ? FontStyleStrikeout : 0);
    // Asked before any metrics are taken, so a font that is too large is never measured or drawn.
    if (!canvas.FontFits(font, nullptr)) return;
    double ascent = 0, descent = 0;
    canvas.FontMetrics(font, &ascent, &descent);
    if (height > 0 && ascent + descent > 0) {  // a cell height: the em is the part without internal leading
      // Scales the em so that ascent and descent together fill the cell: if height 20 at size 20
      // measures 24, the size becomes 20 * 20 / 24, about 16.7. The metrics are read again because
      // the alignment below depends on them.
      font.size = height * font.size / (ascent + descent);
      canvas.FontMetrics(font, &ascent, &descent);
    }
    // With advances each character has its place; without them the font sets the run.
    bool have_dx = dx.size() >= text.size();
    // One position for each character with advances, otherwise a single start for the whole run.
    std::vector<PointF> positions(have_dx ? text.size() : 1, PointF{0, 0});
    double advance = 0;
    if (have_dx) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        // A character stands at the sum of the advances before it: advances 5, 7 and 6 give
        // positions 0, 5 and 12 and a total of 18.
        positions[i].X = static_cast<REAL>(advance);
        advance += dx[i];
      }
    } else {
      advance = canvas.TextWidth(text, font);
    }
    // Glyphs are placed by their baseline, while by default the reference point is the top of the
    // cell; the baseline therefore lies one ascent lower.
    double shift_x = 0, shift_y = ascent;
    // Centre is tested first, with all its bits, because it contains the bit for right.
    if ((dc.text_align & kTaCenter) == kTaCenter) shift_x = -advance / 2;
    else if (dc.text_align & kTaRight) shift_x = -advance;
    // Baseline likewise goes before bottom, whose bit it contains. For bottom the baseline rises
    // by the descent, so that the cell ends at the reference point.
    if ((dc.text_align & kTaBaseline) == kTaBaseline) shift_y = 0;
    else if (dc.text_align & kTaBottom) shift_y = -descent;
    for (PointF& p : positions) p.X += static_cast<REAL>(shift_x), p.Y += static_cast<REAL>(shift_y);
    // The glyphs stand upright whatever the mapping's direction, turned by the escapement.
    cairo_matrix_t local;
    cairo_matrix_init_translate(&local, x, y);
    const cairo_matrix_t& m = canvas.to_metafile();
    // A negative determinant means that the mapping mirrors, as the metric modes with y pointing
    // up do. Flipping y once more keeps the letters from appearing upside down.
    if (m.xx * m.yy - m.xy * m.yx < 0) cairo_matrix_scale(&local, 1, -1);
    // 1800 tenths of a degree make half a turn. The sign is negative because positive angles turn
    // clockwise where y points down.
    if (dc.font.escapement != 0) cairo_matrix_rotate(&local, -static_cast<double>(dc.font.escapement) * M_PI / 1800);
    // Skipped when the record asked for its own opaque box, so the background is not painted
    // twice.
    if (dc.bk_mode == kOpaque && !(options & kEtoOpaque)) {  // the text's cell box in the background colour
      double corners[4][2] = {{shift_x, shift_y - ascent}, {shift_x + advance, shift_y - ascent},
                              {shift_x + advance, shift_y + descent}, {shift_x, shift_y + descent}};
      Shape box;
      for (auto& c : corners) {
        // The corners go through the same transform as the glyphs, so the box turns with the
        // escapement.
        cairo_matrix_transform_point(&local, &c[0], &c[1]);
        box.LineTo(c[0], c[1]);
      }
      box.Close();
      canvas.Fill(box, ArgbOf(dc.bk_color));
    }
    canvas.Glyphs(text, positions, font, ArgbOf(dc.text_color), (options & kEtoGlyphIndex) != 0, &local);
    // Moves the position along x by the whole advance, so that the next text record continues
    // there.
    if (update_cp) dc.x = x + advance;
  }
};

GdiRecords::GdiRecords(const Metafile& metafile, Canvas& canvas)
    : state_(std::make_unique<State>(metafile, canvas)) {}

// Defined here because destroying the unique_ptr needs the complete State.
GdiRecords::~GdiRecords() = default;

namespace {

// Points of a POLY* record: 32-bit (POINTL) or 16-bit (POINTS) pairs from `at`.
bool ReadPoints(Bytes& b, std::size_t at, std::uint32_t count, bool small, std::vector<double>& out) {
  // Fills `out` with x and y in turn, so point i is at 2 * i and 2 * i + 1. Three 16-bit points
  // take 12 bytes and give 6 numbers.
  std::size_t each = small ? 4 : 8;
  // The count is checked against the limit and the data before the vector is sized by it.
  if (count > kMaxPoints || !b.Has(at, static_cast<std::size_t>(count) * each)) return false;
  out.resize(static_cast<std::size_t>(count) * 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t p = at + i * each;
    out[2 * i] = small ? b.I16(p) : b.I32(p);
    out[2 * i + 1] = small ? b.I16(p + 2) : b.I32(p + 4);
  }
  return true;
}

// Stops at the first zero unit or after `units` units, as a face that fills its whole field has no
// terminator.
std::u16string FaceOf(Bytes& b, std::size_t at, std::size_t units) {
  std::u16string face;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t c = b.U16(at + 2 * i);
    if (c == 0) break;
    face.push_back(c);
  }
  return face;
}

// A font from the fields of a LOGFONT; italic, underline and strike-out are bytes from `flags_at`.
GdiObject FontObject(double height, int escapement, int weight, Bytes& b, std::size_t flags_at, std::u16string face) {
  // The three flags lie in consecutive bytes in both formats, so EMF and WMF share this and differ
  // in `flags_at` alone.
  GdiObject o;
  o.kind = GdiObject::Kind::Font;
  o.font.height = height;
  o.font.escapement = escapement;
  o.font.weight = weight;
  o.font.italic = b.U8(flags_at) != 0;
  o.font.underline = b.U8(flags_at + 1) != 0;
  o.font.strike_out = b.U8(flags_at + 2) != 0;
  o.font.face = std::move(face);
  return o;
}

}  // namespace

// Plays one enhanced record on the device context. `data` starts after the record's type and size,
// so all offsets below are 8 less than when counted from the record's start. Records that set
// state change `dc`; drawing records build a shape through Target and Finish. A record that is too
// short or names an unknown slot is mostly dropped without effect.
void GdiRecords::PlayEmf(std::int32_t type, const std::uint8_t* data, std::uint32_t size) {
  State& s = *state_;
  Bytes b(data, size);
  DcState& dc = s.dc;
  std::unique_ptr<Shape> scratch;
  // Offsets inside a record count from its start, 8 bytes before its data.
  auto at_record = [&](std::uint32_t offset, std::uint32_t length) -> const std::uint8_t* {
    // An offset below 8 would point into the record's header. An offset of 108, for example, reads
    // from data position 100.
    if (offset < 8 || length == 0) return nullptr;
    return b.At(offset - 8, length);
  };
  switch (type) {
    case 2: case 3: case 4: case 5: case 6:          // POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO
    case 85: case 86: case 87: case 88: case 89: {  // the same with 16-bit points
      bool small = type >= 85;
      // Folds the 16-bit types onto the 32-bit ones: 86 - 83 is 3, POLYGON.
      int kind = small ? type - 83 : type;
      std::vector<double> p;
      // A bounding box fills the first 16 bytes, then come the count and the points.
      if (!ReadPoints(b, 20, b.U32(16), small, p) || b.bad() || p.empty()) return;
      Shape& shape = s.Target(scratch);
      std::size_t n = p.size() / 2, i = 0;
      bool to = kind == 5 || kind == 6;
      if (to) {
        // The "to" forms continue from the current position. Inside a path that already has points
        // the outline just goes on, since a move would break the figure.
        if (!shape.has_point() || !s.in_path) shape.MoveTo(dc.x, dc.y);
      } else {
        // A curve needs a start and three more points.
        if (kind == 2 && n < 4) return;
        shape.MoveTo(p[0], p[1]);
        i = 1;
      }
      if (kind == 2 || kind == 5) {
        // Each curve takes three points and starts where the last one ended. Points left over are
        // ignored: with n = 8 and i = 1 there are two curves, and the last point is unused.
        for (; i + 3 <= n; i += 3) shape.CurveTo(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3], p[2 * i + 4], p[2 * i + 5]);
      } else {
        for (; i < n; ++i) shape.LineTo(p[2 * i], p[2 * i + 1]);
      }
      if (kind == 3) shape.Close();
      // Only the "to" forms move the current position.
      if (to) dc.x = shape.last_x(), dc.y = shape.last_y();
      s.Finish(shape, kind == 3);
      return;
    }
    case 7: case 8: case 90: case 91: {  // POLYPOLYLINE, POLYPOLYGON (32- and 16-bit)
      bool small = type >= 90, polygon = type == 8 || type == 91;
      std::uint32_t polys = b.U32(16), total = b.U32(20);
      // The point counts of the figures start at 24, with the points of all figures behind them.
      if (b.bad() || polys > kMaxPoints || !b.Has(24, static_cast<std::size_t>(polys) * 4)) return;
      std::vector<double> p;
      if (!ReadPoints(b, 24 + static_cast<std::size_t>(polys) * 4, total, small, p)) return;
      Shape& shape = s.Target(scratch);
      std::size_t next = 0;
      for (std::uint32_t k = 0; k < polys; ++k) {
        std::uint32_t count = b.U32(24 + 4 * k);
        // `next` never exceeds `total`, so the subtraction cannot wrap, and a count that claims
        // more points than remain ends the record.
        if (count > total - next) return;
        for (std::uint32_t i = 0; i < count; ++i, ++next) {
          if (i == 0) shape.MoveTo(p[2 * next], p[2 * next + 1]);
          else shape.LineTo(p[2 * next], p[2 * next + 1]);
        }
        if (polygon) shape.Close();
      }
      s.Finish(shape, polygon);
      return;
    }
    // Extents and origins are only stored here; ToMetafile uses them at the next Prepare, and the
    // fixed modes ignore the extents.
    case 9: dc.window_ext[0] = b.I32(0), dc.window_ext[1] = b.I32(4); return;
    case 10: dc.window_org[0] = b.I32(0), dc.window_org[1] = b.I32(4); return;
    case 11: dc.viewport_ext[0] = b.I32(0), dc.viewport_ext[1] = b.I32(4); return;
    case 12: dc.viewport_org[0] = b.I32(0), dc.viewport_org[1] = b.I32(4); return;
    case 17: {
      std::uint32_t mode = b.U32(0);
      // An unknown mode leaves the old one in force.
      if (mode >= kMmText && mode <= kMmAnisotropic) dc.map_mode = static_cast<int>(mode);
      return;
    }
    case 18: dc.bk_mode = static_cast<int>(b.U32(0)); return;
    case 19: dc.fill_mode = static_cast<int>(b.U32(0)); return;
    case 21: dc.stretch_mode = static_cast<int>(b.U32(0)); return;
    case 22: dc.text_align = b.U32(0); return;
    case 24: dc.text_color = b.U32(0); return;
    case 25: dc.bk_color = b.U32(0); return;
    case 27: dc.x = b.I32(0), dc.y = b.I32(4);  // MOVETOEX
      // In an open path the move also starts a new figure there.
      if (s.in_path && s.path && !b.bad()) s.path->MoveTo(dc.x, dc.y);
      return;
    case 29: case 30: {  // EXCLUDECLIPRECT, INTERSECTCLIPRECT
      double r[4] = {static_cast<double>(b.I32(0)), static_cast<double>(b.I32(4)), static_cast<double>(b.I32(8)),
                     static_cast<double>(b.I32(12))};
      if (!b.bad()) s.ClipRect(r[0], r[1], r[2], r[3], type == 30 ? CombineModeIntersect : CombineModeExclude);
      return;
    }
    case 33: s.SaveDc(); return;
    case 34: if (!b.Has(0, 4)) return; s.RestoreDc(b.I32(0)); return;
    case 35: case 36: {  // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM
      cairo_matrix_t m;
      cairo_matrix_init(&m, b.F32(0), b.F32(4), b.F32(8), b.F32(12), b.F32(16), b.F32(20));
      // Setting the transform is treated as mode 4, replacement, so both records share the code
      // below.
      std::uint32_t mode = type == 35 ? 4 : b.U32(24);
      if (b.bad() || !gdiplus::FiniteValues({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})) return;
      // Mode 2 puts the new matrix before the current one, so points pass through it first; mode 3
      // puts it after. With a world that scales by 2, a translation by 10 moves the drawing by 20
      // in mode 2 and by 10 in mode 3.
      if (mode == 1) cairo_matrix_init_identity(&dc.world);
      else if (mode == 2) cairo_matrix_multiply(&dc.world, &m, &dc.world);
      else if (mode == 3) cairo_matrix_multiply(&dc.world, &dc.world, &m);
      else if (mode == 4) dc.world = m;
      return;
    }
    case 37: s.Select(b.U32(0)); return;
    case 38: {  // CREATEPEN
      GdiObject* o = s.Slot(b.U32(0));
      if (o == nullptr || !b.Has(0, 20)) return;
      o->kind = GdiObject::Kind::Pen;
      // The width is stored as a point; its x at 8 is used and its y at 12 skipped.
      o->pen = GdiPen{static_cast<int>(b.U32(4)), static_cast<double>(b.I32(8)), b.U32(16), {}};
      return;
    }
    case 95: {  // EXTCREATEPEN
      GdiObject* o = s.Slot(b.U32(0));
      if (o == nullptr || !b.Has(0, 40)) return;
      o->kind = GdiObject::Kind::Pen;
      o->pen = GdiPen{static_cast<int>(b.U32(20)), static_cast<double>(b.U32(24)), b.U32(32), {}};
      // A pen made with a null brush draws nothing, so it is turned into the null style that
      // HasPen tests.
      if (b.U32(28) == kBsNull) o->pen.style = kPsNull;
      if (!(b.U32(20) & kPsGeometric)) o->pen.width = 0;  // a cosmetic pen is one pixel wide
      std::uint32_t entries = b.U32(40);
      // Too many entries, or entries missing from the data, leave the list empty, and UserDashes
      // then gives a solid line.
      if ((o->pen.style & 0xf) == kPsUserStyle && entries <= kMaxStyleEntries && b.Has(44, entries * 4))
        for (std::uint32_t i = 0; i < entries; ++i) o->pen.user_style.push_back(b.U32(44 + 4 * i));
      return;
    }
    case 39: {  // CREATEBRUSHINDIRECT
      GdiObject* o = s.Slot(b.U32(0));
      if (o == nullptr || !b.Has(0, 16)) return;
      o->kind = GdiObject::Kind::Brush;
      o->brush = GdiBrush{static_cast<int>(b.U32(4)), b.U32(8)};
      if (o->brush.style == kBsHatched) o->brush.style = kBsSolid;  // hatches are filled in their colour
      return;
    }
    case 93: case 94: {  // mono and DIB pattern brushes: kept as objects, drawn as grey
      GdiObject* o = s.Slot(b.U32(0));
      if (o == nullptr) return;
      o->kind = GdiObject::Kind::Brush;
      // The pattern itself is not read; a middle grey stands in for it.
      o->brush = GdiBrush{kBsSolid, 0x808080};
      return;
    }
    case 82: {  // EXTCREATEFONTINDIRECTW
      GdiObject* o = s.Slot(b.U32(0));
      // The slot index takes 4 bytes. The 92 bytes after it are 28 bytes of font fields and a face
      // name of 32 units of 2 bytes.
      if (o == nullptr || !b.Has(0, 4 + 92)) return;
      *o = FontObject(b.I32(4), b.I32(12), b.I32(20), b, 24, FaceOf(b, 32, 32));
      return;
    }
    case 48: case 49: {  // SELECTPALETTE is harmless; CREATEPALETTE takes a slot
      // The slot is marked as taken, but selecting it changes nothing.
      if (type == 49)
        if (GdiObject* o = s.Slot(b.U32(0))) o->kind = GdiObject::Kind::Other;
      return;
    }
    case 40: s.Delete(b.U32(0)); return;
    case 42: case 43: case 44: {  // ELLIPSE, RECTANGLE, ROUNDRECT
      double l = b.I32(0), t = b.I32(4), r = b.I32(8), btm = b.I32(12);
      if (b.bad()) return;
      Shape& shape = s.Target(scratch);
      if (type == 42) shape.Ellipse(l, t, r, btm);
      else if (type == 43) shape.Rectangle(l, t, r, btm);
      else {
        // The record gives the full width and height of the corner ellipse. Half of each is the
        // radius, limited to half the box: in a box 100 wide, a corner of 40 gives 20 and one of
        // 300 gives 50.
        double w = std::min(std::fabs(b.I32(16)) / 2.0, std::fabs(r - l) / 2),
               h = std::min(std::fabs(b.I32(20)) / 2.0, std::fabs(btm - t) / 2);
        double x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, btm), y1 = std::max(t, btm);
        // The corners run clockwise from the upper right. The later arcs are connected to what
        // came before, which draws the straight sides between them.
        shape.Arc(x1 - 2 * w, y0, x1, y0 + 2 * h, 270, 90, false);
        shape.Arc(x1 - 2 * w, y1 - 2 * h, x1, y1, 0, 90, true);
        shape.Arc(x0, y1 - 2 * h, x0 + 2 * w, y1, 90, 90, true);
        shape.Arc(x0, y0, x0 + 2 * w, y0 + 2 * h, 180, 90, true);
        shape.Close();
      }
      s.Finish(shape, true);
      return;
    }
    case 45: case 46: case 47: case 55: {  // ARC, CHORD, PIE, ARCTO: counter-clockwise from start to end
      double l = b.I32(0), t = b.I32(4), r = b.I32(8), btm = b.I32(12);
      double sx = b.I32(16), sy = b.I32(20), ex = b.I32(24), ey = b.I32(28);
      if (b.bad()) return;
      double cx = (l + r) / 2, cy = (t + btm) / 2;
      // The start and end points need not lie on the ellipse; what counts is the direction from
      // its centre.
      double start = std::atan2(sy - cy, sx - cx) * 180 / M_PI, end = std::atan2(ey - cy, ex - cx) * 180 / M_PI;
      // A start at 0 and an end at -90 degrees sweep -90. Equal directions give 0, which becomes
      // -360, the whole ellipse.
      double sweep = end - start;
      while (sweep >= 0) sweep -= 360;  // counter-clockwise on screen is negative here
      Shape& shape = s.Target(scratch);
      // A pie begins at the centre, and the connected arc and the closing line make its two
      // straight sides.
      if (type == 47) shape.MoveTo(cx, cy);
      if (type == 55 && !shape.has_point()) shape.MoveTo(dc.x, dc.y);
      shape.Arc(l, t, r, btm, start, sweep, type == 47 || type == 55);
      if (type == 46 || type == 47) shape.Close();
      // ARCTO is the one form here that moves the current position.
      if (type == 55) dc.x = shape.last_x(), dc.y = shape.last_y();
      s.Finish(shape, type == 46 || type == 47);
      return;
    }
    case 54: {  // LINETO
      double x = b.I32(0), y = b.I32(4);
      if (b.bad()) return;
      Shape& shape = s.Target(scratch);
      // Outside a path each line is a shape of its own and needs its start. Inside one, the move
      // is needed only while the path has no point.
      if (!s.in_path || !shape.has_point()) shape.MoveTo(dc.x, dc.y);
      shape.LineTo(x, y);
      dc.x = x, dc.y = y;
      s.Finish(shape, false);
      return;
    }
    // Beginning a path drops one that is still open.
    case 59: s.in_path = true, s.path = std::make_unique<Shape>(); return;
    // From here on shapes are drawn at once again, while the ended path waits for the record that
    // uses it.
    case 60: s.in_path = false, s.closed_path = std::move(s.path); return;
    case 61: if (s.in_path && s.path) s.path->Close(); return;
    case 68: s.in_path = false, s.path.reset(), s.closed_path.reset(); return;
    case 62: case 63: case 64: {  // FILLPATH, STROKEANDFILLPATH, STROKEPATH
      if (!s.closed_path) return;
      Shape& shape = *s.closed_path;
      // Filling closes the figure first, so STROKEANDFILLPATH outlines the closing side too;
      // STROKEPATH leaves it open.
      if (type != 64) shape.Close();
      shape.SetFillMode(dc.fill_mode == kWinding ? FillModeWinding : FillModeAlternate);
      s.Prepare();
      if (type != 64 && s.HasBrush()) s.canvas.Fill(shape, ArgbOf(dc.brush.color));
      if (type != 62 && s.HasPen()) s.canvas.Stroke(shape, s.Pen());
      // The path is used up: a second fill or stroke without a new path does nothing.
      s.closed_path.reset();
      return;
    }
    case 67: {  // SELECTCLIPPATH
      if (!s.closed_path) return;
      s.closed_path->Close();
      s.closed_path->SetFillMode(dc.fill_mode == kWinding ? FillModeWinding : FillModeAlternate);
      s.Prepare();
      // The area is worked out under the current mapping, and Combine takes it over and destroys
      // it.
      s.Combine(s.canvas.AreaOf(*s.closed_path), CombineOf(b.U32(0)));
      s.closed_path.reset();
      return;
    }
    case 75: {  // EXTSELECTCLIPRGN: rectangles in device units
      std::uint32_t data_size = b.U32(0), mode = b.U32(4);
      if (b.bad()) return;
      if (data_size == 0) {
        // An empty region with mode 5 removes the clip altogether; other modes with no data change
        // nothing.
        if (mode == 5) dc.clip.reset();
        return;
      }
      std::uint32_t count = b.U32(16);
      // The region data is a 32-byte header at 8 and rectangles of 16 bytes from 40: a size of 64
      // leaves room for two. The count is compared by division, which cannot overflow.
      if (data_size < 32 || count > (data_size - 32) / 16 || !b.Has(40, static_cast<std::size_t>(count) * 16)) return;
      cairo_matrix_t to_pixels;
      cairo_matrix_init_translate(&to_pixels, -s.mf.frame_left, -s.mf.frame_top);
      // The rectangles are already in device units, so the world and window mapping is left out
      // and only the frame's origin is taken off. The canvas keeps this mapping until the next
      // Prepare.
      s.canvas.Use(to_pixels, nullptr);
      cairo_region_t* area = cairo_region_create();
      for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t r = 40 + 16 * i;
        double l = b.I32(r), t = b.I32(r + 4), rr = b.I32(r + 8), bb = b.I32(r + 12);
        cairo_region_t* one = s.canvas.AreaOfRect(l, t, rr - l, bb - t);
        cairo_region_union(area, one);
        cairo_region_destroy(one);
      }
      s.Combine(area, CombineOf(mode));
      return;
    }
    case 76: case 77: case 81: case 80: case 114: {  // BITBLT, STRETCHBLT, STRETCHDIBITS, SETDIBITSTODEVICE, ALPHABLEND
      // Both are x, y, width and height.
      double dst[4], src[4];
      std::uint32_t off_bmi, cb_bmi, off_bits, cb_bits, rop = 0xCC0020;
      if (type == 81 || type == 80) {
        dst[0] = b.I32(16), dst[1] = b.I32(20);
        src[0] = b.I32(24), src[1] = b.I32(28), src[2] = b.I32(32), src[3] = b.I32(36);
        off_bmi = b.U32(40), cb_bmi = b.U32(44), off_bits = b.U32(48), cb_bits = b.U32(52);
        if (type == 81) rop = b.U32(60), dst[2] = b.I32(64), dst[3] = b.I32(68);
        else dst[2] = src[2], dst[3] = src[3];
      } else {
        dst[0] = b.I32(16), dst[1] = b.I32(20), dst[2] = b.I32(24), dst[3] = b.I32(28);
        rop = type == 114 ? 0xCC0020 : b.U32(32);  // an alpha blend keeps its blend function there
        src[0] = b.I32(36), src[1] = b.I32(40);
        off_bmi = b.U32(76), cb_bmi = b.U32(80), off_bits = b.U32(84), cb_bits = b.U32(88);
        bool stretched = type == 77 || type == 114;
        src[2] = stretched ? b.I32(92) : dst[2];
        src[3] = stretched ? b.I32(96) : dst[3];
      }
      if (b.bad()) return;
      s.Prepare();
      if (cb_bmi == 0) {  // no source: the raster operation paints the brush, black or white
        // The operation sits in the third byte: 0xCC0020 gives 0xCC. Only painting with the brush
        // (0xF0), black and white draw anything without a source.
        std::uint32_t op = rop >> 16 & 0xff;
        Shape box;
        box.Rectangle(dst[0], dst[1], dst[0] + dst[2], dst[1] + dst[3]);
        if (op == 0xF0 && s.HasBrush()) s.canvas.Fill(box, ArgbOf(dc.brush.color));
        else if (op == 0x00) s.canvas.Fill(box, 0xff000000);
        else if (op == 0xFF) s.canvas.Fill(box, 0xffffffff);
        return;
      }
      const std::uint8_t* info = at_record(off_bmi, cb_bmi);
      const std::uint8_t* bits = at_record(off_bits, cb_bits);
      // A part that does not lie within the record is passed as null with size 0.
      std::unique_ptr<Picture> picture = PictureFromDib(info, info ? cb_bmi : 0, bits, bits ? cb_bits : 0);
      if (!picture) return;
      double top = src[1];
      Bytes header(info, cb_bmi);
      // In a picture 100 rows high, a source of 30 rows from y = 10 counted from the bottom starts
      // at row 60 from the top. A negative height marks rows stored from the top and needs no
      // change.
      if (cb_bmi >= 12 && header.U32(0) >= 40 && header.I32(8) > 0)  // bottom-up: the source's y counts from the bottom
        top = picture->height() - src[1] - src[3];
      s.canvas.Draw(*picture, dst[0], dst[1], dst[2], dst[3], src[0], top, src[2], src[3], dc.stretch_mode == kHalftone);
      return;
    }
    case 15: {  // SETPIXELV
      double x = b.I32(0), y = b.I32(4);
      std::uint32_t colour = b.U32(8);
      if (b.bad()) return;
      // The pixel is one logical unit square, so it grows and shrinks with the mapping.
      Shape pixel;
      pixel.Rectangle(x, y, x + 1, y + 1);
      s.Prepare();
      s.canvas.Fill(pixel, ArgbOf(colour));
      return;
    }
    case 71: case 74: {  // FILLRGN with a brush of the table, PAINTRGN with the selected one
      // FILLRGN has a brush index at 20, which moves its region data 4 bytes further.
      std::size_t at = type == 71 ? 24 : 20;
      std::uint32_t data_size = b.U32(16);
      GdiBrush brush = dc.brush;
      if (type == 71) {
        GdiObject stock;
        std::uint32_t index = b.U32(20);
        const GdiObject* o = index & kStockObject ? &(stock = StockObject(index & ~kStockObject)) : s.Slot(index);
        if (o == nullptr || o->kind != GdiObject::Kind::Brush) return;
        brush = o->brush;
      }
      std::uint32_t count = b.U32(at + 8);
      // The count is held to what data_size allows first, so count * 16 stays within 32 bits.
      if (b.bad() || data_size < 32 || count > (data_size - 32) / 16 || !b.Has(at + 32, count * 16)) return;
      if (brush.style == kBsNull) return;
      Shape area;
      for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t r = at + 32 + 16 * i;
        area.Rectangle(b.I32(r), b.I32(r + 4), b.I32(r + 8), b.I32(r + 12));
      }
      // Winding keeps overlapping rectangles filled; alternate filling would leave holes where two
      // of them meet.
      area.SetFillMode(FillModeWinding);
      s.Prepare();
      s.canvas.Fill(area, ArgbOf(brush.color));
      return;
    }
    case 83: case 84: {  // EXTTEXTOUTA, EXTTEXTOUTW
      double x = b.I32(28), y = b.I32(32);
      std::uint32_t count = b.U32(36), off_string = b.U32(40), options = b.U32(44), off_dx = b.U32(64);
      double box[4] = {static_cast<double>(b.I32(48)), static_cast<double>(b.I32(52)), static_cast<double>(b.I32(56)),
                       static_cast<double>(b.I32(60))};
      // The limit on the count also keeps the products below, at most 65536 * 8, far within 32
      // bits.
      if (b.bad() || count == 0 || count > 65536) return;
      std::u16string text;
      if (type == 84) {
        const std::uint8_t* chars = at_record(off_string, count * 2);
        if (chars == nullptr) return;
        for (std::uint32_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(chars[2 * i] | chars[2 * i + 1] << 8));
      } else {
        const std::uint8_t* chars = at_record(off_string, count);
        if (chars == nullptr) return;
        text = codepage::GbkToUtf16(std::string_view(reinterpret_cast<const char*>(chars), count));
      }
      std::vector<double> dx;
      // With this option the advances are pairs of x and y. Only the x of each is used, so the
      // step is 8 bytes instead of 4.
      std::uint32_t per = (options & kEtoPdy) ? 2 : 1;
      const std::uint8_t* d = off_dx != 0 ? at_record(off_dx, count * 4 * per) : nullptr;
      if (d != nullptr) {
        Bytes advances(d, count * 4 * per);
        // Kept only for ANSI text, whose advances have to be gathered by byte pairs below.
        const std::uint8_t* chars = type == 83 ? at_record(off_string, count) : nullptr;
        for (std::uint32_t i = 0; i < count; ++i) {
          double advance = advances.I32(i * 4 * per);
          // An ANSI string has an advance per byte: a double-byte character takes both.
          if (chars != nullptr && chars[i] >= 0x81 && chars[i] <= 0xfe && i + 1 < count)
            advance += advances.I32(++i * 4 * per);
          // For the bytes 41 B0 A1 with advances 6, 7 and 7, this adds 6 and then 14, one for each
          // of the two characters.
          dx.push_back(advance);
        }
        // If the conversion gave another number of characters, the advances would land on the
        // wrong ones; without them the font sets the run.
        if (dx.size() != text.size()) dx.clear();
      }
      s.TextOut(x, y, text, dx, options, box);
      return;
    }
    default: return;
  }
}

// Plays one WMF record on the same state as PlayEmf. The parameters are mostly 16-bit and stored
// last one first, so y comes before x and bottom before left. There are no path records here, so
// shapes are drawn at once and Target and Finish are not used.
void GdiRecords::PlayWmf(std::int32_t function, const std::uint8_t* data, std::uint32_t size) {
  State& s = *state_;
  Bytes b(data, size);
  DcState& dc = s.dc;
  std::unique_ptr<Shape> scratch;
  // A new object takes the lowest free slot of the table.
  auto new_object = [&]() -> GdiObject* {
    // Later records name objects by slot number, so the order of filling matters: each creating
    // record must take its slot, even for objects that are never drawn, or the numbers after it
    // would shift.
    for (GdiObject& o : s.objects)
      if (o.kind == GdiObject::Kind::Empty) return &o;
    return nullptr;
  };
  auto box = [&](std::size_t at, double (&r)[4]) {  // bottom, right, top, left
    // Turns the stored order round, so `r` holds left, top, right and bottom.
    r[3] = b.I16(at), r[2] = b.I16(at + 2), r[1] = b.I16(at + 4), r[0] = b.I16(at + 6);
    return !b.bad();
  };
  switch (function) {
    case 0x0201: dc.bk_color = b.U32(0); return;
    case 0x0102: dc.bk_mode = b.U16(0); return;
    case 0x0103: {
      int mode = b.U16(0);
      if (mode >= kMmText && mode <= kMmAnisotropic) dc.map_mode = mode;
      return;
    }
    case 0x0106: dc.fill_mode = b.U16(0); return;
    case 0x0107: dc.stretch_mode = b.U16(0); return;
    case 0x0209: dc.text_color = b.U32(0); return;
    case 0x012E: dc.text_align = b.U16(0); return;
    // The length is tested first, so a record that is too short leaves the old origin; the next
    // records do the same.
    case 0x020B: if (b.Has(0, 4)) dc.window_org[1] = b.I16(0), dc.window_org[0] = b.I16(2); return;
    case 0x020C: if (b.Has(0, 4)) dc.window_ext[1] = b.I16(0), dc.window_ext[0] = b.I16(2); return;
    case 0x020D: if (b.Has(0, 4)) dc.viewport_org[1] = b.I16(0), dc.viewport_org[0] = b.I16(2); return;
    case 0x020E: if (b.Has(0, 4)) dc.viewport_ext[1] = b.I16(0), dc.viewport_ext[0] = b.I16(2); return;
    // Adds to the window origin instead of setting it, so repeated records accumulate.
    case 0x020F: if (b.Has(0, 4)) dc.window_org[1] += b.I16(0), dc.window_org[0] += b.I16(2); return;
    case 0x0214: if (b.Has(0, 4)) dc.y = b.I16(0), dc.x = b.I16(2); return;
    case 0x0213: {  // LINETO
      if (!b.Has(0, 4)) return;
      double y = b.I16(0), x = b.I16(2);
      Shape line;
      line.MoveTo(dc.x, dc.y);
      line.LineTo(x, y);
      dc.x = x, dc.y = y;
      s.Draw(line, false);
      return;
    }
    case 0x0415: case 0x0416: {  // EXCLUDECLIPRECT, INTERSECTCLIPRECT
      double r[4];
      if (box(0, r)) s.ClipRect(r[0], r[1], r[2], r[3], function == 0x0416 ? CombineModeIntersect : CombineModeExclude);
      return;
    }
    case 0x0418: case 0x041B: case 0x061C: {  // ELLIPSE, RECTANGLE, ROUNDRECT
      // ROUNDRECT has its corner size in the first 4 bytes. It is not read: the shape is drawn
      // with square corners.
      std::size_t at = function == 0x061C ? 4 : 0;
      double r[4];
      if (!box(at, r)) return;
      Shape shape;
      if (function == 0x0418) shape.Ellipse(r[0], r[1], r[2], r[3]);
      else shape.Rectangle(r[0], r[1], r[2], r[3]);
      s.Draw(shape, true);
      return;
    }
    case 0x0817: case 0x081A: case 0x0830: {  // ARC, PIE, CHORD
      double r[4];
      if (!box(8, r)) return;
      // The end point comes before the start point, and both come before the box at 8.
      double ey = b.I16(0), ex = b.I16(2), sy = b.I16(4), sx = b.I16(6);
      double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
      double start = std::atan2(sy - cy, sx - cx) * 180 / M_PI, end = std::atan2(ey - cy, ex - cx) * 180 / M_PI;
      double sweep = end - start;
      while (sweep >= 0) sweep -= 360;
      Shape shape;
      if (function == 0x081A) shape.MoveTo(cx, cy);
      shape.Arc(r[0], r[1], r[2], r[3], start, sweep, function == 0x081A);
      // A pie and a chord are closed and filled; an arc stays an open line.
      if (function != 0x0817) shape.Close();
      s.Draw(shape, function != 0x0817);
      return;
    }
    case 0x0324: case 0x0325: {  // POLYGON, POLYLINE
      std::uint32_t count = b.U16(0);
      std::vector<double> p;
      if (b.bad() || count < 2 || !ReadPoints(b, 2, count, true, p)) return;
      Shape shape;
      shape.MoveTo(p[0], p[1]);
      for (std::uint32_t i = 1; i < count; ++i) shape.LineTo(p[2 * i], p[2 * i + 1]);
      if (function == 0x0324) shape.Close();
      s.Draw(shape, function == 0x0324);
      return;
    }
    case 0x0538: {  // POLYPOLYGON
      std::uint32_t polys = b.U16(0), total = 0;
      if (b.bad() || !b.Has(2, polys * 2)) return;
      // At most 65535 counts of at most 65535 points each still fit in 32 bits, and ReadPoints
      // then refuses a total above kMaxPoints.
      for (std::uint32_t k = 0; k < polys; ++k) total += b.U16(2 + 2 * k);
      std::vector<double> p;
      if (!ReadPoints(b, 2 + polys * 2, total, true, p)) return;
      Shape shape;
      std::size_t next = 0;
      for (std::uint32_t k = 0; k < polys; ++k) {
        // The same counts made up `total`, so `next` stays within the points read.
        std::uint32_t count = b.U16(2 + 2 * k);
        for (std::uint32_t i = 0; i < count; ++i, ++next) {
          if (i == 0) shape.MoveTo(p[2 * next], p[2 * next + 1]);
          else shape.LineTo(p[2 * next], p[2 * next + 1]);
        }
        shape.Close();
      }
      s.Draw(shape, true);
      return;
    }
    case 0x001E: s.SaveDc(); return;
    case 0x0127: if (b.Has(0, 2)) s.RestoreDc(b.I16(0)); return;
    // The index has 16 bits, so the stock object bit cannot occur and it always means a table
    // slot.
    case 0x012D: s.Select(b.U16(0)); return;
    case 0x01F0: s.Delete(b.U16(0)); return;
    case 0x02FA: {  // CREATEPENINDIRECT
      GdiObject* o = new_object();
      if (o == nullptr || !b.Has(0, 10)) return;
      o->kind = GdiObject::Kind::Pen;
      // The width is a point of two 16-bit values, of which x is used; the colour follows at 6.
      o->pen = GdiPen{b.U16(0), static_cast<double>(b.I16(2)), b.U32(6), {}};
      return;
    }
    case 0x02FC: {  // CREATEBRUSHINDIRECT
      GdiObject* o = new_object();
      if (o == nullptr || !b.Has(0, 6)) return;
      o->kind = GdiObject::Kind::Brush;
      o->brush = GdiBrush{b.U16(0), b.U32(2)};
      if (o->brush.style == kBsHatched) o->brush.style = kBsSolid;
      return;
    }
    case 0x02FB: {  // CREATEFONTINDIRECT, the face in the ANSI code page
      GdiObject* o = new_object();
      if (o == nullptr || !b.Has(0, 18)) return;
      std::string face;
      // The face follows the 18 bytes of fixed fields and may be cut short by the end of the
      // record, a zero byte or its limit of 32 bytes.
      for (std::size_t i = 18; i < size && i < 18 + 32 && data[i] != 0; ++i) face.push_back(static_cast<char>(data[i]));
      *o = FontObject(b.I16(0), b.I16(4), b.I16(8), b, 10, codepage::GbkToUtf16(face));
      return;
    }
    case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF: {  // palette, pattern brushes, region: take a slot
      if (GdiObject* o = new_object()) {
        // Pattern brushes can be selected and paint grey; palettes and regions merely hold their
        // slot.
        o->kind = function == 0x01F9 || function == 0x0142 ? GdiObject::Kind::Brush : GdiObject::Kind::Other;
        o->brush = GdiBrush{kBsSolid, 0x808080};
      }
      return;
    }
    case 0x0521: case 0x0A32: {  // TEXTOUT, EXTTEXTOUT
      double x, y;
      std::uint32_t count, options = 0;
      std::size_t text_at;
      double rect[4] = {0, 0, 0, 0};
      if (function == 0x0521) {
        count = b.U16(0);
        text_at = 2;
        // The text is padded to an even length: 5 characters take 6 bytes, so y is at 8 and x at
        // 10.
        std::size_t after = 2 + ((count + 1) & ~1u);
        y = b.I16(after), x = b.I16(after + 2);
      } else {
        y = b.I16(0), x = b.I16(2), count = b.U16(4), options = b.U16(6);
        text_at = 8;
        // Either of these two option bits means that a rectangle stands before the text.
        if (options & 6) {
          rect[0] = b.I16(8), rect[1] = b.I16(10), rect[2] = b.I16(12), rect[3] = b.I16(14);
          text_at = 16;
        }
      }
      const std::uint8_t* chars = b.At(text_at, count);
      if (b.bad() || chars == nullptr || count == 0) return;
      std::u16string text = codepage::GbkToUtf16(std::string_view(reinterpret_cast<const char*>(chars), count));
      std::vector<double> dx;
      std::size_t dx_at = text_at + ((count + 1) & ~1u);
      // The advances are used only when each byte gave one character. With double-byte characters
      // the counts differ, and the font sets the run instead.
      if (function == 0x0A32 && b.Has(dx_at, count * 2) && text.size() == count)
        for (std::uint32_t i = 0; i < count; ++i) dx.push_back(b.I16(dx_at + 2 * i));
      s.TextOut(x, y, text, dx, options, rect);
      return;
    }
    case 0x0940: case 0x0B41: case 0x0F43: {  // DIBBITBLT, DIBSTRETCHBLT, STRETCHDIB
      double dst[4], src[4];
      std::size_t dib_at;
      std::uint32_t rop = b.U32(0);
      if (function == 0x0F43) {
        // STRETCHDIB has one more 16-bit field after the raster operation, so its numbers start at
        // 6 instead of 4.
        src[3] = b.I16(6), src[2] = b.I16(8), src[1] = b.I16(10), src[0] = b.I16(12);
        dst[3] = b.I16(14), dst[2] = b.I16(16), dst[1] = b.I16(18), dst[0] = b.I16(20);
        dib_at = 22;
      } else if (function == 0x0B41) {
        src[3] = b.I16(4), src[2] = b.I16(6), src[1] = b.I16(8), src[0] = b.I16(10);
        dst[3] = b.I16(12), dst[2] = b.I16(14), dst[1] = b.I16(16), dst[0] = b.I16(18);
        dib_at = 20;
      } else {
        src[1] = b.I16(4), src[0] = b.I16(6);
        // DIBBITBLT does not stretch: a single size serves for source and destination.
        dst[3] = src[3] = b.I16(8), dst[2] = src[2] = b.I16(10), dst[1] = b.I16(12), dst[0] = b.I16(14);
        dib_at = 16;
      }
      if (b.bad()) return;
      s.Prepare();
      if (size <= dib_at + 2) {  // the form without a bitmap paints the brush
        Shape area;
        area.Rectangle(dst[0], dst[1], dst[0] + dst[2], dst[1] + dst[3]);
        if ((rop >> 16 & 0xff) == 0xF0 && s.HasBrush()) s.canvas.Fill(area, ArgbOf(dc.brush.color));
        return;
      }
      // The bitmap is packed, with its bits right behind the header and colours, so the length of
      // that first part tells where the bits begin.
      std::size_t info_size = DibInfoSize(data + dib_at, size - dib_at);
      if (info_size == 0) return;
      std::unique_ptr<Picture> picture =
          PictureFromDib(data + dib_at, info_size, data + dib_at + info_size, size - dib_at - info_size);
      if (!picture) return;
      double top = src[1];
      Bytes header(data + dib_at, info_size);
      // Source rows count from the bottom in a bottom-up bitmap, so y is turned round as in
      // PlayEmf.
      if (header.U32(0) >= 40 && header.I32(8) > 0) top = picture->height() - src[1] - src[3];
      s.canvas.Draw(*picture, dst[0], dst[1], dst[2], dst[3], src[0], top, src[2], src[3], dc.stretch_mode == kHalftone);
      return;
    }
    default: return;
  }
}

}  // namespace gdiplus_metafile
