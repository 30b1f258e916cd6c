/*
 * Decodes pictures built in memory and checks their pixels, frames and delays, or that damaged and
 * dishonest files are refused. FormatCases supplies one picture per format to the plain decode,
 * the truncation test and the random damage test. The budget tests near the end use HandTiff and
 * ResizedPng to build tiny files with large claimed sizes, and compare PeakResidentKilobytes
 * before and after the decode, so a refusal that first fills a huge buffer also fails.
 */
#include "platform/gdiplus/image_decode.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>

#include "tests/platform/gdiplus/image_fixtures.h"
#include "tests/support/near_colour.h"

namespace {

using gdiplus_decode::DecodedImage;
using gdiplus_decode::DecodeImage;
using gdiplus_decode::ImageKind;

using testing_support::Near;

// The tolerance is zero where the format keeps exact colours; JPEG is lossy, so its colours may
// drift and it gets 40.
struct FormatCase {
  const char* name;
  fixtures::Bytes bytes;
  ImageKind kind;
  int tolerance;
};

std::vector<FormatCase> FormatCases() {
  return {
      {"png", fixtures::Png(16, 12), ImageKind::Png, 0},
      {"jpeg", fixtures::Jpeg(16, 12), ImageKind::Jpeg, 40},
      {"gif", fixtures::Gif(16, 12, 1, 10), ImageKind::Gif, 0},
      {"bmp8", fixtures::Bmp(16, 12, 8), ImageKind::Bmp, 0},
      {"bmp24", fixtures::Bmp(16, 12, 24), ImageKind::Bmp, 0},
      {"ico", fixtures::Ico(16, 12), ImageKind::Ico, 0},
      {"tiff", fixtures::Tiff(16, 12, 1), ImageKind::Tiff, 0},
  };
}

TEST(ImageDecode, EachFormatGivesItsPixels) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(c.bytes.data(), c.bytes.size(), image));
    EXPECT_EQ(image.kind, c.kind);
    cairo_surface_t* s = image.frames.front().surface;
    ASSERT_EQ(cairo_image_surface_get_width(s), 16);
    ASSERT_EQ(cairo_image_surface_get_height(s), 12);
    if (c.kind == ImageKind::Gif) {
      EXPECT_EQ(fixtures::PixelOf(s, 15, 11), 0xffff0000u);  // frame 0 is all palette entry 0
      continue;
    }
    // The quadrants of a 16 x 12 picture meet at x = 8 and y = 6; these probes sit near the four
    // corners, away from the edges where JPEG blurs neighbouring colours.
    EXPECT_TRUE(Near(fixtures::PixelOf(s, 1, 1), 0xffff0000u, c.tolerance));
    EXPECT_TRUE(Near(fixtures::PixelOf(s, 14, 1), 0xff00ff00u, c.tolerance));
    EXPECT_TRUE(Near(fixtures::PixelOf(s, 1, 10), 0xff0000ffu, c.tolerance));
    EXPECT_TRUE(Near(fixtures::PixelOf(s, 14, 10), 0xffffffffu, c.tolerance));
  }
}

// A decoder either refuses the bytes with an empty image or gives whole frames.
void ExpectRefusedOrWhole(bool decoded, const DecodedImage& image) {
  if (!decoded) {
    EXPECT_TRUE(image.frames.empty());
    return;
  }
  // A fatal assertion leaves only this helper, so the calling test goes on with its next format.
  ASSERT_FALSE(image.frames.empty());
  for (const gdiplus_decode::DecodedFrame& frame : image.frames) {
    ASSERT_NE(frame.surface, nullptr);
    EXPECT_EQ(cairo_surface_status(frame.surface), CAIRO_STATUS_SUCCESS);
  }
}

TEST(ImageDecode, TruncatedOrCorruptBytesNeverCrash) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    // Cut anywhere before the end of the pixels, the bytes are no picture.
    for (std::size_t keep : {std::size_t{1}, std::size_t{8}, c.bytes.size() / 3, c.bytes.size() / 2}) {
      DecodedImage image;
      EXPECT_FALSE(DecodeImage(c.bytes.data(), keep, image)) << keep << " of " << c.bytes.size();
      EXPECT_TRUE(image.frames.empty());
    }
    // Without the last bytes of a trailer the pixels may all be there: then the whole picture.
    DecodedImage short_trailer;
    // Both outcomes are accepted because three bytes matter differently per format: a PNG loses
    // part of its closing chunk, while the 24-bit BMP loses the last pixel of its top row, which
    // is stored last.
    if (DecodeImage(c.bytes.data(), c.bytes.size() - 3, short_trailer)) {
      ASSERT_FALSE(short_trailer.frames.empty());
      EXPECT_EQ(cairo_image_surface_get_width(short_trailer.frames[0].surface), 16);
      EXPECT_EQ(cairo_image_surface_get_height(short_trailer.frames[0].surface), 12);
    } else {
      EXPECT_TRUE(short_trailer.frames.empty());
    }
    fixtures::Bytes flipped = c.bytes;
    // The first ten bytes stay intact so that the leading signatures survive and the damage falls
    // further inside. XOR with a nonzero value changes every byte it touches.
    for (std::size_t i = 10; i < flipped.size(); i += 7) flipped[i] ^= 0x5a;
    DecodedImage image;
    // The image is passed by reference, so the helper sees what the decode wrote whatever order
    // the arguments are evaluated in.
    ExpectRefusedOrWhole(DecodeImage(flipped.data(), flipped.size(), image), image);
  }
}

