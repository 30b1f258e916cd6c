// BMP and ICO: device-independent bitmaps parsed by hand, every read bounds-checked.
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

// Turns BMP files and icon containers into cairo surfaces. DecodeBmp and DecodeIco locate a bitmap
// body and hand it to DecodeDib, which reads the header, then the palette, then the pixels, since
// each step tells where the next one starts. Run-length bodies are first expanded to one index per
// pixel; other bodies are converted row by row through PixelAt. Colours are written straight and
// premultiplied at the end only where the picture carries alpha, as opaque pixels are the same in
// both forms. PNG entries inside an icon go to DecodePng instead.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  // An absent mask leaves max at 0, and the early return keeps the loop from looking for a set bit
  // that is not there. For 0x03e0 the loop stops at shift 5 and max becomes 31.
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    max = mask >> shift;
  }
  unsigned Of(std::uint32_t pixel) const {
    if (max == 0) return 0;
    // Adding max / 2 rounds to the nearest: in a 5-bit channel the value 16 gives (4080 + 15) / 31
    // = 132.
    return static_cast<unsigned>((((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
};

// Both header layouts are reduced to these fields. palette_at counts from the start of the DIB
// header, not of the file, and a negative height marks rows stored top first.
struct DibHeader {
  std::uint32_t header_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colors_used = 0;
  double dpi_x = 96, dpi_y = 96;
  Channel red, green, blue, alpha;
  std::size_t palette_at = 0;
  int palette_entry = 4;
};

// Accepts the 12-byte header, with 16-bit sizes and 3-byte palette entries, or one of at least 40
// bytes. Reads out of range give 0 and clear in.ok, so the one test at the end covers them all.
bool ReadHeader(ByteReader& in, DibHeader& h) {
  h.header_size = in.U32(0);
  if (h.header_size == 12) {
    h.width = in.U16(4);
    h.height = static_cast<std::int16_t>(in.U16(6));
    h.bits = static_cast<int>(in.U16(10));
    h.palette_entry = 3;
    h.palette_at = 12;
    return in.ok;
  }
  if (h.header_size < 40) return false;
  h.width = static_cast<std::int32_t>(in.U32(4));
  h.height = static_cast<std::int32_t>(in.U32(8));
  h.bits = static_cast<int>(in.U16(14));
  h.compression = in.U32(16);
  std::uint32_t ppm_x = in.U32(24), ppm_y = in.U32(28);
  // Pixels per metre become dots per inch: 3780 gives 96.012. Unless both are set, both stay at
  // 96.
  if (ppm_x && ppm_y) h.dpi_x = ppm_x * 0.0254, h.dpi_y = ppm_y * 0.0254;
  h.colors_used = in.U32(32);
  h.palette_at = h.header_size;
  if (h.compression == kBiBitfields) {
    h.red = Channel(in.U32(40));
    h.green = Channel(in.U32(44));
    h.blue = Channel(in.U32(48));
    if (h.header_size >= 56) h.alpha = Channel(in.U32(52));
    // After a 40-byte header the three masks stand between header and palette, so the palette
    // moves on by 12 bytes; longer headers hold the masks within their own size.
    if (h.header_size == 40) h.palette_at += 12;
  } else if (h.bits == 16) {
    h.red = Channel(0x7c00), h.green = Channel(0x03e0), h.blue = Channel(0x001f);
  } else if (h.bits == 32) {
    h.red = Channel(0xff0000), h.green = Channel(0xff00), h.blue = Channel(0xff);
  }
  return in.ok;
}

// A colour count of 0 stands for the full table, 16 entries at 4 bits. Entries are stored blue,
// green, red, and any fourth byte is ignored in favour of full opacity. A truncated file gives a
// shorter palette, not a failure, so users must test an index against its size.
std::vector<std::uint32_t> ReadPalette(ByteReader& in, const DibHeader& h) {
  std::vector<std::uint32_t> palette;
  if (h.bits > 8) return palette;
  std::uint32_t count = h.colors_used ? h.colors_used : (1u << h.bits);
  if (count > 256) count = 256;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = h.palette_at + i * h.palette_entry;
    if (at + 3 > in.size) break;
    palette.push_back(0xff000000u | (in.U8(at + 2) << 16) | (in.U8(at + 1) << 8) | in.U8(at));
  }
  return palette;
}

// The pixel's straight ARGB colour.
std::uint32_t PixelAt(const std::uint8_t* row, int x, const DibHeader& h, const std::vector<std::uint32_t>& palette,
                      bool use_alpha) {
  auto from_palette = [&](unsigned index) { return index < palette.size() ? palette[index] : 0xff000000u; };
  switch (h.bits) {
    // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads byte 1 shifted right by
    // 5.
    case 1: return from_palette((row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return from_palette((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xf);
    case 8: return from_palette(row[x]);
    case 24: return 0xff000000u | row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    case 16:
    case 32: {
      // The fourth byte is made unsigned before its shift by 24, as 128 or more would not fit an
      // int there.
      std::uint32_t p = h.bits == 16 ? (row[x * 2] | (row[x * 2 + 1] << 8))
                                     : (row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16) |
                                        (static_cast<std::uint32_t>(row[x * 4 + 3]) << 24));
      unsigned a = 255;
      if (h.alpha.mask) a = h.alpha.Of(p);
      else if (use_alpha && h.bits == 32) a = p >> 24;
      return a << 24 | h.red.Of(p) << 16 | h.green.Of(p) << 8 | h.blue.Of(p);
    }
  }
  return 0;
}

// Expands run-length encoded rows (8 or 4 bits per index) into one index per pixel,
// bottom row first as stored. Pixels the runs skip keep index 0.
bool ExpandRle(const std::uint8_t* data, std::size_t size, int bits, int width, int height,
               std::vector<std::uint8_t>& indices) {
  indices.assign(static_cast<std::size_t>(width) * height, 0);
  std::size_t at = 0;
  int x = 0, y = 0;
  // Pixels outside the picture are dropped but still advance x, so an overlong run is cut at the
  // right edge and does not wrap into the next row.
  auto put = [&](unsigned index) {
    if (x < width && y < height) indices[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(index);
    ++x;
  };
  // Commands are byte pairs, so a lone last byte ends the loop.
  while (at + 1 < size && y < height) {
    unsigned count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      // A 4-bit run alternates between the two halves of its value, high half first: count 5 with
      // value 0x12 draws 1 2 1 2 1.
      for (unsigned i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 ? value & 0xf : value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      if (at + 1 >= size) return false;
      x += data[at], y += data[at + 1];
      at += 2;
    } else {  // `value` literal indices, padded to a 16-bit boundary
      // Five 4-bit literals take 3 bytes plus one of padding, so `at` moves by 4. The loop
      // condition has kept `at` within `size`, so the subtraction below cannot wrap.
      std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
      if (bytes > size - at) return false;
      for (unsigned i = 0; i < value; ++i)
        put(bits == 8 ? data[at + i] : (i % 2 ? data[at + i / 2] & 0xf : data[at + i / 2] >> 4));
      at += bytes + (bytes % 2);
    }
  }
  return y > 0 || x > 0;  // a picture that ran out of runs keeps what it drew
}

}  // namespace

// `data` starts at the DIB header and `pixel_offset` counts from there; 0 means that the pixels
// follow the palette directly. The caller owns the returned surface and may pass null for outputs
// it does not want. On failure the result is nullptr, though the palette may have been written by
// then.
cairo_surface_t* DecodeDib(const std::uint8_t* data, std::size_t size, std::size_t pixel_offset, bool icon_mask,
                           int* bits_per_pixel, double* dpi_x, double* dpi_y, std::vector<std::uint32_t>* palette_out,
                           bool* alpha_out, std::vector<std::uint32_t>* straight_out) {
  ByteReader in{data, size};
  DibHeader h;
  if (!ReadHeader(in, h)) return nullptr;
  bool rle = (h.compression == kBiRle8 && h.bits == 8) || (h.compression == kBiRle4 && h.bits == 4);
  if (h.compression != kBiRgb && h.compression != kBiBitfields && !rle) return nullptr;
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) return nullptr;
  bool top_down = h.height < 0;
  // In 64 bits even the lowest 32-bit height has an absolute value that fits.
  std::int64_t height = std::llabs(h.height);
  // An icon's header counts the colour rows and the mask rows together: 64 for a picture of 32
  // rows.
  if (icon_mask) height /= 2;
  if (h.width <= 0 || h.width > kMaxImageSide || height <= 0 || height > kMaxImageSide) return nullptr;
  if (rle && (top_down || icon_mask)) return nullptr;  // run-length rows are stored bottom up, never in icons
  std::vector<std::uint32_t> palette = ReadPalette(in, h);
  if (palette_out) *palette_out = palette;
  if (pixel_offset == 0) pixel_offset = h.palette_at + palette.size() * h.palette_entry;
  if (rle) {
    if (pixel_offset >= size) return nullptr;
    std::vector<std::uint8_t> indices;
    int width = static_cast<int>(h.width), rows = static_cast<int>(height);
    if (!ExpandRle(data + pixel_offset, size - pixel_offset, h.bits, width, rows, indices)) return nullptr;
    cairo_surface_t* surface = NewFrameSurface(width, rows);
    if (surface == nullptr) return nullptr;
    for (int y = 0; y < rows; ++y) {
      // Expanded rows are still bottom first, so the surface's row 0 comes from the last one.
      const std::uint8_t* row = indices.data() + static_cast<std::size_t>(rows - 1 - y) * width;
      std::uint32_t* dest = SurfaceRow(surface, y);
      for (int x = 0; x < width; ++x) dest[x] = row[x] < palette.size() ? palette[row[x]] : 0xff000000u;
    }
    if (bits_per_pixel) *bits_per_pixel = h.bits;
    if (dpi_x) *dpi_x = h.dpi_x;
    if (dpi_y) *dpi_y = h.dpi_y;
    return surface;
  }
  // Rows are padded to 4 bytes: 5 pixels at 24 bits make 120 bits, and (120 + 31) / 32 * 4 = 16
  // bytes.
  std::size_t stride = static_cast<std::size_t>((h.width * h.bits + 31) / 32 * 4);
  std::size_t mask_stride = static_cast<std::size_t>((h.width + 31) / 32 * 4);
  std::size_t pixel_bytes = stride * height;
  if (pixel_offset > size || pixel_bytes > size - pixel_offset) return nullptr;
  // A cut-off mask is no error; the icon is then drawn without one.
  bool has_mask = icon_mask && pixel_bytes + mask_stride * height <= size - pixel_offset;
  int width = static_cast<int>(h.width);
  cairo_surface_t* surface = NewFrameSurface(width, static_cast<int>(height));
  if (surface == nullptr) return nullptr;
  // Icons carry real alpha in 32-bit entries; elsewhere the fourth byte is padding unless
  // an alpha mask names it.
  bool use_alpha = icon_mask && h.bits == 32;
  bool has_alpha = use_alpha || ((h.bits == 16 || h.bits == 32) && h.alpha.mask != 0);
  for (int y = 0; y < height; ++y) {
    std::size_t source_row = top_down ? y : height - 1 - y;
    const std::uint8_t* row = data + pixel_offset + source_row * stride;
    const std::uint8_t* mask = data + pixel_offset + pixel_bytes + source_row * mask_stride;
    std::uint32_t* dest = SurfaceRow(surface, y);
    for (int x = 0; x < width; ++x) {
      dest[x] = PixelAt(row, x, h, palette, use_alpha);
      // A set mask bit makes the pixel transparent. Zero is the same straight or premultiplied, so
      // these pixels need no later conversion.
      if (has_mask && !use_alpha && ((mask[x / 8] >> (7 - x % 8)) & 1)) dest[x] = 0;
    }
  }
  if (has_alpha) {
    std::vector<std::uint32_t> straight = PremultiplyInPlace(surface);
    if (straight_out) *straight_out = std::move(straight);
  }
  if (alpha_out) *alpha_out = has_alpha;
  if (bits_per_pixel) *bits_per_pixel = h.bits;
  if (dpi_x) *dpi_x = h.dpi_x;
  if (dpi_y) *dpi_y = h.dpi_y;
  return surface;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  ByteReader in{data, size};
  std::uint32_t pixel_offset = in.U32(10);
  // The stored offset counts from the start of the file, while DecodeDib counts from behind the
  // 14-byte file header, so 54 is passed as 40. The lower bound keeps that subtraction from
  // wrapping.
  if (!in.ok || pixel_offset < 14 || pixel_offset > size) return false;
  std::vector<std::uint32_t> straight;
  cairo_surface_t* surface = DecodeDib(data + 14, size - 14, pixel_offset - 14, false, &out.bits_per_pixel,
                                       &out.dpi_x, &out.dpi_y, &out.palette, &out.has_alpha, &straight);
  if (surface == nullptr) return false;
  out.frames.push_back({surface, 0, std::move(straight)});
  return true;
}

// Each 16-byte directory entry that decodes adds one frame. A damaged entry is skipped, and the
// call fails if no frame is left.
bool DecodeIco(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  ByteReader in{data, size};
  std::uint32_t count = in.U16(4);
  if (count == 0 || 6 + count * 16 > size) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t entry = 6 + i * 16;
    std::uint32_t bytes = in.U32(entry + 8);
    std::uint32_t offset = in.U32(entry + 12);
    if (offset >= size || bytes > size - offset) continue;
    const std::uint8_t* body = data + offset;
    cairo_surface_t* surface = nullptr;
    std::vector<std::uint32_t> straight;
    if (SniffImageKind(body, bytes) == ImageKind::Png) {
      DecodedImage png;
      if (DecodePng(body, bytes, png) && !png.frames.empty()) {
        // The swap leaves null behind in `png`, so the surface has a single owner from here on.
        std::swap(surface, png.frames.front().surface);
        straight = std::move(png.frames.front().straight);
      }
    } else {
      // Icon entries have no pixel offset of their own, hence the 0.
      surface = DecodeDib(body, bytes, 0, true, &out.bits_per_pixel, nullptr, nullptr, nullptr, nullptr, &straight);
    }
    if (surface != nullptr) out.frames.push_back({surface, 0, std::move(straight)});
  }
  out.has_alpha = true;
  return !out.frames.empty();
}

}  // namespace gdiplus_decode
