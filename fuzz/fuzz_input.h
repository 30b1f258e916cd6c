// Splits one fuzz input into the pieces a target needs: a few short texts first, each
// ended by a zero byte (or the end of the input), then the rest as one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {}

  // The bytes up to the next zero byte, at most `limit` of them.
  std::string Piece(std::size_t limit = 64) {
    const std::size_t end = bytes_.find('\0', at_);
    const std::size_t stop = end == std::string::npos ? bytes_.size() : end;
    const std::size_t length = stop - at_ < limit ? stop - at_ : limit;
    std::string piece = bytes_.substr(at_, length);
    at_ = stop == bytes_.size() ? stop : stop + 1;
    return piece;
  }
  int Number(int modulo) {
    if (at_ >= bytes_.size()) return 0;
    return static_cast<unsigned char>(bytes_[at_++]) % modulo;
  }
  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::string Rest() {
    std::string rest = bytes_.substr(at_);
    at_ = bytes_.size();
    return rest;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// Stops the program with a message when a property every input must keep is broken, so
// that the fuzzer records the input.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  __builtin_fprintf(stderr, "broken: %s\n", what);
  __builtin_trap();
}

}  // namespace fuzz
