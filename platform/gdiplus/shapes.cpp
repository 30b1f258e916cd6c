// Arcs, pies, Bézier curves, cardinal splines, polygons, rectangle lists and paths,
// and conversions of points between coordinate spaces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::FiniteValues;
using gdiplus::Graphics;
using gdiplus::Live;
using gdiplus::Path;

namespace {

// Common point form for the shapes below: the float and integer entry points both convert to it,
// so each path builder exists once and computes in double.
struct P {
  double x, y;
};

// Copies the caller's array into doubles, which hold both float and 32-bit integer coordinates
// exactly. It reads points[0] to points[count - 1] without checks, so callers reject a null
// pointer and too small a count first.
template <class PointT>
std::vector<P> PointsOf(const PointT* points, INT count) {
  std::vector<P> out;
  for (INT i = 0; i < count; ++i) out.push_back({static_cast<double>(points[i].X), static_cast<double>(points[i].Y)});
  return out;
}

// Lets the callers refuse a whole point list over one NaN or infinity before any of it reaches
// cairo. An empty list passes, which is why the minimum count is tested separately.
bool AllFinite(const std::vector<P>& points) {
  for (const P& p : points)
    if (!FiniteValues({p.x, p.y})) return false;
  return true;
}

// The parameter of the point at `degrees` on the ellipse with half-axes a and b.
double EllipseParameter(double degrees, double a, double b) {
  double theta = degrees * M_PI / 180.0;
  double turns = std::floor(degrees / 360.0);  // keep whole turns so sweeps stay ordered
  // An angle measured from the centre is not the parameter of a stretched circle, so each axis is
  // weighted before atan2. With a = 2, b = 1 and 45 degrees this is atan2(2, 1), about 63.4
  // degrees; the point (2 cos t, sin t) is then (0.894, 0.894), which does lie on the 45 degree
  // ray.
  double t = std::atan2(a * std::sin(theta), b * std::cos(theta));
  // atan2 answers in -pi to pi; moving negative results up by a full turn makes the value
  // comparable with the whole turns added next. For -90 degrees, turns is -1 and t becomes 3pi/2,
  // so the result is -pi/2.
  if (t < 0) t += 2 * M_PI;
  return t + turns * 2 * M_PI;
}

// Adds the arc; `connect` draws a line to its start from the current point.
void ArcPath(cairo_t* cr, double x, double y, double width, double height, double start, double sweep,
             bool connect) {
  double a = width / 2, b = height / 2;
  // A sweep of more than one turn is cut to exactly one, so 400 becomes 360 and -400 becomes -360.
  // The exact comparison with 360 further down relies on this assignment.
  if (std::fabs(sweep) >= 360) sweep = sweep > 0 ? 360 : -360;
  // The end is converted as an absolute angle, not as a converted sweep, because the mapping is
  // not linear unless a equals b. On a circle, start 350 and sweep 20 give the parameters of 350
  // and 370 degrees, so the end stays ahead of the start.
  double t0 = EllipseParameter(start, a, b), t1 = EllipseParameter(start + sweep, a, b);
  // The end parameter has to lie on the side of t0 that the sweep points to, since the sign of the
  // sweep also picks the cairo call below.
  if (sweep > 0 && t1 < t0) t1 += 2 * M_PI;
  if (sweep < 0 && t1 > t0) t1 -= 2 * M_PI;
  // For a full turn, start and end are the same point on the ellipse, so the end is set from t0
  // directly instead of trusting two separately rounded angles to differ by one turn.
  if (std::fabs(sweep) == 360) t1 = t0 + (sweep > 0 ? 2 * M_PI : -2 * M_PI);
  // The unit circle is drawn under a translated and scaled matrix, which turns it into the
  // ellipse. Cairo transforms points as they are added and does not keep the path in the saved
  // state, so the restore below drops the scale but keeps the arc. Without the restore, later
  // drawing on this context would be stretched too.
  cairo_save(cr);
  cairo_translate(cr, x + a, y + b);
  // Both half-axes must be non-zero here: a zero scale is a matrix cairo cannot invert, and it
  // puts the context into an error state. ValidEllipse rules that out for the callers.
  cairo_scale(cr, a, b);
  // cairo_arc joins an existing current point to the start of the arc with a line. A new sub-path
  // suppresses that for plain arcs, while pies want the line as their first radius.
  if (!connect) cairo_new_sub_path(cr);
  if (sweep >= 0)
    cairo_arc(cr, 0, 0, 1, t0, t1);
  else
    cairo_arc_negative(cr, 0, 0, 1, t0, t1);
  cairo_restore(cr);
}

// The size test is strict, so zero and negative widths or heights are refused along with
// non-finite values. The angles may be any finite number.
bool ValidEllipse(double x, double y, double width, double height, double start, double sweep) {
  return FiniteValues({x, y, width, height, start, sweep}) && width > 0 && height > 0;
}

// Cardinal spline through the points as Bézier segments [first, first + segments).
void CurvePath(cairo_t* cr, const std::vector<P>& p, bool closed, int first, int segments, double tension) {
  int n = static_cast<int>(p.size());
  auto at = [&](int i) {
    // The remainder of a negative number is negative in C++, hence the added n: with four points,
    // index -1 becomes 3. This lets the first and last segments of a closed curve see across the
    // seam.
    if (closed) return p[((i % n) + n) % n];
    // An open curve has no neighbour beyond its ends, so the end point stands in for it. Index -1
    // reads point 0 and index n reads point n - 1.
    return p[i < 0 ? 0 : (i >= n ? n - 1 : i)];
  };
  // A cubic Bézier's control point lies a third of the tangent away from its end, so the division
  // by 3 turns the tension into that distance. At 0.5, k is 1/6.
  double k = tension / 3.0;
  cairo_move_to(cr, at(first).x, at(first).y);
  for (int i = first; i < first + segments; ++i) {
    P a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    // For an open curve through (0, 0), (6, 0), (12, 6) with tension 0.5, the first segment has a
    // = b = (0, 0), c = (6, 0) and d = (12, 6). Its control points come out as (1, 0) and (4, -1).
    cairo_curve_to(cr, b.x + k * (c.x - a.x), b.y + k * (c.y - a.y), c.x - k * (d.x - b.x), c.y - k * (d.y - b.y),
                   c.x, c.y);
  }
  // The last segment has already returned to the first point when all n segments were drawn;
  // closing makes cairo put a line join there instead of two caps.
  if (closed) cairo_close_path(cr);
}

// Reads p[0] unconditionally, so the list must hold at least one point. The closing edge comes
// from cairo_close_path, and the first point need not be repeated at the end.
void PolygonPath(cairo_t* cr, const std::vector<P>& p) {
  cairo_move_to(cr, p[0].x, p[0].y);
  for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
  cairo_close_path(cr);
}

}  // namespace

