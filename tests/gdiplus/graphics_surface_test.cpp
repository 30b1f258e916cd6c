#include <gtest/gtest.h>

#include "gdiplus/graphics.h"
#include "tests/gdiplus/wrapper_fixture.h"

namespace {

using namespace Gdiplus::DllExports;

// Any wrapper can carry a handle the library has no class for (matrices, paths).
struct Holder : GdipObject {
  void SetTypedHandle(void*) override {}
};

// A graphics on a bitmap image, with pixel reads.
class SurfaceTest : public Wrappers {
 protected:
  void SetUp() override {
    Wrappers::SetUp();
    Gdiplus::GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(120, 60, 0, PixelFormat32bppARGB, nullptr, &bitmap);
    image_.SetNativeHandle(bitmap);
    ASSERT_TRUE(graphics_.CreateFromImage(image_));
    pen_.Create(0xff000000, 1.0f);
    black_.Create(0xff000000);
  }
  void TearDown() override {
    graphics_.Delete();
    image_.Dispose();
    pen_.Delete();
    black_.Delete();
    Wrappers::TearDown();
  }
  ARGB Pixel(int x, int y) {
    ARGB colour = 0;
    GdipBitmapGetPixel(reinterpret_cast<Gdiplus::GpBitmap*>(image_.GetNativeHandle()), x, y, &colour);
    return colour;
  }
  Image image_;
  Graphics graphics_;
  Pen pen_;
  SolidBrush black_;
};

TEST_F(SurfaceTest, ClearDefaultsToOpaqueWhite) {
  ASSERT_TRUE(graphics_.Clear());
  EXPECT_EQ(Pixel(5, 5), 0xffffffffu);
  ASSERT_TRUE(graphics_.Clear(0xff102030u));
  EXPECT_EQ(Pixel(5, 5), 0xff102030u);
}

TEST_F(SurfaceTest, GettersOnAnEmptyGraphicsGiveZero) {
  Graphics empty;
  struct Case {
    const char* name;
    float value;
  } cases[] = {{"page scale", empty.GetPageScale()}, {"dpi x", empty.GetDpiX()}, {"dpi y", empty.GetDpiY()}};
  for (const Case& c : cases) EXPECT_EQ(c.value, 0.0f) << c.name;
  EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
  EXPECT_EQ(empty.GetNearestColor(0xff123456u), 0xff123456u);
  EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
  EXPECT_EQ(graphics_.GetDpiX(), 96.0f);
  EXPECT_EQ(graphics_.GetSmoothingMode(), Gdiplus::SmoothingModeNone);
  EXPECT_EQ(graphics_.GetInterpolationMode(), Gdiplus::InterpolationModeBilinear);
  EXPECT_EQ(graphics_.GetPageUnit(), Gdiplus::UnitDisplay);
}

TEST_F(SurfaceTest, TransformsAndPoints) {
  ASSERT_TRUE(graphics_.ScaleTransform(2, 2));
  List<PointF> points;
  points.Append(PointF{3, 4});
  ASSERT_TRUE(graphics_.TransformPoints(Gdiplus::CoordinateSpaceDevice, Gdiplus::CoordinateSpaceWorld, points));
  EXPECT_EQ(points[1].X, 6.0f);
  EXPECT_EQ(points[1].Y, 8.0f);
  Gdiplus::GpMatrix* raw = nullptr;
  GdipCreateMatrix(&raw);
  Holder matrix;
  matrix.SetNativeHandle(raw);
  ASSERT_TRUE(graphics_.GetTransform(matrix));
  EXPECT_EQ(matrix.GetNativeHandle(), raw);
  Gdiplus::REAL elements[6] = {};
  GdipGetMatrixElements(raw, elements);
  EXPECT_EQ(elements[0], 2.0f);
  Holder no_matrix;
  EXPECT_FALSE(graphics_.GetTransform(no_matrix));
  GdipDeleteMatrix(raw);
}

TEST_F(SurfaceTest, LinesArcsAndPolygons) {
  graphics_.Clear();
  List<PointF> none;
  EXPECT_FALSE(graphics_.DrawLines(pen_, none));
  List<PointF> three;
  three.Append(PointF{10, 10}), three.Append(PointF{50, 10}), three.Append(PointF{50, 40});
  ASSERT_TRUE(graphics_.DrawLines(pen_, three));
  EXPECT_EQ(Pixel(30, 10), 0xff000000u);
  EXPECT_EQ(Pixel(50, 25), 0xff000000u);
  EXPECT_EQ(Pixel(30, 25), 0xffffffffu);  // two segments, not a closed triangle
  graphics_.Clear();
  ASSERT_TRUE(graphics_.DrawArcI(pen_, 0, 0, 100, 50, 0.0f, 90.0f));
  EXPECT_EQ(Pixel(50, 50) == 0xff000000u || Pixel(50, 49) == 0xff000000u, true);
  EXPECT_EQ(Pixel(0, 25), 0xffffffffu);
  graphics_.Clear();
  List<PointF> star;
  for (PointF p : {PointF{60, 2}, PointF{85, 58}, PointF{30, 22}, PointF{90, 22}, PointF{35, 58}}) star.Append(p);
  ASSERT_TRUE(graphics_.FillPolygon(black_, star));  // alternate when omitted: the centre stays empty
  EXPECT_EQ(Pixel(60, 32), 0xffffffffu);
  EXPECT_EQ(Pixel(60, 10), 0xff000000u);
}

TEST_F(SurfaceTest, PathsThroughAnyWrapper) {
  graphics_.Clear();
  Gdiplus::GpPath* raw = nullptr;
  GdipCreatePath(Gdiplus::FillModeAlternate, &raw);
  GdipAddPathEllipse(raw, 10, 10, 40, 40);
  Holder path;
  path.SetNativeHandle(raw);
  ASSERT_TRUE(graphics_.FillPath(black_, path));
  EXPECT_EQ(Pixel(30, 30), 0xff000000u);
  Holder empty;
  EXPECT_FALSE(graphics_.DrawPath(pen_, empty));
  EXPECT_FALSE(graphics_.FillRegion(black_, empty));
  GdipDeletePath(raw);
}

}  // namespace
