/*
 * Turns cairo ARGB32 surfaces into PNG, JPEG, BMP, GIF and TIFF bytes held in memory. Each encoder
 * empties the output first and flushes a surface before its pixels are read, so that pending cairo
 * drawing has reached the pixel memory. All pixels come through PixelAt, which hands out
 * unpremultiplied channels, so the encoders need not know whether a page kept its straight pixels.
 * The libraries write through callbacks or a buffer that ends up in the caller's byte vector. The
 * return value decides whether those bytes count: the GIF and TIFF encoders can return false after
 * some have been written.
 */
#include "platform/gdiplus/image_encode.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <unordered_map>

#include <jpeglib.h>

#include "platform/gdiplus/decode_internal.h"

namespace gdiplus_encode {
namespace {

// Channels from 0 to 255, not multiplied by alpha. They are held as unsigned so that they can be
// shifted and compared without casts.
struct Straight {
  unsigned r, g, b, a;
};

// The pixel at (x, y) without premultiplication.
Straight PixelAt(const Page& page, int x, int y) {
  // Kept straight pixels win over the surface, because premultiplying drops colour: a pixel of
  // alpha 0 has its colour here alone. The vector has no row padding, so it must hold width *
  // height entries for this index to stay inside it.
  if (page.straight != nullptr) {
    std::uint32_t p = (*page.straight)[static_cast<std::size_t>(y) * cairo_image_surface_get_width(page.surface) + x];
    return {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24};
  }
  // The stride counts bytes and may be larger than width * 4, so it is added to the byte pointer
  // before the cast to 32-bit pixels.
  const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(page.surface) +
                                                           y * cairo_image_surface_get_stride(page.surface));
  std::uint32_t p = gdiplus_decode::UnpremultipliedPixel(row[x]);
  return {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24};
}

// Appends the lowest `bytes` bytes of the value, low byte first, whatever the machine's own order:
// the value 54 in 4 bytes becomes 36 00 00 00 in hexadecimal.
void PutLE(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Stops at the first pixel whose alpha is not 255; a picture without pixels counts as opaque. The
// PNG and BMP encoders choose their pixel format by it, so it has to run before their headers are
// written.
bool Opaque(const Page& page) {
  cairo_surface_t* surface = page.surface;
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (PixelAt(page, x, y).a != 255) return false;
  return true;
}

// `manager` must stay the first member: libjpeg hands back a pointer to it, and JpegFail casts
// that pointer to the whole struct to reach `jump`.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this leaves through the jump set in
// CompressRows, which then returns false.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Holds the setjmp apart from EncodeJpeg. The row, the buffer and the libjpeg struct belong to the
// caller, so a longjmp out of libjpeg skips no destructor here and the caller can still release
// them all.
bool CompressRows(jpeg_compress_struct& info, JpegError& error, const Page& page, int quality,
                  unsigned char** buffer, unsigned long* size, std::vector<unsigned char>& row) {
  // Must come before the first libjpeg call, since creating the compressor can already fail and
  // jump here.
  if (setjmp(error.jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  cairo_surface_t* surface = page.surface;
  info.image_width = static_cast<JDIMENSION>(cairo_image_surface_get_width(surface));
  info.image_height = static_cast<JDIMENSION>(cairo_image_surface_get_height(surface));
  // JPEG has no alpha, so a translucent pixel is written with its plain colour and is not blended
  // with a background.
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // The defaults depend on the colour space and the quality on the defaults, so the calls above
  // must keep their order. From here on the settings are fixed, and libjpeg expects exactly
  // image_height rows before the finish call.
  jpeg_start_compress(&info, TRUE);
  for (JDIMENSION y = 0; y < info.image_height; ++y) {
    for (JDIMENSION x = 0; x < info.image_width; ++x) {
      Straight p = PixelAt(page, static_cast<int>(x), static_cast<int>(y));
      row[x * 3] = static_cast<unsigned char>(p.r);
      row[x * 3 + 1] = static_cast<unsigned char>(p.g);
      row[x * 3 + 2] = static_cast<unsigned char>(p.b);
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

// A growing memory file for libtiff.
struct MemoryFile {
  // Borrowed from EncodeTiff's caller; nothing here frees it.
  Bytes* bytes;
  // The next byte to read or write. A seek may leave it beyond the end, and the next write then
  // fills the gap with zeros.
  toff_t at;
};
tsize_t TiffRead(thandle_t h, tdata_t dest, tsize_t length) {
  auto* f = static_cast<MemoryFile*>(h);
  // Being at or past the end reads nothing, which also keeps the subtraction below from wrapping.
  if (length <= 0 || f->at >= f->bytes->size()) return 0;
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), f->bytes->size() - f->at);
  std::memcpy(dest, f->bytes->data() + f->at, count);
  f->at += count;
  return static_cast<tsize_t>(count);
}
tsize_t TiffWrite(thandle_t h, tdata_t src, tsize_t length) {
  auto* f = static_cast<MemoryFile*>(h);
  if (length <= 0) return 0;
  // Writing inside the file overwrites and writing past its end grows it: with 8 bytes and `at` 6,
  // a write of 10 resizes to 16. The resize may move the storage, so the address is taken after
  // it.
  if (f->at + length > f->bytes->size()) f->bytes->resize(f->at + length);
  std::memcpy(f->bytes->data() + f->at, src, static_cast<std::size_t>(length));
  f->at += length;
  return length;
}
// toff_t is unsigned, so a negative relative offset arrives as a huge value and the addition wraps
// round to the right place.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes->size() : 0;
  f->at = base + offset;
  return f->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes->size(); }
// Returning 0 tells libtiff that the file cannot be mapped, so it goes through the read callback
// instead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// A GIF's colour table and each pixel's index into it, row by row.
struct IndexedPixels {
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indices;
  // Index of the transparent entry. ExactColours sets it only when it succeeds, and
  // QuantisedColours relies on finding it unset.
  int transparent = NO_TRANSPARENT_COLOR;
};

// GIF has no partial alpha: a pixel mostly transparent takes the transparent entry.
bool Clear(const Straight& p) { return p.a < 128; }

// Every colour of the picture exactly, in the order first met, when the table holds them
// all besides the transparent entry (which comes last); false when there are more.
bool ExactColours(const Page& page, IndexedPixels& out) {
  const int width = cairo_image_surface_get_width(page.surface), height = cairo_image_surface_get_height(page.surface);
  // A first pass looks for a transparent pixel, because its entry takes one of the 256 places and
  // the limit for real colours has to be known before counting them.
  bool any_clear = false;
  for (int y = 0; y < height && !any_clear; ++y)
    for (int x = 0; x < width && !any_clear; ++x) any_clear = Clear(PixelAt(page, x, y));
  const std::size_t room = any_clear ? 255 : 256;
  std::unordered_map<std::uint32_t, GifPixelType> index_of;
  out.colours.clear();
  // Each pixel starts as the placeholder `room`. Without transparent pixels `room` is 256 and
  // becomes 0 in a byte, but then the loop below writes each index anyway.
  out.indices.assign(static_cast<std::size_t>(width) * height, static_cast<GifPixelType>(room));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Straight p = PixelAt(page, x, y);
      if (Clear(p)) continue;  // already the transparent entry
      std::uint32_t rgb = p.r << 16 | p.g << 8 | p.b;
      auto [at, added] = index_of.try_emplace(rgb, static_cast<GifPixelType>(out.colours.size()));
      if (added) {
        // Tested before the new index is used: at 256 colours the byte cast above would already
        // have wrapped to 0.
        if (out.colours.size() == room) return false;
        out.colours.push_back(GifColorType{static_cast<GifByteType>(p.r), static_cast<GifByteType>(p.g),
                                           static_cast<GifByteType>(p.b)});
      }
      out.indices[static_cast<std::size_t>(y) * width + x] = at->second;
    }
  }
  if (any_clear) {
    // The table may be shorter than the room left for it: transparent pixels move to its end.
    GifPixelType last = static_cast<GifPixelType>(out.colours.size());
    // With transparent pixels `room` is 255 and real colours end at 254, so the placeholder cannot
    // be mistaken for a colour. Three colours, for example, take 0 to 2, and the 255s become 3.
    for (GifPixelType& index : out.indices)
      if (index == room) index = last;
    out.transparent = last;
    out.colours.push_back(GifColorType{0, 0, 0});
  }
  return true;
}

// The 256 colours that stand best for a picture of more, chosen by libimagequant; without
// dithering, so that areas of one colour stay of one colour.
bool QuantisedColours(const Page& page, IndexedPixels& out) {
  const int width = cairo_image_surface_get_width(page.surface), height = cairo_image_surface_get_height(page.surface);
  std::vector<liq_color> rgba(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Straight p = PixelAt(page, x, y);
      // Alpha is forced to 0 or 255 first, so that no palette entries are spent on partial alpha,
      // which GIF cannot show.
      rgba[static_cast<std::size_t>(y) * width + x] =
          Clear(p) ? liq_color{0, 0, 0, 0}
                   : liq_color{static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                               static_cast<unsigned char>(p.b), 255};
    }
  out.indices.assign(rgba.size(), 0);
  liq_attr* attributes = liq_attr_create();
  if (attributes == nullptr) return false;
  // The image refers to `rgba` instead of copying it, so the vector must outlive the image.
  liq_image* image = liq_image_create_rgba(attributes, rgba.data(), width, height, 0);
  liq_result* result = nullptr;
  bool ok = image != nullptr && liq_image_quantize(image, attributes, &result) == LIQ_OK;
  ok = ok && liq_set_dithering_level(result, 0) == LIQ_OK &&
       liq_write_remapped_image(result, image, out.indices.data(), out.indices.size()) == LIQ_OK;
  if (ok) {
    // Taken after the remapping, which may still adjust the palette to the pixels.
    const liq_palette* palette = liq_get_palette(result);
    out.colours.clear();
    std::vector<bool> clear_entry(palette->count, false);
    for (unsigned i = 0; i < palette->count; ++i) {
      const liq_color& c = palette->entries[i];
      clear_entry[i] = c.a < 128;
      // GIF can mark a single index as transparent, so the first clear entry is chosen and the
      // loop below moves the pixels of other clear entries onto it.
      if (clear_entry[i] && out.transparent == NO_TRANSPARENT_COLOR) out.transparent = static_cast<int>(i);
      out.colours.push_back(GifColorType{c.r, c.g, c.b});
    }
    for (GifPixelType& index : out.indices)  // one transparent entry for every clear one
      if (index < clear_entry.size() && clear_entry[index]) index = static_cast<GifPixelType>(out.transparent);
  }
  if (result != nullptr) liq_result_destroy(result);
  if (image != nullptr) liq_image_destroy(image);
  liq_attr_destroy(attributes);
  return ok;
}

}  // namespace

bool EncodePng(const Page& page, Bytes& out) {
  out.clear();
  cairo_surface_flush(page.surface);
  const int width = cairo_image_surface_get_width(page.surface), height = cairo_image_surface_get_height(page.surface);
  const bool alpha = !Opaque(page);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Built before the setjmp, so that a jump back from libpng does not pass over its construction.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * (alpha ? 4 : 3));
  // Errors in the libpng calls below jump back here, where the structs are released and the
  // partial output is dropped.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp writer, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(writer));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_bytep at = row.data();
    for (int x = 0; x < width; ++x) {
      Straight p = PixelAt(page, x, y);
      *at++ = static_cast<png_byte>(p.r), *at++ = static_cast<png_byte>(p.g), *at++ = static_cast<png_byte>(p.b);
      if (alpha) *at++ = static_cast<png_byte>(p.a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeJpeg(const Page& page, int quality, Bytes& out) {
  cairo_surface_t* surface = page.surface;
  out.clear();
  cairo_surface_flush(surface);
  jpeg_compress_struct info{};
  JpegError error{};
  // The error handlers must be in place before any call on `info`. `info` starts zeroed, so
  // jpeg_destroy_compress can run even when creating the compressor failed.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> row(static_cast<std::size_t>(cairo_image_surface_get_width(surface)) * 3);
  bool done = CompressRows(info, error, page, quality, &buffer, &size, row);
  jpeg_destroy_compress(&info);
  if (done && buffer != nullptr) out.assign(buffer, buffer + size);
  // libjpeg allocated this buffer with malloc because it was given a null one, so free is its
  // counterpart; freeing null does nothing.
  std::free(buffer);
  return done;
}

bool EncodeBmp(const Page& page, Bytes& out) {
  cairo_surface_t* surface = page.surface;
  out.clear();
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  int bits = Opaque(page) ? 24 : 32;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16
  // bytes, 15 of them pixels.
  std::uint32_t stride = static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
  std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
  out.push_back('B'), out.push_back('M');
  PutLE(out, 14 + 40 + pixels, 4), PutLE(out, 0, 4), PutLE(out, 14 + 40, 4);
  // A positive height means that the rows are stored from the bottom up, which is why the loop
  // below starts with the last one.
  PutLE(out, 40, 4), PutLE(out, static_cast<std::uint32_t>(width), 4), PutLE(out, static_cast<std::uint32_t>(height), 4);
  PutLE(out, 1, 2), PutLE(out, static_cast<std::uint32_t>(bits), 2), PutLE(out, 0, 4), PutLE(out, pixels, 4);
  PutLE(out, 3780, 4), PutLE(out, 3780, 4), PutLE(out, 0, 4), PutLE(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    std::size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      Straight p = PixelAt(page, x, y);
      out.push_back(static_cast<std::uint8_t>(p.b)), out.push_back(static_cast<std::uint8_t>(p.g));
      out.push_back(static_cast<std::uint8_t>(p.r));
      if (bits == 32) out.push_back(static_cast<std::uint8_t>(p.a));
    }
    // Pads the row with zeros up to the stride.
    out.resize(start + stride, 0);
  }
  return true;
}

bool EncodeGif(const Page& page, Bytes& out) {
  cairo_surface_t* surface = page.surface;
  out.clear();
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  // GIF stores its sizes in 16 bits.
  if (width > 65535 || height > 65535) return false;
  IndexedPixels indexed;
  if (!ExactColours(page, indexed) && !QuantisedColours(page, indexed)) return false;
  // Five colours, for example, give a table of 8; the three added entries are black and no pixel
  // uses them.
  std::size_t entries = 2;  // a colour table holds a power of two of at least two entries
  while (entries < indexed.colours.size()) entries *= 2;
  indexed.colours.resize(entries, GifColorType{0, 0, 0});
  int error = 0;
  GifFileType* gif = EGifOpen(&out,
                              [](GifFileType* g, const GifByteType* data, int length) {
                                auto* bytes = static_cast<Bytes*>(g->UserData);
                                bytes->insert(bytes->end(), data, data + length);
                                return length;
                              },
                              &error);
  if (gif == nullptr) return false;
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries), indexed.colours.data());
  // Graphics control extensions belong to the 89a version of the format.
  EGifSetGifVersion(gif, true);
  bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  // The extension applies to the image that follows it, so it must be written before the image
  // descriptor.
  if (ok && indexed.transparent != NO_TRANSPARENT_COLOR) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, indexed.transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, indexed.indices.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK;
  // The close stands on the left of && so that it runs after an earlier failure too; it also frees
  // `gif`.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (map != nullptr) GifFreeMapObject(map);
  return ok;
}

