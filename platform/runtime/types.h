// The value types every part of the program passes around.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A text in the GBK code page. Positions are 1-based byte positions; -1 is "not found".
using Text = std::string;

// A counted sequence of bytes (HTTP bodies, pictures, streams).
using ByteSet = std::vector<std::uint8_t>;

inline Text BytesToText(const ByteSet& bytes) { return Text(bytes.begin(), bytes.end()); }
inline ByteSet TextToBytes(const Text& text) { return ByteSet(text.begin(), text.end()); }

// A sequence indexed from 1 that owns its elements.
template <class T>
class List {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  void Append(const T& value) { items_.push_back(value); }
  void Append(T&& value) { items_.push_back(std::move(value)); }
  void Clear() { items_.clear(); }
  // i runs from 1 to Count().
  T& operator[](int i) { return items_.at(static_cast<std::size_t>(i - 1)); }
  const T& operator[](int i) const { return items_.at(static_cast<std::size_t>(i - 1)); }
  bool Contains(const T& value) const {
    for (const T& item : items_)
      if (item == value) return true;
    return false;
  }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

// An optional parameter: the value and whether the caller gave it.
template <class T>
struct OptionalArg {
  T value{};
  bool given = false;
  OptionalArg() = default;
  OptionalArg(T v) : value(std::move(v)), given(true) {}  // NOLINT: implicit by design
  template <class U>
  OptionalArg(const U& v) : value(T(v)), given(true) {}  // NOLINT
  const T& Or(const T& fallback) const { return given ? value : fallback; }
};
