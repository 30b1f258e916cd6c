// The pictures the program carries inside itself: the page-bar icons and the home page's banner.
#pragma once

#include "platform/runtime/types.h"

// Number of page-bar icons; pages are numbered 1..kPageIconCount in page-bar order:
// home, IP, mobile, landline, train, ID card.
inline constexpr int kPageIconCount = 6;

// The 75x50 PNG (with alpha) of a page; the empty byte set for a number outside 1..kPageIconCount.
const ByteSet& PageIconBytes(int page);

// The 188x73 JPEG banner of the home page.
const ByteSet& BannerBytes();
