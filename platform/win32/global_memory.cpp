#include "platform/win32/global_memory.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// A fixed block's handle is its first byte, as callers of fixed memory expect. A movable
// block's handle is a serial number never handed out again, so a stale handle (a stream
// outliving its block) cannot reach a newer block; the low bits keep it off heap addresses.
struct Block {
  bool movable = false;
  void* serial_handle = nullptr;
  std::vector<unsigned char> bytes;
  SIZE_T size = 0;
  int locks = 0;
};

struct BlockTable {
  std::mutex lock;
  std::map<void*, Block*> blocks;
  std::uintptr_t next_serial = 1;
};

BlockTable& Table() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* table = new BlockTable;
  return *table;
}

// Never hands out a null data pointer, even for a block of no bytes.
bool Resize(Block& block, SIZE_T size, bool zero_new) {
  try {
    const SIZE_T old_size = block.size;
    block.bytes.resize(size == 0 ? 1 : size);
    if (zero_new && size > old_size) std::memset(block.bytes.data() + old_size, 0, size - old_size);
    block.size = size;
    return true;
  } catch (...) {
    return false;
  }
}

void* HandleOf(Block* block) { return block->movable ? block->serial_handle : block->bytes.data(); }

Block* Find(BlockTable& table, HGLOBAL handle) {
  auto found = table.blocks.find(handle);
  return found == table.blocks.end() ? nullptr : found->second;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  auto* block = new (std::nothrow) Block;
  if (block == nullptr) return nullptr;
  block->movable = (uFlags & GMEM_MOVEABLE) != 0;
  // The zero fill is always done: handing out stale bytes helps nobody.
  if (!Resize(*block, dwBytes, true)) {
    delete block;
    return nullptr;
  }
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (block->movable) block->serial_handle = reinterpret_cast<void*>((table.next_serial++ << 4) | 8);
  void* handle = HandleOf(block);
  table.blocks[handle] = block;
  return handle;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, hMem);
  if (block == nullptr) return nullptr;
  if ((uFlags & GMEM_MODIFY) != 0) return hMem;
  // A fixed block moves only when the caller allows it.
  const bool would_move = !block->movable && dwBytes + 1 > block->bytes.capacity();
  if (would_move && (uFlags & GMEM_MOVEABLE) == 0) return nullptr;
  if (!Resize(*block, dwBytes, (uFlags & GMEM_ZEROINIT) != 0)) return nullptr;
  if (block->movable) return hMem;
  table.blocks.erase(hMem);
  void* handle = HandleOf(block);
  table.blocks[handle] = block;
  return handle;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, hMem);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->bytes.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, hMem);
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, hMem);
  return block == nullptr ? 0 : block->size;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, hMem);
  if (block == nullptr) return hMem;
  table.blocks.erase(hMem);
  delete block;
  return nullptr;
}

namespace global_memory {
int LiveBlockCount() {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return static_cast<int>(table.blocks.size());
}
}  // namespace global_memory
