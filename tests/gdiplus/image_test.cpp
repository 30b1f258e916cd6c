/*
 * Checks the Image wrapper from loading to disposal, using small PNG, GIF and JPEG fixtures built
 * in memory. An image loaded from bytes keeps a ByteStream beside its native handle, and both must
 * be replaced or emptied together; an image loaded from a file has no such stream. Live object and
 * block counts expose leaks when one Image is loaded twice. The remaining tests pass lists,
 * property items and palettes in both directions, including lengths and counts larger than the
 * data behind them.
 */
#include "gdiplus/image.h"

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"
#include "tests/gdiplus/wrapper_fixture.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

using ImageTest = Wrappers;

ByteSet Bytes(const fixtures::Bytes& bytes) { return ByteSet(bytes.begin(), bytes.end()); }

TEST_F(ImageTest, LoadFromBytesGivesTheSizeAndFormat) {
  Image image;
  ASSERT_TRUE(image.LoadFromBytes(Bytes(fixtures::Png(75, 50))));
  EXPECT_EQ(image.GetWidth(), 75u);
  EXPECT_EQ(image.GetHeight(), 50u);
  EXPECT_EQ(image.GetRawFormat(), "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
  // Type 1 is a bitmap, and the unit 2 reported by GetBounds below is the pixel.
  EXPECT_EQ(image.GetType(), 1);
  std::int32_t unit = -1;
  Gdiplus::RectF bounds = image.GetBounds(unit);
  EXPECT_EQ(bounds.Width, 75.0f);
  EXPECT_EQ(unit, 2);
}

TEST_F(ImageTest, SecondLoadReplacesTheFirstImageAndStream) {
  Image image;
  // Only differences from these counts are compared, so objects that already exist do not matter.
  int objects = gdiplus::LiveGdiplusObjectCount(), blocks = global_memory::LiveBlockCount();
  image.LoadFromBytes(Bytes(fixtures::Png(4, 4)));
  image.LoadFromBytes(Bytes(fixtures::Jpeg(8, 6)));
  // Two loads add just one object and one memory block, so the second load must have released what
  // the first one held.
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), objects + 1);
  EXPECT_EQ(global_memory::LiveBlockCount(), blocks + 1);
  EXPECT_EQ(image.GetWidth(), 8u);
}

TEST_F(ImageTest, FailedLoadsLeaveTheImageEmpty) {
  const Text junk = "no picture here";
  for (const ByteSet& bytes : {ByteSet(), ByteSet(junk.begin(), junk.end())}) {
    Image image;
    // A good picture is loaded first to show that a failed load also drops the previous image
    // instead of keeping it.
    image.LoadFromBytes(Bytes(fixtures::Png(4, 4)));
    EXPECT_FALSE(image.LoadFromBytes(bytes));
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
    // Reset so that an error recorded by Dispose would be noticed.
    LastStatus = Gdiplus::Ok;
    EXPECT_FALSE(image.Dispose());
    EXPECT_EQ(LastStatus, Gdiplus::Ok);  // Dispose on an empty image makes no call
  }
}

TEST_F(ImageTest, DisposeEmptiesImageAndStream) {
  Image image;
  image.LoadFromBytes(Bytes(fixtures::Png(3, 3)));
  EXPECT_TRUE(image.Dispose());
  EXPECT_EQ(image.GetNativeHandle(), nullptr);
  EXPECT_EQ(image.ByteStream.GetStream(), nullptr);
}

TEST(GuidText, Conversions) {
  // Text that cannot be parsed gives sixteen zero bytes, the same as the all-zero GUID, so a
  // caller cannot tell the two apart from the result.
  EXPECT_EQ(TextToGuid("not a guid"), ByteSet(16, 0));
  EXPECT_EQ(GuidToText(ByteSet(16, 0)), "{00000000-0000-0000-0000-000000000000}");
  Text png = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
  EXPECT_EQ(GuidToText(TextToGuid(png)), png);
}

TEST_F(ImageTest, FrameDelaysFromGifAndNoneFromPng) {
  Image gif;
  ASSERT_TRUE(gif.LoadFromBytes(Bytes(fixtures::Gif(5, 5, 3, 10))));
  List<std::int32_t> delays;
  ASSERT_TRUE(gif.GetFrameDelays(delays));
  ASSERT_EQ(delays.Count(), 3);
  // The list counts from 1, so this is the delay of the third and last frame.
  EXPECT_EQ(delays[3], 30);
  List<Text> dimensions;
  ASSERT_TRUE(gif.GetFrameDimensions(dimensions));
  ASSERT_EQ(dimensions.Count(), 1);
  EXPECT_EQ(gif.GetFrameCount(dimensions[1]), 3u);
  // Frame numbers count from 0, unlike the lists: 2 selects the last of three frames.
  EXPECT_TRUE(gif.SelectActiveFrame(dimensions[1], 2));

  Image png;
  png.LoadFromBytes(Bytes(fixtures::Png(5, 5)));
  List<std::int32_t> untouched;
  // The marker entry shows that a failed GetFrameDelays leaves the caller's list as it was.
  untouched.Append(7);
  EXPECT_FALSE(png.GetFrameDelays(untouched));
  EXPECT_EQ(untouched.Count(), 1);
  List<std::uint32_t> ids;
  EXPECT_EQ(png.GetPropertyIdList(ids), 0u);
  EXPECT_TRUE(ids.IsEmpty());
}

