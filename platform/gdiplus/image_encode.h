// Encoding cairo image surfaces (ARGB32, premultiplied) into picture bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace gdiplus_encode {

using Bytes = std::vector<std::uint8_t>;

// The pixels of one picture: its premultiplied surface, and its straight pixels (width *
// height ARGB) when they were kept, which are then the ones written.
struct Page {
  cairo_surface_t* surface = nullptr;
  const std::vector<std::uint32_t>* straight = nullptr;
  Page(cairo_surface_t* pixels, const std::vector<std::uint32_t>* unpremultiplied = nullptr)  // NOLINT
      : surface(pixels), straight(unpremultiplied && !unpremultiplied->empty() ? unpremultiplied : nullptr) {}
};

// Eight-bit RGB, with alpha when any pixel is not opaque.
bool EncodePng(const Page& page, Bytes& out);
bool EncodeJpeg(const Page& page, int quality, Bytes& out);
// 24 bits per pixel for an opaque picture, 32 with its alpha otherwise.
bool EncodeBmp(const Page& page, Bytes& out);
// With the picture's own colours when they are at most 256, else the 256 that stand best
// for them; one transparent entry when any pixel is mostly transparent.
bool EncodeGif(const Page& page, Bytes& out);
// One TIFF page per picture.
bool EncodeTiff(const std::vector<Page>& pages, Bytes& out);

}  // namespace gdiplus_encode
