/*
 * Checks the stream over global memory, the global memory calls beneath it, and the conversion
 * between GUIDs and text. A stream either owns its block or borrows one from the caller, and the
 * flag given at creation decides whether the last Release frees it. The tests write, move the
 * position and read back, then look at the block itself to see that its size and contents follow
 * the stream. Live block counts and reused or freed handles show that ownership and stale handles
 * are handled as expected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ole/ole.h"

namespace {

LARGE_INTEGER Offset(LONGLONG value) {
  LARGE_INTEGER offset;
  offset.QuadPart = value;
  return offset;
}

// Reads from the start and leaves the position after the last byte read, so callers must seek
// again before writing elsewhere. At most 64 bytes come back, which is enough for the short
// contents compared here.
std::string ReadAll(IStream* stream) {
  stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
  std::string bytes(64, '\0');
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  bytes.resize(read);
  return bytes;
}

TEST(HGlobalStream, WriteSeekReadStat) {
  const int blocks_before = global_memory::LiveBlockCount();
  IStream* stream = nullptr;
  // Without a block the stream makes its own, and TRUE has it freed by the last Release, which the
  // block count at the end confirms.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("hello world", 11, &written), S_OK);
  EXPECT_EQ(written, 11u);

  ULARGE_INTEGER position;
  EXPECT_EQ(stream->Seek(Offset(-5), STREAM_SEEK_END, &position), S_OK);
  // Five back from the end of 11 bytes is position 6, the "w" of "world".
  EXPECT_EQ(position.QuadPart, 6u);
  char word[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(word, 8, &read), S_FALSE);  // fewer bytes than asked
  EXPECT_EQ(std::string(word, read), "world");

  EXPECT_EQ(stream->Seek(Offset(2), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(stream->Seek(Offset(-1), STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 1u);
  // The position is 1, so two back would be before the start and must be refused.
  EXPECT_NE(stream->Seek(Offset(-2), STREAM_SEEK_CUR, nullptr), S_OK);

  STATSTG stat;
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 11u);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));

  ULARGE_INTEGER size;
  size.QuadPart = 5;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(ReadAll(stream), "hello");
  size.QuadPart = 7;
  // Growing from 5 to 7 must add zeros; the " w" cut off by the smaller size must not come back.
  EXPECT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(ReadAll(stream), std::string("hello\0\0", 7));

  // Writing past the end leaves zeros in the gap.
  stream->Seek(Offset(9), STREAM_SEEK_SET, nullptr);
  // The stream had 7 bytes, so bytes 7 and 8 are the gap and the mark lands at 9, making 10 in
  // all.
  stream->Write("!", 1, nullptr);
  EXPECT_EQ(ReadAll(stream), std::string("hello\0\0\0\0!", 10));

  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(global_memory::LiveBlockCount(), blocks_before);
}

TEST(HGlobalStream, CallerBlockFollowsWritesAndOutlivesTheStream) {
  // The block has to be moveable: its handle can then stay the same while the memory grows from 3
  // to 5003 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(block), "abc", 3);
  GlobalUnlock(block);

  IStream* stream = nullptr;
  // FALSE leaves the block with the caller, who reads it after the stream is gone and frees it.
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  EXPECT_EQ(ReadAll(stream), "abc");
  std::string long_text(5000, 'x');
  stream->Seek(Offset(0), STREAM_SEEK_END, nullptr);
  stream->Write(long_text.data(), static_cast<ULONG>(long_text.size()), nullptr);

  HGLOBAL from_stream = nullptr;
  EXPECT_EQ(GetHGlobalFromStream(stream, &from_stream), S_OK);
  EXPECT_EQ(from_stream, block);
  IStream* second = nullptr;
  EXPECT_EQ(stream->QueryInterface(IID_IStream, reinterpret_cast<void**>(&second)), S_OK);
  // QueryInterface added a reference, so this Release leaves one and the next leaves none.
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_EQ(stream->Release(), 0u);

  ASSERT_EQ(GlobalSize(block), 5003u);
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(std::string(bytes, 3), "abc");
  EXPECT_EQ(bytes[5002], 'x');
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(HGlobalStream, AnEmptyBlockGrowsWithWhatIsWritten) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
  ASSERT_NE(block, nullptr);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  STATSTG stat;
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  stream->Write("PNG", 3, nullptr);
  stream->Release();
  // The block must end up at exactly the three bytes written, since callers take GlobalSize as the
  // length of the data.
  EXPECT_EQ(GlobalSize(block), 3u);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), 3), "PNG");
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST(HGlobalStream, StreamOutlivingItsBlockTouchesNoOtherBlock) {
  HGLOBAL block = GlobalAlloc(GHND, 4);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  GlobalFree(block);
  // A block of the same size made right after the free may take over the old one's place, so a
  // stream that trusts its stale handle would write into it.
  HGLOBAL newer = GlobalAlloc(GHND, 4);
  EXPECT_NE(stream->Write("abcd", 4, nullptr), S_OK);
  char byte = 0;
  // Starts at 1 so that a stream which doesn't set the count is noticed.
  ULONG read = 1;
  stream->Read(&byte, 1, &read);
  EXPECT_EQ(read, 0u);
  // GHND memory starts as zeros, so anything else here would be the stream's "a".
  EXPECT_EQ(static_cast<const char*>(GlobalLock(newer))[0], 0);
  GlobalUnlock(newer);
  GlobalFree(newer);
  stream->Release();
}

TEST(GlobalMemory, StaleHandlesFailQuietly) {
  const int blocks_before = global_memory::LiveBlockCount();
  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed block's handle is its address
  EXPECT_EQ(static_cast<unsigned char*>(fixed)[15], 0);
  GlobalUnlock(fixed);
  EXPECT_EQ(global_memory::LiveBlockCount(), blocks_before + 1);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  // GlobalFree returns null on success and the handle itself on failure, so the second free is
  // reported without harm to the block count.
  EXPECT_EQ(GlobalFree(fixed), fixed);
  EXPECT_EQ(GlobalLock(fixed), nullptr);
  EXPECT_EQ(GlobalSize(fixed), 0u);
  EXPECT_EQ(global_memory::LiveBlockCount(), blocks_before);

  HGLOBAL moveable = GlobalAlloc(GHND, 4);
  // The block grows from 4 to 100000 bytes under the same handle, and the flag has the added part
  // zeroed up to its last byte.
  EXPECT_EQ(GlobalReAlloc(moveable, 100000, GMEM_ZEROINIT), moveable);
  EXPECT_EQ(GlobalSize(moveable), 100000u);
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(moveable))[99999], 0);
  GlobalUnlock(moveable);
  GlobalFree(moveable);
}

TEST(GuidText, RoundTrip) {
  const GUID guid = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  // The text has 38 characters with its braces and dashes, plus the terminator. The returned
  // length counts the terminator, and a buffer one short gives 0.
  WCHAR text[39];
  EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{0000000C-0000-0000-C000-000000000046}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
  GUID parsed{};
  EXPECT_EQ(CLSIDFromString(text, &parsed), S_OK);
  EXPECT_TRUE(parsed == guid);
  // Lower-case digits are accepted too, although the text written above uses capitals.
  EXPECT_EQ(CLSIDFromString(u"{557cf406-1a04-11d3-9a73-0000f81ef32e}", &parsed), S_OK);
  EXPECT_EQ(parsed.Data1, 0x557CF406u);
  EXPECT_EQ(parsed.Data4[7], 0x2E);
}

TEST(GuidText, BadTexts) {
  // Apart from the empty text, these are near misses: no braces, no closing brace, a G among the
  // digits, a plus for a dash, an extra character at the end, and a missing dash made up for by an
  // extra digit so that the length is still 38.
  const char16_t* bad[] = {
      u"",
      u"557CF406-1A04-11D3-9A73-0000F81EF32E",
      u"{557CF406-1A04-11D3-9A73-0000F81EF32E",
      u"{557CF406-1A04-11D3-9A73-0000F81EF32G}",
      u"{557CF406+1A04-11D3-9A73-0000F81EF32E}",
      u"{557CF406-1A04-11D3-9A73-0000F81EF32E}x",
      u"{557CF4061A04-11D3-9A73-0000F81EF32E0}",
  };
  for (const char16_t* text : bad) {
    GUID parsed{};
    EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING);
  }
  GUID parsed{};
  EXPECT_EQ(CLSIDFromString(nullptr, &parsed), CO_E_CLASSSTRING);
}

}  // namespace
