// Bytes in a block of global memory with a stream opened on it, for GDI+ to read
// pictures from and write encoded ones into.
#pragma once

#include <cstdint>

#include "platform/ole/ole.h"
#include "platform/runtime/types.h"

class MemoryStream {
 public:
  MemoryStream() = default;
  // A copy is empty: the block and stream have one owner, so none is released twice.
  MemoryStream(const MemoryStream&) {}
  MemoryStream& operator=(const MemoryStream&) = delete;
  MemoryStream(MemoryStream&& other) noexcept;
  ~MemoryStream() { Release(); }

  // Releases what is held, then a block of `size` bytes (default: the bytes' count)
  // holding the first bytes, and a stream on it. The stream stays owned here.
  IStream* Create(const ByteSet& bytes = {}, OptionalArg<std::int32_t> size = {});
  void Release();
  std::uint32_t GetSize() const;
  IStream* GetStream() const { return Stream; }
  HGLOBAL GetHGlobal() const { return MemoryHandle; }
  // Takes over the caller's reference to a stream on global memory.
  bool Attach(IStream* stream);
  ByteSet ToBytes();

  HGLOBAL MemoryHandle = nullptr;
  void* LockedAddress = nullptr;
  IStream* Stream = nullptr;
};
