// TIFF through libtiff over memory; every page (directory) is a frame.
#include <tiffio.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_decode {
namespace {

// Decodes each page of a TIFF held in memory into its own cairo frame. libtiff reads through
// callbacks that move a position over the caller's bytes. Before a surface is created, a page's
// size is checked against the remaining pixel budget and its strips or tiles against the file.
// Pixels then take one of two routes: straight RGBA is read row by row and premultiplied here,
// while other layouts go through libtiff's own RGBA conversion. The page loop stops at the first
// page that fails and keeps those before it.
struct MemoryFile {
  const std::uint8_t* data;
  std::size_t size;
  toff_t at;
};

tsize_t ReadProc(thandle_t handle, tdata_t dest, tsize_t length) {
  auto* file = static_cast<MemoryFile*>(handle);
  // Seeking past the end is allowed, so such a position has to give 0 here before the subtraction
  // below could wrap.
  if (length <= 0 || file->at >= file->size) return 0;
  std::size_t count = static_cast<std::size_t>(length);
  if (count > file->size - file->at) count = file->size - file->at;
  std::memcpy(dest, file->data + file->at, count);
  file->at += count;
  return static_cast<tsize_t>(count);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size : 0;
  // Offsets are unsigned, and a negative one works by wrapping: -8 from the end of a 100-byte file
  // gives 92.
  file->at = base + offset;
  return file->at;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// Returning 0 says the file can't be mapped, so libtiff goes through ReadProc instead.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

struct TiffCloser {
  TIFF* tiff;
  ~TiffCloser() {
    if (tiff) TIFFClose(tiff);
  }
};

// libtiff prints to stderr by default; a bad file is reported as a status instead.
void Silence() {
  static bool done = false;
  if (done) return;
  // The handlers are process-wide, so setting them once serves later decodes too.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  done = true;
}

// Every strip or tile lies inside the file and holds bytes: a page whose pixel data is
// missing is refused before anything is allocated for it.
bool PixelDataPresent(TIFF* tiff, std::size_t file_size) {
  bool tiled = TIFFIsTiled(tiff) != 0;
  std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  if (count == 0) return false;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    int failed = 0;
    std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
    if (failed) return false;
    std::uint64_t length = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
    // The offset is tested first so that the subtraction can't wrap. In a 1000-byte file, 200
    // bytes at offset 900 are refused because 100 are left.
    if (failed || length == 0 || offset > file_size || length > file_size - offset) return false;
    total += length;
  }
  // Uncompressed pixels must all be there; compressed ones are bounded by the budget.
  std::uint16_t compression = COMPRESSION_NONE, planes = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planes);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // The size of compressed data says little about the pixel count, so the range checks above are
  // enough here.
  if (compression != COMPRESSION_NONE) return true;
  std::uint32_t height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // The tile count already covers separate planes, but a scanline holds just one plane. A 100 x 50
  // eight-bit RGB page needs 300 * 50 = 15000 bytes when interleaved and 100 * 50 * 3 = 15000 in
  // planes.
  std::uint64_t needed = tiled ? TIFFTileSize64(tiff) * count
                               : TIFFScanlineSize64(tiff) * height * (planes == PLANARCONFIG_SEPARATE ? samples : 1);
  return total >= needed;
}

// Eight-bit RGB with an unassociated alpha, in strips: the layout this library writes. Its
// pixels are read as stored, so translucent ones keep their colour exactly.
bool StraightRgba(TIFF* tiff) {
  std::uint16_t samples = 0, bits = 0, photometric = 0, planes = 0, extra = 0;
  std::uint16_t* extra_types = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planes);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  // Exactly one extra sample is required, which also makes reading extra_types[0] below valid.
  if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extra_types) || extra != 1) return false;
  return samples == 4 && bits == 8 && planes == PLANARCONFIG_CONTIG && photometric == PHOTOMETRIC_RGB &&
         extra_types[0] == EXTRASAMPLE_UNASSALPHA && !TIFFIsTiled(tiff);
}

