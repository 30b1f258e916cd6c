// Stroking the current path with a pen: caps at each open end, inset alignment, compound
// bands, and the one-pixel aliased line that inks one pixel per step.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gdiplus/gdiplus_objects.h"

namespace {

using gdiplus::Graphics;
using gdiplus::Pen;

struct Spot {
  double x, y;
};

// One subpath of the flattened path, in the user space current when it was read.
struct PathPiece {
  std::vector<Spot> points;
  bool closed = false;
};

std::vector<PathPiece> FlatPath(cairo_t* cr) {
  std::vector<PathPiece> lines;
  cairo_path_t* path = cairo_copy_path_flat(cr);
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t& head = path->data[i];
    switch (head.header.type) {
      case CAIRO_PATH_MOVE_TO:
        lines.push_back({});
        lines.back().points.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
        break;
      case CAIRO_PATH_LINE_TO:
        if (lines.empty()) lines.push_back({});
        lines.back().points.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
        break;
      case CAIRO_PATH_CLOSE_PATH:
        if (!lines.empty()) {
          PathPiece& line = lines.back();
          line.closed = true;
          Spot start = line.points.front();
          if (line.points.back().x != start.x || line.points.back().y != start.y) line.points.push_back(start);
          lines.push_back({});  // cairo starts the next subpath where this one began
          lines.back().points.push_back(start);
        }
        break;
      case CAIRO_PATH_CURVE_TO: break;  // flattened away
    }
  }
  cairo_path_destroy(path);
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const PathPiece& l) { return l.points.size() < 2; }),
              lines.end());
  return lines;
}

Spot Direction(Spot from, Spot to) {
  double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
  if (length == 0) return {1, 0};
  return {dx / length, dy / length};
}

cairo_line_cap_t CairoCap(GpLineCap cap) {
  if (cap == LineCapRound) return CAIRO_LINE_CAP_ROUND;
  if (cap == LineCapSquare) return CAIRO_LINE_CAP_SQUARE;
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t JoinOf(GpLineJoin join) {
  if (join == LineJoinRound) return CAIRO_LINE_JOIN_ROUND;
  if (join == LineJoinBevel) return CAIRO_LINE_JOIN_BEVEL;
  return CAIRO_LINE_JOIN_MITER;
}

bool CairoDrawsCap(GpLineCap cap) { return cap == LineCapFlat || cap == LineCapSquare || cap == LineCapRound; }

// The cap at an open end `at`, `out` pointing away from the line; `half` is half the width.
void AddCap(cairo_t* cr, GpLineCap cap, Spot at, Spot out, double half) {
  Spot n{-out.y, out.x};
  auto to = [&](double along, double across) {
    cairo_line_to(cr, at.x + out.x * along + n.x * across, at.y + out.y * along + n.y * across);
  };
  auto polygon = [&](std::initializer_list<std::pair<double, double>> corners) {
    cairo_new_sub_path(cr);
    for (auto [along, across] : corners) to(along, across);
    cairo_close_path(cr);
  };
  const double w = 2 * half;
  switch (cap) {
    case LineCapSquare: polygon({{0, half}, {half, half}, {half, -half}, {0, -half}}); break;
    case LineCapRound:
      cairo_new_sub_path(cr);
      cairo_arc(cr, at.x, at.y, half, 0, 2 * M_PI);
      break;
    case LineCapTriangle: polygon({{0, half}, {half, 0}, {0, -half}}); break;
    case LineCapSquareAnchor: polygon({{-w, w}, {w, w}, {w, -w}, {-w, -w}}); break;
    case LineCapRoundAnchor:
      cairo_new_sub_path(cr);
      cairo_arc(cr, at.x, at.y, w, 0, 2 * M_PI);
      break;
    case LineCapDiamondAnchor: polygon({{-1.5 * w, 0}, {0, 1.5 * w}, {1.5 * w, 0}, {0, -1.5 * w}}); break;
    case LineCapArrowAnchor: polygon({{0, 0}, {-2 * w, w}, {-2 * w, -w}}); break;
    default: break;  // flat, no anchor, custom
  }
}

// Where the offset line at `offset` passes vertex i: the corner of the two offset edges.
Spot OffsetVertex(const PathPiece& line, std::size_t i, double offset) {
  const auto& p = line.points;
  std::size_t count = p.size();
  bool first = i == 0, last = i + 1 == count;
  if (!line.closed && (first || last)) {
    Spot d = first ? Direction(p[0], p[1]) : Direction(p[count - 2], p[count - 1]);
    return {p[i].x - d.y * offset, p[i].y + d.x * offset};
  }
  Spot before = Direction(p[first ? count - 2 : i - 1], p[i]);
  Spot after = Direction(p[i], p[last ? 1 : i + 1]);
  Spot n1{-before.y, before.x}, n2{-after.y, after.x};
  Spot mid{n1.x + n2.x, n1.y + n2.y};
  double length = std::hypot(mid.x, mid.y);
  if (length < 1e-6) return {p[i].x + n1.x * offset, p[i].y + n1.y * offset};
  mid = {mid.x / length, mid.y / length};
  double scale = std::min(4.0, 1.0 / std::max(0.25, mid.x * n1.x + mid.y * n1.y));
  return {p[i].x + mid.x * offset * scale, p[i].y + mid.y * offset * scale};
}

// Each pair of compound values is a band across the width (0 one edge, 1 the other).
void AddCompoundBands(cairo_t* cr, const std::vector<PathPiece>& lines, const std::vector<REAL>& compound,
                      double width) {
  for (const PathPiece& line : lines) {
    for (std::size_t band = 0; band + 1 < compound.size(); band += 2) {
      double near = (compound[band] - 0.5) * width, far = (compound[band + 1] - 0.5) * width;
      for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        Spot a = OffsetVertex(line, i, near), b = OffsetVertex(line, i + 1, near);
        Spot c = OffsetVertex(line, i + 1, far), d = OffsetVertex(line, i, far);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_line_to(cr, c.x, c.y);
        cairo_line_to(cr, d.x, d.y);
        cairo_close_path(cr);
      }
    }
  }
}

