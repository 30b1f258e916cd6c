// JPEG through libjpeg, read from memory; errors come back through longjmp.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <vector>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void FailOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void IgnoreMessage(j_common_ptr) {}

struct JpegReader {
  jpeg_decompress_struct info{};
  JpegError error{};
  ~JpegReader() { jpeg_destroy_decompress(&info); }
};

bool ReadHeader(JpegReader& reader, const std::uint8_t* data, std::size_t size) {
  if (setjmp(reader.error.jump)) return false;
  jpeg_create_decompress(&reader.info);
  jpeg_mem_src(&reader.info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&reader.info, TRUE) != JPEG_HEADER_OK) return false;
  if (reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK)
    reader.info.out_color_space = JCS_CMYK;
  else
    reader.info.out_color_space = JCS_RGB;
  return true;
}

bool ReadScanlines(JpegReader& reader, std::uint8_t* pixels, std::size_t row_bytes) {
  if (setjmp(reader.error.jump)) return false;
  jpeg_start_decompress(&reader.info);
  while (reader.info.output_scanline < reader.info.output_height) {
    JSAMPROW row = pixels + reader.info.output_scanline * row_bytes;
    if (jpeg_read_scanlines(&reader.info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&reader.info);
  return true;
}

std::uint32_t PixelFrom(const std::uint8_t* src, bool cmyk) {
  if (!cmyk) return PremultipliedPixel(src[0], src[1], src[2], 255);
  // Adobe files store CMYK inverted; that is what libjpeg hands back.
  unsigned k = src[3];
  return PremultipliedPixel(src[0] * k / 255, src[1] * k / 255, src[2] * k / 255, 255);
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  JpegReader reader;
  reader.info.err = jpeg_std_error(&reader.error.manager);
  reader.error.manager.error_exit = FailOnError;
  reader.error.manager.output_message = IgnoreMessage;
  if (!ReadHeader(reader, data, size)) return false;
  int width = static_cast<int>(reader.info.image_width);
  int height = static_cast<int>(reader.info.image_height);
  cairo_surface_t* surface = NewFrameSurface(width, height);
  if (surface == nullptr) return false;
  bool cmyk = reader.info.out_color_space == JCS_CMYK;
  std::size_t row_bytes = static_cast<std::size_t>(width) * (cmyk ? 4 : 3);
  std::vector<std::uint8_t> pixels(row_bytes * height);
  if (!ReadScanlines(reader, pixels.data(), row_bytes)) {
    cairo_surface_destroy(surface);
    return false;
  }
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = SurfaceRow(surface, y);
    const std::uint8_t* src = pixels.data() + y * row_bytes;
    for (int x = 0; x < width; ++x, src += cmyk ? 4 : 3) row[x] = PixelFrom(src, cmyk);
  }
  if (reader.info.density_unit == 1 && reader.info.X_density && reader.info.Y_density) {
    out.dpi_x = reader.info.X_density;
    out.dpi_y = reader.info.Y_density;
  } else if (reader.info.density_unit == 2 && reader.info.X_density && reader.info.Y_density) {
    out.dpi_x = reader.info.X_density * 2.54;
    out.dpi_y = reader.info.Y_density * 2.54;
  }
  out.grayscale = reader.info.jpeg_color_space == JCS_GRAYSCALE;
  out.bits_per_pixel = cmyk ? 32 : 24;
  out.frames.push_back({surface, 0});
  return true;
}

}  // namespace gdiplus_decode