// Replays a recorded path into cairo in the order it was built. Move and Line use the first two
// numbers of a segment, Curve uses six and Close uses none. Line and Curve continue from cairo's
// current point, so a figure has to begin with a Move, which ContinueAt records.
void gdiplus::AppendPath(cairo_t* cr, const Path& path) {
  for (const Path::Segment& s : path.segments) {
    switch (s.step) {
      case Path::Step::Move: cairo_move_to(cr, s.points[0], s.points[1]); break;
      case Path::Step::Line: cairo_line_to(cr, s.points[0], s.points[1]); break;
      case Path::Step::Curve:
        cairo_curve_to(cr, s.points[0], s.points[1], s.points[2], s.points[3], s.points[4], s.points[5]);
        break;
      case Path::Step::Close: cairo_close_path(cr); break;
    }
  }
}

namespace {

// Shared by every curve-drawing entry point. Offset and segments choose a stretch of an open
// curve; for a closed one the values passed in are replaced.
template <class PointT>
Status StrokeCurve(GpGraphics* graphics, GpPen* pen, const PointT* points, INT count, bool closed, INT offset,
                   INT segments, REAL tension) {
  // A closed curve needs three points and an open one two. Testing this first also keeps PointsOf
  // from reading through a null pointer.
  if (points == nullptr || count < (closed ? 3 : 2) || !std::isfinite(tension)) return InvalidParameter;
  std::vector<P> p = PointsOf(points, count);
  if (!AllFinite(p)) return InvalidParameter;
  // A closed curve has as many segments as points, the last one leading back to the first point,
  // and is drawn whole.
  if (closed) segments = count, offset = 0;
  // An open curve of n points has n - 1 segments. With four points, offset 1 and segments 2 is
  // accepted (3 <= 3), while offset 2 and segments 2 is refused.
  if (offset < 0 || segments < 1 || offset + segments > count - (closed ? 0 : 1)) return InvalidParameter;
  // The full point list goes to CurvePath even for a partial curve, so the stretch keeps the
  // tangents it has within the whole curve. The lambda refers to locals of this function, so it
  // must run before StrokeShape returns and must not be stored.
  return gdiplus::StrokeShape(graphics, pen, [&](cairo_t* cr) { CurvePath(cr, p, closed, offset, segments, tension); });
}

// The filled outline is the full closed spline, built with the same CurvePath call as a closed
// stroke, so fill and outline agree for equal points and tension.
template <class PointT>
Status FillCurve(GpGraphics* graphics, GpBrush* brush, const PointT* points, INT count, REAL tension,
                 GpFillMode mode) {
  if (points == nullptr || count < 3 || !std::isfinite(tension)) return InvalidParameter;
  std::vector<P> p = PointsOf(points, count);
  if (!AllFinite(p)) return InvalidParameter;
  return gdiplus::FillShape(graphics, brush, mode,
                            [&](cairo_t* cr) { CurvePath(cr, p, true, 0, count, tension); });
}

template <class PointT>
Status StrokeBeziers(GpGraphics* graphics, GpPen* pen, const PointT* points, INT count) {
  // One start point plus three points per curve: counts 4, 7 and 10 pass, 5 and 6 do not.
  if (points == nullptr || count < 4 || (count - 1) % 3 != 0) return InvalidParameter;
  std::vector<P> p = PointsOf(points, count);
  if (!AllFinite(p)) return InvalidParameter;
  return gdiplus::StrokeShape(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, p[0].x, p[0].y);
    // Each curve starts where the previous one ended. With 7 points, i takes the values 1 and 4,
    // giving curves that end at p[3] and p[6].
    for (INT i = 1; i + 2 < count; i += 3) cairo_curve_to(cr, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
  });
}

