/*
 * Recognises a picture by its leading bytes, passes it to the decoder for that format and delivers
 * the frames as cairo surfaces. DecodeImage works on a local DecodedImage and moves it to the
 * caller only on success, so a failure leaves an empty result. DecodedImage owns its surfaces:
 * moving transfers them and the destructor releases them. NewFrameSurface supplies zeroed surfaces
 * within the size limits, and PremultiplyInPlace converts straight pixels to cairo's form.
 */
#include "platform/gdiplus/image_decode.h"

#include <cstring>
#include <utility>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {

cairo_surface_t* NewFrameSurface(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
  // Both sides can pass the check above and still be too much together: 16384 x 16384 is four
  // times the pixel limit. The product is taken in 64 bits.
  if (static_cast<std::int64_t>(width) * height > kMaxImagePixels) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface rather than null, and that surface must be
  // released too.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  std::memset(cairo_image_surface_get_data(surface), 0,
              static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * height);
  return surface;
}

ImageKind SniffImageKind(const std::uint8_t* data, std::size_t size) {
  // The length is passed explicitly because some signatures contain zero bytes; it is checked
  // before any byte is compared.
  auto starts = [&](const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return ImageKind::Png;
  if (starts("\xff\xd8\xff", 3)) return ImageKind::Jpeg;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ImageKind::Gif;
  if (starts("BM", 2) && size >= 26) return ImageKind::Bmp;
  if (starts("\0\0\1\0", 4) && size >= 6) return ImageKind::Ico;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return ImageKind::Tiff;
  return ImageKind::Unknown;
}

DecodedImage::DecodedImage(DecodedImage&& other) noexcept { *this = std::move(other); }

DecodedImage& DecodedImage::operator=(DecodedImage&& other) noexcept {
  if (this == &other) return *this;
  // The vector holds plain pointers, so the surfaces must be destroyed before it is overwritten.
  for (DecodedFrame& frame : frames) cairo_surface_destroy(frame.surface);
  kind = other.kind;
  frames = std::move(other.frames);
  // Leaves the source without surfaces, so its destructor cannot destroy the ones just taken over.
  other.frames.clear();
  palette = std::move(other.palette);
  properties = std::move(other.properties);
  dpi_x = other.dpi_x;
  dpi_y = other.dpi_y;
  has_alpha = other.has_alpha;
  bits_per_pixel = other.bits_per_pixel;
  grayscale = other.grayscale;
  loop_count = other.loop_count;
  return *this;
}

DecodedImage::~DecodedImage() {
  for (DecodedFrame& frame : frames) cairo_surface_destroy(frame.surface);
}

std::vector<std::uint32_t> PremultiplyInPlace(cairo_surface_t* surface) {
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  std::vector<std::uint32_t> straight;
  // The first pass only looks for a pixel that premultiplying would change. If there is one, the
  // second pass saves each row before overwriting it; otherwise the returned vector is empty.
  bool lossy = false;
  for (int y = 0; y < height && !lossy; ++y) {
    const std::uint32_t* row = SurfaceRow(surface, y);
    for (int x = 0; x < width && !lossy; ++x) {
      std::uint32_t p = row[x];
      lossy = (p >> 24) != 255 && PremultipliedPixel((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24) != p;
    }
  }
  if (lossy) straight.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = SurfaceRow(surface, y);
    if (lossy) straight.insert(straight.end(), row, row + width);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = row[x];
      if ((p >> 24) != 255) row[x] = PremultipliedPixel((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24);
    }
  }
  return straight;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  out = DecodedImage();
  if (data == nullptr || size == 0) return false;
  DecodedImage image;
  image.kind = SniffImageKind(data, size);
  bool decoded = false;
  switch (image.kind) {
    case ImageKind::Png: decoded = DecodePng(data, size, image); break;
    case ImageKind::Jpeg: decoded = DecodeJpeg(data, size, image); break;
    case ImageKind::Gif: decoded = DecodeGif(data, size, image); break;
    case ImageKind::Bmp: decoded = DecodeBmp(data, size, image); break;
    case ImageKind::Ico: decoded = DecodeIco(data, size, image); break;
    case ImageKind::Tiff: decoded = DecodeTiff(data, size, image); break;
    case ImageKind::Unknown: break;
  }
  if (!decoded || image.frames.empty()) return false;
  // The decoders' pixels may have been written directly to memory, so cairo is told to drop
  // anything it cached.
  for (DecodedFrame& frame : image.frames) cairo_surface_mark_dirty(frame.surface);
  out = std::move(image);
  return true;
}

}  // namespace gdiplus_decode

cairo_surface_t* DecodeImageToSurface(const std::uint8_t* data, std::size_t size) {
  gdiplus_decode::DecodedImage image;
  if (!gdiplus_decode::DecodeImage(data, size, image)) return nullptr;
  cairo_surface_t* first = image.frames.front().surface;
  // Ownership passes to the caller. The destructor then meets a null, which cairo ignores, and
  // frees the other frames.
  image.frames.front().surface = nullptr;
  return first;
}
