// PNG through libpng, read from memory; errors come back through longjmp.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

// Decodes a PNG held in memory into one cairo frame, with its palette and resolution. The header
// step records what the file says about itself, creates the surface and sets libpng up so that
// each kind of PNG comes out as four bytes per pixel. The pixel step then writes into the
// surface's own rows, and images with alpha are premultiplied in place afterwards. The memory
// source is shared by both steps and has to live until the second one ends.
static_assert(std::endian::native == std::endian::little, "rows are read as B, G, R, A bytes");

void ReadFromMemory(png_structp png, png_bytep dest, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // `at` does not pass `size`, so the subtraction can't wrap; png_error does not return, so no
  // partial copy is made.
  if (length > source->size - source->at) png_error(png, "truncated");
  std::memcpy(dest, source->data + source->at, length);
  source->at += length;
}

void IgnoreWarning(png_structp, png_const_charp) {}
// libpng expects its error handler not to return; this jumps to the setjmp armed by the current
// step.
void FailOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The functions that may longjmp hold no C++ objects that need unwinding.
bool ReadHeader(PngReader& reader, MemorySource& source, cairo_surface_t** surface_out, DecodedImage& out) {
  // These locals are set before setjmp and not changed after it, so they stay valid when an error
  // jumps back.
  png_structp png = reader.png;
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, ReadFromMemory);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int color_type = png_get_color_type(png, info);
  int bit_depth = png_get_bit_depth(png, info);
  bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out.has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
  out.grayscale = (color_type & PNG_COLOR_MASK_COLOR) == 0;
  // A palette image reports its own depth, such as 4, even with transparency; others report what
  // they decode to, so 16-bit gray gives 24.
  out.bits_per_pixel = color_type == PNG_COLOR_TYPE_PALETTE ? bit_depth : out.has_alpha ? 32 : 24;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    png_bytep alphas = nullptr;
    int alpha_count = 0;
    png_color_16p unused = nullptr;
    if (png_get_PLTE(png, info, &entries, &count)) {
      if (has_trns) png_get_tRNS(png, info, &alphas, &alpha_count, &unused);
      for (int i = 0; i < count; ++i) {
        // tRNS may be shorter than the palette, and the entries past its end are opaque. Entries
        // are kept straight: red at alpha 128 is 0x80FF0000.
        std::uint32_t alpha = i < alpha_count ? alphas[i] : 255;
        out.palette.push_back((alpha << 24) | (entries[i].red << 16) | (entries[i].green << 8) |
                              entries[i].blue);
      }
    }
  }
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER && res_x && res_y) {
    // pHYs counts pixels per metre: 3780 gives 96.012 DPI.
    out.dpi_x = res_x * 0.0254;
    out.dpi_y = res_y * 0.0254;
  }
  // Deflate packs at most 1032 bytes into one: a file too small to hold its rows even so
  // is missing pixel data, and is refused before the rows are allocated.
  std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) * png_get_channels(png, info) * bit_depth + 7) / 8;
  // The extra byte per row is the filter type. A 1000 x 1000 eight-bit RGB image needs 3,001,000
  // bytes, so a file under 2908 bytes is refused.
  if (static_cast<std::uint64_t>(height) * (row_bytes + 1) > static_cast<std::uint64_t>(source.size) * 1032) return false;
  *surface_out = NewFrameSurface(static_cast<int>(width), static_cast<int>(height));
  if (*surface_out == nullptr) return false;

  // These requests have to come before png_read_update_info. Expanding unpacks palettes and
  // low-depth gray and turns tRNS into alpha; the filler is added where no alpha exists, so a
  // surface row always fits.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadPixels(PngReader& reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailOnError, IgnoreWarning);
  if (reader.png == nullptr) return false;
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return false;
  MemorySource source{data, size, 0};
  cairo_surface_t* surface = nullptr;
  if (!ReadHeader(reader, source, &surface, out)) {
    // An error can strike before or after the surface was made; cairo ignores a null one.
    cairo_surface_destroy(surface);
    return false;
  }
  // Rows land straight in the surface as B, G, R, A bytes: ARGB32 on a little-endian host.
  int height = cairo_image_surface_get_height(surface);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(SurfaceRow(surface, y));
  if (!ReadPixels(reader, rows.data())) {
    cairo_surface_destroy(surface);
    return false;
  }
  std::vector<std::uint32_t> straight;
  if (out.has_alpha) straight = PremultiplyInPlace(surface);
  out.frames.push_back({surface, 0, std::move(straight)});
  return true;
}

}  // namespace gdiplus_decode
