/*
 * Turns the marks views leave between frames into the rectangles a frame must repaint. The
 * viewChanged, viewRectChanged, viewRemoved and addRect calls queue marks, and viewAnimates and
 * viewFollowsClock register views for repeated marking. collect first re-marks the registered
 * views that are showing and due, then walks each marked view's subtree. For each subtree it
 * records the old and new window extents on the views (shownExtent_), adds part-view rects and
 * scroll-blit repaints, then rounds everything to pixels and merges it. Views hold dirtyIn_,
 * animatingIn_ and clockIn_ pointers to this window, so each is queued at most once per list.
 */
#include "kit/ui/WindowDamage.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/ViewPlacement.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

// Stands for "no deadline" in nextFrameDue and for the end time of a view that no longer exists.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each frame's walk stamps the views it measured, so a view marked twice is measured once.
std::uint64_t nextPass() {
  // One counter for the whole process, so a stamp left by another window's pass never equals this
  // window's current pass.
  static std::uint64_t pass = 0;
  return ++pass;
}

// Where a free-standing layer and its sublayers draw, in the space `toWindow` maps from.
Rect layerExtent(const Layer& layer, const AffineTransform& toParent, double t) {
  if (layer.isHidden()) return {};
  const Layer::Presentation p = layer.presentation(t);
  // Returning empty here also drops all of its sublayers, which cannot show through a hidden,
  // invisible or collapsed layer.
  if (p.opacity <= 0 || !isInvertible(p.transform)) return {};
  const AffineTransform m = toSuperlayer(layer, p).concat(toParent);
  Rect extent = m.apply(layer.contentExtent().unionWith(p.bounds));
  if (layer.shadowOpacity() > 0) {
    const Size off = layer.shadowOffset();
    // The shadow's box grows by half its radius plus one point on each side; for example, radius 6
    // grows it by 4.
    const double grow = std::max(0.0, layer.shadowRadius()) / 2 + 1;
    extent =
        extent.unionWith(m.apply(p.bounds.offsetBy(off.width, off.height).insetBy(-grow, -grow)));
  }
  Rect subs;
  for (const auto& sub : layer.sublayers()) subs = subs.unionWith(layerExtent(*sub, m, t));
  // Masking clips only the sublayers here; the layer's own shadow is kept whole.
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
  // The small epsilon keeps an edge that float error put just past a pixel line from growing a
  // whole pixel. At scale 2, an edge at 20.9999999 device units floors to 21, not 20.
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
  // When more rectangles than this remain after merging, they collapse into one bounding box.
  constexpr size_t kMostRects = 8;
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
        const Rect u = rects[i].unionWith(rects[j]);
        // Two rects merge when their union is at most 1.25 times their summed areas. Two adjacent
        // 10x10 squares give 200 ≤ 250 and merge; two 10x10 squares at opposite corners of a 30x30
        // box give 900 > 250 and stay apart. After each merge both loops restart, because the
        // grown rect may now absorb one checked earlier.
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

// Removes entries whose view has been destroyed; viewOf picks the weak pointer out of an entry.
template <typename T>
void dropExpired(std::vector<T>& list, const auto& viewOf) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const T& entry) { return viewOf(entry).expired(); }),
             list.end());
}

}  // namespace

void WindowDamage::viewChanged(View& view) {
  // dirtyIn_ acts as the queued flag; collect clears it when it takes the mark.
  if (view.dirtyIn_ == &window_) return;
  view.dirtyIn_ = &window_;
  dirty_.push_back(view.weak_from_this());
  // Compacting each time the list reaches a multiple of 4096 bounds the growth caused by views
  // destroyed before a frame.
  if (dirty_.size() % 4096 == 0) compact();
}

void WindowDamage::viewRectChanged(View& view, const Rect& rect) {
  dirtyRects_.emplace_back(view.weak_from_this(), rect);
  if (dirtyRects_.size() % 4096 == 0) compact();
}

void WindowDamage::viewRemoved(View& view) {
  // Resetting the extent keeps a later walk from damaging the same old place a second time.
  addRect(view.shownExtent_);
  view.shownExtent_ = {};
}

void WindowDamage::viewAnimates(View& view) {
  if (view.animatingIn_ == &window_) return;
  view.animatingIn_ = &window_;
  // The end time is stored now, so a frame can still repaint once after the animations have left
  // the layer.
  animating_.push_back({view.weak_from_this(), view.layer()->animationEndTime()});
  if (animating_.size() % 1024 == 0) compact();
}

