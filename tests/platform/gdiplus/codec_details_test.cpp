// What the decoders keep besides pixels: palettes of indexed BMPs, run-length BMPs, alpha
// and bit fields of BMPs, the file's own colours under PNG transparency, the pixel format
// of GIFs, and the property items of JPEGs.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/gdiplus/flat_fixture.h"

namespace {

using namespace flat_fixture;
using Bytes = fixtures::Bytes;

// The tests compare against these opaque values. In the files the alpha byte is written as zero,
// so the loader has to supply the full alpha itself.
const std::uint32_t kColours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};

// A 4 x 2 BMP of `bits` per pixel: the top row red, green, blue, white; the bottom row all
// white; `body` holds the pixel data as stored (compression 1 RLE8, 2 RLE4, 0 none).
Bytes HandBmp(int bits, std::uint32_t compression, const Bytes& body) {
  // The palette size fixes where the pixels start: four colours give 14 + 40 + 16 = 70 and two
  // give 62. The file size and the data offset below both depend on it.
  const int colours = bits == 1 ? 2 : 4;
  Bytes b{'B', 'M'};
  fixtures::PutLE(b, 14 + 40 + 4 * colours + static_cast<std::uint32_t>(body.size()), 4);
  fixtures::PutLE(b, 0, 4);
  fixtures::PutLE(b, 14 + 40 + 4 * colours, 4);
  // The height of 2 is positive, which in a BMP means that the bottom row is stored first.
  fixtures::PutLE(b, 40, 4), fixtures::PutLE(b, 4, 4), fixtures::PutLE(b, 2, 4);
  fixtures::PutLE(b, 1, 2), fixtures::PutLE(b, bits, 2);
  fixtures::PutLE(b, compression, 4), fixtures::PutLE(b, static_cast<std::uint32_t>(body.size()), 4);
  fixtures::PutLE(b, 3780, 4), fixtures::PutLE(b, 3780, 4);
  fixtures::PutLE(b, colours, 4), fixtures::PutLE(b, 0, 4);
  // With one bit per pixel i picks entries 0 and 3, red and white. Written low byte first, an
  // entry becomes blue, green, red and a zero.
  for (int i = 0; i < colours; ++i) fixtures::PutLE(b, kColours[bits == 1 ? 3 * i : i] & 0xffffff, 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The call's status is dropped; a read that fails leaves the colour at 0, which no opaque
// expectation matches.
ARGB Pixel(GpImage* image, int x, int y) {
  ARGB colour = 0;
  GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(image), x, y, &colour);
  return colour;
}

std::vector<ARGB> Palette(GpImage* image) {
  INT size = 0;
  // A ColorPalette begins with two 4-byte fields, flags and count, so anything under 8 bytes has
  // no room for them. Failure gives an empty list, which differs from each palette expected here.
  if (GdipGetImagePaletteSize(image, &size) != Ok || size < 8) return {};
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
  auto* palette = reinterpret_cast<ColorPalette*>(block.data());
  if (GdipGetImagePalette(image, palette, size) != Ok) return {};
  return std::vector<ARGB>(palette->Entries, palette->Entries + palette->Count);
}

// Uncompressed rows are padded to four bytes, so a 4-bit row is two bytes of pixels and two of
// padding. In RLE8, 4, 3 is a run of four pixels of index 3, 0, 0 ends the line, 0, 4 announces
// four literal pixels, and 0, 1 ends the picture. RLE4 is the same with two pixels packed in a
// byte.
TEST_F(GdiplusStarted, BmpsKeepTheirPaletteAndRunLengthOnesLoad) {
  const std::vector<ARGB> four(kColours, kColours + 4);
  struct Case {
    const char* name;
    Bytes bytes;
    PixelFormat format;
    std::vector<ARGB> palette;
  } cases[] = {
      // Rows bottom first: four whites (index 3), then red, green, blue, white.
      {"8-bit", HandBmp(8, 0, {3, 3, 3, 3, 0, 1, 2, 3}), PixelFormat8bppIndexed, four},
      {"4-bit", HandBmp(4, 0, {0x33, 0x33, 0, 0, 0x01, 0x23, 0, 0}), PixelFormat4bppIndexed, four},
      {"1-bit", HandBmp(1, 0, {0xf0, 0, 0, 0, 0x10, 0, 0, 0}), PixelFormat1bppIndexed,
       {0xffff0000u, 0xffffffffu}},
      {"RLE8: a run, a line end, literals, the end", HandBmp(8, 1, {4, 3, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1}),
       PixelFormat8bppIndexed, four},
      {"RLE4: a run, a line end, literals, the end", HandBmp(4, 2, {4, 0x33, 0, 0, 0, 4, 0x01, 0x23, 0, 1}),
       PixelFormat4bppIndexed, four},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as an error, so that a loader which never sets the status fails the check.
    Status status = GenericError;
    GpImage* image = LoadWithStatus(c.bytes, &status);
    ASSERT_EQ(status, Ok);
    PixelFormat format = 0;
    GdipGetImagePixelFormat(image, &format);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(Palette(image), c.palette);
    // The 1-bit picture has only red and white. Its top row is 0x10, bits 0001, so the first three
    // pixels are red and only the white ones below can be compared in common.
    if (c.format != PixelFormat1bppIndexed) {
      EXPECT_EQ(Pixel(image, 0, 0), 0xffff0000u);
      EXPECT_EQ(Pixel(image, 1, 0), 0xff00ff00u);
      EXPECT_EQ(Pixel(image, 2, 0), 0xff0000ffu);
    }
    EXPECT_EQ(Pixel(image, 3, 0), 0xffffffffu);
    EXPECT_EQ(Pixel(image, 0, 1), 0xffffffffu);
    GdipDisposeImage(image);
  }
}

TEST_F(GdiplusStarted, DamagedRunLengthBmpsFail) {
  // The first body promises nine literal pixels and holds two, the second is a move escape without
  // its two offset bytes, and the third has no data at all.
  for (const Bytes& body : {Bytes{0, 9, 1, 2}, Bytes{0, 2}, Bytes{}}) {
    Status status = Ok;
    GpImage* image = LoadWithStatus(HandBmp(8, 1, body), &status);
    EXPECT_NE(status, Ok);
    EXPECT_EQ(image, nullptr);
  }
}

// A bottom-up BMP of `bits` (16 or 32) per pixel with a header of `header_size` bytes (40,
// 108 or 124), one row of the raw `pixels`; with compression 3 the masks (red, green, blue,
// alpha) are given, after a 40-byte header as three masks of their own.
Bytes FieldsBmp(std::uint32_t header_size, int bits, std::uint32_t compression, const std::uint32_t (&masks)[4],
                const std::vector<std::uint32_t>& pixels) {
  const int width = static_cast<int>(pixels.size());
  // Rows are rounded up to whole 32-bit words: 64 pixels of 16 bits give 128 bytes, and 4 pixels
  // of 32 bits give 16.
  const std::uint32_t stride = static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
  // Three masks after a plain header push the pixels back by 12 bytes, from 54 to 66. In the
  // longer headers the masks are fields of the header and add nothing.
  const std::uint32_t extra_masks = header_size == 40 && compression == 3 ? 12 : 0;
  const std::uint32_t offset = 14 + header_size + extra_masks;
  Bytes b{'B', 'M'};
  fixtures::PutLE(b, offset + stride, 4), fixtures::PutLE(b, 0, 4), fixtures::PutLE(b, offset, 4);
  fixtures::PutLE(b, header_size, 4), fixtures::PutLE(b, width, 4), fixtures::PutLE(b, 1, 4);
  fixtures::PutLE(b, 1, 2), fixtures::PutLE(b, bits, 2), fixtures::PutLE(b, compression, 4);
  fixtures::PutLE(b, stride, 4), fixtures::PutLE(b, 3780, 4), fixtures::PutLE(b, 3780, 4);
  fixtures::PutLE(b, 0, 4), fixtures::PutLE(b, 0, 4);
  if (header_size > 40) {
    for (std::uint32_t mask : masks) fixtures::PutLE(b, mask, 4);
    // The resize fills the header up to its declared size with zeros, so that the pixels begin
    // exactly at the offset written above.
    b.resize(14 + header_size, 0);  // colour space, end points, gamma (and the V5 fields)
  } else if (compression == 3) {
    for (int i = 0; i < 3; ++i) fixtures::PutLE(b, masks[i], 4);
  }
  // Only the low bits / 8 bytes of each value are stored, so a 16-bit pixel takes the low half of
  // its element.
  for (std::uint32_t p : pixels) fixtures::PutLE(b, p, bits / 8);
  b.resize(offset + stride, 0);
  return b;
}

std::vector<ARGB> PixelsOf(GpImage* image, int count) {
  std::vector<ARGB> row;
  for (int x = 0; x < count; ++x) row.push_back(Pixel(image, x, 0));
  return row;
}

// Reads the row through a lock, a second way to the same pixels beside GdipBitmapGetPixel. The
// copy is made before the unlock, since Scan0 may be used only until then, and with a single row
// the stride plays no part.
std::vector<ARGB> LockedRow(GpImage* image, int count) {
  BitmapData data{};
  Rect area{0, 0, count, 1};
  auto* bitmap = reinterpret_cast<GpBitmap*>(image);
  if (GdipBitmapLockBits(bitmap, &area, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return {};
  const auto* pixels = static_cast<const ARGB*>(data.Scan0);
  std::vector<ARGB> row(pixels, pixels + count);
  GdipBitmapUnlockBits(bitmap, &data);
  return row;
}

// Pixels that premultiplying would change, as BGRA values: low alpha, colour under no
// alpha, half alpha, opaque.
const std::vector<std::uint32_t> kTranslucent = {0x048cdc90u, 0x00123456u, 0x80ff0102u, 0xff0a0b0cu};

// A trip through premultiplied storage would show up here: red 0x8c is 140, 140 * 4 / 255 rounds
// to 2, and 2 * 255 / 4 is about 128, no longer 140.
TEST_F(GdiplusStarted, ThirtyTwoBitBmpsWithAnAlphaMaskKeepTheFilesStraightPixels) {
  const std::uint32_t argb_masks[4] = {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u};
  const std::uint32_t rgb_masks[4] = {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0};
  // The same four pixels with alpha forced to 0xff, as expected when the header gives no alpha
  // mask: the top byte in the file is then not alpha.
  const std::vector<ARGB> opaque = {0xff8cdc90u, 0xff123456u, 0xffff0102u, 0xff0a0b0cu};
  struct Case {
    const char* name;
    Bytes bytes;
    PixelFormat format;
    std::vector<ARGB> pixels;
  } cases[] = {
      {"V5 header, alpha mask", FieldsBmp(124, 32, 3, argb_masks, kTranslucent), PixelFormat32bppARGB, kTranslucent},
      {"V4 header, alpha mask", FieldsBmp(108, 32, 3, argb_masks, kTranslucent), PixelFormat32bppARGB, kTranslucent},
      {"V5 header, no alpha mask", FieldsBmp(124, 32, 3, rgb_masks, kTranslucent), PixelFormat32bppRGB, opaque},
      {"bit fields after a plain header", FieldsBmp(40, 32, 3, rgb_masks, kTranslucent), PixelFormat32bppRGB, opaque},
      {"plain 32 bits", FieldsBmp(40, 32, 0, rgb_masks, kTranslucent), PixelFormat32bppRGB, opaque},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = Load(c.bytes);
    ASSERT_NE(image, nullptr);
    PixelFormat format = 0;
    GdipGetImagePixelFormat(image, &format);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(PixelsOf(image, 4), c.pixels);
    EXPECT_EQ(LockedRow(image, 4), c.pixels);
    GdipDisposeImage(image);
  }
}

// Premultiplying by an alpha of 0 turns any colour to black, so 0x00123456 comes back unchanged
// only if the straight value is kept. One picture has only alpha 0 and 255, the other also has
// values between them, so both kinds are covered.
TEST_F(GdiplusStarted, FullyTransparentPngPixelsKeepTheirColour) {
  struct Case {
    const char* name;
    std::vector<ARGB> pixels;
  } cases[] = {
      {"only clear and opaque pixels", {0x00123456u, 0xff112233u, 0x00ffffffu, 0x00010000u}},
      {"among translucent ones", kTranslucent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = Load(fixtures::StraightPng(4, 1, c.pixels));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(image, 4), c.pixels);
    EXPECT_EQ(LockedRow(image, 4), c.pixels);
    GdipDisposeImage(image);
  }
}

// Each 5- or 6-bit channel value widens to eight bits as (x * 255 + 15) / 31 and
// (x * 255 + 31) / 63 do, rounded to the nearest.
TEST_F(GdiplusStarted, SixteenBitBmpChannelsWidenToTheNearestEightBitValue) {
  // Adding half of max before dividing rounds to the nearest. The value 3 of 31 shows the
  // difference from repeating the top bits: 3 * 255 / 31 is 24.7, so 25, where repeating them
  // gives 24.
  auto wide = [](unsigned x, unsigned max) { return (x * 255 + max / 2) / max; };
  const std::uint32_t masks565[4] = {0xf800u, 0x07e0u, 0x001fu, 0};
  std::vector<std::uint32_t> fields565, plain555;
  std::vector<ARGB> want565, want555;
  // Over 64 steps green takes each 6-bit value once, and red and blue each 5-bit value twice. Blue
  // runs against red, so the two are never equal and swapped channels would be noticed.
  for (unsigned x = 0; x < 64; ++x) {
    unsigned r = x % 32, g = x, b = 31 - x % 32;
    fields565.push_back(r << 11 | g << 5 | b);
    want565.push_back(0xff000000u | wide(r, 31) << 16 | wide(g, 63) << 8 | wide(b, 31));
    // Goes through all 32 values as well, shifted by 7 so that green does not simply follow red.
    unsigned g5 = (x / 2 + 7) % 32;
    plain555.push_back(r << 10 | g5 << 5 | b);
    want555.push_back(0xff000000u | wide(r, 31) << 16 | wide(g5, 31) << 8 | wide(b, 31));
  }
  EXPECT_EQ(wide(1, 31), 8u);   // a few values worked by hand
  EXPECT_EQ(wide(16, 31), 132u);
  EXPECT_EQ(wide(1, 63), 4u);
  EXPECT_EQ(wide(32, 63), 130u);
  // The plain 5-5-5 case is handed the 5-6-5 masks too, but with compression 0 and a 40-byte
  // header they are never written to the file.
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<ARGB> pixels;
  } cases[] = {
      {"5-6-5 bit fields", FieldsBmp(40, 16, 3, masks565, fields565), want565},
      {"plain 5-5-5", FieldsBmp(40, 16, 0, masks565, plain555), want555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = Load(c.bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(image, 64), c.pixels);
    GdipDisposeImage(image);
  }
}

TEST_F(GdiplusStarted, GifsAreEightBitIndexed) {
  Status status = GenericError;
  GpImage* image = LoadWithStatus(fixtures::Gif(6, 4, 2, 5), &status);
  ASSERT_EQ(status, Ok);
  PixelFormat format = 0;
  GdipGetImagePixelFormat(image, &format);
  EXPECT_EQ(format, PixelFormat8bppIndexed);
  EXPECT_FALSE(Palette(image).empty());
  GdipDisposeImage(image);
}

// An EXIF block in big-endian order: orientation 6, 300 x 150 dots per inch.
Bytes ExifSegment() {
  // The TIFF header: MM for big-endian, the number 42, the first directory at offset 8, then that
  // directory's count of 4 entries.
  Bytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 4};
  auto be = [&](std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) tiff.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Where the values too long for an entry begin, counted from the first M: 8 for the header, 2
  // for the count, 48 for four entries and 4 for the link to a next directory, 62 in all. Adding
  // or removing an entry changes it.
  const std::uint32_t values_at = 8 + 2 + 4 * 12 + 4;
  // An entry is a tag, a type, a count and four bytes of value. A short fills the first two of
  // those, and the other two are padding.
  be(0x0112, 2), be(3, 2), be(1, 4), be(6, 2), be(0, 2);
  // A rational takes eight bytes and does not fit in the entry, which holds an offset instead: 62
  // here and 70 for the next one.
  be(0x011a, 2), be(5, 2), be(1, 4), be(values_at, 4);
  be(0x011b, 2), be(5, 2), be(1, 4), be(values_at + 8, 4);
  be(0x0128, 2), be(3, 2), be(1, 4), be(2, 2), be(0, 2);
  be(0, 4);
  be(300, 4), be(1, 4), be(150, 4), be(1, 4);
  Bytes segment = {0xff, 0xe1};
  // The length counts its own two bytes, the six of the Exif mark and the 78 of the TIFF block, 86
  // in all, but not the marker in front of it.
  std::uint32_t length = 2 + 6 + static_cast<std::uint32_t>(tiff.size());
  segment.push_back(static_cast<std::uint8_t>(length >> 8));
  segment.push_back(static_cast<std::uint8_t>(length));
  for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) segment.push_back(static_cast<std::uint8_t>(c));
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  return segment;
}

std::vector<std::uint8_t> PropertyValue(GpImage* image, PROPID id, WORD* type) {
  UINT size = 0;
  if (GdipGetPropertyItemSize(image, id, &size) != Ok) return {};
  // The item and the value it points to share this one buffer, so the bytes are copied out before
  // it goes. The type is stored only on success; the caller's value stands otherwise.
  std::vector<std::uint8_t> buffer(size);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  if (GdipGetPropertyItem(image, id, size, item) != Ok) return {};
  *type = item->type;
  const auto* value = static_cast<const std::uint8_t*>(item->value);
  return std::vector<std::uint8_t>(value, value + item->length);
}

TEST_F(GdiplusStarted, JpegPropertiesComeFromExif) {
  Bytes jpeg = fixtures::Jpeg(8, 8);
  Bytes exif = ExifSegment();
  // Two bytes in is just behind the start-of-image marker, ahead of the fixture's own segments.
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  Status status = GenericError;
  GpImage* image = LoadWithStatus(jpeg, &status);
  ASSERT_EQ(status, Ok);
  struct Case {
    PROPID id;
    WORD type;
    std::vector<std::uint8_t> value;  // little-endian, as GDI+ gives values out
  } cases[] = {
      {0x0112, 3, {6, 0}},
      {0x011a, 5, {44, 1, 0, 0, 1, 0, 0, 0}},
      {0x011b, 5, {150, 0, 0, 0, 1, 0, 0, 0}},
      {0x0128, 3, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WORD type = 0;
    EXPECT_EQ(PropertyValue(image, c.id, &type), c.value);
    EXPECT_EQ(type, c.type);
  }
  UINT count = 0;
  GdipGetPropertyCount(image, &count);
  // The JFIF resolution adds no items of its own beside the four from EXIF.
  EXPECT_EQ(count, 4u);
  REAL dpi = 0;
  GdipGetImageHorizontalResolution(image, &dpi);
  // EXIF's resolution stands over the fixture's JFIF header (72 dots per inch).
  EXPECT_EQ(dpi, 300.0f);
  GdipGetImageVerticalResolution(image, &dpi);
  EXPECT_EQ(dpi, 150.0f);
  GdipDisposeImage(image);
}

TEST_F(GdiplusStarted, DamagedExifGivesWhatCanBeRead) {
  Bytes exif = ExifSegment();
  // The two rationals take 16 bytes, so 4 stay: the numerator 300 without its denominator. The
  // second one's offset, 70, now lies past the 66 bytes that are left.
  exif.resize(exif.size() - 12);  // the rational values are cut off; the header length stays
  Bytes jpeg = fixtures::Jpeg(8, 8);
  // The segment length is set to 76 - 2 = 74, so that the next JPEG marker is still found where
  // the length says. Only the offsets inside the EXIF block are left pointing beyond its end.
  exif[2] = 0, exif[3] = static_cast<std::uint8_t>(exif.size() - 2);
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  Status status = GenericError;
  GpImage* image = LoadWithStatus(jpeg, &status);
  ASSERT_EQ(status, Ok);
  WORD type = 0;
  // The orientation sits in its directory entry, not behind an offset, so the cut does not touch
  // it.
  EXPECT_EQ(PropertyValue(image, 0x0112, &type), (std::vector<std::uint8_t>{6, 0}));
  // Without EXIF's resolution, the JFIF header's is offered.
  EXPECT_EQ(PropertyValue(image, 0x011a, &type), (std::vector<std::uint8_t>{72, 0, 0, 0, 1, 0, 0, 0}));
  GdipDisposeImage(image);
}

}  // namespace
