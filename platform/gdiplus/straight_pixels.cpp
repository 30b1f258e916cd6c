// Bitmap pixels one by one, turned and flipped. Formats with straight alpha draw from a
// premultiplied surface; a straight copy keeps what premultiplying loses, so pixels set are
// read back exactly.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gdiplus/decode_internal.h"
#include "platform/gdiplus/gdiplus_objects.h"

namespace gdiplus {

// Returns a new surface that the caller must destroy; the source is left as it was. The loops walk
// the destination and work back to the source pixel, so each output pixel is written exactly once.
// Pixels are copied as raw 32-bit words, which is why the same code serves premultiplied surfaces
// and the straight copy in RotatedFlippedPixels.
cairo_surface_t* RotatedFlipped(cairo_surface_t* source, RotateFlipType type) {
  int rotation = type & 3;  // quarter turns clockwise
  bool flip_x = (type & 4) != 0;
  int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  // An odd number of quarter turns swaps the sides: a 3 by 2 source comes out 2 by 3.
  int out_w = rotation % 2 ? height : width, out_h = rotation % 2 ? width : height;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out_w, out_h);
  cairo_surface_flush(source);
  cairo_surface_flush(out);
  auto* src = cairo_image_surface_get_data(source);
  auto* dst = cairo_image_surface_get_data(out);
  int src_stride = cairo_image_surface_get_stride(source), dst_stride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x) {
      // Because the walk goes backwards from the output, the flip is undone first. With out_w 2,
      // column 0 looks up what the rotation alone would have put in column 1.
      int ox = flip_x ? out_w - 1 - x : x;  // flipping happens after the rotation
      int sx = 0, sy = 0;
      switch (rotation) {
        case 0: sx = ox, sy = y; break;
        // For a 3 by 2 source, output (0, 0) reads sx 0, sy 1: the bottom left pixel moves to the
        // top left, a clockwise quarter turn.
        case 1: sx = y, sy = height - 1 - ox; break;
        case 2: sx = width - 1 - ox, sy = height - 1 - y; break;
        case 3: sx = width - 1 - y, sy = ox; break;
      }
      std::memcpy(dst + y * dst_stride + x * 4, src + sy * src_stride + sx * 4, 4);
    }
  }
  // cairo must be told about bytes written behind its back, or it may go on using what it had
  // cached.
  cairo_surface_mark_dirty(out);
  return out;
}

// The stride counts bytes, so it is added before the cast, while x counts whole pixels after it.
// Nothing is checked here: x and y must lie inside the surface, and callers flush before using the
// address.
std::uint32_t* PixelAddress(cairo_surface_t* surface, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                          y * cairo_image_surface_get_stride(surface)) + x;
}


ARGB Image::PixelAt(int x, int y) const {
  const std::vector<std::uint32_t>& straight = decoded.frames[active_frame].straight;
  // The straight copy is packed row by row without padding, so with a width of 5 pixel (1, 2) is
  // entry 11.
  if (!straight.empty()) return straight[static_cast<std::size_t>(y) * Width() + x];
  cairo_surface_flush(Surface());
  return gdiplus_decode::UnpremultipliedPixel(*PixelAddress(Surface(), x, y));
}

void Image::SetPixel(int x, int y, ARGB colour) {
  // Needed twice: to tell whether premultiplying alters the colour, and as the value the surface
  // stores. An opaque colour comes through unchanged, so it does not by itself call for a straight
  // copy.
  std::uint32_t drawn =
      gdiplus_decode::PremultipliedPixel((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff, colour >> 24);
  std::vector<std::uint32_t>& straight = decoded.frames[active_frame].straight;
  if (KeepsStraight() && straight.empty() && drawn != colour) {
    // The first pixel premultiplying would change: keep every pixel straight from now on.
    straight.reserve(static_cast<std::size_t>(Width()) * Height());
    for (int row = 0; row < Height(); ++row)
      for (int column = 0; column < Width(); ++column) straight.push_back(PixelAt(column, row));
  }
  // Once a straight copy exists, it and the surface are both written on every set, so reading and
  // drawing agree.
  if (!straight.empty()) straight[static_cast<std::size_t>(y) * Width() + x] = colour;
  cairo_surface_flush(Surface());
  *PixelAddress(Surface(), x, y) = drawn;
  cairo_surface_mark_dirty(Surface());
}

std::vector<std::uint32_t> RotatedFlippedPixels(std::vector<std::uint32_t>& straight, cairo_surface_t* surface,
                                                RotateFlipType type) {
  // An image without a straight copy gets none from being turned.
  if (straight.empty()) return {};
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  // The wrapper borrows the vector's memory, so the vector must not be resized while it exists;
  // destroying it frees no pixels. Only the size is taken from the surface argument.
  cairo_surface_t* wrapped = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(straight.data()),
                                                                 CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_surface_t* turned = RotatedFlipped(wrapped, type);
  cairo_surface_destroy(wrapped);
  std::vector<std::uint32_t> out;
  out.reserve(straight.size());
  cairo_surface_flush(turned);
  for (int y = 0; y < cairo_image_surface_get_height(turned); ++y) {
    // Size and stride come from the turned surface, since a quarter turn swaps the sides. Copying
    // by rows leaves out any stride padding.
    const std::uint32_t* row = PixelAddress(turned, 0, y);
    out.insert(out.end(), row, row + cairo_image_surface_get_width(turned));
  }
  cairo_surface_destroy(turned);
  return out;
}

}  // namespace gdiplus

