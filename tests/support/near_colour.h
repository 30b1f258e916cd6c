// Colours that may differ a little: anti-aliasing, JPEG and blending round off channels.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace testing_support {

// Each of the lowest `channels` bytes of a and b differs by at most tolerance. Three
// channels compare the colour alone (a COLORREF, or an ARGB without its alpha), four the
// alpha too.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance, int channels = 4) {
  for (int shift = 0; shift < 8 * channels; shift += 8) {
    const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(difference) > tolerance) return false;
  }
  return true;
}

}  // namespace testing_support
