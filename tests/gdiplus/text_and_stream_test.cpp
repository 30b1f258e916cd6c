/*
 * Covers conversion between narrow text and UTF-16, and the MemoryStream wrapper around an IStream
 * on global memory. The conversion cases spell out the expected bytes, including GBK text. The
 * stream tests follow the memory block from creation through writing, replacement and release, and
 * also cover taking over a stream made elsewhere.
 */
#include <gtest/gtest.h>

#include "gdiplus/memory_stream.h"
#include "gdiplus/text_convert.h"
#include "platform/runtime/gbk.h"
#include "tests/gdiplus/wrapper_fixture.h"

namespace {

TEST(TextConvert, AnsiToUtf16Cases) {
  // The bytes are UTF-16 with the low byte first and a two-byte terminator, so even empty text
  // gives {0, 0}. The first GBK character is U+67E5 and becomes e5 67.
  struct Case {
    Text text;
    ByteSet bytes;
  } cases[] = {
      {"abc", {0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
      {"", {0, 0}},
      {GBK("查询"), {0xe5, 0x67, 0xe2, 0x8b, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiToUtf16(c.text), c.bytes) << c.text;
}

TEST(TextConvert, Utf16ToTextCases) {
  EXPECT_EQ(Utf16ToText(u""), "");
  EXPECT_EQ(Utf16ToText(u"abc"), "abc");
  // A null pointer is accepted and reads as empty text.
  EXPECT_EQ(Utf16ToText(nullptr), "");
  EXPECT_EQ(Utf16ToText(u"宋体"), GBK("宋体"));
  ByteSet round = AnsiToUtf16("Tavrel 1.0");
  EXPECT_EQ(Utf16ToText(WideOf(round)), "Tavrel 1.0");
}

using MemoryStreamTest = Wrappers;

TEST_F(MemoryStreamTest, CreateSizesTheBlock) {
  // The size decides the block: 8 pads three bytes with five zeros, 2 cuts five bytes to two, and
  // an omitted size takes the length of the bytes. With no bytes at all a stream is still created.
  struct Case {
    ByteSet bytes;
    OptionalArg<std::int32_t> size;
    ByteSet block;
  } cases[] = {
      {{1, 2, 3}, 8, {1, 2, 3, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5}, 2, {1, 2}},
      {{9, 8}, {}, {9, 8}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    EXPECT_NE(stream.Create(c.bytes, c.size), nullptr);
    EXPECT_EQ(stream.GetSize(), c.block.size());
    EXPECT_EQ(stream.ToBytes(), c.block);
  }
}

TEST_F(MemoryStreamTest, EmptyStreamGrowsWhenWritten) {
  MemoryStream stream;
  IStream* raw = stream.Create();
  const char data[] = "written";
  ULONG written = 0;
  // Writes seven characters and leaves out the terminator, so the block must grow from nothing to
  // exactly seven bytes.
  ASSERT_EQ(raw->Write(data, 7, &written), S_OK);
  EXPECT_EQ(stream.ToBytes(), ByteSet(data, data + 7));
}

TEST_F(MemoryStreamTest, CreateAgainReleasesTheOldBlockAndReleaseIsIdempotent) {
  MemoryStream stream;
  int before = global_memory::LiveBlockCount();
  stream.Create({1, 2, 3});
  stream.Create({4, 5});
  // Two creations leave only one extra block, so the first was freed when the second was made.
  EXPECT_EQ(global_memory::LiveBlockCount(), before + 1);
  stream.Release();
  stream.Release();
  EXPECT_EQ(stream.GetStream(), nullptr);
  EXPECT_EQ(stream.GetHGlobal(), nullptr);
  EXPECT_EQ(stream.GetSize(), 0u);
  EXPECT_TRUE(stream.ToBytes().empty());
}

TEST_F(MemoryStreamTest, AttachTakesOverAStreamOnGlobalMemory) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  IStream* raw = nullptr;
  // FALSE means that releasing the stream does not free the block by itself.
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &raw), S_OK);
  MemoryStream stream;
  EXPECT_TRUE(stream.Attach(raw));
  EXPECT_EQ(stream.GetHGlobal(), block);
  EXPECT_EQ(stream.GetSize(), 4u);
}

}  // namespace
