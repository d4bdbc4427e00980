/*
 * Keeps a stack of child controllers and shows the top one's view in a container view, under a
 * shared NavigationBar. Push and pop change stack_ first. If the view is loaded, transition() then
 * puts the incoming view below the bar, sends appearance calls while this controller is on screen
 * and refreshes the bar. It finishes at once, or slides both views and finishes on a timer after
 * transitionDuration. The container's layoutSubviews calls layoutContent, which places the bar and
 * sizes the top view to contentFrame except while transitioning_ is set. An edge-drag recognizer
 * added in loadView pops when it ends more than a quarter of the width to the right.
 */
#include "kit/ui/NavigationController.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"

namespace kit {

// The navigation controller's own view: lays out the bar and the top controller's view.
class NavigationController::ContainerView : public View {
 public:
  // The owner is held weakly, so layout does nothing once the controller is gone.
  ContainerView(const Rect& frame, std::weak_ptr<NavigationController> owner)
      : View(frame), owner_(std::move(owner)) {}
  void layoutSubviews() override {
    if (auto nav = owner_.lock()) nav->layoutContent();
  }

 private:
  std::weak_ptr<NavigationController> owner_;
};

namespace {

// A drag that starts within 20 points of the left edge and moves right.
class EdgePopGestureRecognizer : public GestureRecognizer {
 public:
  // Window points from the left edge within which a drag may start.
  static constexpr double edge = 20;

  void touchesBegan(const TouchSet& touches) override {
    // numberOfTouches counts every tracked touch, so a second finger fails the drag before
    // recognition and cancels it after.
    if (numberOfTouches() > 1) {
      setState(state() == State::Possible ? State::Failed : State::Cancelled);
      return;
    }
    start_ = touches.front()->locationInWindow();
    // A touch that starts outside the edge strip fails at once, leaving the touches to other
    // recognizers.
    if (start_.x > edge) setState(State::Failed);
  }
  void touchesMoved(const TouchSet& touches) override {
    Point p = touches.front()->locationInWindow();
    dx_ = p.x - start_.x;
    double dy = p.y - start_.y;
    if (state() == State::Possible) {
      // The drag begins once it is more than 10 points to the right and more horizontal than
      // vertical. For example dx 12 and dy 5 begins, while dy 11 or dx -11 fails; smaller moves
      // keep it Possible.
      if (dx_ > 10 && dx_ > std::fabs(dy)) {
        setState(State::Began);
      } else if (std::fabs(dy) > 10 || dx_ < -10) {
        setState(State::Failed);
      }
    } else if (state() == State::Began || state() == State::Changed) {
      // Once recognized, every move reports Changed, and dx_ above keeps the latest horizontal
      // distance.
      setState(State::Changed);
    }
  }
  // A finger lifted before the drag was recognized fails it rather than ending it.
  void touchesEnded(const TouchSet&) override {
    if (state() == State::Began || state() == State::Changed) {
      setState(State::Ended);
    } else if (state() == State::Possible) {
      setState(State::Failed);
    }
  }
  void touchesCancelled(const TouchSet&) override {
    if (state() == State::Began || state() == State::Changed) {
      setState(State::Cancelled);
    } else if (state() == State::Possible) {
      setState(State::Failed);
    }
  }
  // Clears the translation between gestures; start_ is overwritten by the next touchesBegan.
  void reset() override { dx_ = 0; }
  double translation() const { return dx_; }

 private:
  Point start_;
  double dx_ = 0;
};

}  // namespace

// The bar and the pop recognizer exist from construction, so they can be configured before the
// view loads. A root given here is only recorded; loadView makes it a child.
NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : bar_(std::make_shared<NavigationBar>()),
      popGesture_(std::make_shared<EdgePopGestureRecognizer>()) {
  if (root) stack_.push_back(std::move(root));
}

// nav is already shared here, so the root is adopted at once in the add, push, didMove order, and
// loadView's loop then skips it.
std::shared_ptr<NavigationController> NavigationController::create(
    std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<NavigationController>();
  if (root) {
    nav->addChildViewController(root);
    ViewController& top = *root;
    nav->stack_.push_back(std::move(root));
    top.didMoveToParentViewController(nav.get());
  }
  return nav;
}

// Null on an empty stack.
std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

// Only one level of presentation is followed: this controller's own presented controller wins,
// then the top's, then the top itself.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (auto p = presentedViewController()) return p;
  if (top && top->presentedViewController()) return top->presentedViewController();
  return top;
}

