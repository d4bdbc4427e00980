#include "kit/ui/ScrollBlit.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/ViewPlacement.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// The status bar's height: the window draws it over every view.
constexpr double kStatusBarHeight = 20;

bool wholePixels(double v, double scale) {
  const double pixels = v * scale;
  return std::fabs(pixels - std::round(pixels)) < 1e-6;
}

bool aligned(const Rect& r, double scale) {
  return wholePixels(r.minX(), scale) && wholePixels(r.minY(), scale) &&
         wholePixels(r.maxX(), scale) && wholePixels(r.maxY(), scale);
}

bool sameRect(const Rect& a, const Rect& b) {
  constexpr double kClose = 1e-9;
  return std::fabs(a.minX() - b.minX()) < kClose && std::fabs(a.minY() - b.minY()) < kClose &&
         std::fabs(a.maxX() - b.maxX()) < kClose && std::fabs(a.maxY() - b.maxY()) < kClose;
}

bool translatesOnly(const AffineTransform& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1;
}

// Whether the pixels of `view`'s box are its own drawing alone, each moved one to one: nothing
// behind shows through it, no ancestor fades or masks it.
bool paintsItsBoxAlone(const View& view, const Layer::Presentation& p, double t) {
  const Layer& layer = *view.layer();
  if (!view.clipsToBounds() || p.opacity < 1 || p.backgroundColor.alpha < 1) return false;
  if (layer.cornerRadius() > 0 || layer.mask() || layer.shadowOpacity() > 0 ||
      layer.borderWidth() > 0 || !layer.sublayers().empty()) {
    return false;
  }
  for (auto parent = view.superview(); parent; parent = parent->superview()) {
    if (parent->layer()->mask() || parent->layer()->presentation(t).opacity < 1) return false;
  }
  return true;
}

// Where `view` shows in the window at `t` (empty when not drawn, transformed or rotated), and
// whether it paints all of it opaque by its own background.
Rect boxOf(const Window& window, const View& view, double t, bool& opaque) {
  const Layer& layer = *view.layer();
  const Layer::Presentation p = layer.presentation(t);
  opaque = false;
  if (view.isHidden() || p.opacity <= 0) return {};
  const ViewPlacement placement = ViewPlacement::of(window, view, t);
  if (!placement.shown || !translatesOnly(placement.toWindow)) return {};
  opaque =
      p.opacity >= 1 && p.backgroundColor.alpha >= 1 && layer.cornerRadius() <= 0 && !layer.mask();
  return placement.toWindow.apply(p.bounds).intersection(placement.clip);
}

// The parts of `visible` that the pixels moved by `delta` leave uncovered.
std::vector<Rect> uncovered(const Rect& visible, Point delta) {
  std::vector<Rect> bands;
  if (delta.y < 0)
    bands.push_back({visible.minX(), visible.maxY() + delta.y, visible.width(), -delta.y});
  if (delta.y > 0) bands.push_back({visible.minX(), visible.minY(), visible.width(), delta.y});
  if (delta.x < 0)
    bands.push_back({visible.maxX() + delta.x, visible.minY(), -delta.x, visible.height()});
  if (delta.x > 0) bands.push_back({visible.minX(), visible.minY(), delta.x, visible.height()});
  return bands;
}

}  // namespace

void ScrollBlit::viewScrolled(View& view) {
  for (Scroller& entry : scrollers_) {
    if (entry.view.lock().get() != &view) continue;
    // The bounds change that called this is one change of the view's look; any other since
    // the last frame means more than a scroll.
    if (view.displayGeneration() == entry.generation + 1) {
      entry.generation = view.displayGeneration();
    } else {
      entry.onlyScrolled = false;
    }
    return;
  }
  // Its first scroll: where the last frame painted it is not known, so this one repaints it.
  Scroller entry;
  entry.view = view.weak_from_this();
  scrollers_.push_back(std::move(entry));
}

