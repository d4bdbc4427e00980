#include "kit/ui/WindowDamage.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Window.h"

namespace kit {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each frame's walk stamps the views it measured, so a view marked twice is measured once.
std::uint64_t nextPass() {
  static std::uint64_t pass = 0;
  return ++pass;
}

// The presented bounds space of `layer` to its superlayer's space at `t`.
AffineTransform toSuperlayer(const Layer& layer, const Layer::Presentation& p) {
  const Point a = layer.anchorPoint();
  AffineTransform m = AffineTransform::makeTranslation(-p.bounds.x() - a.x * p.bounds.width(),
                                                       -p.bounds.y() - a.y * p.bounds.height());
  if (!p.transform.isIdentity()) m = m.concat(p.transform);
  return m.concat(AffineTransform::makeTranslation(p.position.x, p.position.y));
}

bool invertible(const AffineTransform& t) { return std::fabs(t.a * t.d - t.b * t.c) > 1e-12; }

bool drawn(const View& view, const Layer::Presentation& p) {
  return !view.isHidden() && p.opacity > 0 && invertible(p.transform);
}

// Where a free-standing layer and its sublayers draw, in the space `toWindow` maps from.
Rect layerExtent(const Layer& layer, const AffineTransform& toParent, double t) {
  if (layer.isHidden()) return {};
  const Layer::Presentation p = layer.presentation(t);
  if (p.opacity <= 0 || !invertible(p.transform)) return {};
  const AffineTransform m = toSuperlayer(layer, p).concat(toParent);
  Rect extent = m.apply(layer.contentExtent().unionWith(p.bounds));
  if (layer.shadowOpacity() > 0) {
    const Size off = layer.shadowOffset();
    const double grow = std::max(0.0, layer.shadowRadius()) / 2 + 1;
    extent =
        extent.unionWith(m.apply(p.bounds.offsetBy(off.width, off.height).insetBy(-grow, -grow)));
  }
  Rect subs;
  for (const auto& sub : layer.sublayers()) subs = subs.unionWith(layerExtent(*sub, m, t));
  if (layer.masksToBounds()) subs = subs.intersection(m.apply(p.bounds));
  return extent.unionWith(subs);
}

// A view's own drawing (background, shadow, draw(), sublayers, border), in window coordinates.
Rect ownExtent(const View& view, const Layer::Presentation& p, const AffineTransform& toWindow,
               double t) {
  const Layer& layer = *view.layer();
  Rect extent =
      toWindow.apply(layer.masksToBounds() ? p.bounds : p.bounds.unionWith(view.drawingRect()));
  if (layer.shadowOpacity() > 0) {
    const Size off = layer.shadowOffset();
    const double grow = std::max(0.0, layer.shadowRadius()) / 2 + 1;
    extent = extent.unionWith(
        toWindow.apply(p.bounds.offsetBy(off.width, off.height).insetBy(-grow, -grow)));
  }
  Rect subs;
  for (const auto& sub : layer.sublayers()) subs = subs.unionWith(layerExtent(*sub, toWindow, t));
  if (layer.masksToBounds()) subs = subs.intersection(toWindow.apply(p.bounds));
  return extent.unionWith(subs);
}

// Rounds out to whole pixels of `scale`.
Rect roundOut(const Rect& r, double scale) {
  const double x0 = std::floor(r.minX() * scale + 1e-6) / scale;
  const double y0 = std::floor(r.minY() * scale + 1e-6) / scale;
  const double x1 = std::ceil(r.maxX() * scale - 1e-6) / scale;
  const double y1 = std::ceil(r.maxY() * scale - 1e-6) / scale;
  return {x0, y0, x1 - x0, y1 - y0};
}

double area(const Rect& r) { return std::fabs(r.width() * r.height()); }

// Merges rectangles whose union wastes little, so a frame clips to a few; two that overlap only
// a little (a strip and a small box over its edge) stay apart.
std::vector<Rect> merge(std::vector<Rect> rects) {
  constexpr size_t kMostRects = 8;
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
        const Rect u = rects[i].unionWith(rects[j]);
        if (area(u) <= (area(rects[i]) + area(rects[j])) * 1.25) {
          rects[i] = u;
          rects.erase(rects.begin() + static_cast<long>(j));
          merged = true;
        }
      }
    }
  }
  if (rects.size() > kMostRects) {
    Rect all;
    for (const Rect& r : rects) all = all.unionWith(r);
    rects = {all};
  }
  return rects;
}

template <typename T>
void dropExpired(std::vector<T>& list, const auto& viewOf) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const T& entry) { return viewOf(entry).expired(); }),
             list.end());
}

}  // namespace

