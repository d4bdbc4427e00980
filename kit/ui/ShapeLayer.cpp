/*
 * Draws a shape layer with cairo. The path is filled first, then stroked either whole or only
 * between two fractions of its length. Those fractions come from keyed animations at time t when
 * present, and from the stored properties otherwise. A partial stroke flattens the path into
 * polylines, measures their total length and re-emits only the stretches inside the range.
 * contentExtent grows the path's bounds so the stroke is not cut off.
 */
#include "kit/ui/ShapeLayer.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The flattened path as polylines (one per sub-path), for partial strokes.
std::vector<std::vector<std::pair<Point, bool>>> flatten(cairo_t* cr) {
  std::vector<std::vector<std::pair<Point, bool>>> subpaths;
  cairo_path_t* path = cairo_copy_path_flat(cr);
  Point start{};
  // Each element is a header followed by its points, and header.length counts both, so i always
  // lands on the next header.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        start = {d[1].point.x, d[1].point.y};
        subpaths.push_back({{start, false}});
        break;
      case CAIRO_PATH_LINE_TO:
        // A line with no move before it starts from the last start point, which is (0, 0) at
        // first.
        if (subpaths.empty()) subpaths.push_back({{start, false}});
        subpaths.back().push_back({{d[1].point.x, d[1].point.y}, true});
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // Closing appends the sub-path's start point, so the closing segment counts towards the
        // length and can be stroked.
        if (!subpaths.empty()) subpaths.back().push_back({start, true});
        break;
      case CAIRO_PATH_CURVE_TO:
        break;  // a flat path has none
    }
  }
  cairo_path_destroy(path);
  return subpaths;
}

}  // namespace

std::shared_ptr<ShapeLayer> ShapeLayer::create() { return std::make_shared<ShapeLayer>(); }

Rect ShapeLayer::contentExtent() const {
  if (path_.isEmpty()) return bounds();
  // Half the line on either side, more for caps and joins: a whole line is plenty.
  const double grow = strokeColor_.isClear() ? 1 : std::max(1.0, lineWidth_);
  return path_.bounds().insetBy(-grow, -grow).unionWith(bounds());
}

void ShapeLayer::drawInContext(GraphicsContext& context, double t) {
  if (path_.isEmpty()) return;
  cairo_t* cr = context.cairo();
  // The save and restore pair keeps the source, line width, cap and dash from reaching later
  // drawing.
  cairo_save(cr);
  cairo_new_path(cr);
  path_.addToCairo(cr);
  if (!fillColor_.isClear()) {
    cairo_set_source_rgba(cr, fillColor_.red, fillColor_.green, fillColor_.blue, fillColor_.alpha);
    // The preserve variant keeps the path so that the stroke can use it.
    cairo_fill_preserve(cr);
  }
  double start = strokeStart_;
  double end = strokeEnd_;
  double animatedStart = keyedValue("strokeStart", t);
  double animatedEnd = keyedValue("strokeEnd", t);
  // A NaN keyed value is treated as no animation for that key, and the stored fraction is kept.
  if (!std::isnan(animatedStart)) start = animatedStart;
  if (!std::isnan(animatedEnd)) end = animatedEnd;
  start = std::clamp(start, 0.0, 1.0);
  end = std::clamp(end, 0.0, 1.0);
  if (!strokeColor_.isClear() && lineWidth_ > 0 && end > start) {
    cairo_set_source_rgba(cr, strokeColor_.red, strokeColor_.green, strokeColor_.blue,
                          strokeColor_.alpha);
    cairo_set_line_width(cr, lineWidth_);
    cairo_set_line_cap(cr, lineCap_ == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : lineCap_ == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, dash_.data(), static_cast<int>(dash_.size()), dashPhase_);
    if (start <= 0 && end >= 1) {
      cairo_stroke(cr);
    } else {
      // Stroke only the part between the two fractions of the total length.
      auto subpaths = flatten(cr);
      cairo_new_path(cr);
      double total = 0;
      for (const auto& sp : subpaths) {
        for (size_t i = 1; i < sp.size(); ++i) {
          total += std::hypot(sp[i].first.x - sp[i - 1].first.x, sp[i].first.y - sp[i - 1].first.y);
        }
      }
      // For a 100-point path with start 0.25 and end 0.5, from is 25 and to is 50, so the points
      // 25 to 50 along the path are stroked.
      double from = start * total, to = end * total, walked = 0;
      for (const auto& sp : subpaths) {
        bool drawing = false;
        for (size_t i = 1; i < sp.size(); ++i) {
          Point a = sp[i - 1].first, b = sp[i].first;
          double len = std::hypot(b.x - a.x, b.y - a.y);
          // s0 to s1 is the overlap of the wanted range with this segment's span, which runs from
          // walked to walked + len.
          double s0 = std::max(from, walked), s1 = std::min(to, walked + len);
          if (len > 0 && s1 > s0) {
            double f0 = (s0 - walked) / len, f1 = (s1 - walked) / len;
            Point p0{a.x + (b.x - a.x) * f0, a.y + (b.y - a.y) * f0};
            Point p1{a.x + (b.x - a.x) * f1, a.y + (b.y - a.y) * f1};
            // A move is made only when a run begins, so consecutive segments stay joined. A
            // segment outside the range resets drawing, so the next run starts with its own move.
            if (!drawing) cairo_move_to(cr, p0.x, p0.y);
            cairo_line_to(cr, p1.x, p1.y);
            drawing = true;
          } else {
            drawing = false;
          }
          walked += len;
        }
      }
      cairo_stroke(cr);
    }
  }
  // The path is cleared before the restore because cairo does not keep the path in its saved
  // state.
  cairo_new_path(cr);
  cairo_restore(cr);
}

}  // namespace kit
