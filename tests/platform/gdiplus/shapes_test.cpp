/*
 * Draws black shapes through the flat GDI+ calls on a white 120 by 60 bitmap and reads single
 * pixels back to see where the ink went. The fixture makes a fresh bitmap, graphics, pen and brush
 * for a test and deletes them afterwards. Its teardown also compares the count of live GDI+
 * objects with the count taken before, so a leak made by a test body fails that test. Pixels are
 * picked well inside or outside a shape, and some refused arguments are checked by status code.
 */
#include <gtest/gtest.h>

#include "platform/gdiplus/gdiplus_flat.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// A white bitmap with a black pen and brush, all released at the end.
class Shapes : public ::testing::Test {
 protected:
  // The count is taken after startup and before the first object, so the comparison in TearDown
  // covers the fixture's own objects as well as those a test makes.
  void SetUp() override {
    GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
    before_ = gdiplus::LiveGdiplusObjectCount();
    GdipCreateBitmapFromScan0(120, 60, 0, PixelFormat32bppARGB, nullptr, &bitmap_);
    GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(bitmap_), &g_);
    // Inked takes a blue value of 0 for ink, so a bitmap left at zero would look fully drawn; the
    // white background is what makes the negative checks mean something.
    GdipGraphicsClear(g_, 0xffffffff);
    GdipCreatePen1(0xff000000, 1, UnitWorld, &pen_);
    GdipCreateSolidFill(0xff000000, &brush_);
  }
  // The objects must be gone before the count is compared, and GdiplusShutdown comes last because
  // GDI+ objects have to be deleted before it.
  void TearDown() override {
    GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush_));
    GdipDeletePen(pen_);
    GdipDeleteGraphics(g_);
    GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap_));
    EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), before_);
    GdiplusShutdown(token_);
  }
  // Reads the blue channel alone, which is enough for black on white: 0 is ink and 255 is paper. A
  // grey edge pixel counts as ink when its value is below 128.
  bool Inked(int x, int y) {
    ARGB c = 0;
    GdipBitmapGetPixel(bitmap_, x, y, &c);
    return (c & 0xff) < 128;
  }
  GpBrush* brush() { return reinterpret_cast<GpBrush*>(brush_); }

  ULONG_PTR token_ = 0;
  int before_ = 0;
  GpBitmap* bitmap_ = nullptr;
  GpGraphics* g_ = nullptr;
  GpPen* pen_ = nullptr;
  GpSolidFill* brush_ = nullptr;
};

TEST_F(Shapes, ArcIsTheQuarterFromItsStartAngle) {
  // 0 to 90 degrees runs clockwise from the right end (100, 25) to the bottom (50, 50).
  ASSERT_EQ(GdipDrawArcI(g_, pen_, 0, 0, 100, 50, 0.0f, 90.0f), Ok);
  EXPECT_TRUE(Inked(100, 25));
  EXPECT_TRUE(Inked(50, 50));
  EXPECT_FALSE(Inked(0, 25));  // the left end belongs to another quarter
  EXPECT_FALSE(Inked(50, 0));
}

TEST_F(Shapes, PolygonFillModes) {
  // A pentagram: its centre is outside under the alternate rule, inside under winding.
  const PointF star[5] = {{60, 2}, {85, 58}, {30, 22}, {90, 22}, {35, 58}};
  // A ray going right from (60, 32) crosses two edges, near x = 73 and x = 75, and both run
  // downwards. Two crossings are even, so the alternate rule leaves the centre blank, while the
  // winding number of 2 fills it. From (60, 10) the ray crosses one edge, so the tip is filled
  // under both rules.
  ASSERT_EQ(GdipFillPolygon(g_, brush(), star, 5, FillModeAlternate), Ok);
  EXPECT_FALSE(Inked(60, 32));
  EXPECT_TRUE(Inked(60, 10));
  // The bitmap isn't cleared in between, but the centre was just seen to be blank, so its ink must
  // come from this fill.
  ASSERT_EQ(GdipFillPolygon(g_, brush(), star, 5, FillModeWinding), Ok);
  EXPECT_TRUE(Inked(60, 32));
  EXPECT_EQ(GdipFillPolygon(g_, brush(), star, 2, FillModeWinding), InvalidParameter);
}

TEST_F(Shapes, CurvesPassThroughTheirPoints) {
  const Point points[4] = {{5, 50}, {40, 10}, {80, 50}, {115, 10}};
  ASSERT_EQ(GdipDrawCurveI(g_, pen_, points, 4), Ok);
  EXPECT_TRUE(Inked(40, 10));  // the inner points lie on the curve
  EXPECT_TRUE(Inked(80, 50));
  EXPECT_FALSE(Inked(40, 40));
  // Four points make three segments; two segments starting at point 2 would need a point 4, and
  // the last index is 3.
  EXPECT_EQ(GdipDrawCurve3I(g_, pen_, points, 4, 2, 2, 0.5f), InvalidParameter);  // past the last point
  EXPECT_EQ(GdipDrawLinesI(g_, pen_, points, 0), InvalidParameter);
  // A Bezier run takes one start point and three more for a segment, so 4 points are accepted and
  // 3 are not.
  EXPECT_EQ(GdipDrawBeziersI(g_, pen_, points, 3), InvalidParameter);
  ASSERT_EQ(GdipDrawBeziersI(g_, pen_, points, 4), Ok);
}

