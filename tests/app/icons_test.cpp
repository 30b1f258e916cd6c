/*
 * Checks the pictures the program carries by reading size and colour type straight from their
 * bytes, with no image library. Two small header readers, one for PNG and one for JPEG, return a
 * size of 0 by 0 for data they do not recognise, which then fails the comparison. They serve the
 * page icons, the banner and the icon file beside the program.
 */
#include "app/icons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

struct Size {
  std::uint32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// The first byte weighs most: 00 00 00 4B gives 75.
std::uint32_t BigEndian(const ByteSet& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

// Width and height from the IHDR chunk; the colour type must be 6 (RGBA).
Size PngSize(const ByteSet& png, bool* has_alpha) {
  static const ByteSet signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk. On this early return
  // has_alpha stays untouched, so callers set it to false first.
  if (png.size() < 33 || !std::equal(signature.begin(), signature.end(), png.begin())) return {};
  *has_alpha = png[25] == 6;
  return {BigEndian(png, 16, 4), BigEndian(png, 20, 4)};
}

// Width and height from the first start-of-frame marker.
Size JpegSize(const ByteSet& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  std::size_t at = 2;
  // The furthest byte read below is at + 8, which this bound keeps inside the data.
  while (at + 9 < jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    // Height is stored before width in this segment, hence offset 7 for the width and 5 for the
    // height.
    if (marker >= 0xC0 && marker <= 0xC2) return {BigEndian(jpeg, at + 7, 2), BigEndian(jpeg, at + 5, 2)};
    // The stored length counts its own two bytes but not the marker's two: a length of 16 moves on
    // by 18.
    at += 2 + BigEndian(jpeg, at + 2, 2);
  }
  return {};
}

TEST(PageIconBytes, EveryPageHasA75By50PngWithAlpha) {
  for (int page = 1; page <= kPageIconCount; ++page) {
    bool has_alpha = false;
    EXPECT_EQ(PngSize(PageIconBytes(page), &has_alpha), (Size{75, 50})) << "page " << page;
    EXPECT_TRUE(has_alpha) << "page " << page;
  }
}

TEST(PageIconBytes, PagesAreDistinctAndOutOfRangeIsEmpty) {
  for (int a = 1; a <= kPageIconCount; ++a)
    for (int b = a + 1; b <= kPageIconCount; ++b) EXPECT_NE(PageIconBytes(a), PageIconBytes(b));
  EXPECT_TRUE(PageIconBytes(0).empty());
  EXPECT_TRUE(PageIconBytes(kPageIconCount + 1).empty());
}

TEST(BannerBytes, IsA188By73Jpeg) {
  EXPECT_EQ(JpegSize(BannerBytes()), (Size{188, 73}));
}

TEST(TitleIcon, LiesBesideTheProgramAsASmallPngWithAlpha) {
  std::ifstream file(TAVREL_PROGRAM_DIR "/ico.png", std::ios::binary);
  ASSERT_TRUE(file.good());
  const ByteSet png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  bool has_alpha = false;
  EXPECT_EQ(PngSize(png, &has_alpha), (Size{16, 16}));
  EXPECT_TRUE(has_alpha);
}

}  // namespace
