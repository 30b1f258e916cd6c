// EMF+ records: an object table of brushes, pens, paths, fonts, pictures and formats,
// the world and page transforms, saved states and the clip, and the records that draw.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/metafile_canvas.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace gdiplus_metafile {

namespace {

// Records carry an 8-bit object id, but ids from 64 up are ignored when storing and find nothing
// when looked up.
constexpr std::size_t kObjectSlots = 64;
// Checked before a count is multiplied by an element size, so the product stays small (at most 16
// MB for float rectangles) and cannot wrap.
constexpr std::uint32_t kMaxCount = 1u << 20;
constexpr std::size_t kMaxSaved = 1024;

// The values are the type numbers found in an object record's flags, so their order matters.
enum ObjectType { kBrush = 1, kPen, kPath, kRegion, kImage, kFont, kFormat };

// One slot of the object table. Which fields mean anything depends on `type`; `present` stays
// false when the data could not be read, and lookups then treat the slot as empty.
struct PlusObject {
  std::uint32_t type = 0;  // an ObjectType, or an unknown number from the record
  bool present = false;
  ARGB color = 0;  // brushes (and a pen's fill)
  PenLook pen;
  std::unique_ptr<Shape> path;
  FontLook font;
  std::unique_ptr<Picture> picture;
  std::vector<std::uint8_t> region;  // the region's node tree, read when it is used
  INT format_flags = 0;
  StringAlignment align = StringAlignmentNear, line_align = StringAlignmentNear;
};

// A snapshot taken by Save or a container start, found again by the index the record gave it. The
// clip is shared rather than copied, which works because clip changes build a new region and leave
// the old one untouched.
struct Saved {
  std::uint32_t index;
  cairo_matrix_t world;
  GpUnit page_unit;
  double page_scale;
  SharedRegion clip;
  cairo_matrix_t container;  // what a container maps onto its destination
};

// A brush as EMF+ stores it; gradients and textures are drawn in one colour.
bool ReadBrush(Bytes& b, std::size_t at, ARGB* color) {
  // The word at `at` itself is skipped. Reads past the end are not tested one by one; they show up
  // in the final bad() check.
  std::uint32_t type = b.U32(at + 4);
  switch (type) {
    case 0: *color = b.U32(at + 8); break;                   // solid
    case 1: *color = b.U32(at + 12); break;                  // hatch: its fore colour
    case 4: {                                                // linear gradient: between its two ends
      ARGB a = b.U32(at + 32), z = b.U32(at + 36);
      // Averages one channel of both ends: black 0xff000000 and white 0xffffffff give 0xff7f7f7f,
      // alpha included.
      auto mix = [&](int shift) { return ((a >> shift & 0xff) + (z >> shift & 0xff)) / 2 << shift; };
      *color = mix(24) | mix(16) | mix(8) | mix(0);
      break;
    }
    case 3: *color = b.U32(at + 12); break;  // path gradient: its centre colour
    // Other brush kinds become a mid grey and still count as read, so shapes using them are drawn
    // rather than dropped.
    default: *color = 0xff808080; break;
  }
  return !b.bad();
}

// A rendering setting of a record. Only a value the enumeration names is made one of it:
// any other number is no value of the type at all.
template <class Mode>
void SetMode(GpGraphics* graphics, std::uint32_t value, Mode highest, Status(WINAPI* set)(GpGraphics*, Mode)) {
  if (value <= static_cast<std::uint32_t>(highest)) set(graphics, static_cast<Mode>(value));
}

}  // namespace

// What lasts from one record to the next. Records change these fields, and Prepare hands the
// result to the canvas when something is about to be drawn or measured.
struct PlusRecords::State {
  State(const Metafile& m, Canvas& c) : mf(m), canvas(c), objects(kObjectSlots) {}
  const Metafile& mf;
  Canvas& canvas;
  std::vector<PlusObject> objects;
  cairo_matrix_t world{1, 0, 0, 1, 0, 0};
  cairo_matrix_t container{1, 0, 0, 1, 0, 0};
  GpUnit page_unit = UnitDisplay;
  double page_scale = 1;
  // In device pixels; null means no clip at all, not an empty one.
  SharedRegion clip;
  std::vector<Saved> saved;
  // An object split over several records, collected until it is whole.
  std::vector<std::uint8_t> pending;
  // The full size announced by the first piece; later pieces do not change it.
  std::uint32_t pending_total = 0;

  // World coordinates to metafile pixels: world, page, any containers, then the frame.
  cairo_matrix_t ToMetafile() const {
    // Display and world units count as one pixel. With a world shift of 1, a page unit worth 96
    // pixels and frame_left 10, x = 1 becomes 2, then 192, then 182. cairo_matrix_multiply applies
    // its first operand first, so the order of the calls is the order of the steps.
    double per_unit = page_scale * (page_unit == UnitDisplay || page_unit == UnitWorld
                                        ? 1.0
                                        : gdiplus::UnitToPixels(page_unit, mf.logical_dpi_x));
    cairo_matrix_t page, m, frame;
    cairo_matrix_init_scale(&page, per_unit, per_unit);
    cairo_matrix_multiply(&m, &world, &page);
    cairo_matrix_multiply(&m, &m, &container);
    cairo_matrix_init_translate(&frame, -mf.frame_left, -mf.frame_top);
    cairo_matrix_multiply(&m, &m, &frame);
    return m;
  }
  // Must run after the last state change and before any canvas call that draws or turns shapes
  // into areas, because those use the mapping set here. The canvas gets a plain pointer to the
  // clip, which State goes on owning.
  void Prepare() { canvas.Use(ToMetafile(), clip.get()); }

