// Where gumbo's memory comes from during one parse, and what bounds it.
//
// The pool reserves one range of addresses and hands it out in units of 64 KB. Each unit serves
// blocks of one size class, cut in turn and, once gumbo frees them, kept for its next requests of
// that class; blocks past the largest class take whole units of their own. A block has no header:
// its unit says its size. The parser makes and frees millions of small blocks, which cost the
// general heap far more, and most of them are a few words, which a header would grow by half.
//
// Once the parse is over, its output can be given back piece by piece as it is read (Done): a
// unit goes back to the system when nothing in it is left, so a page's tree need not stand twice,
// as gumbo's and as the caller's copy. What is left goes when the pool ends, but for its first
// megabyte, which stays with the range for the next pool.
//
// The pool holds at most `budget` bytes from the system. A parse that would need more is
// abandoned: gumbo cannot be told that memory ran out (it does not check), so Parse leaves it
// from inside the allocator with longjmp, back to Parse's own frame. Only gumbo's C frames lie
// between, and all gumbo held came from this pool, which takes it back; its pages stay for the
// pool's next parse.
#pragma once

#include <gumbo.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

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

  // After Parse: a block of the output that will not be read again. Each block at most once;
  // anything that is not a block of this pool is let be.
  void Done(const void* block);

  // The length of a string gumbo made in this pool, up to its zero: gumbo makes each, its zero
  // included, in a block of its own, whose size class bounds where that zero can be. This spares
  // reading the string twice to copy it; a block that does not look so is measured the usual way.
  // A string holding a zero of its own may come out longer, never past its end: the caller cuts
  // it at the first.
  std::size_t StringLength(const char* text) const;

 private:
  static constexpr std::size_t kUnitBits = 16;
  static constexpr std::size_t kUnit = std::size_t{1} << kUnitBits;
  static constexpr std::size_t kStep = 8;  // all gumbo's structures need
  // Blocks up to 512 bytes in steps of 8, then four classes to each doubling up to 16 KB.
  static constexpr std::size_t kFineClasses = 64;
  static constexpr std::size_t kClasses = kFineClasses + 20;
  static constexpr std::size_t kLargestClassSize = 16384;
  static constexpr std::uint16_t kLargeRun = kClasses;      // the first unit of a large block
  static constexpr std::uint16_t kLargeTail = kClasses + 1;  // its other units
  static constexpr std::uint16_t kUnused = kClasses + 2;
  // Addresses are made usable this much at a time.
  static constexpr std::size_t kCommitStep = 2u << 20;
  static constexpr std::size_t kSmallestRange = 16u << 20;  // tried when a larger one is refused
  static constexpr std::size_t kKeptRun = 16;  // large blocks of fewer units stay while the parse runs

  struct Unit {
    // A class's unit: its blocks taken and not yet given back (or done). A large run's first
    // unit: its length in units; a tail unit: how far back its run starts.
    std::uint32_t count = 0;
    std::uint16_t kind = kUnused;
  };
  // At the start of a large block: the size asked for.
  struct LargeHeader {
    std::size_t asked;
    std::size_t units;
  };

  static std::size_t ClassOf(std::size_t size);
  static std::size_t ClassSize(std::size_t size_class);

  void* Take(std::size_t size);
  void Give(void* block);
  void* TakeLarge(std::size_t size);
  // Takes the range of addresses: the one kept from an earlier pool, or a new one.
  void Reserve();
  // The next `count` units of the range, usable; leaves the parse when that passes the budget or the range.
  std::size_t NewUnits(std::size_t count);
  // Counts `bytes` more taken from the system, or leaves the parse when that passes the budget.
  void Spend(std::size_t bytes);
  // Hands units back to the system; their addresses stay reserved.
  void Discard(std::size_t first, std::size_t count);
  // The unit of an address in the range, or SIZE_MAX.
  std::size_t UnitOf(const void* address) const;
  // After the parse: the free lists are dropped and units with nothing left in them go back.
  void EndParse();
  // After an abandoned parse: nothing is held, but the range and the pages it had in use stay
  // for the next parse, which then need not fault fresh ones in.
  void Reset();
  void Release();

  std::size_t budget_;
  std::size_t held_ = 0;  // units taken from the system and not given back
  std::jmp_buf* abandon_ = nullptr;  // set while Parse runs
  char* base_ = nullptr;  // the reserved range
  std::size_t reserved_ = 0;
  std::size_t committed_ = 0;  // bytes from base_ made usable
  std::size_t touched_ = 0;    // bytes from base_ ever handed out as units
  std::vector<Unit> units_;    // one for each unit handed out so far
  std::array<char*, kClasses> next_{};  // where each class's next block is cut
  std::array<char*, kClasses> end_{};
  std::array<void*, kClasses> free_{};
  std::multimap<std::size_t, std::size_t> large_free_;  // runs of units given back: length, first unit
};

}  // namespace browser
