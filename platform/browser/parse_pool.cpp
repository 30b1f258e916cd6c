#include "platform/browser/parse_pool.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace browser {

std::size_t ParsePool::ClassOf(std::size_t size) {
  if (size <= kFineClasses * kStep) return size == 0 ? 0 : (size - 1) / kStep;
  // Above 512 bytes: which doubling, then which quarter of it.
  const std::size_t doubling = static_cast<std::size_t>(std::bit_width((size - 1) >> 9)) - 1;
  const std::size_t quarter = std::size_t{128} << doubling;
  const std::size_t steps = (size - (std::size_t{512} << doubling) + quarter - 1) / quarter;
  return kFineClasses + doubling * 4 + steps - 1;
}

std::size_t ParsePool::ClassSize(std::size_t size_class) {
  if (size_class < kFineClasses) return (size_class + 1) * kStep;
  const std::size_t doubling = (size_class - kFineClasses) / 4;
  const std::size_t steps = (size_class - kFineClasses) % 4 + 1;
  return (std::size_t{512} << doubling) + steps * (std::size_t{128} << doubling);
}

GumboOutput* ParsePool::Parse(GumboOptions& options, const char* text, std::size_t length) {
  options.allocator = &ParsePool::Allocate;
  options.deallocator = &ParsePool::Free;
  options.userdata = this;
  std::jmp_buf abandon;
  if (setjmp(abandon) != 0) {
    abandon_ = nullptr;
    Reset();
    return nullptr;
  }
  abandon_ = &abandon;
  GumboOutput* output = gumbo_parse_with_options(&options, text, length);
  abandon_ = nullptr;
  EndParse();
  return output;
}

void ParsePool::Spend(std::size_t bytes) {
  if (bytes > budget_ - std::min(budget_, held_)) {
    if (abandon_ != nullptr) std::longjmp(*abandon_, 1);
    std::abort();  // only Parse lets gumbo allocate
  }
  held_ += bytes;
}

namespace {

// One range kept between pools with its first pages still in: most pages are small, and their
// parses then cost no system call and no fault. Never destroyed: a pool may end during exit.
struct KeptRange {
  char* base = nullptr;
  std::size_t reserved = 0;
  std::size_t committed = 0;
};
constexpr std::size_t kKeptPages = 1u << 20;

std::mutex& KeptLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

KeptRange& Kept() {
  static auto* kept = new KeptRange;
  return *kept;
}

}  // namespace

void ParsePool::Reserve() {
  std::size_t wanted = budget_ / 2 < (std::size_t{4} << 30) ? std::max<std::size_t>(budget_ * 2, 64u << 20)
                                                           : std::size_t{8} << 30;
  wanted = (wanted + kCommitStep - 1) / kCommitStep * kCommitStep;
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    KeptRange& kept = Kept();
    if (kept.base != nullptr && kept.reserved >= wanted) {
      base_ = kept.base;
      reserved_ = kept.reserved;
      committed_ = kept.committed;
      kept = {};
      return;
    }
  }
  // Addresses only: nothing is committed until a step of them is made usable.
  void* range = MAP_FAILED;
  // Where addresses are scarce (a limit on them), a smaller range still serves most pages.
  while (true) {
    range = mmap(nullptr, wanted + kCommitStep, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range != MAP_FAILED || wanted <= kSmallestRange) break;
    wanted = wanted / 2 / kUnit * kUnit;
  }
  if (range == MAP_FAILED) {
    held_ = budget_;  // the system has no more: as if the budget were spent
    Spend(1);
  }
  // Aligned to the step in which it is made usable.
  char* start = static_cast<char*>(range);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kCommitStep - 1) /
                                          kCommitStep * kCommitStep);
  if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
  if (std::size_t tail = static_cast<std::size_t>(start + wanted + kCommitStep - (aligned + wanted)); tail > 0)
    munmap(aligned + wanted, tail);
  base_ = aligned;
  reserved_ = wanted;
  // Small pages only: units go back to the system one by one, which a huge page would not let
  // happen, and a huge page is held whole however little of it a small parse uses.
  madvise(base_, reserved_, MADV_NOHUGEPAGE);
}