  PlusObject* Object(std::uint32_t id, ObjectType type) {
    // An id that is out of range, empty or of another type gives null, so a record naming the
    // wrong object is skipped instead of reading fields that were never filled.
    if (id >= objects.size() || !objects[id].present || objects[id].type != type) return nullptr;
    return &objects[id];
  }
  // A brush id, or a colour when the record says so.
  bool Brush(std::uint32_t flags, std::uint32_t value, ARGB* color) {
    // With the top flag bit set, the value is the ARGB colour itself and no table lookup takes
    // place.
    if (flags & 0x8000) return *color = value, true;
    PlusObject* o = Object(value, kBrush);
    if (o) *color = o->color;
    return o != nullptr;
  }

  // Fills with the record's brush (`brush` its id or colour) or outlines with the pen its flags name.
  void Paint(Shape& shape, bool fill, std::uint32_t flags, std::uint32_t brush) {
    // A missing brush or pen draws nothing. For outlines `brush` is ignored, so callers may pass
    // whatever the first data word holds.
    Prepare();
    ARGB color = 0;
    if (fill) {
      if (Brush(flags, brush, &color)) canvas.Fill(shape, color);
    } else if (PlusObject* pen = Object(flags & 0xff, kPen)) {
      canvas.Stroke(shape, pen->pen);
    }
  }

  // Takes ownership of `area` and destroys it. Works on a copy of the clip, since saved states may
  // share the current region; with no clip yet it starts from the infinite region, so intersecting
  // gives just `area`. Mode numbers beyond the enumeration replace the clip.
  void Combine(cairo_region_t* area, std::uint32_t mode) {
    cairo_region_t* next = clip ? cairo_region_copy(clip.get()) : gdiplus::InfiniteRegion();
    gdiplus::CombineRegions(next, area, mode <= CombineModeComplement ? static_cast<CombineMode>(mode) : CombineModeReplace);
    cairo_region_destroy(area);
    clip = Share(next);
  }

  // The device pixels of a region object under the current mapping; new.
  cairo_region_t* RegionArea(const PlusObject& o) {
    // The word at 4 counts the nodes below the root, and the tree starts at 8. A union of two
    // rectangles has count 2, so the budget is 3: one for the union and one for each rectangle. A
    // damaged tree gives an empty region, never null.
    Bytes b(o.region.data(), o.region.size());
    std::size_t at = 8;
    int budget = static_cast<int>(std::min<std::uint32_t>(b.U32(4), 1024)) + 1;
    cairo_region_t* area = RegionNode(b, at, 0, budget);
    return area ? area : cairo_region_create();
  }
  cairo_region_t* RegionNode(Bytes& b, std::size_t& at, int depth, int& budget);

  void MakeObject(std::uint32_t flags, const std::uint8_t* data, std::size_t size);
  bool ReadPen(Bytes& b, PlusObject& o);
  bool ReadPath(Bytes& b, std::size_t at, Shape& shape);
};

// One node of a region tree at `at` (moved past it); null when the tree is damaged.
cairo_region_t* PlusRecords::State::RegionNode(Bytes& b, std::size_t& at, int depth, int& budget) {
  // The depth limit bounds the recursion, while the budget, shared by reference across the whole
  // tree, bounds the total number of nodes.
  if (depth > 64 || --budget < 0) return nullptr;
  std::uint32_t type = b.U32(at);
  at += 4;
  if (b.bad()) return nullptr;
  switch (type) {
    case 0x10000000: {  // a rectangle
      float x = b.F32(at), y = b.F32(at + 4), w = b.F32(at + 8), h = b.F32(at + 12);
      at += 16;
      return b.bad() ? nullptr : canvas.AreaOfRect(x, y, w, h);
    }
    case 0x10000001: {  // a path
      std::int32_t length = b.I32(at);
      // The length is checked for sign and fit before a pointer is formed from it.
      if (b.bad() || length < 0 || !b.Has(at + 4, static_cast<std::size_t>(length))) return nullptr;
      // The path gets a reader limited to its own bytes, so a wrong point count inside it cannot
      // run into the next node. `at` moves by the stated length, whatever the path itself uses.
      Bytes path(b.At(at + 4, length), static_cast<std::size_t>(length));
      at += 4 + static_cast<std::size_t>(length);
      Shape shape;
      return ReadPath(path, 0, shape) ? canvas.AreaOf(shape) : nullptr;
    }
    case 0x10000002: return cairo_region_create();
    case 0x10000003: return gdiplus::InfiniteRegion();
    default: break;
  }
  // Other node types are combine modes, from intersect to complement. Replace has no meaning
  // between two children and counts as damage.
  if (type < CombineModeIntersect || type > CombineModeComplement) return nullptr;
  // Children follow their parent directly, left one first, and `at` is shared, so the left subtree
  // must be read completely before the right one can be found.
  cairo_region_t* left = RegionNode(b, at, depth + 1, budget);
  if (left == nullptr) return nullptr;
  cairo_region_t* right = RegionNode(b, at, depth + 1, budget);
  // The left region is already owned here and must be freed when the right side fails.
  if (right == nullptr) return cairo_region_destroy(left), nullptr;
  // The result is built in `left`, which passes to the caller; `right` has served its purpose.
  gdiplus::CombineRegions(left, right, static_cast<CombineMode>(type));
  cairo_region_destroy(right);
  return left;
}

