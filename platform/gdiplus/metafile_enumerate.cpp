// The flat API's metafile calls: enumeration with a record routine, playing the records
// it is handed, and headers.
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdiplus/metafile_image.h"
#include "platform/gdiplus/metafile_player.h"

using gdiplus::Graphics;
using gdiplus::Image;
using gdiplus::Live;

namespace {

// The enumerations in progress, innermost last: a record routine plays records onto the
// enumeration of its metafile.
struct Enumeration {
  // Kept as an identity only: GdipPlayMetafileRecord compares it with the handle it is given.
  const void* metafile;
  // Points at a local of Enumerate, so it is valid only while the entry is on the list.
  gdiplus_metafile::Player* player;
};
// Made on first use. Enumerate pushes and pops entries, and GdipPlayMetafileRecord searches them;
// that is how a record routine, which is given no player, reaches the right one.
std::vector<Enumeration>& Enumerations() {
  static std::vector<Enumeration> running;
  return running;
}

// Maps the unit square onto the rectangle. For x 10, y 20, width 200 and height 100, the middle
// (0.5, 0.5) lands on (110, 70).
cairo_matrix_t RectMatrix(double x, double y, double width, double height) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, width, 0, 0, height, x, y);
  return m;
}

// The source rectangle in pixels of the metafile, from its bounds' top-left.
struct Source {
  double x, y, width, height;
};

// `to` maps the unit square onto the destination; `source` (in `unit`) is the whole picture when null.
Status Enumerate(GpGraphics* graphics, const GpMetafile* metafile, const cairo_matrix_t* to, const RectF* source,
                 Unit unit, EnumerateMetafileProc callback, VOID* callback_data) {
  Graphics* g = Live<Graphics>(graphics);
  Image* image = Live<Image>(metafile);
  if (g == nullptr || image == nullptr || !image->metafile || callback == nullptr) return InvalidParameter;
  // The unit comes straight from the caller, so it is range checked before it can reach the
  // conversion, even when no source rectangle uses it.
  if (unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  std::shared_ptr<const gdiplus_metafile::Metafile> mf = image->metafile;  // the routine may dispose the image
  Source src{0, 0, static_cast<double>(mf->width), static_cast<double>(mf->height)};
  if (source != nullptr) {
    // Pixels per unit at the metafile's horizontal resolution; pixel, world and display units
    // already count pixels.
    double per = unit == UnitPixel || unit == UnitWorld || unit == UnitDisplay ? 1.0 : gdiplus::UnitToPixels(unit, mf->dpi_x);
    src = Source{source->X * per, source->Y * per, source->Width * per, source->Height * per};
  }
  // Tested after the conversion, so that a value which only became infinite through scaling is
  // caught too, and before the player is built on it.
  if (!gdiplus::FiniteValues({to->xx, to->yx, to->xy, to->yy, to->x0, to->y0, src.x, src.y, src.width, src.height}))
    return InvalidParameter;
  gdiplus_metafile::Player player(*mf, *g, *to, src.x, src.y, src.width, src.height);
  // Must come before the first callback, since the routine may play its record at once. A routine
  // that enumerates again adds its entry above this one.
  Enumerations().push_back({metafile, &player});
  // The loop itself draws nothing: a record appears only if the routine plays it. A routine that
  // returns FALSE ends the enumeration early, and the result is still Ok.
  for (const gdiplus_metafile::Record& r : mf->records)
    if (!callback(r.type, r.flags, r.size, mf->Data(r), callback_data)) break;
  // Reached after an early stop as well, so the list does not keep a pointer to a player that is
  // about to be destroyed.
  Enumerations().pop_back();
  return Ok;
}

// A point alone: the metafile at its own size, as DrawImage draws it.
template <class P>
cairo_matrix_t AtPoint(const Graphics* g, const Image* image, const P& point) {
  // A placeholder for handles that are not live or not a metafile. Enumerate makes the same checks
  // and refuses them before the matrix matters.
  cairo_matrix_t m = RectMatrix(0, 0, 1, 1);
  // The size follows the physical size of the picture: 300 pixels at 150 dpi are 2 inches, which
  // on a 96 dpi graphics is 300 * 96 / 150 = 192.
  if (g != nullptr && image != nullptr && image->metafile)
    m = RectMatrix(point.X, point.Y, image->Width() * g->dpi / image->decoded.dpi_x,
                   image->Height() * g->dpi / image->decoded.dpi_y);
  return m;
}

template <class R>
cairo_matrix_t OnRect(const R& rect) {
  return RectMatrix(rect.X, rect.Y, rect.Width, rect.Height);
}

template <class P>
bool OnPoints(const P* points, INT count, cairo_matrix_t* m) {
  // Exactly three points are accepted; the fourth corner follows from them.
  if (points == nullptr || count != 3) return false;
  // The two edges from the first point become the matrix columns. Points (0, 0), (100, 0) and (20,
  // 50) send (1, 1) to (120, 50), the corner that was not given.
  cairo_matrix_init(m, points[1].X - points[0].X, points[1].Y - points[0].Y, points[2].X - points[0].X,
                    points[2].Y - points[0].Y, points[0].X, points[0].Y);
  return true;
}

// Onto the parallelogram of three points: upper-left, upper-right, lower-left.
template <class P>
Status EnumerateOnPoints(GpGraphics* graphics, const GpMetafile* metafile, const P* points, INT count,
                         const RectF* source, Unit unit, EnumerateMetafileProc callback, VOID* data) {
  cairo_matrix_t to;
  // On failure the matrix has not been filled in, so it must not go any further.
  if (!OnPoints(points, count, &to)) return InvalidParameter;
  return Enumerate(graphics, metafile, &to, source, unit, callback, data);
}

// Whole numbers beyond 16777216 may be rounded, as a float holds no more than 24 significant bits.
RectF RealRect(const Rect& r) {
  return RectF{static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width), static_cast<REAL>(r.Height)};
}

