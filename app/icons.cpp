/*
 * Turns the embedded picture arrays into byte sets on the first request and returns references to
 * those same sets from then on, so callers need not copy them.
 */
#include "app/icons.h"

#include <array>
#include <iterator>

namespace {

#include "app/icons_data.inc"

template <std::size_t N>
ByteSet ToBytes(const unsigned char (&data)[N]) {
  return ByteSet(std::begin(data), std::end(data));
}

}  // namespace

const ByteSet& PageIconBytes(int page) {
  // The order here is the page numbering: page 2 reads index 1, the IP icon.
  static const std::array<ByteSet, kPageIconCount> icons = {
      ToBytes(kHomeIconPng),     ToBytes(kIpIconPng),    ToBytes(kMobileIconPng),
      ToBytes(kLandlineIconPng), ToBytes(kTrainIconPng), ToBytes(kIdCardIconPng),
  };
  static const ByteSet none;
  if (page < 1 || page > kPageIconCount) return none;
  return icons[static_cast<std::size_t>(page - 1)];
}

const ByteSet& BannerBytes() {
  static const ByteSet banner = ToBytes(kBannerJpeg);
  return banner;
}