// Reads the fixed fields, then the optional ones in the order of their flag bits, then the brush.
// Nothing in the data marks where a field starts, so `at` must move past each one present, used or
// not, or everything after it is misread.
bool PlusRecords::State::ReadPen(Bytes& b, PlusObject& o) {
  std::uint32_t flags = b.U32(8);
  PenLook& pen = o.pen;
  std::uint32_t unit = b.U32(12);
  pen.unit = unit <= UnitMillimeter ? static_cast<GpUnit>(unit) : UnitWorld;
  pen.width = b.F32(16);
  std::size_t at = 20;
  if (flags & 0x1) {
    cairo_matrix_init(&pen.transform, b.F32(at), b.F32(at + 4), b.F32(at + 8), b.F32(at + 12), b.F32(at + 16),
                      b.F32(at + 20));
    // A transform with an infinite or NaN entry is dropped, but the pen itself is kept.
    pen.has_transform = gdiplus::FiniteValues({pen.transform.xx, pen.transform.yx, pen.transform.xy, pen.transform.yy,
                                               pen.transform.x0, pen.transform.y0});
    at += 24;
  }
  // Unknown cap numbers fall back to flat, so no value outside the enumeration's range is cast to
  // it.
  auto cap = [](std::int32_t v) { return v >= 0 && v <= 0x14 ? static_cast<GpLineCap>(v) : LineCapFlat; };
  if (flags & 0x2) pen.start_cap = cap(b.I32(at)), at += 4;
  if (flags & 0x4) pen.end_cap = cap(b.I32(at)), at += 4;
  if (flags & 0x8) {
    std::uint32_t join = b.U32(at);
    pen.join = join <= LineJoinMiterClipped ? static_cast<GpLineJoin>(join) : LineJoinMiter;
    at += 4;
  }
  if (flags & 0x10) pen.miter_limit = b.F32(at), at += 4;
  if (flags & 0x20) {
    std::int32_t style = b.I32(at);
    pen.dash_style = style >= 0 && style <= 4 ? static_cast<GpDashStyle>(style) : DashStyleSolid;
    at += 4;
  }
  if (flags & 0x40) at += 4;  // dash cap
  if (flags & 0x80) pen.dash_offset = b.F32(at), at += 4;
  if (flags & 0x100) {
    std::uint32_t count = b.U32(at);
    // The count is limited first, so count * 4 cannot wrap before Has tests it.
    if (count > 1024 || !b.Has(at + 4, count * 4)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      float d = b.F32(at + 4 + 4 * i);
      // Written as a negated range so that NaN fails too. One bad dash length rejects the whole
      // pen.
      if (!(d > 0 && d < 1e6f)) return false;
      pen.dashes.push_back(d);
    }
    at += 4 + count * 4;
  }
  if (flags & 0x200) {
    std::int32_t align = b.I32(at);
    pen.alignment = align == 1 ? PenAlignmentInset : PenAlignmentCenter;
    at += 4;
  }
  for (std::uint32_t bit : {0x400u, 0x800u, 0x1000u}) {  // compound array and custom caps: skipped over
    if (!(flags & bit)) continue;
    std::uint32_t count = b.U32(at);
    // The compound array counts floats, the custom caps count bytes: a count of 3 skips 12 bytes
    // for the first and 3 for a cap, plus the count word itself.
    std::size_t skip = bit == 0x400 ? static_cast<std::size_t>(count) * 4 : count;
    if (!b.Has(at + 4, skip)) return false;
    at += 4 + skip;
  }
  // The pen's fill is a complete brush at the end of the data, reduced to one colour like any
  // other brush.
  if (!ReadBrush(b, at, &pen.color)) return false;
  if (!std::isfinite(pen.width) || !std::isfinite(pen.miter_limit) || !std::isfinite(pen.dash_offset)) return false;
  return !b.bad();
}

