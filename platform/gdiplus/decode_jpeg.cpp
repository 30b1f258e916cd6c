// JPEG through libjpeg, read from memory; errors come back through longjmp.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <vector>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

// Decodes a JPEG held in memory into one cairo frame, with its resolution and EXIF properties. The
// header comes first and its saved APP1 markers become properties at once; then the scanlines fill
// a plain byte buffer, which is converted into surface pixels. A libjpeg failure jumps to the
// setjmp of the reading step that is running, so each step arms its own. The resolution is settled
// last because it searches the properties gathered earlier.
struct JpegError {
  // Has to stay the first member: libjpeg holds a pointer to this part, and FailOnError casts that
  // address back to the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, so control goes back to the step that last armed
// `jump`.
void FailOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void IgnoreMessage(j_common_ptr) {}

// The struct starts zeroed so that the destructor can run even if creating the decompressor
// failed.
struct JpegReader {
  jpeg_decompress_struct info{};
  JpegError error{};
  ~JpegReader() { jpeg_destroy_decompress(&info); }
};

bool ReadHeader(JpegReader& reader, const std::uint8_t* data, std::size_t size) {
  if (setjmp(reader.error.jump)) return false;
  jpeg_create_decompress(&reader.info);
  // The bytes are not copied, so `data` has to outlive the whole decompression.
  jpeg_mem_src(&reader.info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&reader.info, JPEG_APP0 + 1, 0xffff);
  if (jpeg_read_header(&reader.info, TRUE) != JPEG_HEADER_OK) return false;
  // libjpeg can turn YCCK into CMYK but neither of them into RGB, so these files keep four
  // channels until PixelFrom.
  if (reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK)
    reader.info.out_color_space = JCS_CMYK;
  else
    reader.info.out_color_space = JCS_RGB;
  return true;
}

bool ReadScanlines(JpegReader& reader, std::uint8_t* pixels, std::size_t row_bytes) {
  // The target armed in ReadHeader ended when that function returned, so it is armed again before
  // libjpeg runs.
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
  // With inverted inks a plain product gives the colour: 200, 100, 50 with k = 128 becomes 100,
  // 50, 25.
  return PremultipliedPixel(src[0] * k / 255, src[1] * k / 255, src[2] * k / 255, 255);
}

const DecodedProperty* Find(const DecodedImage& image, std::uint32_t id) {
  for (const DecodedProperty& property : image.properties)
    if (property.id == id) return &property;
  return nullptr;
}

double Rational(const DecodedProperty* property) {
  // A missing, mistyped or short item counts as 0, as does a zero denominator below;
  // ReadResolution takes 0 as "not given".
  if (property == nullptr || property->type != 5 || property->value.size() < 8) return 0;
  const std::uint8_t* v = property->value.data();
  std::uint32_t top = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<std::uint32_t>(v[3]) << 24);
  std::uint32_t bottom = v[4] | (v[5] << 8) | (v[6] << 16) | (static_cast<std::uint32_t>(v[7]) << 24);
  return bottom ? static_cast<double>(top) / bottom : 0;
}

void PutRational(std::vector<std::uint8_t>& value, std::uint32_t top, std::uint32_t bottom) {
  for (std::uint32_t part : {top, bottom})
    for (int i = 0; i < 4; ++i) value.push_back(static_cast<std::uint8_t>(part >> (8 * i)));
}

// The resolution from EXIF, which its writer keeps up to date, else from the JFIF header;
// the JFIF one is also offered as the resolution property items.
void ReadResolution(const jpeg_decompress_struct& info, DecodedImage& out) {
  double x = Rational(Find(out, 0x011a)), y = Rational(Find(out, 0x011b));
  if (x > 0 && y > 0) {
    const DecodedProperty* unit = Find(out, 0x0128);
    // Unit 3 is dots per centimetre, so 118 becomes 299.72 per inch; a missing unit counts as
    // inches.
    double scale = unit && unit->value.size() >= 2 && unit->value[0] == 3 ? 2.54 : 1.0;
    out.dpi_x = x * scale, out.dpi_y = y * scale;
    return;
  }
  const unsigned unit = info.density_unit;
  // Other density units give just a pixel aspect ratio, so the DPI in `out` stays as it was.
  if ((unit != 1 && unit != 2) || info.X_density == 0 || info.Y_density == 0) return;
  double scale = unit == 2 ? 2.54 : 1.0;
  out.dpi_x = info.X_density * scale;
  out.dpi_y = info.Y_density * scale;
  DecodedProperty x_item{0x011a, 5, {}}, y_item{0x011b, 5, {}};
  PutRational(x_item.value, info.X_density, 1);
  PutRational(y_item.value, info.Y_density, 1);
  out.properties.push_back(x_item);
  out.properties.push_back(y_item);
  out.properties.push_back({0x0128, 3, {static_cast<std::uint8_t>(unit + 1), 0}});  // 2 inch, 3 centimetre
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  JpegReader reader;
  // The error manager has to be in place before ReadHeader creates the decompressor, as creation
  // can already fail.
  reader.info.err = jpeg_std_error(&reader.error.manager);
  reader.error.manager.error_exit = FailOnError;
  reader.error.manager.output_message = IgnoreMessage;
  if (!ReadHeader(reader, data, size)) return false;
  // Saved markers live only until the decompression finishes.
  for (jpeg_saved_marker_ptr marker = reader.info.marker_list; marker != nullptr; marker = marker->next)
    if (marker->marker == JPEG_APP0 + 1) ReadExifProperties(marker->data, marker->data_length, out.properties);
  int width = static_cast<int>(reader.info.image_width);
  int height = static_cast<int>(reader.info.image_height);
  cairo_surface_t* surface = NewFrameSurface(width, height);
  if (surface == nullptr) return false;
  bool cmyk = reader.info.out_color_space == JCS_CMYK;
  std::size_t row_bytes = static_cast<std::size_t>(width) * (cmyk ? 4 : 3);
  // Allocated here and not in ReadScanlines, because a longjmp would skip the vector's destructor
  // there.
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
  ReadResolution(reader.info, out);
  out.grayscale = reader.info.jpeg_color_space == JCS_GRAYSCALE;
  out.bits_per_pixel = cmyk ? 32 : 24;
  out.frames.push_back({surface, 0, {}});
  return true;
}

}  // namespace gdiplus_decode
