// Bitmap pixels one by one, turned and flipped. Formats with straight alpha draw from a
// premultiplied surface; a straight copy keeps what premultiplying loses, so pixels set are
// read back exactly.
#include <cstring>

#include "platform/gdiplus/decode_internal.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace gdiplus {

cairo_surface_t* RotatedFlipped(cairo_surface_t* source, RotateFlipType type) {
  int rotation = type & 3;  // quarter turns clockwise
  bool flip_x = (type & 4) != 0;
  int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  int out_w = rotation % 2 ? height : width, out_h = rotation % 2 ? width : height;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out_w, out_h);
  cairo_surface_flush(source);
  cairo_surface_flush(out);
  auto* src = cairo_image_surface_get_data(source);
  auto* dst = cairo_image_surface_get_data(out);
  int src_stride = cairo_image_surface_get_stride(source), dst_stride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x) {
      int ox = flip_x ? out_w - 1 - x : x;  // flipping happens after the rotation
      int sx = 0, sy = 0;
      switch (rotation) {
        case 0: sx = ox, sy = y; break;
        case 1: sx = y, sy = height - 1 - ox; break;
        case 2: sx = width - 1 - ox, sy = height - 1 - y; break;
        case 3: sx = width - 1 - y, sy = ox; break;
      }
      std::memcpy(dst + y * dst_stride + x * 4, src + sy * src_stride + sx * 4, 4);
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

std::uint32_t* PixelAddress(cairo_surface_t* surface, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                          y * cairo_image_surface_get_stride(surface)) + x;
}


ARGB Image::PixelAt(int x, int y) const {
  const std::vector<std::uint32_t>& straight = decoded.frames[active_frame].straight;
  if (!straight.empty()) return straight[static_cast<std::size_t>(y) * Width() + x];
  cairo_surface_flush(Surface());
  std::uint32_t p = *PixelAddress(Surface(), x, y);
  unsigned a = p >> 24;
  if (a == 0) return 0;
  auto unpremultiply = [a](unsigned c) { return (c * 255 + a / 2) / a; };
  return (a << 24) | (unpremultiply((p >> 16) & 0xff) << 16) | (unpremultiply((p >> 8) & 0xff) << 8) |
         unpremultiply(p & 0xff);
}

void Image::SetPixel(int x, int y, ARGB colour) {
  std::uint32_t drawn =
      gdiplus_decode::PremultipliedPixel((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff, colour >> 24);
  std::vector<std::uint32_t>& straight = decoded.frames[active_frame].straight;
  if (KeepsStraight() && straight.empty() && drawn != colour) {
    // The first pixel premultiplying would change: keep every pixel straight from now on.
    straight.reserve(static_cast<std::size_t>(Width()) * Height());
    for (int row = 0; row < Height(); ++row)
      for (int column = 0; column < Width(); ++column) straight.push_back(PixelAt(column, row));
  }
  if (!straight.empty()) straight[static_cast<std::size_t>(y) * Width() + x] = colour;
  cairo_surface_flush(Surface());
  *PixelAddress(Surface(), x, y) = drawn;
  cairo_surface_mark_dirty(Surface());
}

std::vector<std::uint32_t> RotatedFlippedPixels(std::vector<std::uint32_t>& straight, cairo_surface_t* surface,
                                                RotateFlipType type) {
  if (straight.empty()) return {};
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  cairo_surface_t* wrapped = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(straight.data()),
                                                                 CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_surface_t* turned = RotatedFlipped(wrapped, type);
  cairo_surface_destroy(wrapped);
  std::vector<std::uint32_t> out;
  out.reserve(straight.size());
  cairo_surface_flush(turned);
  for (int y = 0; y < cairo_image_surface_get_height(turned); ++y) {
    const std::uint32_t* row = PixelAddress(turned, 0, y);
    out.insert(out.end(), row, row + cairo_image_surface_get_width(turned));
  }
  cairo_surface_destroy(turned);
  return out;
}

}  // namespace gdiplus
