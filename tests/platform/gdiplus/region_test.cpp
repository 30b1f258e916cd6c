// Regions and clips under rotations and skews keep their whole area in device space; every
// combine mode joins a clip or region with another area as it says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/gdiplus/flat_fixture.h"

namespace {

using namespace flat_fixture;

// Translated by (20, 5), then turned 45 degrees: the 10 x 10 square becomes a diamond
// 14.1 wide with its top corner at (20, 5).
GpMatrix* Turned() {
  // The matrix gives x' = c(x - y) + 20 and y' = c(x + y) + 5 with c about 0.707. So (10, 0) goes
  // to (27.07, 12.07), (0, 10) to (12.93, 12.07) and (10, 10) to (20, 19.14). The whole diamond
  // fits the 40 x 40 canvas. The caller deletes the matrix.
  const REAL c = std::sqrt(0.5f);
  GpMatrix* m = nullptr;
  GdipCreateMatrix2(c, c, -c, c, 20, 5, &m);
  return m;
}

GpMatrix* Skewed() {
  GpMatrix* m = nullptr;
  // With the offset, the corner (10, 10) lands on (25, 15), so the shape spans x 5 to 25 and y 5
  // to 15, inside the canvas.
  GdipCreateMatrix2(1, 0, 1, 1, 5, 5, &m);  // x' = x + y: a parallelogram of area 100
  return m;
}

class RotatedClip : public GdiplusStarted {
 protected:
  // Counts pixels that are exactly opaque black, so a blended edge pixel is left out. The fixed 40
  // x 40 range must match the size passed to Canvas.
  int InkedPixels() {
    int inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) inked += PixelAt(x, y) == 0xff000000u;
    return inked;
  }
  // The rectangle is in world units and runs from -100 to 200 both ways, which still covers the
  // canvas after either transform. What ends up black is therefore decided by the clip alone.
  void FillAll(GpGraphics* g) {
    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xff000000, &black);
    GdipFillRectangleI(g, reinterpret_cast<GpBrush*>(black), -100, -100, 300, 300);
    GdipDeleteBrush(reinterpret_cast<GpBrush*>(black));
  }
};

