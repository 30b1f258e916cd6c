#include "platform/browser/parse_pool.h"

#include <algorithm>
#include <cstdlib>

namespace browser {

GumboOutput* ParsePool::Parse(GumboOptions& options, const char* text, std::size_t length) {
  options.allocator = &ParsePool::Allocate;
  options.deallocator = &ParsePool::Free;
  options.userdata = this;
  std::jmp_buf abandon;
  if (setjmp(abandon) != 0) {
    abandon_ = nullptr;
    Release();
    return nullptr;
  }
  abandon_ = &abandon;
  GumboOutput* output = gumbo_parse_with_options(&options, text, length);
  abandon_ = nullptr;
  return output;
}

void ParsePool::Spend(std::size_t bytes) {
  if (bytes > budget_ - std::min(budget_, held_)) {
    if (abandon_ != nullptr) std::longjmp(*abandon_, 1);
    std::abort();  // only Parse lets gumbo allocate
  }
  held_ += bytes;
}

void* ParsePool::Take(std::size_t size) {
  std::size_t size_class = (size + kStep - 1) / kStep;
  if (size_class >= kClasses) {
    Spend(sizeof(LargeBlock) + size);
    auto* block = static_cast<LargeBlock*>(std::malloc(sizeof(LargeBlock) + size));
    if (block == nullptr) {
      held_ = budget_;  // the system has no more: as if the budget were spent
      Spend(1);
    }
    *block = {nullptr, large_, size, static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX)), kLarge};
    if (large_ != nullptr) large_->previous = block;
    large_ = block;
    return block + 1;
  }
  if (void* reused = free_[size_class]) {
    free_[size_class] = *static_cast<void**>(reused);
    static_cast<std::uint32_t*>(reused)[-2] = static_cast<std::uint32_t>(size);
    return reused;
  }
  std::size_t needed = kHeader + std::max<std::size_t>(size_class, 1) * kStep;
  if (left_ < needed) {
    Spend(kChunk);
    char* chunk = static_cast<char*>(std::malloc(kChunk));
    if (chunk == nullptr) {
      held_ = budget_;
      Spend(1);
    }
    *reinterpret_cast<char**>(chunk) = chunks_;
    chunks_ = chunk;
    next_ = chunk + kHeader;
    left_ = kChunk - kHeader;
  }
  char* block = next_;
  next_ += needed;
  left_ -= needed;
  reinterpret_cast<std::uint32_t*>(block)[0] = static_cast<std::uint32_t>(size);
  reinterpret_cast<std::uint32_t*>(block)[1] = static_cast<std::uint32_t>(size_class);
  return block + kHeader;
}

void ParsePool::Give(void* block) {
  if (block == nullptr) return;
  std::size_t size_class = static_cast<std::uint32_t*>(block)[-1];
  if (size_class == kLarge) {
    LargeBlock* large = static_cast<LargeBlock*>(block) - 1;
    if (large->previous != nullptr) large->previous->next = large->next;
    else large_ = large->next;
    if (large->next != nullptr) large->next->previous = large->previous;
    held_ -= sizeof(LargeBlock) + large->size;
    return std::free(large);
  }
  *static_cast<void**>(block) = free_[size_class];
  free_[size_class] = block;
}

void ParsePool::Release() {
  while (chunks_ != nullptr) {
    char* chunk = chunks_;
    chunks_ = *reinterpret_cast<char**>(chunk);
    std::free(chunk);
  }
  while (large_ != nullptr) {
    LargeBlock* large = large_;
    large_ = large->next;
    std::free(large);
  }
  held_ = 0;
  next_ = nullptr;
  left_ = 0;
  free_.fill(nullptr);
}

}  // namespace browser
