// EXIF blocks (a TIFF structure inside a JPEG APP1 marker) read into property items,
// every value turned little-endian as GDI+ hands them out.
#include <algorithm>
#include <set>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

// Collects the entries of an EXIF block as properties in one flat list. ReadExifProperties checks
// the signature, byte order and TIFF marker, then starts an ExifReader at the first directory.
// ReadDirectory walks the entries, recursing into nested directories and appending each usable
// value after Value has copied it. Malformed entries are skipped, so the result may be partial or
// empty.
constexpr std::uint16_t kExifDirectory = 0x8769;
constexpr std::uint16_t kGpsDirectory = 0x8825;
constexpr std::uint16_t kInteropDirectory = 0xa005;

// Bytes per element of each TIFF field type; 0 for types we do not know.
unsigned ElementBytes(unsigned type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Offsets count from the TIFF header, not from the start of the EXIF block. U16 and U32 do no
// range checks, so the range must be confirmed first, usually with Has.
struct ExifReader {
  const std::uint8_t* data;
  std::size_t size;
  bool big_endian;
  std::set<std::uint32_t> visited;  // directories already read: no loops
  std::vector<DecodedProperty>& out;

  // Written as a subtraction because at + count could overflow with values taken from the file.
  bool Has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
  std::uint32_t U16(std::size_t at) const {
    return big_endian ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return big_endian ? (U16(at) << 16) | U16(at + 2) : U16(at) | (U16(at + 2) << 16);
  }

  // Copies `count` elements to little-endian order; rationals are two 32-bit halves.
  std::vector<std::uint8_t> Value(std::size_t at, unsigned type, std::uint32_t count) const {
    unsigned element = ElementBytes(type);
    // An 8-byte element is swapped as two separate 4-byte halves, so a rational's numerator stays
    // in front of its denominator: 00 00 00 48 00 00 00 01 becomes 48 00 00 00 01 00 00 00.
    unsigned unit = element == 8 ? 4 : element;
    std::vector<std::uint8_t> value(data + at, data + at + static_cast<std::size_t>(element) * count);
    if (!big_endian || unit == 1) return value;
    for (std::size_t i = 0; i + unit <= value.size(); i += unit)
      for (unsigned j = 0; j < unit / 2; ++j) std::swap(value[i + j], value[i + unit - 1 - j]);
    return value;
  }

  // Reads a 2-byte entry count and then 12-byte entries. The depth limit bounds the recursion, and
  // a directory that does not fit whole is ignored.
  void ReadDirectory(std::uint32_t offset, int depth) {
    if (depth > 3 || !visited.insert(offset).second || !Has(offset, 2)) return;
    std::uint32_t entries = U16(offset);
    if (!Has(offset + 2, static_cast<std::size_t>(entries) * 12)) return;
    for (std::uint32_t i = 0; i < entries; ++i) {
      std::size_t entry = offset + 2 + static_cast<std::size_t>(i) * 12;
      std::uint32_t tag = U16(entry), type = U16(entry + 2), count = U32(entry + 4);
      unsigned element = ElementBytes(type);
      // An unknown type has no known size, and the count limit keeps one entry from copying more
      // than 512 KB.
      if (element == 0 || count == 0 || count > 65536) continue;
      std::size_t bytes = static_cast<std::size_t>(element) * count;
      // Values of up to 4 bytes sit in the entry itself; for larger ones the field holds an
      // offset. Two 16-bit numbers are inline, three are not.
      std::size_t at = bytes <= 4 ? entry + 8 : U32(entry + 8);
      if (!Has(at, bytes)) continue;
      if ((tag == kExifDirectory || tag == kGpsDirectory || tag == kInteropDirectory) && type == 4)
        ReadDirectory(U32(entry + 8), depth + 1);
      out.push_back({tag, static_cast<std::uint16_t>(type), Value(at, type, count)});
    }
  }
};

}  // namespace

void ReadExifProperties(const std::uint8_t* data, std::size_t size, std::vector<DecodedProperty>& out) {
  static const std::uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  // 14 bytes cover the 6-byte signature and the 8-byte TIFF header, so the fixed reads below stay
  // in range.
  if (size < 14 || !std::equal(kSignature, kSignature + 6, data)) return;
  const std::uint8_t* tiff = data + 6;
  std::size_t tiff_size = size - 6;
  bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return;
  ExifReader reader{tiff, tiff_size, big, {}, out};
  if (reader.U16(2) != 42) return;
  reader.ReadDirectory(reader.U32(4), 0);
}

}  // namespace gdiplus_decode
