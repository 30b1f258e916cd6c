/*
 * Tests the Region wrapper, which can hold two separate things: a GDI+ region and a GDI window
 * region. The GDI+ side is combined, measured, serialised and painted, with a graphics on a 20 by
 * 20 bitmap supplying the context that most queries need. The window side is about ownership,
 * followed through live GDI object counts until the region is handed to a window or destroyed.
 */
#include "gdiplus/region.h"

#include <gtest/gtest.h>

#include "gdiplus/graphics.h"
#include "tests/gdiplus/wrapper_fixture.h"

namespace {

using namespace Gdiplus::DllExports;

// Supplies the graphics that region queries take as an argument. It is created on the image, so it
// is deleted before the image is disposed of.
class RegionTest : public Wrappers {
 protected:
  void SetUp() override {
    Wrappers::SetUp();
    Gdiplus::GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(20, 20, 0, PixelFormat32bppARGB, nullptr, &bitmap);
    image_.SetNativeHandle(bitmap);
    graphics_.CreateFromImage(image_);
  }
  void TearDown() override {
    graphics_.Delete();
    image_.Dispose();
    Wrappers::TearDown();
  }
  Image image_;
  Graphics graphics_;
};

TEST_F(RegionTest, InfiniteEmptyAndCombinations) {
  Region region;
  ASSERT_TRUE(region.Create());
  // A newly created region covers the whole plane; it has to be made empty explicitly.
  EXPECT_TRUE(region.IsInfinite(graphics_));
  ASSERT_TRUE(region.MakeEmpty());
  EXPECT_TRUE(region.IsEmpty(graphics_));
  Region box;
  ASSERT_TRUE(box.CreateFromRect(RectF{0, 0, 10, 10}));
  // The overlap of 0..10 and 5..15 is 5..10 on both axes, giving X = 5 and Width = 5.
  ASSERT_TRUE(box.CombineRect(RectF{5, 5, 10, 10}));  // intersect when omitted
  RectF bounds = box.GetBounds(graphics_);
  EXPECT_EQ(bounds.X, 5.0f);
  EXPECT_EQ(bounds.Width, 5.0f);
  ASSERT_TRUE(box.CombineRect(RectF{20, 20, 5, 5}, 2));  // union
  // The bounds now run from 5 to 25, hence a width of 20, although the region itself is two
  // separate squares.
  EXPECT_EQ(box.GetBounds(graphics_).Width, 20.0f);
  EXPECT_TRUE(box.IsVisiblePoint(PointF{7, 7}, graphics_));
  // (12, 12) is inside those bounds but in the gap between the squares, so the test is made
  // against the shape and not its box.
  EXPECT_FALSE(box.IsVisiblePoint(PointF{12, 12}, graphics_));
  Graphics none;
  EXPECT_FALSE(box.IsVisiblePoint(PointF{7, 7}, none));  // an empty graphics is refused
  EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
}

TEST_F(RegionTest, DataRoundTripsAndScans) {
  Region box;
  box.CreateFromRectI(Gdiplus::Rect{1, 2, 3, 4});
  std::uint32_t size = box.GetDataSize();
  std::uint32_t filled = 0;
  // Eight bytes more than needed are requested: filled reports the real size, while the returned
  // buffer keeps the requested length with zeros at the end.
  ByteSet data = box.GetData(static_cast<std::int32_t>(size) + 8, filled);
  EXPECT_EQ(filled, size);
  EXPECT_EQ(data.size(), size + 8);
  EXPECT_EQ(data.back(), 0);
  Region copy;
  ASSERT_TRUE(copy.CreateFromData(data, 1 << 20));  // a size past the bytes is cut to them
  EXPECT_TRUE(copy.Equals(box, graphics_));
  Gdiplus::GpMatrix* raw = nullptr;
  GdipCreateMatrix(&raw);
  struct Holder : GdipObject {
    void SetTypedHandle(void*) override {}
  } matrix;
  matrix.SetNativeHandle(raw);
  List<RectF> scans;
  EXPECT_EQ(box.GetScans(matrix, scans), 1);
  EXPECT_EQ(scans[1].Height, 4.0f);
  box.MakeEmpty();
  // An empty region is a valid answer of no rectangles, so the earlier scan is cleared from the
  // list.
  EXPECT_EQ(box.GetScans(matrix, scans), 0);
  EXPECT_TRUE(scans.IsEmpty());
  Region empty;
  List<RectF> kept;
  kept.Append(RectF{});
  // A region that was never created also returns 0, but this is a failure and leaves the caller's
  // list alone. The return value does not separate the two cases.
  EXPECT_EQ(empty.GetScans(matrix, kept), 0);
  EXPECT_EQ(kept.Count(), 1);
  GdipDeleteMatrix(raw);
}

TEST_F(RegionTest, WindowRegionOwnership) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.lpszClassName = "TavrelRegionTest";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "TavrelRegionTest", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  // Counted once the window exists, so only the regions made below can change the number.
  int gdi_before = win32::LiveGdiObjectCount();
  {
    Region region;
    ASSERT_TRUE(region.MakeRoundRectHrgn(0, 0, 200, 100, 10, 10));
    ASSERT_TRUE(region.MakeRoundRectHrgn(0, 0, 200, 100, 10, 10));  // the first is deleted
    EXPECT_EQ(win32::LiveGdiObjectCount(), gdi_before + 1);
    EXPECT_FALSE(region.Delete());  // no GDI+ region: the window region stays
    EXPECT_NE(region.WindowRegion, nullptr);
    ASSERT_TRUE(region.ApplyToWindow(window));
    // After a successful call the system owns the region. The wrapper must forget the handle, or
    // its destructor would delete a region the window is using.
    EXPECT_EQ(region.WindowRegion, nullptr);
    ASSERT_TRUE(region.MakeRoundRectHrgn(0, 0, 50, 50, 4, 4));  // kept, then deleted on destruction
  }
  // Destroying the window also frees the region it was given, so this has to come before the final
  // count.
  DestroyWindow(window);
  EXPECT_EQ(win32::LiveGdiObjectCount(), gdi_before);
}

TEST_F(RegionTest, FillRegionPaintsItsRectangles) {
  graphics_.Clear();
  Region region;
  region.CreateFromRect(RectF{2, 2, 5, 5});
  region.CombineRect(RectF{10, 10, 4, 4}, 2);
  SolidBrush red;
  red.Create(0xffff0000);
  ASSERT_TRUE(graphics_.FillRegion(red, region));
  ARGB inside = 0, between = 0;
  auto* bitmap = reinterpret_cast<Gdiplus::GpBitmap*>(image_.GetNativeHandle());
  GdipBitmapGetPixel(bitmap, 12, 12, &inside);
  // (8, 8) lies between the two rectangles, so it stays white unless the fill wrongly covers their
  // common bounds.
  GdipBitmapGetPixel(bitmap, 8, 8, &between);
  EXPECT_EQ(inside, 0xffff0000u);
  EXPECT_EQ(between, 0xffffffffu);
}

}  // namespace

namespace {

TEST_F(RegionTest, GdiRegionsKeepTheirShape) {
  HRGN round = CreateEllipticRgn(0, 0, 40, 40);
  Region region;
  ASSERT_TRUE(region.CreateFromHrgn(round));
  EXPECT_TRUE(region.IsVisiblePoint(PointF{20, 20}, graphics_));
  EXPECT_FALSE(region.IsVisiblePoint(PointF{1, 1}, graphics_));  // outside the ellipse, inside its box
  // The test still deletes its own HRGN after building a Region from it.
  DeleteObject(round);
}

}  // namespace
