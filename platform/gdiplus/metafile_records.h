// Metafiles read from bytes: enhanced metafiles (with the EMF+ records their comments
// carry) and placeable WMF, split into records whose sizes all lie within the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace gdiplus_metafile {

enum class Format { Emf, EmfPlusOnly, EmfPlusDual, WmfPlaceable };

// One record as enumeration hands it out.
struct Record {
  std::int32_t type = 0;    // EMF type, 0x4000 + EMF+ type, or 0x10000 + WMF function
  std::uint32_t flags = 0;  // EMF+ records only
  std::uint32_t offset = 0;  // of the record's data (after its own header) within the bytes
  std::uint32_t size = 0;    // of the data
};

struct Metafile {
  std::vector<std::uint8_t> bytes;
  Format format = Format::Emf;
  std::vector<Record> records;
  // The reference device and the picture's frame.
  double dpi_x = 96, dpi_y = 96;
  double frame_left = 0, frame_top = 0;  // pixels of the reference device
  int x = 0, y = 0, width = 0, height = 0;  // bounds in pixels
  std::uint32_t object_slots = 0;  // handle table size (EMF nHandles, WMF mtNoObjects)
  // EMF+ header, when there is one.
  std::uint32_t plus_version = 0, plus_flags = 0;
  int logical_dpi_x = 0, logical_dpi_y = 0;
  // Placeable WMF: its bounding box in its own units and the units per inch.
  int bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0, units_per_inch = 0;

  const std::uint8_t* Data(const Record& r) const { return r.size ? bytes.data() + r.offset : nullptr; }
};

constexpr std::int32_t kEmfPlusBase = 0x4000;
constexpr std::int32_t kWmfBase = 0x10000;

// True when the bytes start like a metafile we read (the rest may still be damaged).
bool LooksLikeMetafile(const std::uint8_t* data, std::size_t size);
// The metafile, or null when the bytes are damaged: a header or record that runs past
// the end, impossible sizes, a missing end record.
std::shared_ptr<const Metafile> ReadMetafile(const std::uint8_t* data, std::size_t size);

// Little-endian reads that give 0 and set `bad` when they would leave the bytes.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t size() const { return size_; }
  bool Has(std::size_t offset, std::size_t length) const { return offset <= size_ && length <= size_ - offset; }
  std::uint8_t U8(std::size_t o) { return Has(o, 1) ? data_[o] : Bad<std::uint8_t>(); }
  std::uint16_t U16(std::size_t o) { return Has(o, 2) ? static_cast<std::uint16_t>(data_[o] | data_[o + 1] << 8) : Bad<std::uint16_t>(); }
  std::int16_t I16(std::size_t o) { return static_cast<std::int16_t>(U16(o)); }
  std::uint32_t U32(std::size_t o) {
    if (!Has(o, 4)) return Bad<std::uint32_t>();
    return static_cast<std::uint32_t>(data_[o]) | static_cast<std::uint32_t>(data_[o + 1]) << 8 |
           static_cast<std::uint32_t>(data_[o + 2]) << 16 | static_cast<std::uint32_t>(data_[o + 3]) << 24;
  }
  std::int32_t I32(std::size_t o) { return static_cast<std::int32_t>(U32(o)); }
  float F32(std::size_t o) {
    std::uint32_t bits = U32(o);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  const std::uint8_t* At(std::size_t o, std::size_t length) { return Has(o, length) ? data_ + o : Bad<const std::uint8_t*>(); }
  bool bad() const { return bad_; }

 private:
  template <class T>
  T Bad() {
    bad_ = true;
    return T{};
  }
  const std::uint8_t* data_;
  std::size_t size_;
  bool bad_ = false;
};

}  // namespace gdiplus_metafile