template <class PointT>
Status StrokePolygon(GpGraphics* graphics, GpPen* pen, const PointT* points, INT count) {
  // Two points are enough for an outline, which goes out and back along one line. Filling asks for
  // three because two enclose no area.
  if (points == nullptr || count < 2) return InvalidParameter;
  std::vector<P> p = PointsOf(points, count);
  if (!AllFinite(p)) return InvalidParameter;
  return gdiplus::StrokeShape(graphics, pen, [&](cairo_t* cr) { PolygonPath(cr, p); });
}

template <class PointT>
Status FillPolygon(GpGraphics* graphics, GpBrush* brush, const PointT* points, INT count, GpFillMode mode) {
  if (points == nullptr || count < 3 || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
  std::vector<P> p = PointsOf(points, count);
  if (!AllFinite(p)) return InvalidParameter;
  return gdiplus::FillShape(graphics, brush, mode, [&](cairo_t* cr) { PolygonPath(cr, p); });
}

// Puts all rectangles into one path and strokes them together. A rectangle with a non-finite value
// is skipped and the others are still drawn, unlike the point lists above, where one bad value
// refuses the call.
template <class RectT>
Status StrokeRectangles(GpGraphics* graphics, GpPen* pen, const RectT* rects, INT count) {
  if (rects == nullptr || count <= 0) return InvalidParameter;
  return gdiplus::StrokeShape(graphics, pen, [&](cairo_t* cr) {
    for (INT i = 0; i < count; ++i)
      if (FiniteValues({static_cast<double>(rects[i].X), static_cast<double>(rects[i].Y),
                        static_cast<double>(rects[i].Width), static_cast<double>(rects[i].Height)}))
        cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
  });
}

template <class RectT>
Status FillRectangles(GpGraphics* graphics, GpBrush* brush, const RectT* rects, INT count) {
  if (rects == nullptr || count <= 0) return InvalidParameter;
  // Rectangles with positive sizes all run in the same direction, so under the winding rule an
  // area covered twice counts 2 and stays filled. The alternate rule would leave a hole where two
  // rectangles overlap.
  return gdiplus::FillShape(graphics, brush, FillModeWinding, [&](cairo_t* cr) {
    // Empty and negative sizes are passed over one by one, without failing the call. The size test
    // also keeps the directions uniform, which the winding rule above depends on.
    for (INT i = 0; i < count; ++i)
      if (rects[i].Width > 0 && rects[i].Height > 0 &&
          FiniteValues({static_cast<double>(rects[i].X), static_cast<double>(rects[i].Y),
                        static_cast<double>(rects[i].Width), static_cast<double>(rects[i].Height)}))
        cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
  });
}

// World to page is the world transform; page to device the page unit and scale.
bool SpaceMatrix(const Graphics& g, GpCoordinateSpace destination, GpCoordinateSpace source, cairo_matrix_t* out) {
  auto rank = [](GpCoordinateSpace space) { return static_cast<int>(space); };
  if (rank(destination) < 0 || rank(destination) > 2 || rank(source) < 0 || rank(source) > 2) return false;
  // With UnitWorld the page scale is used alone; other units are first converted to pixels at the
  // resolution of the graphics object.
  double page = g.page_unit == UnitWorld ? g.page_scale : g.page_scale * gdiplus::UnitToPixels(g.page_unit, g.dpi);
  cairo_matrix_t steps[2];
  steps[0] = g.world;
  cairo_matrix_init_scale(&steps[1], page, page);
  cairo_matrix_init_identity(out);
  int low = std::min(rank(source), rank(destination)), high = std::max(rank(source), rank(destination));
  // Step i leads from space i to space i + 1, and appending keeps that order: with a world shift
  // of 10 and a page factor of 2, x = 5 becomes 15 and then 30. The reverse order would give 20.
  // Equal spaces run no step and leave the identity.
  for (int i = low; i < high; ++i) gdiplus::MultiplyMatrix(*out, steps[i], MatrixOrderAppend);
  // The chain was built upwards, so a downward conversion needs its inverse. From space 2 to space
  // 1 that is the inverse of the page scale alone. A singular matrix, such as one from a page
  // scale of 0, makes this fail.
  if (rank(destination) < rank(source)) return cairo_matrix_invert(out) == CAIRO_STATUS_SUCCESS;
  return true;
}

}  // namespace

