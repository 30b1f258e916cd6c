/*
 * Exercises encoder lookup and saving through the Image wrapper, mostly by saving small fixture
 * pictures and inspecting the resulting bytes. A format GUID given as text picks the encoder, and
 * an optional EncoderParameterSet travels with the save call to tune it. The quality tests compare
 * saved sizes or whole byte sets instead of decoding the JPEG. The file test completes the path by
 * loading its saved picture into a second Image.
 */
#include "gdiplus/encoders.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "gdiplus/image.h"
#include "tests/gdiplus/wrapper_fixture.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

using EncoderTest = Wrappers;

const Text kPng = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
const Text kJpeg = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";

ByteSet Bytes(const fixtures::Bytes& bytes) { return ByteSet(bytes.begin(), bytes.end()); }

TEST_F(EncoderTest, EncodersAreListedAndFoundByExactFormatText) {
  List<EncoderInfo> encoders;
  // List indexes start at 1, so encoders[1] below is the first entry, and this assertion has to
  // pass before it is read.
  ASSERT_GE(GetImageEncoders(encoders), 5);
  EXPECT_FALSE(encoders[1].MimeType.empty());
  EXPECT_EQ(encoders[1].SigPattern.size(), encoders[1].SigCount * encoders[1].SigSize);
  EXPECT_EQ(FindEncoderClsid(kPng), "{557CF406-1A04-11D3-9A73-0000F81EF32E}");
  // The lookup compares text exactly: the same GUID in lower case finds nothing and gives empty
  // text.
  EXPECT_EQ(FindEncoderClsid("{b96b3caf-0728-11d3-9d7b-0000f81ef32e}"), "");
}

TEST_F(EncoderTest, SaveToBytesKeepsTheImagesOwnFormat) {
  Image image;
  ASSERT_TRUE(image.LoadFromBytes(Bytes(fixtures::Png(6, 4))));
  ByteSet saved = image.SaveToBytes();
  // Guards the iterator arithmetic below, since begin() + 8 needs at least eight bytes.
  ASSERT_GE(saved.size(), 8u);
  EXPECT_EQ(ByteSet(saved.begin(), saved.begin() + 8), (ByteSet{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a}));
  Image empty;
  EXPECT_TRUE(empty.SaveToBytes().empty());  // its raw format has no encoder
}

TEST_F(EncoderTest, JpegQualityParameterAndItsList) {
  Image image;
  image.LoadFromBytes(Bytes(fixtures::Png(32, 32)));
  EncoderParameterSet low, high;
  for (auto [set, quality] : {std::pair{&low, 5u}, std::pair{&high, 95u}}) {
    EncoderParameterEntry entry;
    entry.Guid = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";
    entry.NumberOfValues = 1;
    entry.Type = 4;
    // Type 4 is a 32-bit long, stored low byte first, so quality 95 becomes {95, 0, 0, 0}.
    entry.Value = {static_cast<std::uint8_t>(quality), 0, 0, 0};
    set->Count = 1;
    set->Parameter.Append(entry);
  }
  ByteSet small = image.SaveToBytes(kJpeg, &low), large = image.SaveToBytes(kJpeg, &high);
  ASSERT_FALSE(small.empty());
  EXPECT_LT(small.size(), large.size());
  EncoderParameterSet too_many;
  too_many.Count = 9;  // more than it holds: only what it holds is announced
  EXPECT_FALSE(image.SaveToBytes(kJpeg, &too_many).empty());
  EncoderParameterSet list;
  ASSERT_TRUE(image.GetEncoderParameterList(kJpeg, list));
  ASSERT_EQ(list.Count, 1u);
  EXPECT_EQ(list.Parameter[1].Type, 6u);
  // Type 6 is a range of two longs, hence 8 bytes for each announced value.
  EXPECT_EQ(list.Parameter[1].Value.size(), 8u * list.Parameter[1].NumberOfValues);
}

// A Value shorter than its announced values is cut to what it holds, never read past.
TEST_F(EncoderTest, ParameterValuesAreBoundedByTheBytesGiven) {
  Image image;
  image.LoadFromBytes(Bytes(fixtures::Png(16, 16)));
  ByteSet by_default = image.SaveToBytes(kJpeg);
  // A long needs 4 bytes and a long range needs 8, so values of 1, 3 and 4 bytes respectively each
  // fall short of one whole value.
  struct Case {
    const char* name;
    std::uint32_t type;
    ByteSet value;
  } cases[] = {
      {"long with one byte", 4, {5}},
      {"long with three bytes", 4, {5, 0, 0}},
      {"long range with four bytes", 6, {5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncoderParameterSet set;
    EncoderParameterEntry entry;
    entry.Guid = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";
    entry.NumberOfValues = 1;
    entry.Type = c.type;
    entry.Value = c.value;
    set.Count = 1;
    set.Parameter.Append(entry);
    EXPECT_EQ(image.SaveToBytes(kJpeg, &set), by_default);  // no whole value: the default quality
  }
}

TEST_F(EncoderTest, SaveToFileThenLoadBack) {
  Image image;
  image.LoadFromBytes(Bytes(fixtures::Gif(7, 5, 1, 0)));
  std::string path = testing::TempDir() + "saved-test.gif";
  ASSERT_TRUE(image.SaveToFile(path));
  Image back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.GetWidth(), 7u);
  EXPECT_EQ(back.GetRawFormat(), "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}");
  std::remove(path.c_str());
}

}  // namespace
