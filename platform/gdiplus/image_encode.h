// Encoding cairo image surfaces (ARGB32, premultiplied) into picture bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace gdiplus_encode {

using Bytes = std::vector<std::uint8_t>;

bool EncodePng(cairo_surface_t* surface, Bytes& out);
bool EncodeJpeg(cairo_surface_t* surface, int quality, Bytes& out);
// 24 bits per pixel for an opaque picture, 32 with its alpha otherwise.
bool EncodeBmp(cairo_surface_t* surface, Bytes& out);
// On the 216-colour cube, with one transparent entry when any pixel is mostly transparent.
bool EncodeGif(cairo_surface_t* surface, Bytes& out);
// One page per surface.
bool EncodeTiff(const std::vector<cairo_surface_t*>& pages, Bytes& out);

}  // namespace gdiplus_encode