bool ReadStraight(TIFF* tiff, cairo_surface_t* surface, std::vector<std::uint32_t>& straight) {
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
  // The loop reads four bytes for each pixel, so a shorter scanline is refused up front.
  if (line.size() < static_cast<std::size_t>(width) * 4) return false;
  for (int y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) != 1) return false;
    std::uint32_t* row = SurfaceRow(surface, y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = line.data() + x * 4;
      // Packs stored R, G, B, A bytes into ARGB: 10 20 30 80 in hex becomes 0x80102030.
      row[x] = (static_cast<std::uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
  }
  // Has to wait until the surface holds all the straight pixels, as it works on the surface as a
  // whole.
  straight = PremultiplyInPlace(surface);
  return true;
}

// A frame without a surface means failure. The depth written to `out` is that of the last page
// read, the DPI that of the last page giving a resolution, and has_alpha stays set once a page has
// extra samples.
DecodedFrame ReadPage(TIFF* tiff, std::size_t file_size, std::int64_t pixels_left, DecodedImage& out) {
  DecodedFrame frame;
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // Both sides are limited before the product is compared, and it is taken in 64 bits so it can't
  // overflow.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<std::int64_t>(width) * height > pixels_left)
    return frame;
  if (!PixelDataPresent(tiff, file_size)) return frame;
  cairo_surface_t* surface = NewFrameSurface(static_cast<int>(width), static_cast<int>(height));
  if (surface == nullptr) return frame;
  if (StraightRgba(tiff)) {
    if (!ReadStraight(tiff, surface, frame.straight)) {
      cairo_surface_destroy(surface);
      return frame;
    }
  } else {
    // An ARGB32 row is exactly width pixels, so libtiff reads straight into the surface,
    // stopping at the first damaged strip.
    auto* raster = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    // The last argument makes libtiff stop at an error, so a damaged page fails instead of coming
    // back partly filled.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
      cairo_surface_destroy(surface);
      return frame;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
      std::uint32_t* row = SurfaceRow(surface, static_cast<int>(y));
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t p = row[x];  // already premultiplied
        // libtiff packs red in the low byte, while cairo wants blue there: 0xFF332211 becomes
        // 0xFF112233.
        row[x] = (TIFFGetA(p) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
      }
    }
  }
  // Set after the pixels are complete, so that every earlier return reads as a failure to
  // DecodeTiff.
  frame.surface = surface;
  std::uint16_t samples = 1, bits = 1, extra = 0;
  std::uint16_t* extra_types = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extra_types) && extra > 0) out.has_alpha = true;
  // Three samples of 8 bits give 24; a bilevel page without these tags gets the defaults, 1 * 1.
  out.bits_per_pixel = samples * bits;
  float res_x = 0, res_y = 0;
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &res_x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &res_y) &&
      res_x > 0 && res_y > 0) {
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    out.dpi_x = res_x * scale;
    out.dpi_y = res_y * scale;
  }
  return frame;
}

}  // namespace

bool DecodeTiff(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  Silence();
  MemoryFile file{data, size, 0};
  // Declared after `file`, so the TIFF is closed while its handle still points to a live object.
  TiffCloser closer{TIFFClientOpen("memory", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                   MapProc, UnmapProc)};
  if (closer.tiff == nullptr) return false;
  constexpr int kMaxPages = 1024;
  std::int64_t total_pixels = 0;
  do {
    // The budget is shared by all pages, so many medium pages can use it up just as one huge page
    // can.
    DecodedFrame page = ReadPage(closer.tiff, size, kImagePixelBudget - total_pixels, out);
    if (page.surface == nullptr) break;
    total_pixels += static_cast<std::int64_t>(cairo_image_surface_get_width(page.surface)) *
                    cairo_image_surface_get_height(page.surface);
    out.frames.push_back(std::move(page));
    if (out.frames.size() >= kMaxPages) break;
  } while (TIFFReadDirectory(closer.tiff));
  // One readable page is enough for success, even if a later one was damaged.
  return !out.frames.empty();
}

}  // namespace gdiplus_decode
