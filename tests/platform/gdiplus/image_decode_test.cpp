#include "platform/gdiplus/image_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/gdiplus/image_fixtures.h"
#include "tests/support/near_colour.h"

namespace {

using gdiplus_decode::DecodedImage;
using gdiplus_decode::DecodeImage;
using gdiplus_decode::ImageKind;

using testing_support::Near;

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
    if (DecodeImage(c.bytes.data(), c.bytes.size() - 3, short_trailer)) {
      ASSERT_FALSE(short_trailer.frames.empty());
      EXPECT_EQ(cairo_image_surface_get_width(short_trailer.frames[0].surface), 16);
      EXPECT_EQ(cairo_image_surface_get_height(short_trailer.frames[0].surface), 12);
    } else {
      EXPECT_TRUE(short_trailer.frames.empty());
    }
    fixtures::Bytes flipped = c.bytes;
    for (std::size_t i = 10; i < flipped.size(); i += 7) flipped[i] ^= 0x5a;
    DecodedImage image;
    ExpectRefusedOrWhole(DecodeImage(flipped.data(), flipped.size(), image), image);
  }
}

// Many small random damages per format; ASan and UBSan watch every read.
TEST(ImageDecode, RandomDamageNeverCrashes) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 150; ++round) {
      fixtures::Bytes damaged = c.bytes;
      int changes = 1 + next() % 6;
      for (int i = 0; i < changes; ++i) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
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
  bmp[18] = 0xff, bmp[19] = 0xff, bmp[20] = 0xff, bmp[21] = 0x7f;  // width 2^31-1
  fixtures::Bytes gif = fixtures::Gif(4, 4, 1, 0);
  gif[6] = 0xff, gif[7] = 0xff, gif[8] = 0xff, gif[9] = 0xff;  // 65535 x 65535 screen
  fixtures::Bytes png = fixtures::Png(4, 4);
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
  EXPECT_EQ(animated.frames[1].delay_centiseconds, 10);
  EXPECT_EQ(fixtures::PixelOf(animated.frames[2].surface, 3, 3), 0xff0000ffu);
  EXPECT_EQ(animated.palette.size(), 4u);

  fixtures::Bytes tiff = fixtures::Tiff(8, 8, 2);
  DecodedImage pages;
  ASSERT_TRUE(DecodeImage(tiff.data(), tiff.size(), pages));
  EXPECT_EQ(pages.frames.size(), 2u);
}

TEST(ImageDecode, SurfaceHelperAndEmptyInput) {
  fixtures::Bytes png = fixtures::Png(5, 3, true);
  cairo_surface_t* s = DecodeImageToSurface(png.data(), png.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fixtures::PixelOf(s, 4, 0), 0u);  // transparent half stays transparent
  cairo_surface_destroy(s);
  EXPECT_EQ(DecodeImageToSurface(nullptr, 0), nullptr);
  const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_EQ(DecodeImageToSurface(junk, sizeof junk), nullptr);
}

}  // namespace
