// Checked handles: a handle is a slot index plus the slot's generation, so a stale handle
// fails the lookup instead of reaching whatever took its slot later.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace win32 {

template <class T>
class HandleTable {
 public:
  // `tag` (1..255) is put in the handle's top bits so handles of different tables differ.
  explicit HandleTable(std::uint64_t tag) : tag_(tag) {}

  std::uint64_t Add(std::unique_ptr<T> item) {
    std::size_t index = TakeFreeSlot();
    Slot& slot = slots_[index];
    slot.item = std::move(item);
    ++live_;
    return Encode(index, slot.generation);
  }

  T* Find(std::uint64_t handle) const {
    std::size_t index = 0;
    if (!Decode(handle, &index)) return nullptr;
    return slots_[index].item.get();
  }

  // Frees the slot; the handle and every copy of it become stale.
  std::unique_ptr<T> Remove(std::uint64_t handle) {
    std::size_t index = 0;
    if (!Decode(handle, &index)) return nullptr;
    Slot& slot = slots_[index];
    std::unique_ptr<T> item = std::move(slot.item);
    slot.generation = (slot.generation + 1) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;
    free_.push_back(index);
    --live_;
    return item;
  }

  int LiveCount() const { return live_; }

  template <class F>
  void ForEach(F&& visit) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].item) visit(Encode(i, slots_[i].generation), *slots_[i].item);
  }

 private:
  static constexpr std::uint64_t kGenerationMask = 0xFFFFFF;
  struct Slot {
    std::unique_ptr<T> item;
    std::uint64_t generation = 1;
  };

  std::size_t TakeFreeSlot() {
    // Oldest freed slot first: a slot waits as long as possible before its next use.
    if (!free_.empty()) {
      std::size_t index = free_.front();
      free_.pop_front();
      return index;
    }
    slots_.emplace_back();
    return slots_.size() - 1;
  }

  // tag:8 | generation:24 | index+1:24, never 0 and well above small integer pseudo-handles.
  std::uint64_t Encode(std::size_t index, std::uint64_t generation) const {
    return (tag_ << 48) | (generation << 24) | (static_cast<std::uint64_t>(index) + 1);
  }
  bool Decode(std::uint64_t handle, std::size_t* index) const {
    if ((handle >> 48) != tag_) return false;
    std::uint64_t slot_number = handle & 0xFFFFFF;
    if (slot_number == 0 || slot_number > slots_.size()) return false;
    const Slot& slot = slots_[slot_number - 1];
    if (!slot.item || slot.generation != ((handle >> 24) & kGenerationMask)) return false;
    *index = slot_number - 1;
    return true;
  }

  std::uint64_t tag_;
  std::vector<Slot> slots_;
  std::deque<std::size_t> free_;
  int live_ = 0;
};

}  // namespace win32