bool PlusRecords::State::ReadPath(Bytes& b, std::size_t at, Shape& shape) {
  // Layout: count at 4, flags at 8, points from 12, then one type byte per point. Three 16-bit
  // points take bytes 12 to 23, so their types start at 24.
  std::uint32_t count = b.U32(at + 4), flags = b.U16(at + 8);
  if (b.bad() || count > kMaxCount || (flags & 0x0800)) return false;  // relative points are not read
  bool small = (flags & 0x4000) != 0;
  std::size_t points_at = at + 12, each = small ? 4 : 8;
  std::size_t types_at = points_at + count * each;
  if (!b.Has(points_at, count * each) || !b.Has(types_at, count)) return false;
  auto point = [&](std::uint32_t i, double* x, double* y) {
    std::size_t p = points_at + i * each;
    *x = small ? b.I16(p) : b.F32(p);
    *y = small ? b.I16(p + 2) : b.F32(p + 4);
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t type = b.U8(types_at + i);
    double x, y;
    point(i, &x, &y);
    // The low three bits give the kind of point; 0x80 marks the end of a closed figure.
    switch (type & 0x7) {
      case 0: shape.MoveTo(x, y); break;
      case 1: shape.LineTo(x, y); break;
      case 3: {
        // A curve needs this point and two more; a path that ends too soon is rejected as a whole.
        if (i + 2 >= count) return false;
        double x2, y2, x3, y3;
        point(i + 1, &x2, &y2);
        point(i + 2, &x3, &y3);
        shape.CurveTo(x, y, x2, y2, x3, y3);
        // Two extra points were used and the loop adds the third step. The type is read again
        // because the close bit sits on the curve's last point: with types 0, 3, 3, 0x83 the curve
        // starts at index 1, and index 3 closes the figure.
        i += 2;
        type = b.U8(types_at + i);
        break;
      }
      default: return false;
    }
    if (type & 0x80) shape.Close();
  }
  return !b.bad();
}

void PlusRecords::State::MakeObject(std::uint32_t flags, const std::uint8_t* data, std::size_t size) {
  // Flags 0x0305 mean slot 5, type 3 (a path). The 0x7f mask leaves out the top bit, which only
  // says that the object was split.
  std::uint32_t id = flags & 0xff, type = flags >> 8 & 0x7f;
  if (id >= objects.size()) return;
  Bytes b(data, size);
  PlusObject o;
  o.type = type;
  bool read = false;
  switch (type) {
    case kBrush: read = ReadBrush(b, 0, &o.color); break;
    case kPen: read = b.U32(4) == 0 && ReadPen(b, o); break;
    case kPath:
      o.path = std::make_unique<Shape>();
      read = ReadPath(b, 0, *o.path);
      break;
    case kFont: {
      o.font.size = b.F32(4);
      std::uint32_t unit = b.U32(8), length = b.U32(20);
      o.font.unit = unit <= UnitMillimeter ? static_cast<GpUnit>(unit) : UnitWorld;
      // Keeps the four style bits: bold, italic, underline and strikeout.
      o.font.style = b.I32(12) & 15;
      // A name that is too long or cut short leaves `read` false, so the font is stored as not
      // present.
      if (length > 256 || !b.Has(24, length * 2)) break;
      for (std::uint32_t i = 0; i < length; ++i) o.font.face.push_back(static_cast<char16_t>(b.U16(24 + 2 * i)));
      read = !b.bad() && std::isfinite(o.font.size);
      break;
    }
    case kImage: {
      if (b.U32(4) != 1) break;  // only bitmaps: a metafile inside a metafile is not drawn
      std::int32_t width = b.I32(8), height = b.I32(12), stride = b.I32(16);
      std::uint32_t format = b.U32(20), kind = b.U32(24);
      if (b.bad()) break;
      if (kind == 1) {
        // An encoded image file follows the 28 header bytes. The bad() check above has shown those
        // bytes exist, so size - 28 cannot wrap.
        o.picture = Picture::FromBytes(data + 28, size - 28);
      } else if (width > 0 && height > 0 && width <= 16384 && height <= 16384 && stride >= width * 4 &&
                 (format & 0xff00) == (32 << 8) && b.Has(28, static_cast<std::size_t>(stride) * height)) {
        o.picture = Picture::FromPixels(width, height, stride, static_cast<PixelFormat>(format), data + 28);
      }
      read = o.picture != nullptr;
      break;
    }
    case kFormat: {
      o.format_flags = b.I32(4);
      std::uint32_t align = b.U32(12), line_align = b.U32(16);
      o.align = align <= 2 ? static_cast<StringAlignment>(align) : StringAlignmentNear;
      o.line_align = line_align <= 2 ? static_cast<StringAlignment>(line_align) : StringAlignmentNear;
      read = !b.bad();
      break;
    }
    case kRegion:
      // Stored unparsed because its pixels depend on the transform in force when it is used, not
      // when it is defined.
      o.region.assign(data, data + size);
      read = true;
      break;
    default: read = true; break;  // attributes, caps: known to exist, not drawn with
  }
  o.present = read;
  // The slot is overwritten even when reading failed, so later records draw nothing with it
  // instead of using the object that was there before.
  objects[id] = std::move(o);
}

// State keeps references to both arguments, so the metafile and the canvas must outlive this
// object.
PlusRecords::PlusRecords(const Metafile& metafile, Canvas& canvas)
    : state_(std::make_unique<State>(metafile, canvas)) {}

// Defined here because unique_ptr needs the complete State to delete it.
PlusRecords::~PlusRecords() = default;