std::vector<ScrollBlit::Move> ScrollBlit::movable(double t, double scale) const {
  std::vector<Move> scrolls;
  for (const Scroller& entry : scrollers_) {
    auto view = entry.view.lock();
    if (!view || !entry.placed || !entry.onlyScrolled ||
        view->displayGeneration() != entry.generation || view->dirtyIn_ != &window_ ||
        view->window() != &window_) {
      continue;
    }
    const ViewPlacement placement = ViewPlacement::of(window_, *view, t);
    if (!placement.shown) continue;
    const AffineTransform& m = placement.toWindow;
    if (!translatesOnly(m)) continue;
    const Layer::Presentation p = view->layer()->presentation(t);
    if (!paintsItsBoxAlone(*view, p, t)) continue;
    const Rect visible = m.apply(p.bounds).intersection(placement.clip);
    if (visible.isEmpty() || !sameRect(visible, entry.visible) || !aligned(visible, scale)) {
      continue;
    }
    const Point delta{m.tx - entry.toWindow.tx, m.ty - entry.toWindow.ty};
    if (!wholePixels(delta.x, scale) || !wholePixels(delta.y, scale)) continue;
    const Point step{std::round(delta.x * scale) / scale, std::round(delta.y * scale) / scale};
    if ((step.x == 0 && step.y == 0) || std::fabs(step.x) >= visible.width() ||
        std::fabs(step.y) >= visible.height()) {
      continue;
    }
    bool overlaps = false;
    for (const Move& other : scrolls) overlaps = overlaps || other.visible.intersects(visible);
    if (overlaps) continue;
    // What is painted after it: the later siblings of it and of each ancestor, then the status
    // bar and the keyboard the window draws over everything. Views across its whole width at
    // its top or bottom edge take their strip out of the move: under opaque ones its pixels
    // neither move nor are painted again; where it shows through, the strip is painted again.
    std::vector<std::shared_ptr<const View>> later;
    std::shared_ptr<const View> child = view;
    for (auto parent = view->superview(); parent; child = parent, parent = parent->superview()) {
      const auto& subs = parent->subviews();
      auto it = std::find(subs.begin(), subs.end(), child);
      if (it == subs.end()) continue;
      for (++it; it != subs.end(); ++it) later.push_back(*it);
    }
    Rect moved = visible;
    std::vector<Rect> seeThrough;
    for (bool cut = true; cut;) {
      cut = false;
      for (const auto& over : later) {
        bool opaque = false;
        const Rect box = boxOf(window_, *over, t, opaque).intersection(moved);
        if (box.isEmpty() || box.minX() > moved.minX() || box.maxX() < moved.maxX() ||
            !aligned(box, scale)) {
          continue;
        }
        Rect strip;
        if (box.maxY() >= moved.maxY() && box.minY() > moved.minY()) {
          strip = {moved.minX(), box.minY(), moved.width(), moved.maxY() - box.minY()};
          moved = {moved.minX(), moved.minY(), moved.width(), box.minY() - moved.minY()};
        } else if (box.minY() <= moved.minY() && box.maxY() < moved.maxY()) {
          strip = {moved.minX(), moved.minY(), moved.width(), box.maxY() - moved.minY()};
          moved = {moved.minX(), box.maxY(), moved.width(), moved.maxY() - box.maxY()};
        } else {
          continue;
        }
        // The content under a strip that shows through moved: the strip is painted again.
        if (!opaque) seeThrough.push_back(strip);
        cut = true;
      }
    }
    if (std::fabs(step.y) >= moved.height()) continue;
    Move scroll{view, moved, step, {}, std::move(seeThrough)};
    for (const auto& over : later) {
      const Rect shown = over->shownExtent_.intersection(moved);
      if (!shown.isEmpty()) scroll.over.push_back(shown);
    }
    const Rect screen({0, 0}, window_.bounds().size);
    for (const Rect& drawnOver : {Rect(0, 0, screen.width(), kStatusBarHeight),
                                  window_.isKeyboardVisible() ? window_.keyboardFrame() : Rect()}) {
      const Rect over = drawnOver.intersection(moved);
      if (!over.isEmpty()) scroll.over.push_back(over);
    }
    scrolls.push_back(std::move(scroll));
  }
  return scrolls;
}

std::vector<Rect> ScrollBlit::repaint(const Move& move, const std::vector<Rect>& shownBefore) {
  std::vector<Rect> rects;
  const auto moved = [&](const Rect& r) {
    return r.offsetBy(move.delta.x, move.delta.y).intersection(move.visible);
  };
  // What showed before inside it moved with its pixels: repainted where it went too. What lies
  // over it moved with them and is painted again, where it went and where it is.
  for (const Rect& before : shownBefore) {
    if (before.intersects(move.visible)) rects.push_back(moved(before));
  }
  for (const Rect& over : move.over) {
    rects.push_back(over);
    rects.push_back(moved(over));
  }
  for (const Rect& band : uncovered(move.visible, move.delta)) rects.push_back(band);
  for (const Rect& strip : move.repaint) rects.push_back(strip);
  return rects;
}

void ScrollBlit::framePainted(double t) {
  for (auto it = scrollers_.begin(); it != scrollers_.end();) {
    auto view = it->view.lock();
    if (!view || view->window() != &window_) {
      it = scrollers_.erase(it);
      continue;
    }
    const ViewPlacement placement = ViewPlacement::of(window_, *view, t);
    it->placed = placement.shown;
    it->toWindow = placement.toWindow;
    it->visible = placement.shown ? placement.toWindow.apply(view->layer()->presentation(t).bounds)
                                        .intersection(placement.clip)
                                  : Rect();
    it->generation = view->displayGeneration();
    it->onlyScrolled = true;
    ++it;
  }
}

}  // namespace kit