TEST_F(RotatedClip, ClipsKeepTheirWholeAreaUnderTheTransform) {
  struct Case {
    const char* name;
    GpMatrix* (*transform)();
    bool by_path;
  } cases[] = {
      {"rectangle, turned", Turned, false},
      {"path, turned", Turned, true},
      {"rectangle, skewed", Skewed, false},
      {"path, skewed", Skewed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpGraphics* g = Canvas(40, 40);
    GpMatrix* m = c.transform();
    // The transform has to be set before the clip, because the clip rectangle or path is given in
    // world units and mapped by the transform in force at that moment.
    ASSERT_EQ(GdipSetWorldTransform(g, m), Ok);
    if (c.by_path) {
      GpPath* path = nullptr;
      GdipCreatePath(FillModeAlternate, &path);
      GdipAddPathRectangle(path, 0, 0, 10, 10);
      ASSERT_EQ(GdipSetClipPath(g, path, CombineModeReplace), Ok);
      GdipDeletePath(path);
    } else {
      ASSERT_EQ(GdipSetClipRect(g, 0, 0, 10, 10, CombineModeReplace), Ok);
    }
    RectF bounds{};
    ASSERT_EQ(GdipGetClipBounds(g, &bounds), Ok);  // in world units: about the square itself
    EXPECT_NEAR(bounds.X, 0, 1.5);
    EXPECT_NEAR(bounds.Width, 10, 3);
    EXPECT_NEAR(bounds.Height, 10, 3);
    GpRegion* clip = nullptr;
    GdipCreateRegion(&clip);
    ASSERT_EQ(GdipGetClip(g, clip), Ok);
    RectF clip_bounds{};
    // Passing g makes the bounds come back through its world transform, so the width is again
    // about 10 rather than the 14.14 or 20 of the device shape.
    GdipGetRegionBounds(clip, g, &clip_bounds);
    EXPECT_NEAR(clip_bounds.Width, 10, 3);
    GdipDeleteRegion(clip);
    BOOL visible = FALSE;
    ASSERT_EQ(GdipIsVisibleRect(g, 8, 8, 1, 1, &visible), Ok);  // the far corner of the square
    EXPECT_TRUE(visible);
    FillAll(g);
    // Both matrices have determinant 1, so the 10 x 10 square keeps an area of 100 pixels. The
    // margin of 16 allows for pixels along slanted edges. A clip cut to an upright box would miss
    // it: the skewed shape's box is 20 x 10, or 200 pixels.
    EXPECT_NEAR(InkedPixels(), 100, 16);
    GdipDeleteMatrix(m);
    ReleaseCanvas();
  }
}

TEST_F(RotatedClip, TransformRegionSizesTheResultInItsNewSpace) {
  GpGraphics* g = Canvas(40, 40);
  RectF square{0, 0, 10, 10};
  GpRegion* region = nullptr;
  ASSERT_EQ(GdipCreateRegionRect(&square, &region), Ok);
  GpMatrix* m = Turned();
  ASSERT_EQ(GdipTransformRegion(region, m), Ok);
  RectF bounds{};
  ASSERT_EQ(GdipGetRegionBounds(region, g, &bounds), Ok);
  // The test sets no world transform on g, so these bounds are in the region's new space. The
  // leftmost corner is the image of (0, 10), at 20 - 7.07 = 12.93, and the diagonal of the square
  // gives 14.14 both ways.
  EXPECT_NEAR(bounds.X, 20 - 7.07, 1.5);
  EXPECT_NEAR(bounds.Y, 5, 1.5);
  EXPECT_NEAR(bounds.Width, 14.14, 2);
  EXPECT_NEAR(bounds.Height, 14.14, 2);
  GdipDeleteMatrix(m);
  GdipDeleteRegion(region);
}

// The square A (0..20) combined with the square B (10..30) by each mode: which of the
// parts A only, both, B only and neither are inside, probed at one pixel each.
struct CombineCase {
  const char* name;
  CombineMode mode;
  bool a_only, both, b_only, neither;
};
// The existing area is A and the newly passed one is B, which matters for the two one-sided modes:
// exclude leaves A without B, complement leaves B without A.
const CombineCase kCombineCases[] = {
    {"replace", CombineModeReplace, false, true, true, false},
    {"intersect", CombineModeIntersect, false, true, false, false},
    {"union", CombineModeUnion, true, true, true, false},
    {"xor", CombineModeXor, true, false, true, false},
    {"exclude", CombineModeExclude, true, false, false, false},
    {"complement", CombineModeComplement, false, false, true, false},
};
// The order must follow the four flags of CombineCase: (5, 5) lies in A only, (15, 15) in both,
// (25, 25) in B only and (35, 5) in neither.
const Point kProbes[4] = {{5, 5}, {15, 15}, {25, 25}, {35, 5}};

std::vector<bool> Expected(const CombineCase& c) { return {c.a_only, c.both, c.b_only, c.neither}; }

// SquarePath(10) covers 10 to 30 both ways, which is B. The caller deletes the path.
GpPath* SquarePath(REAL at) {
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
  GdipAddPathRectangle(path, at, at, 20, 20);
  return path;
}

TEST_F(RotatedClip, EveryCombineModeJoinsTheClipWithTheNewArea) {
  enum By { kRect, kRectI, kPath, kRegion };
  for (By by : {kRect, kRectI, kPath, kRegion}) {
    for (const CombineCase& c : kCombineCases) {
      // The trace shows the enum as its number, from 0 for kRect to 3 for kRegion.
      SCOPED_TRACE(std::string(c.name) + " by " + std::to_string(by));
      GpGraphics* g = Canvas(40, 40);
      ASSERT_EQ(GdipSetClipRectI(g, 0, 0, 20, 20, CombineModeReplace), Ok);
      GpPath* path = SquarePath(10);
      GpRegion* region = nullptr;
      GdipCreateRegionPath(path, &region);
      Status status = by == kRect    ? GdipSetClipRect(g, 10, 10, 20, 20, c.mode)
                      : by == kRectI ? GdipSetClipRectI(g, 10, 10, 20, 20, c.mode)
                      : by == kPath  ? GdipSetClipPath(g, path, c.mode)
                                     : GdipSetClipRegion(g, region, c.mode);
      // The status is checked after these deletions, so a failed call does not leak the path or
      // region. The probes below also show that the clip does not depend on either object once it
      // is set.
      GdipDeletePath(path);
      GdipDeleteRegion(region);
      ASSERT_EQ(status, Ok);
      std::vector<bool> visible;
      for (const Point& p : kProbes) {
        BOOL inside = FALSE;
        GdipIsVisiblePointI(g, p.X, p.Y, &inside);
        visible.push_back(inside != FALSE);
      }
      // The hit test and the fill are compared separately, since a clip could answer point queries
      // correctly and still paint the wrong pixels.
      EXPECT_EQ(visible, Expected(c)) << "visibility";
      FillAll(g);
      std::vector<bool> inked;
      for (const Point& p : kProbes) inked.push_back(PixelAt(p.X, p.Y) == 0xff000000u);
      EXPECT_EQ(inked, Expected(c)) << "filled pixels";
      ReleaseCanvas();
    }
  }
}

TEST_F(RotatedClip, EveryCombineModeJoinsARegionWithAnother) {
  enum By { kRect, kPath, kRegion };
  // One canvas serves the whole loop because nothing is drawn; g is just the graphics that the
  // point queries ask for.
  GpGraphics* g = Canvas(40, 40);
  for (By by : {kRect, kPath, kRegion}) {
    for (const CombineCase& c : kCombineCases) {
      SCOPED_TRACE(std::string(c.name) + " by " + std::to_string(by));
      RectF a{0, 0, 20, 20}, b{10, 10, 20, 20};
      GpRegion* region = nullptr;
      // The region is rebuilt as A for each case, since combining changes it in place.
      ASSERT_EQ(GdipCreateRegionRect(&a, &region), Ok);
      GpPath* path = SquarePath(10);
      GpRegion* other = nullptr;
      GdipCreateRegionRect(&b, &other);
      Status status = by == kRect   ? GdipCombineRegionRect(region, &b, c.mode)
                      : by == kPath ? GdipCombineRegionPath(region, path, c.mode)
                                    : GdipCombineRegionRegion(region, other, c.mode);
      ASSERT_EQ(status, Ok);
      std::vector<bool> inside;
      for (const Point& p : kProbes) {
        BOOL in = FALSE;
        GdipIsVisibleRegionPointI(region, p.X, p.Y, g, &in);
        inside.push_back(in != FALSE);
      }
      EXPECT_EQ(inside, Expected(c));
      GdipDeletePath(path);
      GdipDeleteRegion(other);
      GdipDeleteRegion(region);
    }
  }
}

}  // namespace
