/*
 * Keeps a movable block of global memory and a COM stream on it as a pair with one owner. Create
 * or Attach sets up the pair, GDI+ works through the stream, ToBytes copies the block out, and
 * Release ends both.
 */
#include "gdiplus/memory_stream.h"

#include <algorithm>
#include <cstring>

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : MemoryHandle(other.MemoryHandle), LockedAddress(other.LockedAddress), Stream(other.Stream) {
  other.MemoryHandle = nullptr;
  other.Stream = nullptr;
}

IStream* MemoryStream::Create(const ByteSet& bytes, OptionalArg<std::int32_t> size) {
  Release();
  std::int32_t wanted = size.given ? size.value : static_cast<std::int32_t>(bytes.size());
  if (wanted < 0) wanted = 0;
  MemoryHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(wanted));
  if (MemoryHandle == nullptr) return nullptr;  // the image load that follows then fails
  // FALSE means the stream does not free the block when it is released; Release does that itself.
  CreateStreamOnHGlobal(MemoryHandle, FALSE, &Stream);
  LockedAddress = GlobalLock(MemoryHandle);
  std::size_t count = std::min(static_cast<std::size_t>(wanted), bytes.size());
  // A block of 0 bytes cannot be locked, so the address is checked before copying. With size 4 and
  // 10 bytes given, the first 4 are copied; with size 10 and 4 given, the rest stays zero.
  if (LockedAddress != nullptr && count > 0) std::memcpy(LockedAddress, bytes.data(), count);
  GlobalUnlock(MemoryHandle);
  return Stream;
}

void MemoryStream::Release() {
  if (Stream == nullptr) return;
  // The stream goes before the memory it works on.
  Stream->Release();
  GlobalFree(MemoryHandle);
  MemoryHandle = nullptr;
  Stream = nullptr;
}

std::uint32_t MemoryStream::GetSize() const {
  if (MemoryHandle == nullptr) return 0;
  return static_cast<std::uint32_t>(GlobalSize(MemoryHandle));
}

// Release later frees the block as well, so the stream must be one that leaves its block alone
// when released.
bool MemoryStream::Attach(IStream* stream) {
  Release();
  GetHGlobalFromStream(stream, &MemoryHandle);
  Stream = stream;
  return MemoryHandle != nullptr;
}

ByteSet MemoryStream::ToBytes() {
  if (MemoryHandle == nullptr) return ByteSet();
  LockedAddress = GlobalLock(MemoryHandle);
  // The size of the block, which can be larger than the number of bytes asked for.
  std::size_t size = GlobalSize(MemoryHandle);
  ByteSet bytes;
  if (LockedAddress != nullptr) {
    const auto* start = static_cast<const std::uint8_t*>(LockedAddress);
    bytes.assign(start, start + size);
  }
  GlobalUnlock(MemoryHandle);
  return bytes;
}