// Generates a float entry point and an integer one that forwards to it, so validation lives in the
// float version. Body is pasted into the lambda and can use cr and the parameter names. Commas in
// Body must stay inside parentheses, or the preprocessor splits it into more arguments.
#define TAVREL_ARC_PAIR(Name, NameI, Body)                                                                  \
  Status WINAPI Gdiplus::DllExports::Name(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width,     \
                                          REAL height, REAL start, REAL sweep) {                           \
    if (!ValidEllipse(x, y, width, height, start, sweep)) return InvalidParameter;                         \
    return gdiplus::StrokeShape(graphics, pen, [&](cairo_t* cr) { Body; });                                \
  }                                                                                                         \
  Status WINAPI Gdiplus::DllExports::NameI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width,       \
                                           INT height, REAL start, REAL sweep) {                           \
    return Name(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),        \
                static_cast<REAL>(height), start, sweep);                                                   \
  }

// The arc is left open. The pie moves to the centre first, lets ArcPath draw the first radius as
// its connecting line, and gets the second radius from closing the path.
TAVREL_ARC_PAIR(GdipDrawArc, GdipDrawArcI, ArcPath(cr, x, y, width, height, start, sweep, false))
TAVREL_ARC_PAIR(GdipDrawPie, GdipDrawPieI,
                cairo_move_to(cr, x + width / 2.0, y + height / 2.0);
                ArcPath(cr, x, y, width, height, start, sweep, true); cairo_close_path(cr))