bool ReadFile(const WCHAR* filename, std::vector<std::uint8_t>& bytes) {
  std::ifstream file(codepage::Utf16ToUtf8(std::u16string(filename)), std::ios::binary);
  // Only a file that cannot be opened fails here. An empty one succeeds with no bytes and is left
  // for HeaderOf to judge.
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// Reads from the stream's current position to its end in chunks of 64 KiB and does not move the
// position back. 150000 bytes take three reads: 65536, 65536 and 18928, the last being short and
// so the end.
bool ReadStream(IStream* stream, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kChunk = 64u << 10, kMaxBytes = 256u << 20;
  for (;;) {
    std::size_t start = bytes.size();
    // The buffer grows by a full chunk before the read and is cut back to what arrived, so no
    // padding is left in the data.
    bytes.resize(start + kChunk);
    ULONG got = 0;
    HRESULT hr = stream->Read(bytes.data() + start, static_cast<ULONG>(kChunk), &got);
    bytes.resize(start + (FAILED(hr) ? 0 : got));
    // The limit is checked after each chunk, which keeps an endless stream from filling memory:
    // the buffer passes 256 MiB by one chunk at most.
    if (FAILED(hr) || bytes.size() > kMaxBytes) return false;
    // A short read counts as the end. When the length is an exact multiple of the chunk, one more
    // read that returns 0 bytes ends the loop.
    if (got < kChunk) return true;
  }
}

Status HeaderOf(const std::vector<std::uint8_t>& bytes, MetafileHeader* header) {
  std::shared_ptr<const gdiplus_metafile::Metafile> mf = gdiplus_metafile::ReadMetafile(bytes.data(), bytes.size());
  // The two failures are told apart: bytes that look like a metafile but cannot be read give
  // OutOfMemory, and anything else is an unknown format.
  if (!mf) return gdiplus_metafile::LooksLikeMetafile(bytes.data(), bytes.size()) ? OutOfMemory : UnknownImageFormat;
  gdiplus_metafile::FillHeader(*mf, header);
  return Ok;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileDestPoint(GpGraphics* graphics, const GpMetafile* metafile,
                                                                  const PointF& destination,
                                                                  EnumerateMetafileProc callback, VOID* data,
                                                                  const GpImageAttributes*) {
  // Both lookups may give null here; AtPoint copes with that, and Enumerate reports the bad
  // handle.
  cairo_matrix_t to = AtPoint(Live<Graphics>(graphics), Live<Image>(metafile), destination);
  // A null source stands for the whole picture, so the unit passed with it converts nothing and
  // only has to pass the range check.
  return Enumerate(graphics, metafile, &to, nullptr, UnitPixel, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileDestPointI(GpGraphics* graphics, const GpMetafile* metafile,
                                                                   const Point& destination,
                                                                   EnumerateMetafileProc callback, VOID* data,
                                                                   const GpImageAttributes* attributes) {
  // The integer forms convert their coordinates and call the float form, so the sizing and checks
  // exist once.
  PointF real{static_cast<REAL>(destination.X), static_cast<REAL>(destination.Y)};
  return GdipEnumerateMetafileDestPoint(graphics, metafile, real, callback, data, attributes);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileDestRect(GpGraphics* graphics, const GpMetafile* metafile,
                                                                 const RectF& destination,
                                                                 EnumerateMetafileProc callback, VOID* data,
                                                                 const GpImageAttributes*) {
  cairo_matrix_t to = OnRect(destination);
  return Enumerate(graphics, metafile, &to, nullptr, UnitPixel, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileDestRectI(GpGraphics* graphics, const GpMetafile* metafile,
                                                                  const Rect& destination,
                                                                  EnumerateMetafileProc callback, VOID* data,
                                                                  const GpImageAttributes* attributes) {
  return GdipEnumerateMetafileDestRect(graphics, metafile, RealRect(destination), callback, data, attributes);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileDestPoints(GpGraphics* graphics, const GpMetafile* metafile,
                                                                   const PointF* destination, INT count,
                                                                   EnumerateMetafileProc callback, VOID* data,
                                                                   const GpImageAttributes*) {
  return EnumerateOnPoints(graphics, metafile, destination, count, nullptr, UnitPixel, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileDestPointsI(GpGraphics* graphics, const GpMetafile* metafile,
                                                                    const Point* destination, INT count,
                                                                    EnumerateMetafileProc callback, VOID* data,
                                                                    const GpImageAttributes*) {
  return EnumerateOnPoints(graphics, metafile, destination, count, nullptr, UnitPixel, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileSrcRectDestPoint(
    GpGraphics* graphics, const GpMetafile* metafile, const PointF& destination, const RectF& source, Unit unit,
    EnumerateMetafileProc callback, VOID* data, const GpImageAttributes*) {
  // The source rectangle at its own size.
  Image* image = Live<Image>(metafile);
  Graphics* g = Live<Graphics>(graphics);
  // Stands in until the handles prove good. If they do not, Enumerate refuses the call and this
  // size is not used.
  cairo_matrix_t to = RectMatrix(destination.X, destination.Y, 1, 1);
  if (image != nullptr && g != nullptr && image->metafile) {
    // Unit to metafile pixels first, then to the graphics' resolution. A source 2 inches wide in a
    // 150 dpi metafile is 300 pixels, and 300 * 96 / 150 = 192 on a 96 dpi graphics.
    double per = unit == UnitPixel || unit == UnitWorld || unit == UnitDisplay
                     ? 1.0
                     : gdiplus::UnitToPixels(unit, image->decoded.dpi_x);
    to = RectMatrix(destination.X, destination.Y, source.Width * per * g->dpi / image->decoded.dpi_x,
                    source.Height * per * g->dpi / image->decoded.dpi_y);
  }
  // The source goes on in its own unit, since Enumerate does its own conversion to pixels; passing
  // converted values would scale them twice.
  return Enumerate(graphics, metafile, &to, &source, unit, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileSrcRectDestPointI(
    GpGraphics* graphics, const GpMetafile* metafile, const Point& destination, const Rect& source, Unit unit,
    EnumerateMetafileProc callback, VOID* data, const GpImageAttributes* attributes) {
  PointF real{static_cast<REAL>(destination.X), static_cast<REAL>(destination.Y)};
  return GdipEnumerateMetafileSrcRectDestPoint(graphics, metafile, real, RealRect(source), unit, callback, data,
                                               attributes);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileSrcRectDestRect(
    GpGraphics* graphics, const GpMetafile* metafile, const RectF& destination, const RectF& source, Unit unit,
    EnumerateMetafileProc callback, VOID* data, const GpImageAttributes*) {
  cairo_matrix_t to = OnRect(destination);
  return Enumerate(graphics, metafile, &to, &source, unit, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileSrcRectDestRectI(
    GpGraphics* graphics, const GpMetafile* metafile, const Rect& destination, const Rect& source, Unit unit,
    EnumerateMetafileProc callback, VOID* data, const GpImageAttributes* attributes) {
  return GdipEnumerateMetafileSrcRectDestRect(graphics, metafile, RealRect(destination), RealRect(source), unit,
                                              callback, data, attributes);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileSrcRectDestPoints(
    GpGraphics* graphics, const GpMetafile* metafile, const PointF* destination, INT count, const RectF& source,
    Unit unit, EnumerateMetafileProc callback, VOID* data, const GpImageAttributes*) {
  return EnumerateOnPoints(graphics, metafile, destination, count, &source, unit, callback, data);
}

Status WINAPI Gdiplus::DllExports::GdipEnumerateMetafileSrcRectDestPointsI(
    GpGraphics* graphics, const GpMetafile* metafile, const Point* destination, INT count, const Rect& source,
    Unit unit, EnumerateMetafileProc callback, VOID* data, const GpImageAttributes*) {
  RectF real = RealRect(source);
  // The address of a local is enough, because the whole enumeration runs before this call returns.
  return EnumerateOnPoints(graphics, metafile, destination, count, &real, unit, callback, data);
}

// Meant to be called from inside a record routine: it finds the player of the running enumeration
// and lets it draw the one record.
Status WINAPI Gdiplus::DllExports::GdipPlayMetafileRecord(const GpMetafile* metafile, EmfPlusRecordType type,
                                                          UINT flags, UINT size, const BYTE* data) {
  Image* image = Live<Image>(metafile);
  // Null data is accepted only for a record of size 0.
  if (image == nullptr || !image->metafile || (size > 0 && data == nullptr)) return InvalidParameter;
  auto& running = Enumerations();
  // Searched from the newest entry back, so when the same metafile is being enumerated within its
  // own enumeration, the record goes to the inner one's destination.
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if (it->metafile == metafile) return it->player->Play(type, flags, data, size);
  // The metafile is good, but no enumeration of it is running, so there is no destination to play
  // onto.
  return WrongState;
}

Status WINAPI Gdiplus::DllExports::GdipGetMetafileHeaderFromMetafile(GpMetafile* metafile, MetafileHeader* header) {
  Image* image = Live<Image>(metafile);
  if (image == nullptr || !image->metafile || header == nullptr) return InvalidParameter;
  // The header comes from the metafile already loaded, so nothing is read or parsed again.
  gdiplus_metafile::FillHeader(*image->metafile, header);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetMetafileHeaderFromFile(const WCHAR* filename, MetafileHeader* header) {
  if (filename == nullptr || header == nullptr) return InvalidParameter;
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(filename, bytes)) return FileNotFound;
  return HeaderOf(bytes, header);
}

Status WINAPI Gdiplus::DllExports::GdipGetMetafileHeaderFromStream(IStream* stream, MetafileHeader* header) {
  if (stream == nullptr || header == nullptr) return InvalidParameter;
  std::vector<std::uint8_t> bytes;
  // A failed read and a stream over the size limit both end up here. Bytes that were read but are
  // not a usable metafile get their status from HeaderOf.
  if (!ReadStream(stream, bytes)) return InvalidParameter;
  return HeaderOf(bytes, header);
}