// Many small random damages per format; ASan and UBSan watch every read.
TEST(ImageDecode, RandomDamageNeverCrashes) {
  // A fixed seed gives the same damage on every run, so a failure can be repeated. Adding a draw
  // or a format shifts the damage of everything after it.
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 150; ++round) {
      fixtures::Bytes damaged = c.bytes;
      // The remainder is 0 to 5, which gives one to six changed bytes.
      int changes = 1 + next() % 6;
      for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
      // About a third of the rounds are also cut short. The new length runs from 1 to the current
      // size, so the resize never grows the data or empties it.
      if (next() % 3 == 0) damaged.resize(1 + next() % damaged.size());
      DecodedImage image;
      if (DecodeImage(damaged.data(), damaged.size(), image)) {
        ASSERT_FALSE(image.frames.empty());
      }
    }
  }
}

TEST(ImageDecode, AbsurdDimensionsAreRefusedBeforeAllocating) {
  fixtures::Bytes bmp = fixtures::Bmp(4, 4, 24);
  // The BMP width is little-endian at bytes 18 to 21, so ff ff ff 7f reads as 0x7fffffff.
  bmp[18] = 0xff, bmp[19] = 0xff, bmp[20] = 0xff, bmp[21] = 0x7f;  // width 2^31-1
  fixtures::Bytes gif = fixtures::Gif(4, 4, 1, 0);
  // Only the logical screen grows; the frame inside still says 4 x 4. At four bytes a pixel this
  // screen would need about 16 GiB.
  gif[6] = 0xff, gif[7] = 0xff, gif[8] = 0xff, gif[9] = 0xff;  // 65535 x 65535 screen
  fixtures::Bytes png = fixtures::Png(4, 4);
  // PNG stores its width big-endian, so 00 10 00 00 is 0x00100000, or 1048576.
  png[16] = 0x00, png[17] = 0x10, png[18] = 0x00, png[19] = 0x00;  // width 1M (CRC now wrong too)
  for (const fixtures::Bytes* bytes : {&bmp, &gif, &png}) {
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(bytes->data(), bytes->size(), image));
  }
}

TEST(ImageDecode, GifFramesCarryDelaysAndTiffPagesAreFrames) {
  fixtures::Bytes gif = fixtures::Gif(8, 8, 3, 5);
  DecodedImage animated;
  ASSERT_TRUE(DecodeImage(gif.data(), gif.size(), animated));
  ASSERT_EQ(animated.frames.size(), 3u);
  // The fixture multiplies the delay by the frame's number counted from one, so frame 1 has 5 * 2
  // = 10; differing delays would reveal frames that were mixed up.
  EXPECT_EQ(animated.frames[1].delay_centiseconds, 10);
  EXPECT_EQ(fixtures::PixelOf(animated.frames[2].surface, 3, 3), 0xff0000ffu);
  EXPECT_EQ(animated.palette.size(), 4u);

  fixtures::Bytes tiff = fixtures::Tiff(8, 8, 2);
  DecodedImage pages;
  ASSERT_TRUE(DecodeImage(tiff.data(), tiff.size(), pages));
  EXPECT_EQ(pages.frames.size(), 2u);
}

TEST(ImageDecode, SurfaceHelperAndEmptyInput) {
  // The transparent part starts at column 5 / 2 = 2, so the pixel at x = 4 lies inside it.
  fixtures::Bytes png = fixtures::Png(5, 3, true);
  cairo_surface_t* s = DecodeImageToSurface(png.data(), png.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fixtures::PixelOf(s, 4, 0), 0u);  // transparent half stays transparent
  // The surface belongs to the caller, who has to destroy it.
  cairo_surface_destroy(s);
  EXPECT_EQ(DecodeImageToSurface(nullptr, 0), nullptr);
  const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_EQ(DecodeImageToSurface(junk, sizeof junk), nullptr);
}

}  // namespace