void NavigationController::loadView() {
  // A root handed to the constructor is adopted here, once this controller is shared.
  for (const auto& vc : stack_) {
    if (vc->parentViewController().get() != this) {
      addChildViewController(vc);
      vc->didMoveToParentViewController(this);
    }
  }
  auto container = std::make_shared<ContainerView>(
      Screen::main().bounds(), std::static_pointer_cast<NavigationController>(shared_from_this()));
  setView(container);
  // This first frame assumes a visible status bar; layoutContent at the end recomputes it.
  bar_->setFrame(
      {0, Screen::statusBarHeight, container->bounds().width(), Screen::navigationBarHeight});
  // The top view is added first so that the bar, added next, lies above it.
  if (auto top = topViewController()) {
    auto& v = top->view();
    container->addSubview(v);
  }
  container->addSubview(bar_);
  // barHidden_ may have been set before the view loaded, when setNavigationBarHidden returns
  // early.
  bar_->setHidden(barHidden_);

  std::weak_ptr<NavigationController> weak =
      std::static_pointer_cast<NavigationController>(shared_from_this());
  // Pops only on Ended, only with something below the top, and only past a quarter of the width:
  // on a 320-point view the drag must pass 80 points.
  popGesture_->addTarget([weak](GestureRecognizer& r) {
    auto nav = weak.lock();
    if (!nav || r.state() != GestureRecognizerState::Ended) return;
    auto* edge = static_cast<EdgePopGestureRecognizer*>(&r);
    if (nav->stack_.size() > 1 && edge->translation() > nav->view()->bounds().width() / 4) {
      nav->popViewControllerAnimated(true);
    }
  });
  container->addGestureRecognizer(popGesture_);
  updateBar();
  layoutContent();
}

// Under an opaque, visible bar the content starts at the bar's bottom. With a 20-point status bar
// and the 44-point bar that is y 64, so 320 by 568 bounds give {0, 64, 320, 504}. Otherwise it is
// the whole bounds.
Rect NavigationController::contentFrame() const {
  Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                          : Screen::main().bounds();
  double top = 0;
  if (!barHidden_ && !bar_->isTranslucent()) top = bar_->frame().maxY();
  return {0, top, b.width(), b.height() - top};
}

// Does nothing before the view loads.
void NavigationController::layoutContent() {
  if (!isViewLoaded()) return;
  auto& container = view();
  // With the status bar hidden the bar moves up to y 0, and contentFrame follows its maxY.
  double statusBar = Application::shared().isStatusBarHidden() ? 0 : Screen::statusBarHeight;
  bar_->setFrame({0, statusBar, container->bounds().width(), Screen::navigationBarHeight});
  auto top = topViewController();
  // During a slide the animation owns the top view's frame, and a view not in the container is
  // left alone.
  if (top && top->isViewLoaded() && top->view()->superview() == container && !transitioning_) {
    top->view()->setFrame(contentFrame());
  }
}

void NavigationController::updateBar() {
  auto top = topViewController();
  // An empty stack clears the bar.
  if (!top) {
    bar_->setItem(nullptr, nullptr);
    return;
  }
  std::function<void()> onBack;
  // There is a back action only when a controller lies below the top; without onBack the bar shows
  // no default back button.
  if (stack_.size() > 1) {
    onBack = weakly(this, [](NavigationController& nav) { nav.popViewControllerAnimated(true); });
  }
  bar_->setItem(top->navigationItem(), onBack);
}

// Appearance calls go only to the top controller, and only while its view is actually inside this
// controller's view.
std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
  auto top = topViewController();
  if (top && top->isViewLoaded() && isViewLoaded() &&
      top->view()->isDescendantOfView(const_cast<NavigationController*>(this)->view().get())) {
    return {top};
  }
  return {};
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
  // A null controller, one that already has a parent or one already on the stack is ignored.
  if (!controller || controller->parentViewController() ||
      std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    return;
  }
  auto from = topViewController();
  addChildViewController(controller);
  stack_.push_back(controller);
  // Before the view loads only the child bookkeeping is done; loadView adds the top view later.
  if (!isViewLoaded()) {
    controller->didMoveToParentViewController(this);
    return;
  }
  transition(from, controller, true, animated, {});
}

