// What a pen's caps, alignment, compound bands and one-pixel width put on the pixels.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/platform/gdiplus/flat_fixture.h"

namespace {

using namespace flat_fixture;

class PenStroke : public GdiplusStarted {
 protected:
  // Anything but opaque white counts, so a pixel that antialiasing has only tinted is inked too.
  bool Inked(int x, int y) { return PixelAt(x, y) != 0xffffffffu; }
  int InkedCount(int width, int height) {
    int inked = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) inked += Inked(x, y);
    return inked;
  }
  // Draws with a black pen of `width` after `set_up` has set it, on a white 40 x 30 canvas.
  void Stroke(REAL width, const std::function<void(GpPen*)>& set_up,
              const std::function<void(GpGraphics*, GpPen*)>& draw, bool smooth = true) {
    // The canvas stays open so that the caller can read its pixels. Tests that stroke in a loop
    // call ReleaseCanvas before the next stroke.
    GpGraphics* g = Canvas(40, 30);
    if (smooth) GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    GpPen* pen = nullptr;
    GdipCreatePen1(0xff000000, width, UnitWorld, &pen);
    set_up(pen);
    draw(g, pen);
    GdipDeletePen(pen);
  }
};

// A line takes one pixel per step along its longer axis, both ends included: from (0, 0) to (8, 4)
// that is 8 + 1 = 9, and from (2, 1) to (5, 13) it is 12 + 1 = 13.
TEST_F(PenStroke, AnAliasedOnePixelLineInksOnePixelPerStep) {
  struct Case {
    const char* name;
    REAL x1, y1, x2, y2;
    int pixels;
  } cases[] = {
      {"shallow diagonal", 0, 0, 8, 4, 9},
      {"steep diagonal", 2, 1, 5, 13, 13},
      {"45 degrees", 1, 1, 11, 11, 11},
      {"horizontal", 3, 5, 12, 5, 10},
      {"vertical, upwards", 4, 22, 4, 0, 23},
      {"leftwards", 30, 7, 8, 7, 23},
      {"long diagonal", 0, 0, 22, 11, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stroke(1, [](GpPen*) {}, [&](GpGraphics* g, GpPen* pen) { GdipDrawLine(g, pen, c.x1, c.y1, c.x2, c.y2); },
           false);
    // The whole canvas is counted, so doubled pixels at the steps or stray ones elsewhere fail as
    // well as gaps.
    EXPECT_EQ(InkedCount(40, 30), c.pixels);
    EXPECT_TRUE(Inked(static_cast<int>(c.x1), static_cast<int>(c.y1)));
    EXPECT_TRUE(Inked(static_cast<int>(c.x2), static_cast<int>(c.y2)));
    ReleaseCanvas();
  }
}

// Half of the pen's width is 2, so a cap that sticks out covers x from 8 to 10 at the start or
// from 30 to 32 at the end. The two probes lie in those stretches, on the line's axis.
TEST_F(PenStroke, EachEndGetsItsOwnCap) {
  struct Case {
    const char* name;
    GpLineCap start, end;
    bool before_start, after_end;  // ink 2 pixels beyond each end of a 4-wide line
  } cases[] = {
      {"flat, flat", LineCapFlat, LineCapFlat, false, false},
      {"flat, square", LineCapFlat, LineCapSquare, false, true},
      {"square, flat", LineCapSquare, LineCapFlat, true, false},
      {"round, triangle", LineCapRound, LineCapTriangle, true, true},
      {"round anchor, flat", LineCapRoundAnchor, LineCapFlat, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stroke(
        4, [&](GpPen* pen) { GdipSetPenStartCap(pen, c.start), GdipSetPenEndCap(pen, c.end); },
        [](GpGraphics* g, GpPen* pen) { GdipDrawLine(g, pen, 10, 15, 30, 15); });
    EXPECT_TRUE(Inked(20, 15));
    EXPECT_EQ(Inked(8, 15), c.before_start);
    EXPECT_EQ(Inked(31, 15), c.after_end);
    ReleaseCanvas();
  }
}

// Under source-copy compositing a capped line replaces only the pixels it covers.
TEST_F(PenStroke, CapsUnderSourceCopyLeaveTheRestAlone) {
  // The pen is half-transparent black. Source-copy stores its colour with the alpha as it is;
  // blending over white would give an opaque grey instead. The far pixels must still be opaque
  // white, which they would lose if an empty layer were copied along with the line.
  Stroke(
      4, [](GpPen* pen) { GdipSetPenEndCap(pen, LineCapTriangle), GdipSetPenColor(pen, 0x80000000u); },
      [](GpGraphics* g, GpPen* pen) {
        GdipSetCompositingMode(g, CompositingModeSourceCopy);
        GdipDrawLine(g, pen, 10, 15, 30, 15);
      });
  EXPECT_EQ(PixelAt(20, 15), 0x80000000u);
  EXPECT_EQ(PixelAt(5, 5), 0xffffffffu);
  EXPECT_EQ(PixelAt(35, 25), 0xffffffffu);
  ReleaseCanvas();
}

// With the edge at x = 10 and a width of 4, a centred pen covers 8 to 12 and an inset one 10 to
// 14. Column 8 is therefore inked only when centred, column 11 both times.
TEST_F(PenStroke, InsetPensStayInsideClosedShapes) {
  struct Case {
    const char* name;
    std::function<void(GpGraphics*, GpPen*)> draw;
    int outside_x, inside_x;  // on row 15, across the shape's left edge at x = 10
  } cases[] = {
      {"ellipse", [](GpGraphics* g, GpPen* p) { GdipDrawEllipse(g, p, 10, 5, 20, 20); }, 8, 11},
      {"rectangle", [](GpGraphics* g, GpPen* p) { GdipDrawRectangle(g, p, 10, 5, 20, 20); }, 8, 11},
      {"polygon",
       [](GpGraphics* g, GpPen* p) {
         const GpPointF points[] = {{10, 5}, {30, 5}, {30, 25}, {10, 25}};
         GdipDrawPolygon(g, p, points, 4);
       },
       8, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (GpPenAlignment alignment : {PenAlignmentCenter, PenAlignmentInset}) {
      Stroke(4, [&](GpPen* pen) { GdipSetPenMode(pen, alignment); }, c.draw);
      EXPECT_EQ(Inked(c.outside_x, 15), alignment == PenAlignmentCenter);
      EXPECT_TRUE(Inked(c.inside_x, 15));
      ReleaseCanvas();
    }
  }
}

TEST_F(PenStroke, CompoundBandsLeaveGapsAcrossTheWidth) {
  // Fractions of the width, in pairs of start and end. For a width of 10 around y = 15 the bands
  // cover 10 to 13 and 17 to 20, with a gap from 13 to 17, so rows 11, 15 and 19 fall in a band,
  // the gap and a band.
  const REAL bands[] = {0, 0.3f, 0.7f, 1};
  struct Case {
    const char* name;
    std::function<void(GpGraphics*, GpPen*)> draw;
  } cases[] = {
      {"line", [](GpGraphics* g, GpPen* p) { GdipDrawLine(g, p, 2, 15, 38, 15); }},
      {"rectangle's top edge", [](GpGraphics* g, GpPen* p) { GdipDrawRectangle(g, p, 2, 15, 36, 12); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stroke(10, [&](GpPen* pen) { GdipSetPenCompoundArray(pen, bands, 4); }, c.draw);
    EXPECT_TRUE(Inked(20, 11));   // the band on one side
    EXPECT_FALSE(Inked(20, 15));  // the gap in the middle
    EXPECT_TRUE(Inked(20, 19));   // the band on the other
    ReleaseCanvas();
  }
}

}  // namespace