// A horizontal or vertical segment covers one unbroken run of pixels, from the pixel of one end to
// the pixel of the other: one rectangle, without stepping along it.
bool AddStraightRun(cairo_t* cr, Spot a, Spot b) {
  if (a.x != b.x && a.y != b.y) return false;
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
  double left = std::floor(std::min(a.x, b.x)), right = std::floor(std::max(a.x, b.x));
  double top = std::floor(std::min(a.y, b.y)), bottom = std::floor(std::max(a.y, b.y));
  cairo_rectangle(cr, left, top, right - left + 1, bottom - top + 1);
  return true;
}

// The steps k of 0..count along a to b that can land within the box (a pixel's margin
// around it): a segment far longer than the picture costs only what its part in view costs.
// False when none can.
bool StepsInView(Spot a, Spot b, int count, const double box[4], int* first, int* last) {
  double t0 = 0, t1 = 1;
  const double from[2] = {a.x, a.y}, along[2] = {b.x - a.x, b.y - a.y};
  for (int axis = 0; axis < 2; ++axis) {
    const double low = box[axis] - 2, high = box[axis + 2] + 2;
    if (along[axis] == 0) {
      if (from[axis] < low || from[axis] > high) return false;
      continue;
    }
    double enter = (low - from[axis]) / along[axis], leave = (high - from[axis]) / along[axis];
    if (enter > leave) std::swap(enter, leave);
    t0 = std::max(t0, enter), t1 = std::min(t1, leave);
  }
  if (!(t0 <= t1)) return false;
  *first = static_cast<int>(std::max(0.0, std::floor(t0 * count) - 1));
  *last = static_cast<int>(std::min(static_cast<double>(count), std::ceil(t1 * count) + 1));
  return true;
}

// The pixels an aliased one-pixel line covers: one per step along its longer axis, both
// ends included. `lines` are in device space. Neighbouring pixels in a row or column are
// added as one rectangle, so a long straight edge costs one. Steps outside the clip are not
// taken: they would ink nothing.
void AddPixelSteps(cairo_t* cr, const std::vector<PathPiece>& lines) {
  double box[4];
  cairo_clip_extents(cr, &box[0], &box[1], &box[2], &box[3]);
  struct Run {
    double x = 0, y = 0, width = 0, height = 0;
  } run;
  auto flush = [&] {
    if (run.width > 0) cairo_rectangle(cr, run.x, run.y, run.width, run.height);
    run = Run();
  };
  auto ink = [&](double x, double y) {
    bool in_row = run.width > 0 && run.height == 1 && y == run.y;
    bool in_column = run.width == 1 && x == run.x;
    if (in_row && x == run.x + run.width) {
      run.width += 1;
    } else if (in_row && x + 1 == run.x) {
      run.x -= 1, run.width += 1;
    } else if (in_column && y == run.y + run.height) {
      run.height += 1;
    } else if (in_column && y + 1 == run.y) {
      run.y -= 1, run.height += 1;
    } else if (!(run.width > 0 && x >= run.x && x < run.x + run.width && y >= run.y && y < run.y + run.height)) {
      flush();
      run = {x, y, 1, 1};
    }
  };
  for (const PathPiece& line : lines) {
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
      Spot a = line.points[i], b = line.points[i + 1];
      if (AddStraightRun(cr, a, b)) {
        flush();
        continue;
      }
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      double steps = std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) - 1e-9);
      int count = static_cast<int>(std::min(steps, 1e6));
      int first = 0, last = count;
      if (!StepsInView(a, b, count, box, &first, &last)) continue;
      // Multiplying before dividing keeps whole-pixel ends exact, so no step lands a pixel short.
      for (int k = first; k <= last; ++k) {
        double x = count == 0 ? a.x : a.x + (b.x - a.x) * k / count;
        double y = count == 0 ? a.y : a.y + (b.y - a.y) * k / count;
        ink(std::floor(x), std::floor(y));
      }
    }
  }
  flush();
}