std::size_t ParsePool::NewUnits(std::size_t count) {
  Spend(count * kUnit);
  if (base_ == nullptr) Reserve();
  const std::size_t first = units_.size();
  const std::size_t needed = (first + count) * kUnit;
  if (needed > reserved_) {
    held_ = budget_;
    Spend(1);
  }
  if (needed > committed_) {
    const std::size_t grown = std::min(reserved_, (needed + kCommitStep - 1) / kCommitStep * kCommitStep);
    if (mprotect(base_ + committed_, grown - committed_, PROT_READ | PROT_WRITE) != 0) {
      held_ = budget_;
      Spend(1);
    }
    committed_ = grown;
  }
  units_.resize(first + count);
  touched_ = std::max(touched_, needed);
  return first;
}

void* ParsePool::Take(std::size_t size) {
  if (size > kLargestClassSize) return TakeLarge(size);
  const std::size_t size_class = ClassOf(size);
  char* block;
  if (void* reused = free_[size_class]) {
    free_[size_class] = *static_cast<void**>(reused);
    block = static_cast<char*>(reused);
  } else {
    const std::size_t block_size = ClassSize(size_class);
    if (static_cast<std::size_t>(end_[size_class] - next_[size_class]) < block_size) {
      const std::size_t unit = NewUnits(1);
      units_[unit].kind = static_cast<std::uint16_t>(size_class);
      next_[size_class] = base_ + unit * kUnit;
      end_[size_class] = next_[size_class] + kUnit;
    }
    block = next_[size_class];
    next_[size_class] += block_size;
  }
  ++units_[static_cast<std::size_t>(block - base_) >> kUnitBits].count;
  return block;
}

void* ParsePool::TakeLarge(std::size_t size) {
  if (size > budget_ || size > (std::size_t{1} << 40)) {  // no range is that large
    held_ = budget_;
    Spend(1);
  }
  const std::size_t count = (size + sizeof(LargeHeader) + kUnit - 1) / kUnit;
  std::size_t first;
  // A buffer that grows and is let go is often asked for again at the same size.
  if (auto given = large_free_.find(count); given != large_free_.end()) {
    first = given->second;
    large_free_.erase(given);
    if (count >= kKeptRun) {
      Spend(count * kUnit);
      ASAN_UNPOISON_MEMORY_REGION(base_ + first * kUnit, count * kUnit);
    }
  } else {
    first = NewUnits(count);
  }
  units_[first] = {static_cast<std::uint32_t>(count), kLargeRun};
  for (std::size_t i = 1; i < count; ++i) units_[first + i] = {static_cast<std::uint32_t>(i), kLargeTail};
  auto* header = reinterpret_cast<LargeHeader*>(base_ + first * kUnit);
  *header = {size, count};
  return header + 1;
}

void ParsePool::Give(void* block) {
  if (block == nullptr) return;
  const std::size_t unit = static_cast<std::size_t>(static_cast<char*>(block) - base_) >> kUnitBits;
  if (units_[unit].kind == kLargeRun) {
    // A short run stays for the next of its size, as faulting it in again costs more than it holds.
    const std::size_t count = units_[unit].count;
    if (count >= kKeptRun) {
      Discard(unit, count);
      held_ -= count * kUnit;
    }
    large_free_.insert({count, unit});
    return;
  }
  const std::size_t size_class = units_[unit].kind;
  *static_cast<void**>(block) = free_[size_class];
  free_[size_class] = block;
  --units_[unit].count;
}

void ParsePool::Discard(std::size_t first, std::size_t count) {
  // The range's first pages stay in all along, for this parse and the next pool's.
  const std::size_t from = std::max(first * kUnit, kKeptPages), to = (first + count) * kUnit;
  if (from < to) madvise(base_ + from, to - from, MADV_DONTNEED);
  // Under the address sanitizer, a read of what was given back is caught, not read as zeros.
  ASAN_POISON_MEMORY_REGION(base_ + first * kUnit, count * kUnit);
}