void WindowDamage::viewChanged(View& view) {
  if (view.dirtyIn_ == &window_) return;
  view.dirtyIn_ = &window_;
  dirty_.push_back(view.weak_from_this());
  if (dirty_.size() % 4096 == 0) compact();
}

void WindowDamage::viewRectChanged(View& view, const Rect& rect) {
  dirtyRects_.emplace_back(view.weak_from_this(), rect);
  if (dirtyRects_.size() % 4096 == 0) compact();
}

void WindowDamage::viewRemoved(View& view) {
  addRect(view.shownExtent_);
  view.shownExtent_ = {};
}

void WindowDamage::viewAnimates(View& view) {
  if (view.animatingIn_ == &window_) return;
  view.animatingIn_ = &window_;
  animating_.push_back({view.weak_from_this(), view.layer()->animationEndTime()});
  if (animating_.size() % 1024 == 0) compact();
}

void WindowDamage::viewFollowsClock(View& view) {
  const double due = view.nextDisplayChange(currentMediaTime());
  if (!std::isfinite(due)) return;
  if (view.clockIn_ == &window_) {
    for (Clocked& entry : clocked_) {
      if (entry.view.lock().get() == &view) {
        entry.due = std::min(entry.due, due);
        return;
      }
    }
  }
  view.clockIn_ = &window_;
  clocked_.push_back({view.weak_from_this(), due});
  if (clocked_.size() % 1024 == 0) compact();
}

void WindowDamage::addRect(const Rect& rect) {
  if (!rect.isEmpty()) rects_.push_back(rect);
}

void WindowDamage::compact() {
  dropExpired(dirty_, [](const std::weak_ptr<View>& v) -> const std::weak_ptr<View>& { return v; });
  dropExpired(dirtyRects_,
              [](const auto& entry) -> const std::weak_ptr<View>& { return entry.first; });
  dropExpired(animating_,
              [](const Animated& entry) -> const std::weak_ptr<View>& { return entry.view; });
  dropExpired(clocked_,
              [](const Clocked& entry) -> const std::weak_ptr<View>& { return entry.view; });
}

// The window's own bounds are the screen: nothing outside them is seen.
Rect WindowDamage::screen() const { return Rect({0, 0}, window_.bounds().size); }

WindowDamage::Placement WindowDamage::placementOf(const View& view, double t) const {
  std::vector<std::shared_ptr<const View>> path;
  for (std::shared_ptr<const View> v = view.shared_from_this(); v; v = v->superview()) {
    path.push_back(v);
  }
  Placement placement;
  if (path.back().get() != &window_) return placement;
  placement.clip = screen();
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const View& v = **it;
    const Layer::Presentation p = v.layer()->presentation(t);
    if (!drawn(v, p)) return placement;
    placement.toWindow = toSuperlayer(*v.layer(), p).concat(placement.toWindow);
    if (&v != &view && v.clipsToBounds()) {
      placement.clip = placement.clip.intersection(placement.toWindow.apply(p.bounds));
      if (placement.clip.isEmpty()) return placement;
    }
  }
  placement.shown = true;
  return placement;
}

bool WindowDamage::isShowing(const View& view, double t) const {
  const Placement placement = placementOf(view, t);
  if (!placement.shown) return false;
  const Layer::Presentation p = view.layer()->presentation(t);
  return ownExtent(view, p, placement.toWindow, t).intersects(placement.clip);
}

// Measures where `view` and its subviews show now, records it, and adds where they showed
// before to `before` and where they show now to `after`. Returns the new extent.
Rect WindowDamage::walk(View& view, const AffineTransform& toParentWindow, const Rect& clip,
                        double t, Rect& before, Rect& after) {
  if (view.damagePass_ == pass_) return view.shownExtent_;
  view.damagePass_ = pass_;
  before = before.unionWith(view.shownExtent_);
  const Layer::Presentation p = view.layer()->presentation(t);
  if (!drawn(view, p)) {
    // Its subviews' extents stay as they were: a superset of nothing, which only over-damages.
    view.shownExtent_ = {};
    return {};
  }
  const AffineTransform toWindow = toSuperlayer(*view.layer(), p).concat(toParentWindow);
  Rect extent = ownExtent(view, p, toWindow, t).intersection(clip);
  const Rect inner = view.clipsToBounds() ? clip.intersection(toWindow.apply(p.bounds)) : clip;
  if (!inner.isEmpty() || !view.clipsToBounds()) {
    for (const auto& sub : view.subviews()) {
      extent = extent.unionWith(walk(*sub, toWindow, inner, t, before, after));
    }
  }
  view.shownExtent_ = extent;
  after = after.unionWith(extent);
  return extent;
}