bool EncodeTiff(const std::vector<Page>& pages, Bytes& out) {
  out.clear();
  if (pages.empty()) return false;
  // These handlers are shared by the whole process. Without them libtiff's messages go nowhere,
  // and failures show in the return values alone.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  // Must outlive `tiff`, since TIFFClose may still write through it.
  MemoryFile file{&out, 0};
  TIFF* tiff = TIFFClientOpen("memory", "w", &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                              TiffUnmap);
  if (tiff == nullptr) return false;
  bool ok = true;
  for (const Page& page : pages) {
    cairo_surface_flush(page.surface);
    int width = cairo_image_surface_get_width(page.surface), height = cairo_image_surface_get_height(page.surface);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Says that the colours are not multiplied by alpha, which is how PixelAt gives them.
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; ok && y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Straight p = PixelAt(page, x, y);
        row[x * 4] = static_cast<std::uint8_t>(p.r), row[x * 4 + 1] = static_cast<std::uint8_t>(p.g);
        row[x * 4 + 2] = static_cast<std::uint8_t>(p.b), row[x * 4 + 3] = static_cast<std::uint8_t>(p.a);
      }
      ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Ends this page and starts an empty directory, so each page sets all its fields anew. After a
    // failure the remaining pages write no pixels.
    ok = ok && TIFFWriteDirectory(tiff) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

}  // namespace gdiplus_encode