namespace {

// A grey TIFF written field by field: `pages` directories, each claiming width x height
// with one uncompressed strip of `strip_bytes` at `strip_offset` (0: just after the directories).
fixtures::Bytes HandTiff(std::uint32_t width, std::uint32_t height, int pages, std::uint32_t strip_bytes,
                         std::uint32_t strip_offset = 0, std::uint32_t data_bytes = 0) {
  // A directory is a two-byte entry count, nine entries of 12 bytes and a four-byte offset to the
  // next one, 114 bytes in all. Adding an entry below means changing the nine here and in the
  // count written per page.
  constexpr std::uint32_t kDirectory = 2 + 9 * 12 + 4;
  fixtures::Bytes b = {'I', 'I', 42, 0};
  fixtures::PutLE(b, 8, 4);
  // One page puts the data at 8 + 114 = 122, three pages at 350.
  std::uint32_t data_at = 8 + kDirectory * static_cast<std::uint32_t>(pages);
  if (strip_offset == 0) strip_offset = data_at;
  for (int page = 0; page < pages; ++page) {
    fixtures::PutLE(b, 9, 2);
    // Values are always written as four little-endian bytes. A two-byte value then sits in the
    // first half of the field, where TIFF expects it, so one writer serves both types.
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
      fixtures::PutLE(b, tag, 2);
      fixtures::PutLE(b, type, 2);
      fixtures::PutLE(b, 1, 4);
      fixtures::PutLE(b, value, 4);
    };
    // TIFF wants the entries in ascending tag order, so a new one has to go in its sorted place.
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    // Every page points at the same strip, so extra pages add claimed pixels but no data.
    entry(273, 4, strip_offset);
    entry(277, 3, 1);
    entry(278, 4, height);
    entry(279, 4, strip_bytes);
    bool last = page + 1 == pages;
    // Zero ends the chain. With three pages, the first links to 122 and the second to 236.
    fixtures::PutLE(b, last ? 0 : 8 + kDirectory * static_cast<std::uint32_t>(page + 1), 4);
  }
  for (std::uint32_t i = 0; i < data_bytes; ++i) b.push_back(static_cast<std::uint8_t>(i * 37));
  return b;
}

// This is the highest resident size the process has reached so far, in kilobytes on Linux. It
// never falls, so a difference shows only growth beyond the earlier peak.
long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Pictures that claim far more pixels than they carry are refused before their pixels are
// allocated; what a picture does carry still loads.
TEST(TiffBudget, MissingPixelDataFailsWithoutAllocatingForIt) {
  struct Case {
    const char* name;
    fixtures::Bytes bytes;
    bool loads;
  } cases[] = {
      {"16384 x 4096, strip past the end", HandTiff(16384, 4096, 1, 16384u * 4096u), false},
      {"three pages of 16384 x 4096, no data", HandTiff(16384, 4096, 3, 16384u * 4096u), false},
      {"16384 x 4096 with an 8-byte strip", HandTiff(16384, 4096, 1, 8, 0, 8), false},
      {"4 x 2 with its 8 bytes", HandTiff(4, 2, 1, 8, 0, 8), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The largest file here is the three-page one with 350 bytes, so the claimed pixels clearly
    // are not in it.
    EXPECT_LT(c.bytes.size(), 400u);
    long before = PeakResidentKilobytes();
    gdiplus_decode::DecodedImage image;
    EXPECT_EQ(gdiplus_decode::DecodeImage(c.bytes.data(), c.bytes.size(), image), c.loads);
    // A 16384 x 4096 picture has 67108864 pixels, 64 MiB even at one byte each, so allocating and
    // touching them all would pass this 32 MiB limit.
    EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024) << "kilobytes more at the peak";
    if (c.loads) {
      EXPECT_EQ(cairo_image_surface_get_width(image.frames.front().surface), 4);
    }
  }
}

}  // namespace

namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives all ones or zero, so the polynomial is applied only
    // when the bit shifted out was set.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A 2 x 2 PNG whose header claims another size: its rows cannot fill the picture claimed.
fixtures::Bytes ResizedPng(std::uint32_t width, std::uint32_t height) {
  fixtures::Bytes png = fixtures::Png(2, 2);
  auto be = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  be(16, width), be(20, height);
  // The check covers the four-byte chunk type and 13 data bytes, 12 to 28, and is stored at 29. It
  // has to follow the size changes; with a stale value the file could be refused for its checksum
  // and not for its missing rows.
  be(29, Crc32(png.data() + 12, 17));  // the header chunk's check
  return png;
}

TEST(PngBudget, RowsTheFileCannotHoldFailWithoutAllocatingForThem) {
  for (std::uint32_t width : {16384u, 8192u, 2u}) {
    SCOPED_TRACE(width);
    // The large sizes would take 256 and 128 MiB at four bytes a pixel. The 2 x 3 case is just one
    // row more than the file holds, so it tests the refusal without any large number.
    fixtures::Bytes png = ResizedPng(width, width == 2 ? 3 : 4096);
    long before = PeakResidentKilobytes();
    gdiplus_decode::DecodedImage image;
    EXPECT_FALSE(gdiplus_decode::DecodeImage(png.data(), png.size(), image));
    EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024) << "kilobytes more at the peak";
  }
}

}  // namespace