#undef TAVREL_ARC_PAIR

Status WINAPI Gdiplus::DllExports::GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width,
                                               REAL height, REAL start, REAL sweep) {
  if (!ValidEllipse(x, y, width, height, start, sweep)) return InvalidParameter;
  return gdiplus::FillShape(graphics, brush, FillModeAlternate, [&](cairo_t* cr) {
    // The centre must become the current point before ArcPath runs with connect set, because that
    // line and the closing line form the two straight edges of the slice.
    cairo_move_to(cr, x + width / 2.0, y + height / 2.0);
    ArcPath(cr, x, y, width, height, start, sweep, true);
    cairo_close_path(cr);
  });
}

Status WINAPI Gdiplus::DllExports::GdipFillPieI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width,
                                                INT height, REAL start, REAL sweep) {
  return GdipFillPie(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                     static_cast<REAL>(height), start, sweep);
}

Status WINAPI Gdiplus::DllExports::GdipDrawBezier(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2,
                                                  REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  // Four points meet the count rule in StrokeBeziers, leaving non-finite coordinates as what it
  // can still refuse among them.
  const PointF points[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  return StrokeBeziers(graphics, pen, points, 4);
}

Status WINAPI Gdiplus::DllExports::GdipDrawBezierI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2,
                                                   INT x3, INT y3, INT x4, INT y4) {
  const Point points[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  return StrokeBeziers(graphics, pen, points, 4);
}

Status WINAPI Gdiplus::DllExports::GdipDrawBeziers(GpGraphics* graphics, GpPen* pen, const GpPointF* points,
                                                   INT count) {
  return StrokeBeziers(graphics, pen, points, count);
}
Status WINAPI Gdiplus::DllExports::GdipDrawBeziersI(GpGraphics* graphics, GpPen* pen, const GpPoint* points,
                                                    INT count) {
  return StrokeBeziers(graphics, pen, points, count);
}
Status WINAPI Gdiplus::DllExports::GdipDrawRectangles(GpGraphics* graphics, GpPen* pen, const GpRectF* rects,
                                                      INT count) {
  return StrokeRectangles(graphics, pen, rects, count);
}
Status WINAPI Gdiplus::DllExports::GdipDrawRectanglesI(GpGraphics* graphics, GpPen* pen, const GpRect* rects,
                                                       INT count) {
  return StrokeRectangles(graphics, pen, rects, count);
}
Status WINAPI Gdiplus::DllExports::GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width,
                                                    INT height) {
  return GdipDrawEllipse(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}
Status WINAPI Gdiplus::DllExports::GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width,
                                                    INT height) {
  return GdipFillEllipse(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}
Status WINAPI Gdiplus::DllExports::GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points,
                                                   INT count) {
  return StrokePolygon(graphics, pen, points, count);
}
Status WINAPI Gdiplus::DllExports::GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points,
                                                    INT count) {
  return StrokePolygon(graphics, pen, points, count);
}
// Draws the whole open curve, count - 1 segments from point 0, with a default tension of 0.5. A
// count below 2 is refused in StrokeCurve.
Status WINAPI Gdiplus::DllExports::GdipDrawCurve(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count) {
  return StrokeCurve(graphics, pen, points, count, false, 0, count - 1, 0.5f);
}
Status WINAPI Gdiplus::DllExports::GdipDrawCurveI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count) {
  return StrokeCurve(graphics, pen, points, count, false, 0, count - 1, 0.5f);
}
Status WINAPI Gdiplus::DllExports::GdipDrawCurve2(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count,
                                                  REAL tension) {
  return StrokeCurve(graphics, pen, points, count, false, 0, count - 1, tension);
}
Status WINAPI Gdiplus::DllExports::GdipDrawCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points,
                                                   INT count, REAL tension) {
  return StrokeCurve(graphics, pen, points, count, false, 0, count - 1, tension);
}
// The caller picks the stretch here: offset is the index of the first point drawn, and segments
// counts the pieces between points, not the points.
Status WINAPI Gdiplus::DllExports::GdipDrawCurve3(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count,
                                                  INT offset, INT segments, REAL tension) {
  return StrokeCurve(graphics, pen, points, count, false, offset, segments, tension);
}
Status WINAPI Gdiplus::DllExports::GdipDrawCurve3I(GpGraphics* graphics, GpPen* pen, const GpPoint* points,
                                                   INT count, INT offset, INT segments, REAL tension) {
  return StrokeCurve(graphics, pen, points, count, false, offset, segments, tension);
}
Status WINAPI Gdiplus::DllExports::GdipDrawClosedCurve(GpGraphics* graphics, GpPen* pen, const GpPointF* points,
                                                       INT count) {
  return StrokeCurve(graphics, pen, points, count, true, 0, count, 0.5f);
}
Status WINAPI Gdiplus::DllExports::GdipDrawClosedCurveI(GpGraphics* graphics, GpPen* pen, const GpPoint* points,
                                                        INT count) {
  return StrokeCurve(graphics, pen, points, count, true, 0, count, 0.5f);
}
Status WINAPI Gdiplus::DllExports::GdipDrawClosedCurve2(GpGraphics* graphics, GpPen* pen, const GpPointF* points,
                                                        INT count, REAL tension) {
  return StrokeCurve(graphics, pen, points, count, true, 0, count, tension);
}
Status WINAPI Gdiplus::DllExports::GdipDrawClosedCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points,
                                                         INT count, REAL tension) {
  return StrokeCurve(graphics, pen, points, count, true, 0, count, tension);
}
Status WINAPI Gdiplus::DllExports::GdipFillRectangles(GpGraphics* graphics, GpBrush* brush, const GpRectF* rects,
                                                      INT count) {
  return FillRectangles(graphics, brush, rects, count);
}
Status WINAPI Gdiplus::DllExports::GdipFillRectanglesI(GpGraphics* graphics, GpBrush* brush, const GpRect* rects,
                                                       INT count) {
  return FillRectangles(graphics, brush, rects, count);
}
Status WINAPI Gdiplus::DllExports::GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points,
                                                   INT count, GpFillMode mode) {
  return FillPolygon(graphics, brush, points, count, mode);
}
Status WINAPI Gdiplus::DllExports::GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points,
                                                    INT count, GpFillMode mode) {
  return FillPolygon(graphics, brush, points, count, mode);
}
// Without explicit arguments the fill uses tension 0.5 and the alternate rule, so regions where
// the curve crosses itself an even number of times stay empty.
Status WINAPI Gdiplus::DllExports::GdipFillClosedCurve(GpGraphics* graphics, GpBrush* brush, const GpPointF* points,
                                                       INT count) {
  return FillCurve(graphics, brush, points, count, 0.5f, FillModeAlternate);
}
Status WINAPI Gdiplus::DllExports::GdipFillClosedCurveI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points,
                                                        INT count) {
  return FillCurve(graphics, brush, points, count, 0.5f, FillModeAlternate);
}
Status WINAPI Gdiplus::DllExports::GdipFillClosedCurve2(GpGraphics* graphics, GpBrush* brush, const GpPointF* points,
                                                        INT count, REAL tension, GpFillMode mode) {
  return FillCurve(graphics, brush, points, count, tension, mode);
}
Status WINAPI Gdiplus::DllExports::GdipFillClosedCurve2I(GpGraphics* graphics, GpBrush* brush, const GpPoint* points,
                                                         INT count, REAL tension, GpFillMode mode) {
  return FillCurve(graphics, brush, points, count, tension, mode);
}


