// Shared pieces of the per-format decoders.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/image_decode.h"

namespace gdiplus_decode {

// A new ARGB32 surface, or nullptr when the size is not sane.
cairo_surface_t* NewFrameSurface(int width, int height);

inline std::uint32_t PremultipliedPixel(unsigned r, unsigned g, unsigned b, unsigned a) {
  if (a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The straight colour of a premultiplied pixel, each channel rounded to the nearest (and
// kept within 255 for bytes that break the premultiplied rule).
inline std::uint32_t UnpremultipliedPixel(std::uint32_t p) {
  unsigned a = p >> 24;
  if (a == 0) return 0;
  if (a == 255) return p;
  auto straight = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
  return (a << 24) | (straight((p >> 16) & 0xff) << 16) | (straight((p >> 8) & 0xff) << 8) | straight(p & 0xff);
}

inline std::uint32_t* SurfaceRow(cairo_surface_t* surface, int y) {
  unsigned char* base = cairo_image_surface_get_data(surface);
  return reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) *
                                                     cairo_image_surface_get_stride(surface));
}

// Premultiplies a surface holding straight ARGB pixels; gives the straight pixels back
// when premultiplying lost something, else an empty vector.
std::vector<std::uint32_t> PremultiplyInPlace(cairo_surface_t* surface);

// Bytes being read front to back by a decoder's read callback.
struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

// Reads little-endian values with bounds checks; out-of-range reads give 0 and mark failure.
struct ByteReader {
  const std::uint8_t* data;
  std::size_t size;
  bool ok = true;
  std::uint32_t U8(std::size_t at) {
    if (at >= size) return ok = false, 0;
    return data[at];
  }
  std::uint32_t U16(std::size_t at) { return U8(at) | (U8(at + 1) << 8); }
  std::uint32_t U32(std::size_t at) { return U16(at) | (U16(at + 2) << 16); }
};

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeGif(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeIco(const std::uint8_t* data, std::size_t size, DecodedImage& out);
bool DecodeTiff(const std::uint8_t* data, std::size_t size, DecodedImage& out);
// Property items from an APP1 EXIF block ("Exif\0\0" and a TIFF structure); a damaged
// block gives what could be read of it.
void ReadExifProperties(const std::uint8_t* data, std::size_t size, std::vector<DecodedProperty>& out);
// A device-independent bitmap without its file header (BMP body, ICO entry).
// Run-length encoded 8- and 4-bit bodies are expanded; the colour table goes to `palette`.
// `alpha` tells whether the pixels carry alpha (an icon's 32-bit entries, an alpha mask);
// `straight` gets their straight copy when premultiplying lost something.
cairo_surface_t* DecodeDib(const std::uint8_t* data, std::size_t size, std::size_t pixel_offset,
                           bool icon_mask, int* bits_per_pixel, double* dpi_x, double* dpi_y,
                           std::vector<std::uint32_t>* palette, bool* alpha, std::vector<std::uint32_t>* straight);

}  // namespace gdiplus_decode
