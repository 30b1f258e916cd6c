/*
 * Draws on a 120 by 60 off-screen bitmap through the Graphics wrapper and checks the outcome by
 * reading single pixels back. SurfaceTest owns the bitmap image, the graphics built on it, and a
 * black pen and brush that the tests share. Tests that look at pixels clear the surface first, so
 * a known background shows where nothing was drawn. Matrices, paths and cached bitmaps are made
 * with the flat GDI+ calls, carried in a Holder and deleted by the test itself. Empty wrappers are
 * passed in many places to pin down how failures are reported.
 */
#include <gtest/gtest.h>

#include "gdiplus/graphics.h"
#include "tests/gdiplus/wrapper_fixture.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

using namespace Gdiplus::DllExports;

// Any wrapper can carry a handle the library has no class for (matrices, paths).
struct Holder : GdipObject {
  // The handle is read back through GetNativeHandle, so no typed copy has to be kept here.
  void SetTypedHandle(void*) override {}
};

// A graphics on a bitmap image, with pixel reads.
class SurfaceTest : public Wrappers {
 protected:
  // The image must hold its bitmap before the graphics is created on it. A null scan0 makes GDI+
  // allocate the pixels itself.
  void SetUp() override {
    Wrappers::SetUp();
    Gdiplus::GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(120, 60, 0, PixelFormat32bppARGB, nullptr, &bitmap);
    image_.SetNativeHandle(bitmap);
    ASSERT_TRUE(graphics_.CreateFromImage(image_));
    pen_.Create(0xff000000, 1.0f);
    black_.Create(0xff000000);
  }
  // The graphics goes before the image it draws on, and the base fixture is torn down last.
  void TearDown() override {
    graphics_.Delete();
    image_.Dispose();
    pen_.Delete();
    black_.Delete();
    Wrappers::TearDown();
  }
  // Reads from the image's bitmap, not from the graphics, so it shows what really reached the
  // surface. The colour stays 0 if the read fails.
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
  // The three getters run while this table is being built, so the status checked after the loop
  // comes from those calls.
  struct Case {
    const char* name;
    float value;
  } cases[] = {{"page scale", empty.GetPageScale()}, {"dpi x", empty.GetDpiX()}, {"dpi y", empty.GetDpiY()}};
  for (const Case& c : cases) EXPECT_EQ(c.value, 0.0f) << c.name;
  EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
  // With no graphics to ask, the colour passed in comes back unchanged, and only LastStatus tells
  // of the failure.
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
  // Points are converted in place: under the scale of 2, world (3, 4) becomes device (6, 8).
  ASSERT_TRUE(graphics_.TransformPoints(Gdiplus::CoordinateSpaceDevice, Gdiplus::CoordinateSpaceWorld, points));
  EXPECT_EQ(points[1].X, 6.0f);
  EXPECT_EQ(points[1].Y, 8.0f);
  Gdiplus::GpMatrix* raw = nullptr;
  GdipCreateMatrix(&raw);
  Holder matrix;
  matrix.SetNativeHandle(raw);
  ASSERT_TRUE(graphics_.GetTransform(matrix));
  // GetTransform fills the matrix it is given and keeps its handle, which is why a wrapper without
  // a matrix is refused below.
  EXPECT_EQ(matrix.GetNativeHandle(), raw);
  Gdiplus::REAL elements[6] = {};
  GdipGetMatrixElements(raw, elements);
  // Element 0 is the horizontal scale factor set at the start of the test.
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
  // Angles run clockwise from the right-hand side, so 0 to 90 degrees goes from (100, 25) down to
  // (50, 50).
  ASSERT_TRUE(graphics_.DrawArcI(pen_, 0, 0, 100, 50, 0.0f, 90.0f));
  // The lowest point of the arc may land on row 50 or 49 depending on rounding, so either is
  // accepted.
  EXPECT_EQ(Pixel(50, 50) == 0xff000000u || Pixel(50, 49) == 0xff000000u, true);
  // The leftmost point of the full ellipse lies outside the quarter drawn, so it must stay white.
  EXPECT_EQ(Pixel(0, 25), 0xffffffffu);
  graphics_.Clear();
  List<PointF> star;
  // The points are joined in this order into a five-pointed star whose edges cross. A ray to the
  // right from (60, 32) meets two edges, an even count, so alternate mode leaves it unfilled; from
  // (60, 10) it meets one.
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
  // A wrapper with no handle is refused for paths and regions alike.
  EXPECT_FALSE(graphics_.DrawPath(pen_, empty));
  EXPECT_FALSE(graphics_.FillRegion(black_, empty));
  GdipDeletePath(raw);
}

}  // namespace

