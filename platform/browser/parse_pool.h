// Where gumbo's memory comes from during one parse, and what bounds it.
//
// Small blocks are cut from large chunks and, once gumbo frees them, kept by size for its next
// requests; the chunks and the large blocks go back all at once when the pool ends, so the
// parse's output needs no walk to be freed. The parser makes and frees millions of small blocks,
// which cost the general heap far more.
//
// The pool holds at most `budget` bytes from the system. A parse that would need more is
// abandoned: gumbo cannot be told that memory ran out (it does not check), so Parse leaves it
// from inside the allocator with longjmp, back to Parse's own frame. Only gumbo's C frames lie
// between, and all gumbo held came from this pool, which frees it.
#pragma once

#include <gumbo.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace browser {

class ParsePool {
 public:
  explicit ParsePool(std::size_t budget = SIZE_MAX) : budget_(budget) {}
  ParsePool(const ParsePool&) = delete;
  ParsePool& operator=(const ParsePool&) = delete;
  ~ParsePool() { Release(); }

  // gumbo_parse_with_options with this pool as the allocator; null when the parse would take
  // more than the budget (then the pool is empty again and can serve another parse).
  GumboOutput* Parse(GumboOptions& options, const char* text, std::size_t length);

  static void* Allocate(void* pool, std::size_t size) { return static_cast<ParsePool*>(pool)->Take(size); }
  static void Free(void* pool, void* block) { static_cast<ParsePool*>(pool)->Give(block); }

  // The length of a string gumbo made in a pool, up to its last zero: gumbo makes each, that zero
  // included, in a block of its own, whose header keeps the size asked for. This spares reading
  // the string twice to copy it; a block that does not look so is measured the usual way.
  static std::size_t StringLength(const char* text) {
    const auto* header = reinterpret_cast<const std::uint32_t*>(text) - 2;
    const std::size_t size = header[0], size_class = header[1];
    bool fits = size_class < kClasses ? size > 0 && size <= size_class * kStep : size_class == kLarge && size > 0;
    if (fits && text[size - 1] == '\0') return size - 1;
    return std::char_traits<char>::length(text);
  }

 private:
  // Blocks are aligned to 8 bytes, all gumbo's structures need; a header of 8 bytes rather than
  // malloc's 16 spares a page's parse megabytes, as most of its blocks are a few words.
  static constexpr std::size_t kHeader = 8;
  static constexpr std::size_t kStep = 8;
  static constexpr std::size_t kClasses = 64;  // blocks up to 512 bytes come from chunks
  static constexpr std::size_t kChunk = 1u << 20;
  static constexpr std::size_t kLarge = kClasses;

  // Each block has a header of two 32-bit words: the size asked for (at most UINT32_MAX), then
  // the size class (kLarge for a large block, whose links and whole size come before, so that an
  // abandoned parse's blocks can be found).
  struct LargeBlock {
    LargeBlock* previous;
    LargeBlock* next;
    std::size_t size;
    std::uint32_t asked;
    std::uint32_t size_class;
  };

  void* Take(std::size_t size);
  void Give(void* block);
  // Takes `bytes` more from the system, or leaves the parse when that passes the budget.
  void Spend(std::size_t bytes);
  void Release();

  std::size_t budget_;
  std::size_t held_ = 0;  // taken from the system so far: the chunks and the large blocks still held
  std::jmp_buf* abandon_ = nullptr;  // set while Parse runs
  char* chunks_ = nullptr;  // each chunk's first word points at the one before
  LargeBlock* large_ = nullptr;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::array<void*, kClasses> free_{};
};

}  // namespace browser