void WindowDamage::markClockAndAnimations(double t) {
  for (auto it = clocked_.begin(); it != clocked_.end();) {
    auto view = it->view.lock();
    if (!view || view->window() != &window_) {
      if (view && view->clockIn_ == &window_) view->clockIn_ = nullptr;
      it = clocked_.erase(it);
      continue;
    }
    if (it->due <= t && isShowing(*view, t)) {
      view->setNeedsDisplay();
      it->due = view->nextDisplayChange(t);
    } else if (it->due <= t) {
      // Not seen: the frame its clock reaches shows when it is seen again.
      it->due = view->nextDisplayChange(t);
    }
    if (!std::isfinite(it->due)) {
      view->clockIn_ = nullptr;
      it = clocked_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = animating_.begin(); it != animating_.end();) {
    auto view = it->view.lock();
    const double end = view ? view->layer()->animationEndTime() : -kInfinity;
    // Once more after the end, for the final values.
    const double seen = std::max(end, it->end);
    it->end = end;
    if (view && view->window() == &window_ && seen > lastFrame_ && isShowing(*view, t)) {
      view->setNeedsDisplay();
    }
    if (!view || view->window() != &window_ || end <= t) {
      if (view && view->animatingIn_ == &window_) view->animatingIn_ = nullptr;
      it = animating_.erase(it);
    } else {
      ++it;
    }
  }
}

double WindowDamage::nextFrameDue(double now) {
  if (isPending()) return now;
  double due = kInfinity;
  for (const Animated& entry : animating_) {
    auto view = entry.view.lock();
    if (view && std::max(entry.end, view->layer()->animationEndTime()) > lastFrame_ &&
        isShowing(*view, now)) {
      return now;
    }
  }
  for (const Clocked& entry : clocked_) {
    if (entry.due >= due) continue;
    auto view = entry.view.lock();
    if (view && isShowing(*view, now)) due = entry.due;
  }
  return due;
}

void WindowDamage::viewScrolled(View& view) {
  for (Scroller& entry : scrollers_) {
    if (entry.view.lock().get() != &view) continue;
    // The bounds change that called this is one change of the view's look; any other since
    // the last frame means more than a scroll.
    if (view.displayGeneration_ == entry.generation + 1) {
      entry.generation = view.displayGeneration_;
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

struct WindowDamage::Scroll {
  std::shared_ptr<View> view;
  // Where it shows, in window coordinates (whole pixels), and how far its content moved.
  Rect visible;
  Point delta;
  // Where what lies over it showed at the last frame, inside `visible`.
  std::vector<Rect> over;
  // Strips at its edges under views across its width, left out of the move; those the list
  // shows through are painted again.
  std::vector<Rect> repaint;
};

namespace {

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

}  // namespace

// Where `view` shows in the window at `t` (empty when not drawn, transformed or rotated), and
// whether it paints all of it opaque by its own background.
Rect WindowDamage::boxOf(const View& view, double t, bool& opaque) const {
  const Layer& layer = *view.layer();
  const Layer::Presentation p = layer.presentation(t);
  opaque = false;
  if (view.isHidden() || p.opacity <= 0) return {};
  const Placement placement = placementOf(view, t);
  const AffineTransform& m = placement.toWindow;
  if (!placement.shown || m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1) return {};
  opaque =
      p.opacity >= 1 && p.backgroundColor.alpha >= 1 && layer.cornerRadius() <= 0 && !layer.mask();
  return m.apply(p.bounds).intersection(placement.clip);
}

namespace {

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

std::vector<WindowDamage::Scroll> WindowDamage::movableScrolls(double t, double scale) {
  std::vector<Scroll> scrolls;
  for (const Scroller& entry : scrollers_) {
    auto view = entry.view.lock();
    if (!view || !entry.placed || !entry.onlyScrolled ||
        view->displayGeneration_ != entry.generation || view->dirtyIn_ != &window_ ||
        view->window() != &window_) {
      continue;
    }
    const Placement placement = placementOf(*view, t);
    if (!placement.shown) continue;
    const AffineTransform& m = placement.toWindow;
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1) continue;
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
    for (const Scroll& other : scrolls) overlaps = overlaps || other.visible.intersects(visible);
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
        const Rect box = boxOf(*over, t, opaque).intersection(moved);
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
    Scroll scroll{view, moved, step, {}, std::move(seeThrough)};
    for (const auto& over : later) {
      const Rect shown = over->shownExtent_.intersection(moved);
      if (!shown.isEmpty()) scroll.over.push_back(shown);
    }
    for (const Rect& drawnOver : {Rect(0, 0, screen().width(), kStatusBarHeight),
                                  window_.isKeyboardVisible() ? window_.keyboardFrame() : Rect()}) {
      const Rect over = drawnOver.intersection(moved);
      if (!over.isEmpty()) scroll.over.push_back(over);
    }
    scrolls.push_back(std::move(scroll));
  }
  return scrolls;
}

void WindowDamage::recordScrollPlacements(double t) {
  for (auto it = scrollers_.begin(); it != scrollers_.end();) {
    auto view = it->view.lock();
    if (!view || view->window() != &window_) {
      it = scrollers_.erase(it);
      continue;
    }
    const Placement placement = placementOf(*view, t);
    it->placed = placement.shown;
    it->toWindow = placement.toWindow;
    it->visible = placement.shown ? placement.toWindow.apply(view->layer()->presentation(t).bounds)
                                        .intersection(placement.clip)
                                  : Rect();
    it->generation = view->displayGeneration_;
    it->onlyScrolled = true;
    ++it;
  }
}

void WindowDamage::measure(View& view, double t, std::vector<Damaged>& found) {
  Rect before;
  Rect after;
  auto parent = view.superview();
  Placement placement = parent ? placementOf(*parent, t) : Placement{};
  if (!parent) {
    placement.shown = true;
    placement.clip = screen();
  } else if (placement.shown && parent->clipsToBounds()) {
    placement.clip = placement.clip.intersection(
        placement.toWindow.apply(parent->layer()->presentation(t).bounds));
  }
  Rect extent;
  if (placement.shown) {
    extent = walk(view, placement.toWindow, placement.clip, t, before, after);
  } else {
    before = view.shownExtent_;
    view.shownExtent_ = {};
  }
  found.push_back({before, true});
  found.push_back({after, false});
  // Its ancestors' extents must cover where it shows now, for when they change in turn.
  for (auto p = parent; p && !extent.isEmpty(); p = p->superview()) {
    p->shownExtent_ = p->shownExtent_.unionWith(extent);
  }
}

std::vector<Rect> WindowDamage::collect(double t, double scale, std::vector<WindowMove>* moves) {
  markClockAndAnimations(t);
  pass_ = nextPass();
  const double pixels = scale > 0 ? scale : 1;
  const std::vector<Scroll> scrolls = moves ? movableScrolls(t, pixels) : std::vector<Scroll>{};
  std::vector<Damaged> found;
  for (const Rect& r : rects_) found.push_back({r, true});
  rects_.clear();

  std::vector<std::weak_ptr<View>> dirty;
  dirty.swap(dirty_);
  // A scroll view whose pixels move is measured last, once what changed inside it was, and
  // damages nothing itself.
  std::vector<std::shared_ptr<View>> moving;
  for (const auto& weak : dirty) {
    auto view = weak.lock();
    if (!view || view->dirtyIn_ != &window_) continue;
    view->dirtyIn_ = nullptr;
    if (view->window() != &window_) continue;
    const bool movesItself = std::any_of(scrolls.begin(), scrolls.end(),
                                         [&](const Scroll& s) { return s.view == view; });
    if (movesItself) {
      moving.push_back(view);
    } else {
      measure(*view, t, found);
    }
  }
  for (const auto& view : moving) {
    std::vector<Damaged> moved;
    measure(*view, t, moved);
  }
  for (const auto& [weak, rect] : dirtyRects_) {
    auto view = weak.lock();
    if (!view) continue;
    const Placement placement = placementOf(*view, t);
    if (placement.shown)
      found.push_back({placement.toWindow.apply(rect).intersection(placement.clip), false});
  }
  dirtyRects_.clear();

  for (const Scroll& scroll : scrolls) {
    // What showed before inside it moved with its pixels: repainted where it went too. What
    // lies over it moved with them and is painted again, where it went and where it is.
    std::vector<Damaged> added;
    const auto moved = [&](const Rect& r) {
      return r.offsetBy(scroll.delta.x, scroll.delta.y).intersection(scroll.visible);
    };
    for (const Damaged& d : found) {
      if (d.old && d.rect.intersects(scroll.visible)) added.push_back({moved(d.rect), false});
    }
    for (const Rect& over : scroll.over) {
      added.push_back({over, false});
      added.push_back({moved(over), false});
    }
    for (const Rect& band : uncovered(scroll.visible, scroll.delta)) added.push_back({band, false});
    for (const Rect& strip : scroll.repaint) added.push_back({strip, false});
    found.insert(found.end(), added.begin(), added.end());
    moves->push_back({scroll.visible, scroll.delta});
  }
  lastFrame_ = t;
  recordScrollPlacements(t);

  std::vector<Rect> rounded;
  for (const Damaged& d : found) {
    const Rect inside = d.rect.intersection(screen());
    if (!inside.isEmpty()) rounded.push_back(roundOut(inside, pixels));
  }
  return merge(std::move(rounded));
}

}  // namespace kit
