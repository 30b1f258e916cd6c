/*
 * Serves the frame's embedded pictures as byte sets. Each lookup copies its arrays once, on its
 * first call, into a function-local static table and from then on hands out references into that
 * table, so a caller may keep a reference while the program runs.
 */
#include "frame/pictures.h"

#include <array>
#include <iterator>
#include <vector>

namespace {

#include "frame/pictures_data.inc"

template <std::size_t N>
ByteSet ToBytes(const unsigned char (&data)[N]) {
  return ByteSet(std::begin(data), std::end(data));
}

// The lookups return references, so an out-of-range skin needs an object that outlives the call; a
// temporary would dangle.
const ByteSet& NoBytes() {
  static const ByteSet none;
  return none;
}

}  // namespace

// The enum value is the index and nothing checks its range: a new FramePicture needs its entry at
// the same position here, or the pictures after it shift by one.
const ByteSet& PictureBytes(FramePicture picture) {
  // In the order of FramePicture.
  static const std::vector<ByteSet> pictures = {
      ToBytes(kTabHoverPng),          ToBytes(kTabSelectedPng),      ToBytes(kCloseNormalPng),
      ToBytes(kCloseHoverPng),        ToBytes(kClosePressedPng),     ToBytes(kMaxNormalPng),
      ToBytes(kMaxHoverPng),          ToBytes(kMaxPressedPng),       ToBytes(kMinNormalPng),
      ToBytes(kMinHoverPng),          ToBytes(kMinPressedPng),       ToBytes(kMenuNormalPng),
      ToBytes(kMenuHoverPng),         ToBytes(kMenuPressedPng),      ToBytes(kHelpNormalPng),
      ToBytes(kHelpHoverPng),         ToBytes(kHelpPressedPng),      ToBytes(kSkinIconPng),
      ToBytes(kSkinHoverPng),         ToBytes(kSkinPressedPng),      ToBytes(kSizeGripPng),
      ToBytes(kChooserTabBackgroundPng), ToBytes(kTabSkinsNormalPng), ToBytes(kTabSkinsHoverPng),
      ToBytes(kTabSkinsSelectedPng),  ToBytes(kTabColoursNormalPng), ToBytes(kTabColoursHoverPng),
      ToBytes(kTabColoursSelectedPng), ToBytes(kThumbHoverFramePng), ToBytes(kThumbSelectedFramePng),
      ToBytes(kChooserPanelPng),      ToBytes(kChooserPalettePng),   ToBytes(kSwatchHighlightPng),
  };
  return pictures[static_cast<std::size_t>(picture)];
}

const ByteSet& HeaderPictureBytes(int skin) {
  static const std::array<ByteSet, 8> headers = {
      ToBytes(kHeader2Png), ToBytes(kHeader3Png), ToBytes(kHeader4Png), ToBytes(kHeader5Png),
      ToBytes(kHeader6Png), ToBytes(kHeader7Png), ToBytes(kHeader8Png), ToBytes(kHeader9Png),
  };
  // Skin 2 is index 0 and skin 9 is index 7; skin 1 has no header and gets the empty set.
  if (skin < 2 || skin > 9) return NoBytes();
  return headers[static_cast<std::size_t>(skin - 2)];
}

const ByteSet& ThumbnailBytes(int skin) {
  static const std::array<ByteSet, 9> thumbnails = {
      ToBytes(kThumb1Png), ToBytes(kThumb2Png), ToBytes(kThumb3Png), ToBytes(kThumb4Png), ToBytes(kThumb5Png),
      ToBytes(kThumb6Png), ToBytes(kThumb7Png), ToBytes(kThumb8Png), ToBytes(kThumb9Png),
  };
  if (skin < 1 || skin > 9) return NoBytes();
  return thumbnails[static_cast<std::size_t>(skin - 1)];
}