TEST_F(ImageTest, PropertyItemWithAShortValueIsNotReadPastIt) {
  Image image;
  image.LoadFromBytes(Bytes(fixtures::Png(2, 2)));
  PropertyItem item;
  item.Id = 0x9999;
  item.Type = PropertyTagTypeByte;
  item.Length = 100;  // more than the value holds
  item.Value = {1, 2, 3};
  ASSERT_TRUE(image.SetPropertyItem(item));
  PropertyItem back;
  ASSERT_TRUE(image.GetPropertyItem(0x9999, back));
  // The announced 100 was cut to the 3 bytes present before the item was stored.
  EXPECT_EQ(back.Length, 3u);
  EXPECT_EQ(back.Value, (ByteSet{1, 2, 3}));
  EXPECT_TRUE(image.RemovePropertyItem(0x9999));
  EXPECT_FALSE(image.GetPropertyItem(0x9999, back));
}

TEST_F(ImageTest, PaletteRoundTripsAndCountIsBoundedByEntries) {
  Image image;
  ASSERT_TRUE(image.LoadFromBytes(Bytes(fixtures::Gif(4, 4, 1, 0))));
  ColorPalette palette;
  ASSERT_TRUE(image.GetPalette(palette));
  // Must hold before Entries[1] and Entries[4] are read, as they are the first and last of four
  // entries.
  ASSERT_EQ(palette.Count, 4u);
  EXPECT_EQ(palette.Entries[1], 0xffff0000u);
  ASSERT_TRUE(image.SetPalette(palette));
  ColorPalette again;
  ASSERT_TRUE(image.GetPalette(again));
  EXPECT_EQ(again.Count, palette.Count);
  EXPECT_EQ(again.Entries[4], palette.Entries[4]);
  palette.Count = 1000;  // a count past the entries given
  ASSERT_TRUE(image.SetPalette(palette));
  image.GetPalette(again);
  // Of the announced 1000 entries only the four that exist are passed on, so the count read back
  // is 4.
  EXPECT_EQ(again.Count, 4u);
}

TEST_F(ImageTest, CloneAndThumbnailFillTheirTargets) {
  Image image, clone, thumbnail, empty, failed;
  image.LoadFromBytes(Bytes(fixtures::Png(20, 10)));
  EXPECT_TRUE(image.Clone(clone));
  EXPECT_EQ(clone.GetWidth(), 20u);
  EXPECT_TRUE(image.GetThumbnail(8, 4, thumbnail));
  EXPECT_EQ(thumbnail.GetHeight(), 4u);
  // Cloning an empty image fails and must leave the target without a handle.
  EXPECT_FALSE(empty.Clone(failed));
  EXPECT_EQ(failed.GetNativeHandle(), nullptr);
  // Value 1 turns the picture by 90 degrees, so 20 by 10 becomes 10 by 20 and the width is now 10.
  EXPECT_TRUE(image.RotateFlip(1));
  EXPECT_EQ(image.GetWidth(), 10u);
}

}  // namespace

namespace {

TEST_F(ImageTest, LoadFromFileTakesAGbkPath) {
  // The file is created under its UTF-8 name, while LoadFromFile expects GBK text, so the path is
  // converted for each load.
  std::string utf8_path = testing::TempDir() + "图片-test.png";
  fixtures::Bytes png = fixtures::Png(12, 9);
  if (FILE* file = std::fopen(utf8_path.c_str(), "wb")) {
    std::fwrite(png.data(), 1, png.size(), file);
    std::fclose(file);
  }
  Image image;
  ASSERT_TRUE(image.LoadFromFile(codepage::Utf8ToGbk(utf8_path)));
  EXPECT_EQ(image.GetWidth(), 12u);
  EXPECT_EQ(image.ByteStream.GetStream(), nullptr);  // a file image reads no stream of its own
  // The image still holds the first picture here; the failed load must clear it as well as report
  // the missing file.
  EXPECT_FALSE(image.LoadFromFile(codepage::Utf8ToGbk(utf8_path + ".missing")));
  EXPECT_EQ(LastStatus, Gdiplus::FileNotFound);
  EXPECT_EQ(image.GetNativeHandle(), nullptr);
  std::remove(utf8_path.c_str());
}

}  // namespace