bool AllClosed(const std::vector<PathPiece>& lines) {
  if (lines.empty()) return false;
  for (const PathPiece& line : lines)
    if (!line.closed) return false;
  return true;
}

// Runs `draw` into a coverage mask and lays the pen's colour down through it, so that pieces
// which overlap (a band and a cap) blend once, under the graphics' own compositing mode.
template <class Draw>
void DrawOnce(cairo_t* cr, ARGB colour, Draw draw) {
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  draw();
  cairo_pattern_t* coverage = cairo_pop_group(cr);
  gdiplus::SetSourceArgb(cr, colour);
  cairo_mask(cr, coverage);
  cairo_pattern_destroy(coverage);
}

}  // namespace

namespace gdiplus {

// Strokes the current path with the pen. A pen thinner than a pixel still draws one pixel wide.
void StrokeWithPen(Graphics& g, const Pen& pen) {
  cairo_t* cr = g.cr;
  double width = pen.width;
  if (pen.unit != UnitWorld) width *= UnitToPixels(pen.unit, g.dpi);
  cairo_matrix_t pen_transform = pen.transform;
  cairo_transform(cr, &pen_transform);
  double dx = width, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  const double device_width = std::hypot(dx, dy);
  const bool one_pixel = device_width <= 1.0 + 1e-6;
  if (device_width < 1.0) {
    double ux = 1, uy = 0;
    cairo_device_to_user_distance(cr, &ux, &uy);
    width = std::hypot(ux, uy);
  }
  const bool caps_plain = CairoDrawsCap(pen.start_cap) && CairoDrawsCap(pen.end_cap);
  if (one_pixel && cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE && pen.dashes.empty() && pen.compound.empty() &&
      (caps_plain || (pen.start_cap == LineCapNoAnchor && pen.end_cap == LineCapNoAnchor))) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    std::vector<PathPiece> device_lines = FlatPath(cr);
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    AddPixelSteps(cr, device_lines);
    SetSourceArgb(cr, pen.color);
    cairo_fill(cr);
    cairo_set_matrix(cr, &user);
    return;
  }

  const bool own_caps = !(pen.start_cap == pen.end_cap && CairoDrawsCap(pen.start_cap));
  // Only the inset test, separate caps and compound bands need the path's pieces.
  const bool needs_pieces = pen.alignment == PenAlignmentInset || own_caps || !pen.compound.empty();
  const std::vector<PathPiece> lines = needs_pieces ? FlatPath(cr) : std::vector<PathPiece>{};
  const bool inset = pen.alignment == PenAlignmentInset && AllClosed(lines);
  if (inset) {
    // The inner half of a stroke twice as wide: the line lies inside the shape.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip_preserve(cr);
    width *= 2;
  }
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, JoinOf(pen.join));
  cairo_set_miter_limit(cr, pen.miter_limit < 1 ? 1 : pen.miter_limit);
  if (!pen.dashes.empty()) {
    std::vector<double> dashes;
    for (REAL d : pen.dashes) dashes.push_back(d * width);
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), pen.dash_offset * width);
  }
  if (!own_caps && pen.compound.empty()) {
    cairo_set_line_cap(cr, CairoCap(pen.start_cap));
    SetSourceArgb(cr, pen.color);
    cairo_stroke(cr);
    return;
  }
  DrawOnce(cr, pen.color, [&] {
    if (pen.compound.empty()) {
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_stroke(cr);
    } else {
      cairo_new_path(cr);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      AddCompoundBands(cr, lines, pen.compound, width);
      cairo_fill(cr);
    }
    if (!own_caps) return;
    const double half = width / 2;
    for (const PathPiece& line : lines) {
      if (line.closed) continue;
      const auto& p = line.points;
      Spot back = Direction(p[1], p[0]), ahead = Direction(p[p.size() - 2], p.back());
      AddCap(cr, pen.start_cap, p.front(), back, half);
      AddCap(cr, pen.end_cap, p.back(), ahead, half);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  });
}

}  // namespace gdiplus
