/*
 * Turns metafile bytes into an image that holds both the parsed metafile and one rendered frame,
 * and reports a metafile's header and size. MetafileImage parses the bytes, then has PictureOf
 * play the records onto a new cairo surface, which becomes the frame. The image shares the parsed
 * metafile, so it can still be replayed. The header and size functions work from the parsed
 * metafile alone and draw nothing.
 */
#include "platform/gdiplus/metafile_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdiplus/metafile_player.h"

using namespace Gdiplus;

namespace gdiplus_metafile {

namespace {

// The picture kept for pixel operations is at most this many pixels; a larger metafile
// is pictured smaller (drawing it always plays its records).
constexpr double kPicturePixels = 4.0 * 1024 * 1024;
// No picture of a metafile is made larger than this (a thumbnail, a cached bitmap).
constexpr double kLargestPicture = 64.0 * 1024 * 1024;

}  // namespace

cairo_surface_t* PictureOf(const Metafile& mf, int width, int height) {
  // The product is taken in double because two large ints could overflow. 8192 x 8192 is exactly
  // the limit and still passes.
  if (width <= 0 || height <= 0 || static_cast<double>(width) * height > kLargestPicture) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  std::unique_ptr<gdiplus::Graphics> g = gdiplus::NewGraphicsOnSurface(surface, 0, 0);
  g->smoothing = SmoothingModeAntiAlias;
  cairo_matrix_t to;
  // Stretches the unit square over the whole surface, so the full source rectangle fills the
  // picture whatever its proportions.
  cairo_matrix_init_scale(&to, width, height);
  DrawMetafile(*g, mf, to, 0, 0, mf.width, mf.height);
  // The graphics goes first, while its surface still exists; the flush then completes pending
  // drawing before the pixels are read directly.
  g.reset();
  cairo_surface_flush(surface);
  return surface;
}

std::unique_ptr<gdiplus::Image> MetafileImage(const std::uint8_t* data, std::size_t size, Status* status) {
  std::shared_ptr<const Metafile> mf = ReadMetafile(data, size);
  if (!mf) {
    *status = OutOfMemory;  // what GDI+ answers for a damaged picture
    return nullptr;
  }
  // A 4096 x 4096 metafile has four times the allowed pixels, so the scale is 0.5 and the picture
  // 2048 x 2048. A very thin metafile can truncate to 0 on one side, which max lifts to 1.
  double scale = std::min(1.0, std::sqrt(kPicturePixels / (static_cast<double>(mf->width) * mf->height)));
  cairo_surface_t* picture = PictureOf(*mf, std::max(1, static_cast<int>(mf->width * scale)),
                                       std::max(1, static_cast<int>(mf->height * scale)));
  if (picture == nullptr) {
    *status = OutOfMemory;
    return nullptr;
  }
  auto image = std::make_unique<gdiplus::Image>();
  image->metafile = mf;
  image->decoded.frames.push_back({picture, 0, {}});
  image->decoded.dpi_x = mf->dpi_x;
  image->decoded.dpi_y = mf->dpi_y;
  image->decoded.has_alpha = true;
  image->raw_format = mf->format == Format::WmfPlaceable ? ImageFormatWMF : ImageFormatEMF;
  image->pixel_format = PixelFormat32bppRGB;
  image->flags = ImageFlagsScalable | ImageFlagsReadOnly | ImageFlagsColorSpaceRGB | ImageFlagsHasRealDPI;
  *status = Ok;
  return image;
}

void FillHeader(const Metafile& mf, MetafileHeader* header) {
  std::memset(header, 0, sizeof *header);
  Bytes b(mf.bytes.data(), mf.bytes.size());
  switch (mf.format) {
    case Format::Emf: header->Type = MetafileTypeEmf; break;
    case Format::EmfPlusOnly: header->Type = MetafileTypeEmfPlusOnly; break;
    case Format::EmfPlusDual: header->Type = MetafileTypeEmfPlusDual; break;
    case Format::WmfPlaceable: header->Type = MetafileTypeWmfPlaceable; break;
  }
  if (mf.format == Format::WmfPlaceable) {
    std::memcpy(&header->WmfHeader, mf.bytes.data() + 22, sizeof header->WmfHeader);
    // The WMF header follows 22 bytes of placeable header and counts its size in 16-bit words,
    // hence the doubling.
    header->Size = b.U32(22 + 6) * 2;
    header->Version = b.U16(22 + 4);
  } else {
    std::memcpy(&header->EmfHeader, mf.bytes.data(), sizeof header->EmfHeader);
    header->Size = b.U32(48);
    header->Version = mf.plus_version ? mf.plus_version : b.U32(44);
    header->EmfPlusFlags = mf.plus_flags;
    header->EmfPlusHeaderSize = mf.plus_version ? 28 : 0;
  }
  header->DpiX = static_cast<REAL>(mf.dpi_x);
  header->DpiY = static_cast<REAL>(mf.dpi_y);
  header->X = mf.x;
  header->Y = mf.y;
  header->Width = mf.width;
  header->Height = mf.height;
  header->LogicalDpiX = mf.logical_dpi_x;
  header->LogicalDpiY = mf.logical_dpi_y;
}

// Pixels over dpi give inches, and an inch is 2540 units: 192 pixels at 96 dpi give 5080.
void PhysicalSize(const Metafile& mf, REAL* width, REAL* height) {
  *width = static_cast<REAL>(mf.width * 2540.0 / mf.dpi_x);
  *height = static_cast<REAL>(mf.height * 2540.0 / mf.dpi_y);
}

int MetafileWidth(const Metafile& mf) { return mf.width; }
int MetafileHeight(const Metafile& mf) { return mf.height; }

}  // namespace gdiplus_metafile
