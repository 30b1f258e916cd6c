// A started GDI+ with a bitmap canvas, and helpers to read its pixels and load pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/win32/surface.h"
#include "tests/platform/gdiplus/image_fixtures.h"
#include "tests/support/near_colour.h"

namespace flat_fixture {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Runs each test between GDI+ startup and shutdown, and fails one that ends with a different
// number of live GDI+ objects than it began with. Canvas stores its bitmap and graphics in the
// fixture, so it has to run before PixelAt, and a second call needs ReleaseCanvas first because it
// overwrites both pointers. Images from Load and LoadWithStatus are not tracked here, so the test
// disposes of them itself.
class GdiplusStarted : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    objects_before_ = gdiplus::LiveGdiplusObjectCount();
  }
  void TearDown() override {
    // The canvas goes before the count is compared and while GDI+ is still running.
    ReleaseCanvas();
    EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), objects_before_) << "a GDI+ object leaked";
    GdiplusShutdown(token_);
  }

  // A bitmap with a graphics on it, both released by the fixture.
  GpGraphics* Canvas(int width, int height, ARGB background = 0xffffffff) {
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap_), Ok);
    EXPECT_EQ(GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(bitmap_), &graphics_), Ok);
    GdipGraphicsClear(graphics_, background);
    return graphics_;
  }
  ARGB PixelAt(int x, int y) {
    ARGB colour = 0;
    EXPECT_EQ(GdipBitmapGetPixel(bitmap_, x, y, &colour), Ok);
    return colour;
  }
  void ReleaseCanvas() {
    // The graphics goes before the bitmap it draws on, and the nulls below make a repeated call
    // harmless.
    if (graphics_) GdipDeleteGraphics(graphics_);
    if (bitmap_) GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap_));
    graphics_ = nullptr, bitmap_ = nullptr;
  }
  ~GdiplusStarted() override { ReleaseCanvas(); }

  GpBitmap* bitmap_ = nullptr;
  GpGraphics* graphics_ = nullptr;
  ULONG_PTR token_ = 0;
  int objects_before_ = 0;
};

inline bool Near(ARGB got, ARGB want, int tolerance = 8) { return testing_support::Near(got, want, tolerance); }

// Loads through a stream on global memory; the image keeps its own reference to it.
inline GpImage* LoadWithStatus(const fixtures::Bytes& bytes, Status* status) {
  IStream* stream = nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  // TRUE gives the block to the stream, which frees it with its last reference, so there is no
  // GlobalFree here.
  CreateStreamOnHGlobal(block, TRUE, &stream);
  GpImage* image = nullptr;
  *status = GdipLoadImageFromStream(stream, &image);
  stream->Release();
  return image;
}

inline GpImage* Load(const fixtures::Bytes& bytes) {
  Status status = GenericError;
  GpImage* image = LoadWithStatus(bytes, &status);
  EXPECT_EQ(status, Ok);
  return image;
}

}  // namespace flat_fixture
