/*
 * Turns raw EMF or placeable WMF bytes into a Metafile: a private copy of the bytes, a flat list
 * of records pointing into it by offset, and the picture's bounds and resolution. ReadMetafile
 * picks the reader from the first four bytes, and each reader checks its header before walking the
 * records to an end record. Both push records as they go, so a failure midway leaves a half-filled
 * Metafile, which ReadMetafile drops. Reads go through one Bytes object whose bad flag stays set
 * once raised, so it can be tested late.
 */
#include "platform/gdiplus/metafile_records.h"

#include <cmath>

namespace gdiplus_metafile {

namespace {

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrGdiComment = 70;
constexpr std::uint32_t kEmfSignature = 0x464D4520;   // " EMF"
constexpr std::uint32_t kEmfPlusComment = 0x2B464D45;  // "EMF+"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kEmfHeaderSize = 88;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr std::int32_t kEmfPlusHeader = kEmfPlusBase + 1;
// Larger bounds than this are a damaged header, not a picture.
constexpr double kMaxSide = 1 << 22;

bool SaneDpi(double dpi) { return std::isfinite(dpi) && dpi >= 1 && dpi <= 100000; }

// The EMF+ records inside one comment's data (after the "EMF+" mark), appended in order;
// their types already count from 0x4000.
bool ReadPlusRecords(Bytes& bytes, std::size_t start, std::size_t end, std::vector<Record>& out) {
  std::size_t at = start;
  while (at < end) {
    if (end - at < 12) return false;
    std::uint16_t type = bytes.U16(at), flags = bytes.U16(at + 2);
    std::uint32_t size = bytes.U32(at + 4), data_size = bytes.U32(at + 8);
    // A size of at least 12 keeps the loop advancing, and comparing with what remains avoids
    // overflow. Data may be shorter than the record: size 20 with data_size 5 leaves 3 bytes
    // skipped.
    if (size < 12 || size > end - at || data_size > size - 12) return false;
    out.push_back({static_cast<std::int32_t>(type), flags, static_cast<std::uint32_t>(at + 12), data_size});
    at += size;
  }
  return true;
}

bool ReadEmf(Bytes& bytes, Metafile& mf) {
  if (bytes.U32(0) != kEmrHeader || bytes.U32(40) != kEmfSignature) return false;
  std::uint32_t header_size = bytes.U32(4);
  // The last fixed field read below ends at byte 88, so this check covers them all.
  if (header_size < kEmfHeaderSize || header_size % 4 != 0 || !bytes.Has(0, header_size)) return false;
  std::size_t end = bytes.size();
  std::uint32_t declared = bytes.U32(48);
  // A declared length shorter than the header or beyond the buffer is ignored, and the walk then
  // runs to the buffer's end.
  if (declared >= header_size && declared < end) end = declared;  // trailing bytes are not ours
  double frame[4] = {static_cast<double>(bytes.I32(24)), static_cast<double>(bytes.I32(28)),
                     static_cast<double>(bytes.I32(32)), static_cast<double>(bytes.I32(36))};
  mf.object_slots = bytes.U16(56);
  double device_x = bytes.I32(72), device_y = bytes.I32(76), mm_x = bytes.I32(80), mm_y = bytes.I32(84);
  // 1920 pixels over 508 mm give 1920 * 25.4 / 508 = 96 dpi. Unusable sizes leave the default of
  // 96.
  if (device_x > 0 && mm_x > 0 && SaneDpi(device_x * 25.4 / mm_x)) mf.dpi_x = device_x * 25.4 / mm_x;
  if (device_y > 0 && mm_y > 0 && SaneDpi(device_y * 25.4 / mm_y)) mf.dpi_y = device_y * 25.4 / mm_y;

  mf.records.push_back({static_cast<std::int32_t>(kEmrHeader), 0, 8, header_size - 8});
  bool ended = false;
  for (std::size_t at = header_size; at < end && !ended;) {
    if (end - at < 8) return false;
    std::uint32_t type = bytes.U32(at), size = bytes.U32(at + 4);
    if (size < 8 || size % 4 != 0 || size > end - at) return false;
    if (type == kEmrHeader) return false;
    bool plus = false;
    // The size test comes first so that the mark is read from inside this record.
    if (type == kEmrGdiComment && size >= 16 && bytes.U32(at + 12) == kEmfPlusComment) {
      std::uint32_t data_size = bytes.U32(at + 8);
      if (data_size < 4 || data_size > size - 12) return false;
      std::size_t first = mf.records.size();
      // data_size counts the 4-byte mark. With data_size 32 the records span at + 16 to at + 44,
      // which is 28 bytes.
      if (!ReadPlusRecords(bytes, at + 16, at + 12 + data_size, mf.records)) return false;
      plus = true;
      // Only a header that opens its comment counts, and once a nonzero version is stored later
      // headers are ignored.
      if (mf.records.size() > first && mf.records[first].type == kEmfPlusHeader && mf.records[first].size >= 16 &&
          mf.plus_version == 0) {
        std::size_t h = mf.records[first].offset;
        mf.plus_version = bytes.U32(h);
        mf.plus_flags = bytes.U32(h + 4);
        mf.logical_dpi_x = bytes.I32(h + 8);
        mf.logical_dpi_y = bytes.I32(h + 12);
        mf.format = (mf.records[first].flags & 1) ? Format::EmfPlusDual : Format::EmfPlusOnly;
      }
    }
    // A comment carrying EMF+ records is replaced in the list by those records; other comments
    // stay as ordinary records.
    if (!plus) mf.records.push_back({static_cast<std::int32_t>(type), 0, static_cast<std::uint32_t>(at + 8), size - 8});
    ended = type == kEmrEof;
    at += size;
  }
  if (!ended || bytes.bad()) return false;
  // Plain EMF arrives here with 0 and takes the device resolution.
  if (mf.logical_dpi_x <= 0 || mf.logical_dpi_x > 100000) mf.logical_dpi_x = static_cast<int>(std::lround(mf.dpi_x));
  if (mf.logical_dpi_y <= 0 || mf.logical_dpi_y > 100000) mf.logical_dpi_y = static_cast<int>(std::lround(mf.dpi_y));

  // The frame is in hundredths of a millimetre; the bounds are its pixels on the reference device.
  double left = frame[0] * mf.dpi_x / 2540, top = frame[1] * mf.dpi_y / 2540;
  double width = (frame[2] - frame[0]) * mf.dpi_x / 2540, height = (frame[3] - frame[1]) * mf.dpi_y / 2540;
  // The lower limit makes rounding give at least 1 pixel, and the upper one keeps the values
  // within int.
  if (!(width >= 0.5 && height >= 0.5 && width < kMaxSide && height < kMaxSide)) return false;
  if (std::fabs(left) > kMaxSide || std::fabs(top) > kMaxSide) return false;
  mf.frame_left = left;
  mf.frame_top = top;
  mf.x = static_cast<int>(std::lround(left));
  mf.y = static_cast<int>(std::lround(top));
  mf.width = static_cast<int>(std::lround(width));
  mf.height = static_cast<int>(std::lround(height));
  return true;
}

bool ReadPlaceableWmf(Bytes& bytes, Metafile& mf) {
  mf.format = Format::WmfPlaceable;
  mf.bbox_left = bytes.I16(6);
  mf.bbox_top = bytes.I16(8);
  mf.bbox_right = bytes.I16(10);
  mf.bbox_bottom = bytes.I16(12);
  mf.units_per_inch = bytes.U16(14);
  // Zero units per inch would become a resolution of zero below.
  if (bytes.bad() || mf.units_per_inch == 0) return false;
  if (mf.bbox_right <= mf.bbox_left || mf.bbox_bottom <= mf.bbox_top) return false;
  std::size_t h = kPlaceableSize;
  std::uint16_t kind = bytes.U16(h), header_words = bytes.U16(h + 2);
  if ((kind != 1 && kind != 2) || header_words != kWmfHeaderSize / 2) return false;
  mf.object_slots = bytes.U16(h + 10);
  bool ended = false;
  for (std::size_t at = h + kWmfHeaderSize; !ended;) {
    if (!bytes.Has(at, 6)) return false;
    std::uint32_t words = bytes.U32(at);
    std::uint16_t function = bytes.U16(at + 4);
    // Sizes count 16-bit words, including the 3-word record header: 5 words are 10 bytes, 4 of
    // them data.
    if (words < 3 || words > (bytes.size() - at) / 2) return false;
    ended = function == 0;  // the end-of-file record is a record too, and enumerated
    mf.records.push_back({kWmfBase + function, 0, static_cast<std::uint32_t>(at + 6),
                          static_cast<std::uint32_t>(words * 2 - 6)});
    at += static_cast<std::size_t>(words) * 2;
  }
  // One file unit is treated as one pixel, so a box 1440 wide at 1440 units per inch is 1440
  // pixels, or one inch.
  mf.dpi_x = mf.dpi_y = mf.units_per_inch;
  mf.frame_left = mf.x = mf.bbox_left;
  mf.frame_top = mf.y = mf.bbox_top;
  mf.width = mf.bbox_right - mf.bbox_left;
  mf.height = mf.bbox_bottom - mf.bbox_top;
  mf.logical_dpi_x = mf.logical_dpi_y = mf.units_per_inch;
  return !bytes.bad();
}

}  // namespace

bool LooksLikeMetafile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return false;
  Bytes bytes(data, size);
  if (size >= 44 && bytes.U32(0) == kEmrHeader && bytes.U32(40) == kEmfSignature) return true;
  return size >= 4 && bytes.U32(0) == kPlaceableKey;
}

std::shared_ptr<const Metafile> ReadMetafile(const std::uint8_t* data, std::size_t size) {
  // Record offsets are 32-bit, so larger input could not be addressed.
  if (!LooksLikeMetafile(data, size) || size > 0xffffffffu) return nullptr;
  auto mf = std::make_shared<Metafile>();
  // Offsets refer to this copy, so the caller's buffer need not outlive the call.
  mf->bytes.assign(data, data + size);
  Bytes bytes(mf->bytes.data(), mf->bytes.size());
  bool read = bytes.U32(0) == kPlaceableKey ? ReadPlaceableWmf(bytes, *mf) : ReadEmf(bytes, *mf);
  if (!read) return nullptr;
  return mf;
}

}  // namespace gdiplus_metafile