namespace {

using gdiplus::Image;

// Bytes per pixel of the layouts a lock hands out; 0 for the others.
int LockedBytes(PixelFormat format) {
  switch (format) {
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
    case PixelFormat32bppRGB: return 4;
    case PixelFormat24bppRGB: return 3;
    default: return 0;
  }
}

// One pixel in the lock's layout, from the image's straight colour, and back.
void PutLocked(std::uint8_t* at, PixelFormat format, ARGB colour) {
  if (format == PixelFormat32bppPARGB)
    colour = gdiplus_decode::PremultipliedPixel((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff,
                                                colour >> 24);
  if (format == PixelFormat32bppRGB) colour |= 0xff000000u;
  // Bytes go out lowest first: 0xff112233 is stored as 33 22 11 ff.
  at[0] = static_cast<std::uint8_t>(colour), at[1] = static_cast<std::uint8_t>(colour >> 8);
  at[2] = static_cast<std::uint8_t>(colour >> 16);
  // With three bytes per pixel, a fourth would land in the next pixel or past the end of the row.
  if (format != PixelFormat24bppRGB) at[3] = static_cast<std::uint8_t>(colour >> 24);
}

ARGB TakeLocked(const std::uint8_t* at, PixelFormat format) {
  ARGB colour = at[0] | (at[1] << 8) | (at[2] << 16);
  if (format == PixelFormat24bppRGB || format == PixelFormat32bppRGB) return colour | 0xff000000u;
  // The cast comes before the shift because at[3] would otherwise be a signed int, too small for
  // an alpha of 0x80 or more moved up 24 bits.
  colour |= static_cast<ARGB>(at[3]) << 24;
  if (format != PixelFormat32bppPARGB) return colour;
  return gdiplus_decode::UnpremultipliedPixel(colour);
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags,
                                                      PixelFormat format, BitmapData* locked) {
  Image* held = gdiplus::LiveBitmap(bitmap);
  if (held == nullptr || locked == nullptr || LockedBytes(format) == 0) return InvalidParameter;
  if (held->lock) return WrongState;
  Rect area = rect ? *rect : Rect{0, 0, held->Width(), held->Height()};
  // Subtracting from the image size avoids the overflow that X + Width could give. In a bitmap 10
  // wide, X 8 with Width 3 is refused because 8 > 7.
  if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 || area.X > held->Width() - area.Width ||
      area.Y > held->Height() - area.Height)
    return InvalidParameter;
  const int bytes = LockedBytes(format);
  // Built aside and handed to the image only at the end, so a refused request leaves the bitmap
  // unlocked.
  auto lock = std::make_unique<Image::Lock>();
  lock->area = area, lock->flags = flags, lock->format = format;
  if (flags & ImageLockModeUserInputBuf) {
    // A caller's own buffer may run bottom up with a negative stride, so only the stride's size is
    // compared with the row length.
    if (locked->Scan0 == nullptr || std::abs(locked->Stride) < area.Width * bytes) return InvalidParameter;
  } else {
    // Rows are rounded up to a multiple of four bytes: three 24-bit pixels take 9 bytes and get a
    // stride of 12.
    locked->Stride = (area.Width * bytes + 3) / 4 * 4;
    lock->buffer.assign(static_cast<std::size_t>(locked->Stride) * area.Height, 0);
    locked->Scan0 = lock->buffer.data();
  }
  locked->Width = static_cast<UINT>(area.Width);
  locked->Height = static_cast<UINT>(area.Height);
  locked->PixelFormat = format;
  if (flags & ImageLockModeRead) {
    for (int y = 0; y < area.Height; ++y) {
      auto* row = static_cast<std::uint8_t*>(locked->Scan0) + static_cast<std::ptrdiff_t>(y) * locked->Stride;
      for (int x = 0; x < area.Width; ++x) PutLocked(row + x * bytes, format, held->PixelAt(area.X + x, area.Y + y));
    }
  }
  held->lock = std::move(lock);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* locked) {
  Image* held = gdiplus::Live<Image>(bitmap);
  if (held == nullptr || locked == nullptr) return InvalidParameter;
  if (!held->lock) return WrongState;
  // Taking the lock out of the image ends it on every path below, while the local keeps its buffer
  // alive until the pixels have been copied back.
  std::unique_ptr<Image::Lock> lock = std::move(held->lock);
  if ((lock->flags & ImageLockModeWrite) && locked->Scan0 != nullptr) {
    const int bytes = LockedBytes(lock->format);
    for (int y = 0; y < lock->area.Height; ++y) {
      const auto* row =
          static_cast<const std::uint8_t*>(locked->Scan0) + static_cast<std::ptrdiff_t>(y) * locked->Stride;
      // Going through SetPixel keeps the surface and any straight copy in step. Position and
      // format come from the stored lock, not from the caller's fields.
      for (int x = 0; x < lock->area.Width; ++x)
        held->SetPixel(lock->area.X + x, lock->area.Y + y, TakeLocked(row + x * bytes, lock->format));
    }
  }
  return Ok;
}
