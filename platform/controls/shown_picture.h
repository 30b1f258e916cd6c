// A decoded picture that a control draws unscaled at a point.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/win32/win32.h"

namespace controls {

class ShownPicture {
 public:
  ShownPicture() = default;
  ~ShownPicture() { Clear(); }
  ShownPicture(const ShownPicture&) = delete;
  ShownPicture& operator=(const ShownPicture&) = delete;

  // PNG, JPEG, GIF (first frame), BMP and the other formats the decoders read. On failure
  // the picture is empty and the result false.
  bool Load(const std::uint8_t* data, std::size_t size);
  void Clear();
  bool empty() const { return surface_ == nullptr; }
  int width() const;
  int height() const;
  // Blends the picture (with its alpha) onto dc with its top-left at (x, y).
  void Draw(HDC dc, int x, int y) const;

 private:
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace controls