// Null when only the root remains. willMove is sent here, and removal from the parent happens now
// or in transition's finish.
std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() <= 1) return nullptr;
  auto from = stack_.back();
  stack_.pop_back();
  from->willMoveToParentViewController(nullptr);
  if (!isViewLoaded()) {
    from->removeFromParentViewController();
    return from;
  }
  transition(from, stack_.back(), false, animated, {from});
  return from;
}

// The old top is the one that slides out. With [A, B, C, D], popped is [B, C, D], the transition
// runs from D to A, and finish removes all three as children.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
  std::vector<std::shared_ptr<ViewController>> popped;
  if (stack_.size() <= 1) return popped;
  auto from = stack_.back();
  popped.assign(stack_.begin() + 1, stack_.end());
  stack_.resize(1);
  for (const auto& vc : popped) vc->willMoveToParentViewController(nullptr);
  if (!isViewLoaded()) {
    for (const auto& vc : popped) vc->removeFromParentViewController();
    return popped;
  }
  // Only the top and the root hear appearance calls; the ones in between just leave.
  transition(from, stack_.back(), false, animated, popped);
  return popped;
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool push,
                                      bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
  // self keeps the controller alive until the timer-driven finish runs.
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  auto& container = view();
  bool showing = isAppeared();
  auto& toView = to->view();
  // The incoming view gets its final frame and a place below the bar before appearance calls
  // begin.
  toView->setFrame(contentFrame());
  container->insertSubviewBelow(toView, bar_);
  if (showing) {
    if (from) from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
  }
  updateBar();

  // Runs once, either at once or after the slide. It detaches views and children, clears
  // transitioning_, lays out, ends appearance, and for a push completes the move to the parent.
  auto finish = [self, from, to, push, showing, removed = std::move(removed)] {
    if (from && from->isViewLoaded() && from != to) from->view()->removeFromSuperview();
    for (const auto& vc : removed) {
      // Only views still in this container are taken out; a middle controller's view may never
      // have been added.
      if (vc->isViewLoaded() && vc->view()->superview() == self->view())
        vc->view()->removeFromSuperview();
      vc->removeFromParentViewController();
    }
    self->transitioning_ = false;
    self->layoutContent();
    if (showing) {
      if (from) from->endAppearanceTransition();
      to->endAppearanceTransition();
    }
    if (push) to->didMoveToParentViewController(self.get());
  };
  // There is nothing to slide when not animated, when there is no outgoing controller or when its
  // view was never loaded.
  if (!animated || !from || !from->isViewLoaded()) {
    finish();
    return;
  }
  // Set before the frames move, so a layoutContent during the slide does not snap the top view
  // into place.
  transitioning_ = true;
  double w = container->bounds().width();
  Rect content = contentFrame();
  auto fromView = from->view();
  // With w 320, a push starts the new view at x 320 and sends the old one to -96. A pop starts the
  // revealed view at -96 and sends the old one to 320.
  View::performWithoutAnimation(
      [&] { toView->setFrame(content.offsetBy(push ? w : -w * 0.3, 0)); });
  View::animate(transitionDuration, [&] {
    toView->setFrame(content);
    fromView->setFrame(content.offsetBy(push ? -w * 0.3 : w, 0));
  });
  // finish runs after the same duration as the slide.
  RunLoop::main().addTimer(transitionDuration, 0, std::move(finish));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // The flag is stored even before the view loads, and loadView applies it.
  barHidden_ = hidden;
  if (!isViewLoaded()) return;
  // When showing, the bar is unhidden first so the fade to alpha 1 can be seen.
  if (animated && !hidden) bar_->setHidden(false);
  if (animated) {
    View::animate(
        0.2, [&] { bar_->setAlpha(hidden ? 0 : 1); },
        weakly(bar_, [hidden](NavigationBar& bar, bool) {
          bar.setHidden(hidden);
          bar.setAlpha(1);
        }));
  } else {
    bar_->setHidden(hidden);
  }
  // The content frame changes at once, outside the fade.
  layoutContent();
}

}  // namespace kit