TEST_F(Shapes, PathsFillTheirFigures) {
  GpPath* path = nullptr;
  ASSERT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
  GdipAddPathRectangle(path, 10, 10, 30, 30);
  GdipAddPathEllipse(path, 60, 10, 40, 40);
  INT count = 0;
  GdipGetPointCount(path, &count);
  // The rectangle adds 4 points, the ellipse 13: a start point and four Bezier segments of three
  // points.
  EXPECT_EQ(count, 4 + 13);
  ASSERT_EQ(GdipFillPath(g_, brush(), path), Ok);
  EXPECT_TRUE(Inked(25, 25));
  EXPECT_TRUE(Inked(80, 30));
  // x = 50 lies in the gap between the rectangle, which ends at 40, and the ellipse, which starts
  // at 60.
  EXPECT_FALSE(Inked(50, 30));
  EXPECT_EQ(GdipDeletePath(path), Ok);
  EXPECT_EQ(GdipFillPath(g_, brush(), path), InvalidParameter);
}

TEST_F(Shapes, TransformPointsBetweenSpaces) {
  GdipScaleWorldTransform(g_, 2, 2, MatrixOrderPrepend);
  PointF points[1] = {{3, 4}};
  // The destination space comes before the source space in the arguments. The points are changed
  // in place, so the second call starts from (6, 8) and has to undo the scale.
  ASSERT_EQ(GdipTransformPoints(g_, CoordinateSpaceDevice, CoordinateSpaceWorld, points, 1), Ok);
  EXPECT_FLOAT_EQ(points[0].X, 6);
  EXPECT_FLOAT_EQ(points[0].Y, 8);
  ASSERT_EQ(GdipTransformPoints(g_, CoordinateSpaceWorld, CoordinateSpaceDevice, points, 1), Ok);
  EXPECT_FLOAT_EQ(points[0].X, 3);
  ARGB colour = 0x12345678;
  EXPECT_EQ(GdipGetNearestColor(g_, &colour), Ok);
  EXPECT_EQ(colour, 0x12345678u);
}

}  // namespace

namespace {

TEST_F(Shapes, ClipLimitsDrawingAndStatesRestoreIt) {
  ASSERT_EQ(GdipSetClipRectI(g_, 10, 10, 20, 20, CombineModeReplace), Ok);
  GraphicsState state = 0;
  ASSERT_EQ(GdipSaveGraphics(g_, &state), Ok);
  // The clip is now 15 to 30 both ways: (12, 12) lies in the saved clip alone and (40, 40) in the
  // new rectangle alone, so both must stay white.
  ASSERT_EQ(GdipSetClipRectI(g_, 15, 15, 100, 100, CombineModeIntersect), Ok);
  ASSERT_EQ(GdipFillRectangleI(g_, brush(), 0, 0, 120, 60), Ok);
  EXPECT_TRUE(Inked(20, 20));
  EXPECT_FALSE(Inked(12, 12));  // outside the intersection
  EXPECT_FALSE(Inked(40, 40));
  BOOL visible = TRUE;
  GdipIsVisiblePointI(g_, 40, 40, &visible);
  EXPECT_FALSE(visible);
  // Restoring brings back the 10 to 30 clip that was set before the save, not an unlimited one.
  ASSERT_EQ(GdipRestoreGraphics(g_, state), Ok);
  RectF bounds{};
  ASSERT_EQ(GdipGetClipBounds(g_, &bounds), Ok);
  EXPECT_FLOAT_EQ(bounds.X, 10);
  EXPECT_FLOAT_EQ(bounds.Width, 20);
  ASSERT_EQ(GdipResetClip(g_), Ok);
  BOOL empty = TRUE;
  GdipIsClipEmpty(g_, &empty);
  EXPECT_FALSE(empty);
  GdipGraphicsClear(g_, 0xffffffff);
  GdipFillRectangleI(g_, brush(), 0, 0, 120, 60);
  EXPECT_TRUE(Inked(40, 40));
}

TEST_F(Shapes, ContainersMapTheirSourceOntoTheDestination) {
  RectF destination{20, 10, 40, 40}, source{0, 0, 20, 20};
  GraphicsContainer container = 0;
  ASSERT_EQ(GdipBeginContainer(g_, &destination, &source, UnitPixel, &container), Ok);
  GdipFillRectangleI(g_, brush(), 0, 0, 10, 10);  // twice the size, from (20, 10)
  ASSERT_EQ(GdipEndContainer(g_, container), Ok);
  // The filled square covers (20, 10) to (40, 30) on the bitmap, so (38, 28) is just inside and
  // (42, 32) just outside. Ink at (5, 5) would mean the mapping was ignored.
  EXPECT_TRUE(Inked(38, 28));
  EXPECT_FALSE(Inked(42, 32));
  EXPECT_FALSE(Inked(5, 5));
}

}  // namespace