namespace {

TEST_F(SurfaceTest, ImagesOnThreePointsAndCachedBitmaps) {
  graphics_.Clear();
  Image picture;
  fixtures::Bytes png = fixtures::Png(10, 10);
  ASSERT_TRUE(picture.LoadFromBytes(ByteSet(png.begin(), png.end())));
  // The points are where the picture's top-left, top-right and bottom-left corners go. Here 10 by
  // 10 is stretched to 100 by 50, so (90, 40) samples picture pixel (9, 8).
  ASSERT_TRUE(graphics_.DrawImagePoints(picture, 0, 0, 100, 0, 0, 50));
  EXPECT_EQ(Pixel(10, 10), 0xffff0000u);  // upright: red top-left quadrant
  EXPECT_EQ(Pixel(90, 40), 0xffffffffu);  // white bottom-right quadrant
  graphics_.Clear(0xff000000u);
  // The bottom-left corner moves to x = 20, so at row 45 the left edge lies at 20 * 45 / 50 = 18.
  // Pixel 2 is left of it and keeps the black background, while pixel 25 falls in the blue
  // lower-left quadrant.
  ASSERT_TRUE(graphics_.DrawImagePoints(picture, 0, 0, 100, 0, 20, 50));  // sheared to the right
  EXPECT_EQ(Pixel(2, 45), 0xff000000u);
  EXPECT_EQ(Pixel(25, 45), 0xff0000ffu);

  graphics_.Clear();
  Gdiplus::GpCachedBitmap* raw = nullptr;
  // A cached bitmap is prepared for a particular graphics, so the one that will draw it is passed
  // here.
  ASSERT_EQ(GdipCreateCachedBitmap(reinterpret_cast<Gdiplus::GpBitmap*>(picture.GetNativeHandle()),
                                   graphics_.TypedHandle, &raw),
            Gdiplus::Ok);
  Holder cached;
  cached.SetNativeHandle(raw);
  ASSERT_TRUE(graphics_.DrawCachedBitmap(cached, 10.7f, -3.9f));  // at (10, -3)
  EXPECT_EQ(Pixel(10, 0), 0xffff0000u);
  EXPECT_EQ(Pixel(9, 0), 0xffffffffu);
  // Shows that -3.9 is cut towards zero: surface row 1 is picture row 4, still red. Rounding down
  // to -4 would put blue row 5 here.
  EXPECT_EQ(Pixel(10, 1), 0xffff0000u);
  EXPECT_EQ(Pixel(10, 2), 0xff0000ffu);  // row 5 of the picture: its lower half
  GdipDeleteCachedBitmap(raw);
}

TEST_F(SurfaceTest, ClipStatesAndContainersThroughTheWrapper) {
  Graphics empty;
  RectF bounds = empty.GetClipBounds();
  EXPECT_EQ(bounds.Width, 0.0f);
  EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
  // Zero is the failure value for saved states and containers, so a real state must differ from
  // it.
  EXPECT_EQ(empty.Save(), 0u);
  EXPECT_EQ(empty.BeginContainer2(), 0u);

  ASSERT_TRUE(graphics_.SetClipRect(0, 0, 50, 50));
  ASSERT_TRUE(graphics_.SetClipRect(10, 10, 5, 5));  // replaces when the mode is omitted
  EXPECT_EQ(graphics_.GetClipBounds().X, 10.0f);
  // (30, 30) is inside the first clip but outside the second, so this would be visible if the two
  // had been united.
  EXPECT_FALSE(graphics_.IsVisiblePoint(30, 30));
  Region clip;
  // GetClip copies into an existing region, so the region must be created first; the uncreated one
  // below is refused.
  clip.Create();
  ASSERT_TRUE(graphics_.GetClip(clip));
  EXPECT_EQ(clip.GetBounds(graphics_).Width, 5.0f);
  Region none;
  EXPECT_FALSE(graphics_.GetClip(none));
  std::uint32_t state = graphics_.Save();
  ASSERT_NE(state, 0u);
  graphics_.ResetClip();
  EXPECT_TRUE(graphics_.IsVisiblePoint(30, 30));
  // Restoring brings back the 5 by 5 clip saved before ResetClip, which hides (30, 30) again.
  ASSERT_TRUE(graphics_.Restore(state));
  EXPECT_FALSE(graphics_.IsVisiblePoint(30, 30));
  EXPECT_TRUE(graphics_.Comment({}));
}

TEST_F(SurfaceTest, CharacterRangesAndDriverStrings) {
  Font font;
  ASSERT_TRUE(font.CreateByName("Arial", 12.0f, {}, 2));
  StringFormat format;
  format.Create();
  List<CharacterRange> ranges;
  ranges.Append(CharacterRange{0, 2});
  ranges.Append(CharacterRange{4, 2});
  format.SetMeasurableCharacterRanges(ranges);
  List<Region> regions;
  regions.Append(Region());
  // A count of -1 fails and leaves the caller's list alone, still holding its one region.
  EXPECT_FALSE(graphics_.MeasureCharacterRanges("abcdef", font, RectF{0, 0, 100, 20}, &format, -1, regions));
  EXPECT_EQ(regions.Count(), 1);
  // On success the list is resized to the count asked for, here from one region to two.
  ASSERT_TRUE(graphics_.MeasureCharacterRanges("abcdef", font, RectF{0, 0, 100, 20}, &format, 2, regions));
  ASSERT_EQ(regions.Count(), 2);
  RectF first = regions[1].GetBounds(graphics_), second = regions[2].GetBounds(graphics_);
  EXPECT_GT(first.Width, 0.0f);
  // The ranges cover "ab" and "ef". The unmeasured "cd" lies between them, so the second region
  // must start beyond the end of the first.
  EXPECT_GT(second.X, first.X + first.Width);
  StringFormat no_ranges;
  no_ranges.Create();
  // A count of 0 is a success, unlike -1, and empties the list.
  EXPECT_TRUE(graphics_.MeasureCharacterRanges("abc", font, RectF{0, 0, 100, 20}, &no_ranges, 0, regions));
  EXPECT_TRUE(regions.IsEmpty());

  graphics_.Clear();
  List<PointF> positions;
  positions.Append(PointF{5, 20});
  EXPECT_FALSE(graphics_.DrawDriverString("Hi", font, black_, positions));  // two units, one position
  EXPECT_EQ(LastStatus, Gdiplus::InvalidParameter);
  positions.Append(PointF{40, 20});
  ASSERT_TRUE(graphics_.DrawDriverString("Hi", font, black_, positions));
  RectF measured{};
  // The zero-sized layout rectangle does not limit the text: a real width is still measured.
  ASSERT_TRUE(graphics_.MeasureString("Hi", font, RectF{0, 0, 0, 0}, nullptr, measured));
  EXPECT_GT(measured.Width, 0.0f);
}

}  // namespace