std::size_t ParsePool::UnitOf(const void* address) const {
  const char* at = static_cast<const char*>(address);
  if (base_ == nullptr || at < base_ || at >= base_ + units_.size() * kUnit) return SIZE_MAX;
  return static_cast<std::size_t>(at - base_) >> kUnitBits;
}

void ParsePool::EndParse() {
  free_.fill(nullptr);
  next_.fill(nullptr);
  end_.fill(nullptr);
  for (const auto& [count, first] : large_free_) {
    if (count >= kKeptRun) continue;  // already back with the system
    Discard(first, count);
    held_ -= count * kUnit;
  }
  large_free_.clear();
  // Units holding only freed blocks go back now, neighbours together.
  for (std::size_t unit = 0; unit < units_.size();) {
    std::size_t empty = 0;
    while (unit + empty < units_.size() && units_[unit + empty].kind < kClasses && units_[unit + empty].count == 0) {
      units_[unit + empty].kind = kUnused;
      ++empty;
    }
    if (empty > 0) {
      Discard(unit, empty);
      held_ -= empty * kUnit;
      unit += empty;
    } else {
      ++unit;
    }
  }
}

void ParsePool::Done(const void* block) {
  const std::size_t unit = UnitOf(block);
  if (unit == SIZE_MAX) return;
  Unit& owner = units_[unit];
  const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(block) - base_) - unit * kUnit;
  if (owner.kind < kClasses) {
    if (offset % ClassSize(owner.kind) != 0 || owner.count == 0) return;
    ASAN_POISON_MEMORY_REGION(block, ClassSize(owner.kind));
    if (--owner.count > 0) return;
    owner.kind = kUnused;
    Discard(unit, 1);
    held_ -= kUnit;
  } else if (owner.kind == kLargeRun && offset == sizeof(LargeHeader)) {
    const std::size_t count = owner.count;
    for (std::size_t i = 0; i < count; ++i) units_[unit + i].kind = kUnused;
    Discard(unit, count);
    held_ -= count * kUnit;
  }
}

std::size_t ParsePool::StringLength(const char* text) const {
  const std::size_t unit = UnitOf(text);
  if (unit != SIZE_MAX) {
    const Unit& owner = units_[unit];
    const std::size_t offset = static_cast<std::size_t>(text - base_) - unit * kUnit;
    if (owner.kind < kClasses) {
      // The size asked for lies above the class below, and the string's zero is its last byte.
      const std::size_t size = ClassSize(owner.kind);
      const std::size_t from = owner.kind == 0 ? 0 : ClassSize(owner.kind - 1u);
      if (offset % size == 0)
        if (const void* zero = std::memchr(text + from, 0, size - from))
          return static_cast<std::size_t>(static_cast<const char*>(zero) - text);
    } else if (owner.kind == kLargeRun && offset == sizeof(LargeHeader)) {
      const std::size_t asked = reinterpret_cast<const LargeHeader*>(text)[-1].asked;
      if (asked > 0 && text[asked - 1] == '\0') return asked - 1;
    }
  }
  return std::strlen(text);
}

void ParsePool::Reset() {
  if (base_ != nullptr) ASAN_UNPOISON_MEMORY_REGION(base_, touched_);
  held_ = 0;
  units_.clear();
  free_.fill(nullptr);
  next_.fill(nullptr);
  end_.fill(nullptr);
  large_free_.clear();
}

void ParsePool::Release() {
  Reset();
  if (base_ == nullptr) return;
  if (touched_ > kKeptPages) madvise(base_ + kKeptPages, touched_ - kKeptPages, MADV_DONTNEED);
  bool kept = false;
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    if (Kept().base == nullptr) {
      Kept() = {base_, reserved_, committed_};
      kept = true;
    }
  }
  if (!kept) munmap(base_, reserved_);
  base_ = nullptr;
  reserved_ = committed_ = touched_ = 0;
}

}  // namespace browser
