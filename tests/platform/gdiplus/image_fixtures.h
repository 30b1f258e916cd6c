// Small pictures encoded in memory for the decoder and image tests. Each picture is
// a 2x2 grid of known colours (top-left red, top-right green, bottom-left blue,
// bottom-right white) scaled up to the requested size.
#pragma once

#include <cairo.h>
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// The halves split at w / 2 and h / 2 with integer division, so the right and bottom halves take
// the spare pixel of an odd size: with w = 3, column 0 is left and columns 1 and 2 are right. A
// 1x1 picture is therefore white. The result is opaque 0xAARRGGBB.
inline std::uint32_t QuadrantColour(int x, int y, int w, int h) {
  bool right = x >= w / 2, bottom = y >= h / 2;
  if (!bottom) return right ? 0xff00ff00u : 0xffff0000u;
  return right ? 0xffffffffu : 0xff0000ffu;
}

// Appends the low n bytes of v, lowest first: 3780 (0x0EC4) with n = 4 becomes C4 0E 00 00. n must
// not exceed 4, because shifting a 32-bit value by 32 is undefined.
inline void PutLE(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes Png(int w, int h, bool half_transparent = false) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  for (int y = 0; y < h; ++y) {
    // The stride is counted in bytes, so the row address is worked out on the byte pointer before
    // the cast to 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w; ++x) row[x] = QuadrantColour(x, y, w, h);
    if (half_transparent)
      for (int x = w / 2; x < w; ++x) row[x] = 0;
  }
  // Cairo has to be told that the pixels were written behind its back, before it reads them for
  // the PNG.
  cairo_surface_mark_dirty(s);
  Bytes out;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        // Cairo delivers the file in pieces, so each call appends. The lambda captures nothing, as
        // it must to become a plain function pointer, and reaches the output through the closure.
        auto* bytes = static_cast<Bytes*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

inline Bytes Jpeg(int w, int h) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which already reports its
  // own errors through it.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself, and the caller must free it. The
  // pointer and size are final after jpeg_finish_compress, so the bytes are copied out after that
  // call.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also reset the density
  // fields, so the 72 dpi below has to come after this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  info.density_unit = 1;
  info.X_density = 72;
  info.Y_density = 72;
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(w * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = QuadrantColour(x, y, w, h);
      row[x * 3] = (c >> 16) & 0xff, row[x * 3 + 1] = (c >> 8) & 0xff, row[x * 3 + 2] = c & 0xff;
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

// A palette BMP (8 bits, bottom-up) or a 24-bit one.
inline Bytes Bmp(int w, int h, int bits) {
  // Rows are padded to a multiple of four bytes. With w = 3 at 24 bits, (72 + 31) / 32 * 4 = 12
  // bytes hold 9 bytes of pixels.
  int stride = (w * bits + 31) / 32 * 4;
  int palette_bytes = bits == 8 ? 4 * 4 : 0;
  Bytes b{'B', 'M'};
  PutLE(b, 14 + 40 + palette_bytes + stride * h, 4);
  PutLE(b, 0, 4);
  PutLE(b, 14 + 40 + palette_bytes, 4);
  // A positive height marks the rows as bottom-up, which the pixel loop matches by running from h
  // - 1 down to 0.
  PutLE(b, 40, 4), PutLE(b, w, 4), PutLE(b, h, 4), PutLE(b, 1, 2), PutLE(b, bits, 2);
  PutLE(b, 0, 4), PutLE(b, stride * h, 4), PutLE(b, 3780, 4), PutLE(b, 3780, 4);
  // The header announces four palette entries; with 0 here a reader would expect the full 256 and
  // the pixel data would seem to start too early.
  PutLE(b, bits == 8 ? 4 : 0, 4), PutLE(b, 0, 4);
  const std::uint32_t colours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
  if (bits == 8)
    for (std::uint32_t c : colours) PutLE(b, c & 0xffffff, 4);
  for (int y = h - 1; y >= 0; --y) {
    Bytes row;
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = QuadrantColour(x, y, w, h);
      if (bits == 8) {
        // The search needs no bound because QuadrantColour returns no colour outside this palette.
        int index = 0;
        while (colours[index] != c) ++index;
        row.push_back(static_cast<std::uint8_t>(index));
      } else {
        row.push_back(c & 0xff), row.push_back((c >> 8) & 0xff), row.push_back((c >> 16) & 0xff);
      }
    }
    row.resize(stride, 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// An icon holding one 32-bit DIB entry.
inline Bytes Ico(int w, int h) {
  Bytes dib;
  // An icon's DIB states twice the real height, since it counts the colour rows and the mask rows
  // together.
  PutLE(dib, 40, 4), PutLE(dib, w, 4), PutLE(dib, h * 2, 4), PutLE(dib, 1, 2), PutLE(dib, 32, 2);
  for (int i = 0; i < 6; ++i) PutLE(dib, 0, 4);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) PutLE(dib, QuadrantColour(x, y, w, h), 4);
  // The mask has one bit per pixel, in rows padded to four bytes: w = 16 gives 4 bytes. Its zero
  // bits let the colour pixels show everywhere.
  int mask_stride = (w + 31) / 32 * 4;
  dib.resize(dib.size() + mask_stride * h, 0);
  Bytes b;
  PutLE(b, 0, 2), PutLE(b, 1, 2), PutLE(b, 1, 2);
  // Each dimension has one byte. A size of 256 wraps to 0, which the icon format reads as 256;
  // larger sizes can't be expressed.
  b.push_back(static_cast<std::uint8_t>(w)), b.push_back(static_cast<std::uint8_t>(h)), b.push_back(0), b.push_back(0);
  // The image data starts at 22: 6 bytes of directory header plus this one 16-byte entry.
  PutLE(b, 1, 2), PutLE(b, 32, 2), PutLE(b, static_cast<std::uint32_t>(dib.size()), 4), PutLE(b, 22, 4);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// A GIF of `frames` frames; frame i is filled with palette colour i (red, green, blue, white).
inline Bytes Gif(int w, int h, int frames, int delay_cs) {
  struct Sink {
    Bytes bytes;
  } sink;
  int error = 0;
  GifFileType* gif = EGifOpen(&sink, [](GifFileType* g, const GifByteType* data, int length) {
    // giflib hands the callback nothing but the file object, so the sink travels in UserData.
    // Returning fewer bytes than length would count as a write error.
    auto* s = static_cast<Sink*>(g->UserData);
    s->bytes.insert(s->bytes.end(), data, data + length);
    return length;
  }, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Selects GIF89a, the version that has graphics control extensions. The screen descriptor call
  // writes the signature, so this must precede it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  for (int f = 0; f < frames; ++f) {
    // Delays grow with the frame number, so frames can be told apart by timing: delay_cs = 10
    // gives 10, 20, 30 hundredths of a second.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, delay_cs * (f + 1), NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control extension applies to the image that follows it, so it goes before the
    // image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(w, static_cast<GifPixelType>(f % 4));
    for (int y = 0; y < h; ++y) EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the trailer through the sink, so the bytes are complete only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return sink.bytes;
}

// A TIFF with `pages` RGB pages written through a temporary file.
inline Bytes Tiff(int w, int h, int pages) {
  char path[] = "/tmp/tavrel-fixture-XXXXXX";
  // mkstemp creates the file and fills in the X characters in path. The descriptor is closed at
  // once because libtiff opens the file again by name.
  int fd = mkstemp(path);
  close(fd);
  // The handler is process-wide, so libtiff's error messages stay off after this function returns.
  TIFFSetErrorHandler(nullptr);
  TIFF* tiff = TIFFOpen(path, "w");
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<std::uint8_t> row(w * 3);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint32_t c = QuadrantColour(x, y, w, h);
        row[x * 3] = (c >> 16) & 0xff, row[x * 3 + 1] = (c >> 8) & 0xff, row[x * 3 + 2] = c & 0xff;
      }
      TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Ends the page and starts an empty directory, which is why the loop sets every tag again for
    // each page.
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  Bytes out;
  if (FILE* f = std::fopen(path, "rb")) {
    // An int, so that a 0xff byte stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  std::remove(path);
  return out;
}

// A PNG of straight ARGB pixels, one row after another, written as eight-bit RGBA.
inline Bytes StraightPng(int w, int h, const std::vector<std::uint32_t>& argb) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp writer, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(writer));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // argb must hold at least w * h pixels. Values are stored unscaled: 0x80ff0000 becomes FF 00
      // 00 80, whereas a Cairo surface would hold it premultiplied as 0x80800000.
      std::uint32_t c = argb[static_cast<std::size_t>(y) * w + x];
      row[x * 4] = (c >> 16) & 0xff, row[x * 4 + 1] = (c >> 8) & 0xff, row[x * 4 + 2] = c & 0xff;
      row[x * 4 + 3] = c >> 24;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Reads a pixel of an ARGB32 surface as 0xAARRGGBB (premultiplied, as stored).
inline std::uint32_t PixelOf(cairo_surface_t* s, int x, int y) {
  // Flushing completes pending drawing before the memory is read. x and y are not range-checked.
  cairo_surface_flush(s);
  auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
  return row[x];
}

}  // namespace fixtures