namespace {

// Rectangles, points: float or (with the compressed flag) 16-bit integers.
bool ReadRects(Bytes& b, std::size_t at, std::uint32_t count, bool small, std::vector<RectF>& out) {
  std::size_t each = small ? 8 : 16;
  // The whole array is checked before anything is appended, so on failure `out` is unchanged and
  // the reads below stay in range.
  if (count > kMaxCount || !b.Has(at, count * each)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t p = at + i * each;
    if (small) out.push_back(RectF{static_cast<REAL>(b.I16(p)), static_cast<REAL>(b.I16(p + 2)),
                                   static_cast<REAL>(b.I16(p + 4)), static_cast<REAL>(b.I16(p + 6))});
    else out.push_back(RectF{b.F32(p), b.F32(p + 4), b.F32(p + 8), b.F32(p + 12)});
  }
  return true;
}

bool ReadPointList(Bytes& b, std::size_t at, std::uint32_t count, std::uint32_t flags, std::vector<PointF>& out) {
  // The stored coordinates would have another layout, so the whole list is turned down.
  if (flags & 0x0800) return false;  // relative points are not read
  bool small = (flags & 0x4000) != 0;
  std::size_t each = small ? 4 : 8;
  if (count > kMaxCount || !b.Has(at, count * each)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t p = at + i * each;
    if (small) out.push_back(PointF{static_cast<REAL>(b.I16(p)), static_cast<REAL>(b.I16(p + 2))});
    else out.push_back(PointF{b.F32(p), b.F32(p + 4)});
  }
  return true;
}

cairo_matrix_t MatrixAt(Bytes& b, std::size_t at) {
  cairo_matrix_t m;
  // Does not check the length itself; callers test Has or bad() before they use the matrix.
  cairo_matrix_init(&m, b.F32(at), b.F32(at + 4), b.F32(at + 8), b.F32(at + 12), b.F32(at + 16), b.F32(at + 20));
  return m;
}


// Applies `by` to the world transform: first (prepend) unless the record's flag says after.
void Apply(cairo_matrix_t& world, const cairo_matrix_t& by, std::uint32_t flags) {
  if (!UsableMatrix(by)) return;
  // With a world shift of 10 and a scale of 2, prepending takes x = 1 to 2 and then 12; appending
  // takes it to 11 and then 22.
  if (flags & 0x2000) cairo_matrix_multiply(&world, &world, &by);
  else cairo_matrix_multiply(&world, &by, &world);
}

}  // namespace