Status WINAPI Gdiplus::DllExports::GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  Path* held = Live<Path>(path);
  if (held == nullptr) return InvalidParameter;
  return gdiplus::StrokeShape(graphics, pen, [&](cairo_t* cr) { gdiplus::AppendPath(cr, *held); });
}

Status WINAPI Gdiplus::DllExports::GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  Path* held = Live<Path>(path);
  if (held == nullptr) return InvalidParameter;
  // The fill rule comes from the path, as set when it was created, and not from the caller of this
  // function.
  return gdiplus::FillShape(graphics, brush, held->fill_mode, [&](cairo_t* cr) { gdiplus::AppendPath(cr, *held); });
}

Status WINAPI Gdiplus::DllExports::GdipTransformPoints(GpGraphics* graphics, GpCoordinateSpace destination,
                                                       GpCoordinateSpace source, GpPointF* points, INT count) {
  Graphics* held = Live<Graphics>(graphics);
  cairo_matrix_t m;
  // The handle is tested before it is dereferenced for the matrix, and the matrix is complete
  // before any point is written. A failed call therefore leaves the points as they were.
  if (held == nullptr || points == nullptr || count <= 0 || !SpaceMatrix(*held, destination, source, &m))
    return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    // Cairo transforms doubles in place, so each point goes through local copies and is narrowed
    // back to float afterwards.
    double x = points[i].X, y = points[i].Y;
    cairo_matrix_transform_point(&m, &x, &y);
    points[i].X = static_cast<REAL>(x), points[i].Y = static_cast<REAL>(y);
  }
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipTransformPointsI(GpGraphics* graphics, GpCoordinateSpace destination,
                                                        GpCoordinateSpace source, GpPoint* points, INT count) {
  // These checks have to come before the vector is created, since a negative count would turn into
  // an enormous size.
  if (points == nullptr || count <= 0) return InvalidParameter;
  std::vector<PointF> real(count);
  for (INT i = 0; i < count; ++i) real[i] = {static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y)};
  Status status = GdipTransformPoints(graphics, destination, source, real.data(), count);
  // The integer points have not been touched yet, so an error leaves the caller's array unchanged.
  if (status != Ok) return status;
  for (INT i = 0; i < count; ++i)
    points[i] = {static_cast<INT>(std::lround(real[i].X)), static_cast<INT>(std::lround(real[i].Y))};
  return Ok;
}