void WindowDamage::viewFollowsClock(View& view) {
  const double due = view.nextDisplayChange(currentMediaTime());
  // A view whose drawing never changes again is not registered.
  if (!std::isfinite(due)) return;
  if (view.clockIn_ == &window_) {
    for (Clocked& entry : clocked_) {
      // Already registered: only the earlier deadline is kept, found by a linear search.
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

ViewPlacement WindowDamage::placementOf(const View& view, double t) const {
  return ViewPlacement::of(window_, view, t);
}

bool WindowDamage::isShowing(const View& view, double t) const {
  const ViewPlacement placement = placementOf(view, t);
  if (!placement.shown) return false;
  const Layer::Presentation p = view.layer()->presentation(t);
  // Only the view's own drawing is tested against the clip; its subviews are not.
  return ownExtent(view, p, placement.toWindow, t).intersects(placement.clip);
}

// Measures where `view` and its subviews show now, records it, and adds where they showed
// before to `before` and where they show now to `after`. Returns the new extent.
Rect WindowDamage::walk(View& view, const AffineTransform& toParentWindow, const Rect& clip,
                        double t, Rect& before, Rect& after) {
  // Already walked in this pass, through another marked ancestor: its extent is returned without
  // adding it to before and after again.
  if (view.damagePass_ == pass_) return view.shownExtent_;
  view.damagePass_ = pass_;
  // The old place is damaged even when the view is not drawn now.
  before = before.unionWith(view.shownExtent_);
  const Layer::Presentation p = view.layer()->presentation(t);
  if (!isDrawn(view, p)) {
    // Its subviews' extents stay as they were: a superset of nothing, which only over-damages.
    view.shownExtent_ = {};
    return {};
  }
  const AffineTransform toWindow = toSuperlayer(*view.layer(), p).concat(toParentWindow);
  Rect extent = ownExtent(view, p, toWindow, t).intersection(clip);
  const Rect inner = view.clipsToBounds() ? clip.intersection(toWindow.apply(p.bounds)) : clip;
  // A clipping view whose bounds fall outside the clip skips its subviews, whose recorded extents
  // then stay as they were.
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
    // Entries for destroyed views, or views now in another window, are dropped. clockIn_ is
    // cleared only when it still points here.
    if (!view || view->window() != &window_) {
      if (view && view->clockIn_ == &window_) view->clockIn_ = nullptr;
      it = clocked_.erase(it);
      continue;
    }
    // A due view that is not showing only advances its deadline; nothing is repainted for it.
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
  // Queued marks need a frame right away.
  if (isPending()) return now;
  double due = kInfinity;
  // Any showing animation whose end lies after the last painted frame needs a frame now.
  for (const Animated& entry : animating_) {
    auto view = entry.view.lock();
    if (view && std::max(entry.end, view->layer()->animationEndTime()) > lastFrame_ &&
        isShowing(*view, now)) {
      return now;
    }
  }
  for (const Clocked& entry : clocked_) {
    // Entries not earlier than the best deadline so far are skipped before the costlier isShowing
    // test.
    if (entry.due >= due) continue;
    auto view = entry.view.lock();
    if (view && isShowing(*view, now)) due = entry.due;
  }
  return due;
}

void WindowDamage::viewScrolled(View& view) { blit_.viewScrolled(view); }

void WindowDamage::measure(View& view, double t, std::vector<Damaged>& found) {
  Rect before;
  Rect after;
  auto parent = view.superview();
  ViewPlacement placement = parent ? placementOf(*parent, t) : ViewPlacement{};
  // A root view is placed as shown and clipped to the screen. Under a clipping parent, the
  // parent's own bounds are intersected into the clip here.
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
    // Its old place is damaged and reset, but the extents recorded on its descendants stay as they
    // were.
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
  // A fresh stamp per collect lets walk measure each view once in this frame.
  pass_ = nextPass();
  // A scale of zero or less is taken as 1.
  const double pixels = scale > 0 ? scale : 1;
  // Scroll moves are computed only when the caller takes them.
  const std::vector<ScrollBlit::Move> scrolls =
      moves ? blit_.movable(t, pixels) : std::vector<ScrollBlit::Move>{};
  std::vector<Damaged> found;
  // Regions from addRect count as old places, so they also reach ScrollBlit::repaint below.
  for (const Rect& r : rects_) found.push_back({r, true});
  rects_.clear();

  std::vector<std::weak_ptr<View>> dirty;
  // Swapping hands over the current marks; marks made during this frame go to the next.
  dirty.swap(dirty_);
  // A scroll view whose pixels move is measured last, once what changed inside it was, and
  // damages nothing itself.
  std::vector<std::shared_ptr<View>> moving;
  for (const auto& weak : dirty) {
    auto view = weak.lock();
    // Entries whose mark was cleared or taken over by another window are skipped. The mark is
    // cleared before the window check, so a view that left can be marked again.
    if (!view || view->dirtyIn_ != &window_) continue;
    view->dirtyIn_ = nullptr;
    if (view->window() != &window_) continue;
    const bool movesItself = std::any_of(scrolls.begin(), scrolls.end(),
                                         [&](const ScrollBlit::Move& s) { return s.view == view; });
    if (movesItself) {
      moving.push_back(view);
    } else {
      measure(*view, t, found);
    }
  }
  // Moving scroll views are measured into a list that is thrown away. Their extents and their
  // ancestors' extents are still updated, but the moved pixels are not damaged whole.
  for (const auto& view : moving) {
    std::vector<Damaged> moved;
    measure(*view, t, moved);
  }
  for (const auto& [weak, rect] : dirtyRects_) {
    auto view = weak.lock();
    if (!view) continue;
    const ViewPlacement placement = placementOf(*view, t);
    // The rect is in the view's bounds coordinates; it is mapped into the window and clipped, and
    // it is dropped when the view is not shown.
    if (placement.shown)
      found.push_back({placement.toWindow.apply(rect).intersection(placement.clip), false});
  }
  dirtyRects_.clear();

  if (!scrolls.empty()) {
    std::vector<Rect> shownBefore;
    for (const Damaged& d : found) {
      if (d.old) shownBefore.push_back(d.rect);
    }
    for (const ScrollBlit::Move& scroll : scrolls) {
      // The old places are passed so the blit can work out which moved areas must still be
      // repainted. Moves are appended in scroll order.
      for (const Rect& r : ScrollBlit::repaint(scroll, shownBefore)) found.push_back({r, false});
      moves->push_back({scroll.visible, scroll.delta});
    }
  }
  // Later animation checks compare against this time to decide whether the final values have been
  // painted.
  lastFrame_ = t;
  blit_.framePainted(t);

  std::vector<Rect> rounded;
  for (const Damaged& d : found) {
    // Damage outside the screen is cut off and empty pieces are dropped before rounding out to
    // pixels.
    const Rect inside = d.rect.intersection(screen());
    if (!inside.isEmpty()) rounded.push_back(roundOut(inside, pixels));
  }
  return merge(std::move(rounded));
}

}  // namespace kit
