// Decoding pictures from bytes into cairo image surfaces (CAIRO_FORMAT_ARGB32,
// premultiplied). Used by the GDI+ stand-in and by controls that show pictures.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gdiplus_decode {

// Largest width or height we accept, and the largest pixel count: a header that
// claims more is treated as corrupt rather than allocated.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;
// The pixels one image may decode to, all its frames together (4 bytes each). A frame
// that would go past it is not decoded.
constexpr std::int64_t kImagePixelBudget = kMaxImagePixels;

enum class ImageKind { Unknown, Png, Jpeg, Gif, Bmp, Ico, Tiff };

ImageKind SniffImageKind(const std::uint8_t* data, std::size_t size);

// One decoded frame (GIF frame, TIFF page, ICO entry).
struct DecodedFrame {
  cairo_surface_t* surface = nullptr;  // owned
  int delay_centiseconds = 0;          // GIF only
  // The frame's pixels unpremultiplied (ARGB, row by row), kept when premultiplying lost
  // something (translucent pixels, colour under full transparency); empty otherwise.
  std::vector<std::uint32_t> straight;
};

// A property item as a decoder gives it (tag id, type, raw value bytes).
struct DecodedProperty {
  std::uint32_t id = 0;
  std::uint16_t type = 0;
  std::vector<std::uint8_t> value;
};

struct DecodedImage {
  ImageKind kind = ImageKind::Unknown;
  std::vector<DecodedFrame> frames;
  std::vector<std::uint32_t> palette;  // ARGB entries, empty when the source had none
  std::vector<DecodedProperty> properties;
  double dpi_x = 96.0;
  double dpi_y = 96.0;
  bool has_alpha = false;
  int bits_per_pixel = 32;  // of the source, for the pixel format
  bool grayscale = false;
  int loop_count = 0;  // GIF

  DecodedImage() = default;
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;
  DecodedImage(DecodedImage&& other) noexcept;
  DecodedImage& operator=(DecodedImage&& other) noexcept;
  ~DecodedImage();
};

// Decodes every frame. False (and an empty image) when the bytes are not a picture
// we read, are truncated or claim absurd dimensions.
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out);

}  // namespace gdiplus_decode

// The first frame of a PNG, JPEG, GIF, BMP, ICO or TIFF picture as a new ARGB32
// surface the caller destroys; nullptr when the bytes cannot be decoded.
cairo_surface_t* DecodeImageToSurface(const std::uint8_t* data, std::size_t size);