// Every surface here holds 32-bit colour, so a colour is its own nearest.
Status WINAPI Gdiplus::DllExports::GdipGetNearestColor(GpGraphics* graphics, ARGB* color) {
  // On success the colour is left exactly as the caller passed it.
  if (Live<Graphics>(graphics) == nullptr || color == nullptr) return InvalidParameter;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipCreatePath(GpFillMode mode, GpPath** path) {
  if (path == nullptr || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto made = std::make_unique<Path>();
  made->fill_mode = mode;
  // Ownership moves out of this function here, so made must not be used after the call.
  return gdiplus::HandOut(std::move(made), path);
}

Status WINAPI Gdiplus::DllExports::GdipDeletePath(GpPath* path) { return gdiplus::Destroy<Path>(path); }

Status WINAPI Gdiplus::DllExports::GdipStartPathFigure(GpPath* path) {
  Path* held = Live<Path>(path);
  if (held == nullptr) return InvalidParameter;
  // Nothing is recorded yet: clearing the flag makes the next ContinueAt record a Move instead of
  // a joining Line. The earlier figure stays unclosed.
  held->figure_open = false;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipClosePathFigure(GpPath* path) {
  Path* held = Live<Path>(path);
  if (held == nullptr) return InvalidParameter;
  // Close is recorded just for an open figure, so closing twice or closing an empty path adds
  // nothing and still returns Ok. It carries no coordinates and does not raise point_count.
  if (held->figure_open) held->segments.push_back({Path::Step::Close, {}});
  held->figure_open = false;
  return Ok;
}

namespace {

// Continues the open figure from (x, y), or starts a new one there.
void ContinueAt(Path& path, double x, double y) {
  // figure_open means that a Move has been recorded and the figure can be continued. Both branches
  // add one point, so the count rises by one either way.
  if (path.figure_open) {
    path.segments.push_back({Path::Step::Line, {x, y}});
  } else {
    path.segments.push_back({Path::Step::Move, {x, y}});
    path.figure_open = true;
  }
  ++path.point_count;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
  Path* held = Live<Path>(path);
  if (held == nullptr || !FiniteValues({x1, y1, x2, y2})) return InvalidParameter;
  // On a fresh path, a line from (0, 0) to (10, 0) records a Move and a Line, 2 points. A
  // following line from (20, 0) to (30, 0) is joined to it by an extra Line, which brings the
  // count to 4.
  ContinueAt(*held, x1, y1);
  held->segments.push_back({Path::Step::Line, {x2, y2}});
  ++held->point_count;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3,
                                                     REAL y3, REAL x4, REAL y4) {
  Path* held = Live<Path>(path);
  if (held == nullptr || !FiniteValues({x1, y1, x2, y2, x3, y3, x4, y4})) return InvalidParameter;
  ContinueAt(*held, x1, y1);
  held->segments.push_back({Path::Step::Curve, {x2, y2, x3, y3, x4, y4}});
  // A curve segment stores two control points and an end point, and all three count. One curve on
  // a fresh path therefore gives 4 points.
  held->point_count += 3;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  Path* held = Live<Path>(path);
  if (held == nullptr || !FiniteValues({x, y, width, height})) return InvalidParameter;
  // A rectangle is a figure of its own; without this reset, a line would join it to whatever
  // figure was open.
  held->figure_open = false;
  ContinueAt(*held, x, y);
  // Three lines follow the starting corner, and the fourth side comes from the Close. A rectangle
  // thus adds 4 points, and the next addition starts a new figure.
  for (P corner : {P{x + width, y}, P{x + width, y + height}, P{x, y + height}})
    held->segments.push_back({Path::Step::Line, {corner.x, corner.y}}), ++held->point_count;
  return GdipClosePathFigure(path);
}

// Four Bézier quarters, as GDI+ stores an ellipse (13 points).
Status WINAPI Gdiplus::DllExports::GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  Path* held = Live<Path>(path);
  if (held == nullptr || !FiniteValues({x, y, width, height})) return InvalidParameter;
  // Distance of the control points from the quarter's ends, as a fraction of the half-axis. On a
  // unit quarter circle the curve's midpoint has x = (1 + 3 + 3k) / 8, about 0.7071, which matches
  // the cosine of 45 degrees.
  const double k = 0.5522847498;
  double a = width / 2.0, b = height / 2.0, cx = x + a, cy = y + b;
  held->figure_open = false;
  ContinueAt(*held, cx + a, cy);
  // The quarters run from the right-hand point through y + height, the left-hand point and y, back
  // to the start. Each row holds two control points and an end point, and must begin where the row
  // before it ended.
  const double quarters[4][6] = {
      {cx + a, cy + k * b, cx + k * a, cy + b, cx, cy + b},
      {cx - k * a, cy + b, cx - a, cy + k * b, cx - a, cy},
      {cx - a, cy - k * b, cx - k * a, cy - b, cx, cy - b},
      {cx + k * a, cy - b, cx + a, cy - k * b, cx + a, cy},
  };
  for (const auto& q : quarters) {
    held->segments.push_back({Path::Step::Curve, {q[0], q[1], q[2], q[3], q[4], q[5]}});
    held->point_count += 3;
  }
  // The last quarter already ends at the starting point, so this marks the figure as closed and
  // makes the next addition start a new one.
  return GdipClosePathFigure(path);
}

Status WINAPI Gdiplus::DllExports::GdipGetPointCount(GpPath* path, INT* count) {
  Path* held = Live<Path>(path);
  // The count is kept up to date by the functions that add to the path, so it is read without
  // walking the segments.
  if (held == nullptr || count == nullptr) return InvalidParameter;
  *count = held->point_count;
  return Ok;
}
