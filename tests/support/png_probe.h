// Reads a screenshot back for pixel probes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB

  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<std::size_t>(y) * width + x];
  }

  // Red, green and blue all below 96: ink rather than background.
  bool IsDark(int x, int y) const {
    std::uint32_t p = At(x, y);
    return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
  }

  int DarkPixels(int left, int top, int w, int h) const {
    int dark = 0;
    for (int y = top; y < top + h; ++y)
      for (int x = left; x < left + w; ++x) dark += IsDark(x, y);
    return dark;
  }

  // Pixels of the w x h rectangle at (left, top) that are dark here and not in `other` at
  // (other_left, other_top), or the other way round.
  int DarkDifference(int left, int top, int w, int h, const PngImage& other, int other_left, int other_top) const {
    int different = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) different += IsDark(left + x, top + y) != other.IsDark(other_left + x, other_top + y);
    return different;
  }
};

inline bool LoadPng(const std::string& path, PngImage* image) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                                     cairo_image_surface_get_height(surface));
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(argb);
  image->width = cairo_image_surface_get_width(argb);
  image->height = cairo_image_surface_get_height(argb);
  int stride = cairo_image_surface_get_stride(argb);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  image->pixels.resize(static_cast<std::size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      image->pixels[static_cast<std::size_t>(y) * image->width + x] =
          *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  cairo_surface_destroy(argb);
  cairo_surface_destroy(surface);
  return true;
}

}  // namespace testing_support