// Decodes one record from its data alone, while objects, transforms and clip carry over from
// earlier records, so records must arrive in file order. Cases check their data and look up
// objects before drawing, and a record that fails is left without drawing.
void PlusRecords::Play(std::int32_t type, std::uint32_t flags, const std::uint8_t* data, std::uint32_t size) {
  State& s = *state_;
  Bytes b(data, size);
  bool small = (flags & 0x4000) != 0;
  switch (type) {
    case 0x4008: {  // Object, perhaps split over records
      if (flags & 0x8000) {
        std::uint32_t total = b.U32(0);
        // An object cannot be larger than the metafile that holds it, which caps what is
        // collected. The bad() test also shows that the four size bytes exist, so data + 4 is
        // valid.
        if (b.bad() || total > s.mf.bytes.size()) return;
        if (s.pending.empty()) s.pending_total = total;
        s.pending.insert(s.pending.end(), data + 4, data + size);
        // A total of 100000 sent as pieces of 65000 and 35000 waits after the first and is built
        // after the second. Slot and type come from the flags of the piece that completes it.
        if (s.pending.size() < s.pending_total) return;
        s.MakeObject(flags, s.pending.data(), s.pending.size());
        s.pending.clear();
        return;
      }
      // A whole object ends any collection still under way, so its pieces cannot mix with a later
      // one.
      s.pending.clear();
      s.MakeObject(flags, data, size);
      return;
    }
    case 0x4009: s.Prepare(); s.canvas.Clear(b.U32(0)); return;
    case 0x400A: case 0x400B: {  // FillRects, DrawRects
      bool fill = type == 0x400A;
      // Fills start with the brush word and then the count; outlines start with the count, as
      // their pen id is in the flags.
      std::size_t at = fill ? 4 : 0;
      std::vector<RectF> rects;
      if (!ReadRects(b, at + 4, b.U32(at), small, rects) || b.bad()) return;
      ARGB color = 0;
      PlusObject* pen = fill ? nullptr : s.Object(flags & 0xff, kPen);
      if (fill ? !s.Brush(flags, b.U32(0), &color) : pen == nullptr) return;
      s.Prepare();
      for (const RectF& r : rects) {
        Shape shape;
        shape.Rectangle(r.X, r.Y, r.X + r.Width, r.Y + r.Height);
        if (fill) s.canvas.Fill(shape, color);
        else s.canvas.Stroke(shape, pen->pen);
      }
      return;
    }
    case 0x400C: case 0x400D: case 0x4019: {  // FillPolygon, DrawLines, DrawBeziers
      bool fill = type == 0x400C;
      std::size_t at = fill ? 4 : 0;
      std::vector<PointF> p;
      if (!ReadPointList(b, at + 4, b.U32(at), flags, p) || b.bad() || p.size() < 2) return;
      Shape shape;
      shape.MoveTo(p[0].X, p[0].Y);
      if (type == 0x4019) {
        // The first point starts the curve and each further three continue it. With 8 points, two
        // curves are drawn and the last point is left over.
        for (std::size_t i = 1; i + 2 < p.size(); i += 3)
          shape.CurveTo(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      } else {
        for (std::size_t i = 1; i < p.size(); ++i) shape.LineTo(p[i].X, p[i].Y);
      }
      // Polygons are always closed; lines only when the record's flag asks for it.
      if (fill || (type == 0x400D && (flags & 0x2000))) shape.Close();
      s.Paint(shape, fill, flags, b.U32(0));
      return;
    }
    case 0x400E: case 0x400F: case 0x4010: case 0x4011: case 0x4012: {  // ellipses, pies, arcs
      bool fill = type == 0x400E || type == 0x4010, angles = type >= 0x4010;
      // The rectangle comes after an optional brush word and two optional angles. A filled pie has
      // its brush at 0, angles at 4 and 8 and rectangle at 12; an arc has angles at 0 and 4 and
      // rectangle at 8.
      std::size_t at = (fill ? 4 : 0) + (angles ? 8 : 0);
      std::vector<RectF> rect;
      if (!ReadRects(b, at, 1, small, rect) || b.bad()) return;
      const RectF& r = rect[0];
      Shape shape;
      if (!angles) {
        shape.Ellipse(r.X, r.Y, r.X + r.Width, r.Y + r.Height);
      } else {
        double start = b.F32(at - 8), sweep = b.F32(at - 4);
        // A pie begins at the centre of its rectangle and is closed back to it; a plain arc
        // (0x4012) stays open.
        if (type != 0x4012) shape.MoveTo(r.X + r.Width / 2, r.Y + r.Height / 2);
        shape.Arc(r.X, r.Y, r.X + r.Width, r.Y + r.Height, start, sweep, type != 0x4012);
        if (type != 0x4012) shape.Close();
      }
      s.Paint(shape, fill, flags, b.U32(0));
      return;
    }
    case 0x4013: {  // FillRegion
      PlusObject* region = s.Object(flags & 0xff, kRegion);
      ARGB color = 0;
      if (region == nullptr || !b.Has(0, 4) || !s.Brush(flags, b.U32(0), &color)) return;
      // The mapping must be set before RegionArea, which turns the stored tree into device pixels
      // with it.
      s.Prepare();
      cairo_region_t* area = s.RegionArea(*region);
      s.canvas.FillArea(area, color);
      // FillArea leaves the region with the caller, unlike Combine, which destroys the one it is
      // given.
      cairo_region_destroy(area);
      return;
    }
    case 0x4034: {  // SetClipRegion
      PlusObject* region = s.Object(flags & 0xff, kRegion);
      if (region == nullptr) return;
      s.Prepare();
      s.Combine(s.RegionArea(*region), flags >> 8 & 0xf);
      return;
    }
    case 0x4014: case 0x4015: {  // FillPath, DrawPath
      // The flags name the path here, so the pen id for an outline comes from the data word
      // instead.
      PlusObject* path = s.Object(flags & 0xff, kPath);
      if (path == nullptr || !b.Has(0, 4)) return;
      s.Prepare();
      ARGB color = 0;
      if (type == 0x4014) {
        if (s.Brush(flags, b.U32(0), &color)) s.canvas.Fill(*path->path, color);
      } else if (PlusObject* pen = s.Object(b.U32(0), kPen)) {
        s.canvas.Stroke(*path->path, pen->pen);
      }
      return;
    }
    case 0x401A: case 0x401B: {  // DrawImage, DrawImagePoints
      PlusObject* image = s.Object(flags & 0xff, kImage);
      if (image == nullptr) return;
      std::uint32_t unit = b.U32(4);
      RectF src{b.F32(8), b.F32(12), b.F32(16), b.F32(20)};
      // The source rectangle is passed on as pixels, so units that would need converting are not
      // drawn.
      if (b.bad() || (unit != UnitPixel && unit != UnitWorld && unit != UnitDisplay)) return;
      s.Prepare();
      if (type == 0x401A) {
        std::vector<RectF> dst;
        if (!ReadRects(b, 24, 1, small, dst)) return;
        // The picture cannot be null: an image object is marked present only when its picture was
        // made.
        s.canvas.Draw(*image->picture, dst[0].X, dst[0].Y, dst[0].Width, dst[0].Height, src.X, src.Y, src.Width,
                      src.Height);
      } else {
        std::vector<PointF> p;
        // Three corners define the parallelogram; any other count is refused.
        if (b.U32(24) != 3 || !ReadPointList(b, 28, 3, flags, p)) return;
        const PointF corners[3] = {p[0], p[1], p[2]};
        s.canvas.DrawOnPoints(*image->picture, corners, src.X, src.Y, src.Width, src.Height);
      }
      return;
    }
    case 0x401C: {  // DrawString
      PlusObject* font = s.Object(flags & 0xff, kFont);
      ARGB color = 0;
      // Layout: brush at 0, format id at 4, length at 8, layout rectangle from 12, UTF-16 text
      // from 28.
      std::uint32_t format_id = b.U32(4), length = b.U32(8);
      RectF layout{b.F32(12), b.F32(16), b.F32(20), b.F32(24)};
      if (font == nullptr || b.bad() || !s.Brush(flags, b.U32(0), &color) || length > 65536 ||
          !b.Has(28, length * 2))
        return;
      std::u16string text;
      for (std::uint32_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(b.U16(28 + 2 * i)));
      Temp<gdiplus::StringFormat> format;
      GpStringFormat* f = format.As<GpStringFormat>();
      // An id that names no format object is no error; the text is then laid out with the new
      // format's own settings.
      if (PlusObject* given = s.Object(format_id, kFormat)) {
        GdipSetStringFormatFlags(f, given->format_flags);
        GdipSetStringFormatAlign(f, given->align);
        GdipSetStringFormatLineAlign(f, given->line_align);
      }
      s.Prepare();
      s.canvas.Text(text, layout, font->font, color, f);
      return;
    }
    case 0x4036: {  // DrawDriverString
      PlusObject* font = s.Object(flags & 0xff, kFont);
      ARGB color = 0;
      std::uint32_t options = b.U32(4), has_matrix = b.U32(8), count = b.U32(12);
      if (font == nullptr || b.bad() || !s.Brush(flags, b.U32(0), &color) || count == 0 || count > 65536) return;
      // Positions follow the 16-bit codes directly, and an optional matrix follows them: with 5
      // glyphs the positions start at 26 and the matrix at 66.
      std::size_t positions_at = 16 + count * 2;
      if (!b.Has(16, count * 2) || !b.Has(positions_at, count * 8)) return;
      std::u16string text;
      std::vector<PointF> positions;
      for (std::uint32_t i = 0; i < count; ++i) {
        text.push_back(static_cast<char16_t>(b.U16(16 + 2 * i)));
        positions.push_back(PointF{b.F32(positions_at + 8 * i), b.F32(positions_at + 8 * i + 4)});
      }
      cairo_matrix_t local;
      // A matrix that is announced but missing is ignored and the text still drawn; one that is
      // there but unusable stops the record.
      bool use_local = has_matrix && b.Has(positions_at + count * 8, 24);
      if (use_local) local = MatrixAt(b, positions_at + count * 8);
      if (use_local && !UsableMatrix(local)) return;
      // With this option the first position places the run and the font's advances do the rest.
      // The count is at least 1, so this never adds a position.
      if (options & DriverStringOptionsRealizedAdvance) positions.resize(1);
      s.Prepare();
      // Without the cmap option the codes are glyph indices rather than characters.
      s.canvas.Glyphs(text, positions, font->font, color, !(options & DriverStringOptionsCmapLookup),
                      use_local ? &local : nullptr);
      return;
    }
    case 0x401E: {  // SetAntiAliasMode
      std::uint32_t mode = flags >> 1 & 0x7f;
      // Bit 0 switches smoothing on and bits 1 to 7 give the mode: 0x09 is on with mode 4.
      // Switched on with any mode but 4 or 5, it becomes plain antialiasing.
      GdipSetSmoothingMode(s.canvas.handle(), (flags & 1) ? (mode >= 4 && mode <= 5 ? static_cast<SmoothingMode>(mode)
                                                                                     : SmoothingModeAntiAlias)
                                                          : SmoothingModeNone);
      return;
    }
    case 0x401F: SetMode(s.canvas.handle(), flags & 0xff, TextRenderingHintClearTypeGridFit, GdipSetTextRenderingHint); return;
    case 0x4021: SetMode(s.canvas.handle(), flags & 0xff, InterpolationModeHighQualityBicubic, GdipSetInterpolationMode); return;
    case 0x4022: SetMode(s.canvas.handle(), flags & 0xff, PixelOffsetModeHalf, GdipSetPixelOffsetMode); return;
    case 0x4023: SetMode(s.canvas.handle(), flags & 0xff, CompositingModeSourceCopy, GdipSetCompositingMode); return;
    case 0x4024: SetMode(s.canvas.handle(), flags & 0xff, CompositingQualityAssumeLinear, GdipSetCompositingQuality); return;
    case 0x4025: case 0x4027: case 0x4028: {  // Save, BeginContainer, BeginContainerNoParams
      // BeginContainer stores its two rectangles first, 32 bytes, and its index after them.
      std::size_t index_at = type == 0x4027 ? 32 : 0;
      std::uint32_t index = b.U32(index_at);
      if (b.bad() || s.saved.size() >= kMaxSaved) return;
      // Saved before the rectangles are checked, so the matching EndContainer still finds its
      // index when the mapping below is given up.
      s.saved.push_back(Saved{index, s.world, s.page_unit, s.page_scale, s.clip, s.container});
      if (type == 0x4027) {  // the source rectangle (in the record's unit) maps onto the destination
        RectF dst{b.F32(0), b.F32(4), b.F32(8), b.F32(12)}, src{b.F32(16), b.F32(20), b.F32(24), b.F32(28)};
        std::uint32_t unit = flags >> 8 & 0xff;
        double per = unit <= UnitMillimeter && unit != UnitWorld && unit != UnitDisplay
                         ? gdiplus::UnitToPixels(static_cast<GpUnit>(unit), s.mf.logical_dpi_x)
                         : 1.0;
        // A zero source side would divide by zero below; the container then keeps the current
        // transforms.
        if (src.Width == 0 || src.Height == 0) return;
        cairo_matrix_t map;
        // cairo applies the last added step first: subtract the source origin, scale, add the
        // destination origin. A 200 x 100 source at 0,0 onto 10,20 sized 100 x 50 scales by 0.5,
        // so its corner 200,100 lands on 110,70.
        cairo_matrix_init_translate(&map, dst.X, dst.Y);
        cairo_matrix_scale(&map, dst.Width / (src.Width * per), dst.Height / (src.Height * per));
        cairo_matrix_translate(&map, -src.X * per, -src.Y * per);
        if (!UsableMatrix(map)) return;
        // What is drawn inside starts from a fresh world transform, placed by the container.
        cairo_matrix_t outer = s.ToMetafile();
        cairo_matrix_t frame;
        // ToMetafile ends with the shift by the frame's origin and will add it again after the
        // container, so it is undone here; otherwise it would count twice.
        cairo_matrix_init_translate(&frame, s.mf.frame_left, s.mf.frame_top);
        cairo_matrix_multiply(&outer, &outer, &frame);
        // The old mapping already includes any outer container, so nested containers build on each
        // other.
        cairo_matrix_multiply(&s.container, &map, &outer);
        cairo_matrix_init_identity(&s.world);
        s.page_unit = UnitWorld, s.page_scale = 1;
      }
      return;
    }
    case 0x4026: case 0x4029: {  // Restore, EndContainer
      std::uint32_t index = b.U32(0);
      auto found = std::find_if(s.saved.begin(), s.saved.end(), [&](const Saved& v) { return v.index == index; });
      if (b.bad() || found == s.saved.end()) return;
      s.world = found->world, s.page_unit = found->page_unit, s.page_scale = found->page_scale;
      s.clip = found->clip, s.container = found->container;
      // Drops the restored state and those saved after it: with 1, 2 and 3 saved, restoring 2
      // leaves just 1.
      s.saved.erase(found, s.saved.end());
      return;
    }
    case 0x402A: {
      cairo_matrix_t m = MatrixAt(b, 0);
      // A matrix that is cut short or unusable leaves the world transform as it was.
      if (!b.bad() && UsableMatrix(m)) s.world = m;
      return;
    }
    case 0x402B: cairo_matrix_init_identity(&s.world); return;
    case 0x402C: if (b.Has(0, 24)) Apply(s.world, MatrixAt(b, 0), flags); return;
    case 0x402D: {
      cairo_matrix_t m;
      cairo_matrix_init_translate(&m, b.F32(0), b.F32(4));
      if (!b.bad()) Apply(s.world, m, flags);
      return;
    }
    case 0x402E: {
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, b.F32(0), b.F32(4));
      if (!b.bad()) Apply(s.world, m, flags);
      return;
    }
    case 0x402F: {
      cairo_matrix_t m;
      float angle = b.F32(0);
      if (b.bad() || !std::isfinite(angle)) return;
      // The record gives degrees and cairo takes radians, so 90 becomes half of pi.
      cairo_matrix_init_rotate(&m, angle * M_PI / 180);
      Apply(s.world, m, flags);
      return;
    }
    case 0x4030: {  // SetPageTransform
      std::uint32_t unit = flags & 0xff;
      float scale = b.F32(0);
      // The scale test is negated so that NaN is refused along with zero, negative and huge
      // values.
      if (b.bad() || unit > UnitMillimeter || !(scale > 0 && scale < 1e6f)) return;
      s.page_unit = static_cast<GpUnit>(unit), s.page_scale = scale;
      return;
    }
    case 0x4031: s.clip.reset(); return;
    case 0x4032: {  // SetClipRect
      std::vector<RectF> rect;
      // This record's rectangle is read as floats whatever its flags say, hence the fixed false.
      if (!ReadRects(b, 0, 1, false, rect)) return;
      s.Prepare();
      // The new area is measured with the mapping just prepared; Combine then owns and frees it.
      // Bits 8 to 11 of the flags hold the combine mode.
      s.Combine(s.canvas.AreaOfRect(rect[0].X, rect[0].Y, rect[0].Width, rect[0].Height), flags >> 8 & 0xf);
      return;
    }
    case 0x4033: {  // SetClipPath
      PlusObject* path = s.Object(flags & 0xff, kPath);
      if (path == nullptr) return;
      s.Prepare();
      s.Combine(s.canvas.AreaOf(*path->path), flags >> 8 & 0xf);
      return;
    }
    case 0x4035: {  // OffsetClip, in world units
      float dx = b.F32(0), dy = b.F32(4);
      // With no clip the area is infinite, and moving it would change nothing.
      if (b.bad() || !s.clip || !gdiplus::FiniteValues({dx, dy})) return;
      s.Prepare();
      double x = dx, y = dy, ox = 0, oy = 0;
      const cairo_matrix_t& world = s.canvas.graphics().world;
      cairo_matrix_transform_point(&world, &x, &y);
      // Subtracting the mapped origin removes the translation and leaves the pure offset: with
      // scale 2 and shift 30, an offset of 5 maps to 40, the origin to 30, and the clip moves 10
      // pixels.
      cairo_matrix_transform_point(&world, &ox, &oy);
      // Moves a copy, because a saved state may still hold the current region.
      cairo_region_t* moved = cairo_region_copy(s.clip.get());
      cairo_region_translate(moved, static_cast<int>(std::lround(x - ox)), static_cast<int>(std::lround(y - oy)));
      s.clip = Share(moved);
      return;
    }
    default: return;
  }
}

}  // namespace gdiplus_metafile
