/*
 * Gives a screen controller its view, its appearance calls, its child controllers and its modal
 * presentations. view() makes the view on first use. Begin/end appearance calls move a four-state
 * value and pass on to the children whose views sit inside this view. Present and dismiss always
 * run on the outermost ancestor: it holds the presented controller strongly, and the presented one
 * links back weakly. Animated transitions end with a main-loop timer. A finished presentation
 * hides the presenter's view, and a dismissal shows it again before its animation starts.
 */
#include "kit/ui/ViewController.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/TypeName.h"
#include "kit/foundation/Weakly.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace kit {

ViewController::ViewController() : navigationItem_(std::make_shared<NavigationItem>()) {}

ViewController::~ViewController() = default;

std::string ViewController::className() const { return unqualifiedTypeName(typeid(*this)); }

const std::shared_ptr<View>& ViewController::view() {
  // loading_ stops loadView from loading again if it calls view(); during loadView such a call
  // just returns the current view_. viewDidLoad runs after the flag is cleared and after view_ is
  // set, so it can use view().
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    // A loadView override that sets no view still leaves a plain, screen-sized one, so after
    // loading this never returns null.
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // The old view drops its back-link. The new one gets only a weak link, so the controller owns
  // the view and no cycle forms.
  if (view_) view_->setViewController({});
  view_ = std::move(view);
  if (view_) view_->setViewController(weak_from_this());
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::main().bounds())); }

void ViewController::setTitle(std::string title) {
  // The title is copied here because the next line moves it away.
  title_ = title;
  navigationItem_->setTitle(std::move(title));
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // The search starts at the parent and returns the first ancestor that is a NavigationController,
  // or null if there is none.
  for (auto vc = parentViewController(); vc; vc = vc->parentViewController()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) return nav;
  }
  return nullptr;
}

// --- Appearance ---

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> list;
  if (!view_) return list;
  for (const auto& child : children_) {
    // A loaded child whose view is not under this view, for example one not yet added, hears no
    // appearance calls.
    if (child->isViewLoaded() && child->view_->isDescendantOfView(view_.get()))
      list.push_back(child);
  }
  return list;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    // A repeated begin in the same direction is ignored. A begin in the other direction is allowed
    // from any state, so Appearing can turn straight into Disappearing.
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
    appearance_ = Appearance::Appearing;
    appearanceAnimated_ = animated;
    // The view is loaded before viewWillAppear so the override can use it.
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
    appearance_ = Appearance::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // The parent's "will" call runs before its children's.
  for (const auto& child : appearanceChildren())
    child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  // Holds this controller alive in case a "did" override drops the last owner while the children
  // are still to be reached.
  auto keep = shared_from_this();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    // An end with no begin before it does nothing and does not reach the children either.
    return;
  }
  for (const auto& child : appearanceChildren()) child->endAppearanceTransition();
}

// --- Containment ---

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  if (child->parentViewController().get() == this) return;
  // Moving to a new parent first removes the child from the old one, which calls
  // didMoveToParentViewController(nullptr) there.
  if (child->parentViewController()) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  // The parent holds the child strongly through children_; the child links back weakly.
  child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
  auto parent = parentViewController();
  if (!parent) return;
  // Erasing from the parent's list may drop the last strong reference; keep holds this controller
  // alive until the method returns.
  auto keep = shared_from_this();
  auto& list = parent->children_;
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

// --- Modal presentation ---

namespace {

Window* windowFor(ViewController& vc) {
  // Only a view that is already loaded is asked, so finding the window never forces a load.
  // Otherwise it falls back to the key window, which can be null.
  if (vc.isViewLoaded()) {
    if (Window* w = vc.view()->window()) return w;
  }
  return Application::shared().keyWindow().get();
}

}  // namespace

namespace {

// A full-screen presentation is made by the outermost container: the controller at the top of
// the parent chain.
std::shared_ptr<ViewController> outermost(std::shared_ptr<ViewController> vc) {
  while (auto parent = vc->parentViewController()) vc = parent;
  return vc;
}

}  // namespace

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // The cast is needed because shared_from_this on a const object yields a pointer to const. The
  // walk checks this controller first, then each ancestor.
  for (auto vc = std::const_pointer_cast<ViewController>(shared_from_this()); vc;
       vc = vc->parentViewController()) {
    if (vc->presented_) return vc->presented_;
  }
  return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller,
                                           bool animated, std::function<void()> completion) {
  auto owner = outermost(shared_from_this());
  if (owner.get() != this) {
    owner->presentViewController(controller, animated, std::move(completion));
    return;
  }
  // Null is refused. So is a second presentation, and a controller that something already
  // presents.
  if (!controller || presented_ || controller->presentingViewController()) return;
  auto self = shared_from_this();
  Window* window = windowFor(*this);
  // The screen below is covered: its text input resigns, so the keyboard goes and no key reaches
  // text the member cannot see.
  if (isViewLoaded()) view_->endEditing(true);
  presented_ = controller;
  controller->presenting_ = self;

  auto& v = controller->view();
  Rect full = window ? window->bounds() : Screen::main().bounds();
  v->setFrame(full);
  // The presented controller's viewWillAppear comes before the presenter's viewWillDisappear.
  controller->beginAppearanceTransition(true, animated);
  beginAppearanceTransition(false, animated);
  // Without a window the view gets its frame but is added to nothing.
  if (window) window->attachPresentedView(v);

  if (!animated) {
    // Without animation, every "did" call and the completion have run before this returns.
    finishPresentation(controller, false, std::move(completion));
    return;
  }
  if (controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
    // The start state is set without animation and then animated to the end state.
    View::performWithoutAnimation([&] { v->setAlpha(0); });
    View::animate(modalTransitionDuration, [&] { v->setAlpha(1); });
  } else {
    // Every style other than CrossDissolve slides up: with full = {0,0,320,480} the view starts at
    // y = 480 and moves to y = 0.
    View::performWithoutAnimation([&] { v->setFrame(full.offsetBy(0, full.height())); });
    View::animate(modalTransitionDuration, [&] { v->setFrame(full); });
  }
  // The "did" half and the completion run from a main-loop timer set to the transition length. The
  // presented controller is captured strongly.
  RunLoop::main().addTimer(
      modalTransitionDuration, 0,
      weakly(self, [controller, completion = std::move(completion)](ViewController& s) mutable {
        s.finishPresentation(controller, true, std::move(completion));
      }));
}

// Callers hand their completion over.
void ViewController::finishPresentation(
    const std::shared_ptr<ViewController>& presented, bool,
    std::function<void()> completion) {  // NOLINT(performance-unnecessary-value-param)
  // viewDidAppear on the presented controller runs before viewDidDisappear on the presenter.
  presented->endAppearanceTransition();
  endAppearanceTransition();
  // The view is hidden only if it was visible and this controller still presents the same
  // controller. The flag means showAfterPresentation unhides only views that were hidden here.
  if (presented_ == presented && isViewLoaded() && !view_->isHidden()) {
    view_->setHidden(true);
    hidForPresentation_ = true;
  }
  if (completion) completion();
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
  auto owner = outermost(shared_from_this());
  if (owner.get() != this) {
    owner->dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  auto self = shared_from_this();
  // With nothing presented, this asks its own presenter to dismiss it. With neither, the
  // completion runs at once.
  if (!presented_) {
    if (auto presenting = presentingViewController()) {
      presenting->dismissViewControllerAnimated(animated, std::move(completion));
    } else if (completion) {
      completion();
    }
    return;
  }
  auto controller = presented_;
  // What this one presents goes first, with no calls of its own: the whole stack is removed at
  // once.
  if (auto inner = controller->presented_) {
    if (inner->isViewLoaded()) inner->view()->removeFromSuperview();
    inner->presenting_.reset();
    controller->presented_.reset();
    controller->showAfterPresentation();
  }
  // The presenter is unhidden before the transition, so it shows beneath the view that is leaving.
  showAfterPresentation();
  controller->beginAppearanceTransition(false, animated);
  beginAppearanceTransition(true, animated);

  // Captures self so the presenter outlives the timer. The links are cleared only after both "did"
  // calls.
  auto finish = [self, controller, completion = std::move(completion)]() mutable {
    if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
    controller->endAppearanceTransition();
    self->endAppearanceTransition();
    if (self->presented_ == controller) self->presented_.reset();
    controller->presenting_.reset();
    if (completion) completion();
  };
  // An unloaded view has nothing to animate, so the dismissal finishes at once.
  if (!animated || !controller->isViewLoaded()) {
    finish();
    return;
  }
  auto& v = controller->view();
  if (controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
    View::animate(modalTransitionDuration, [&] { v->setAlpha(0); });
  } else {
    Rect f = v->frame();
    // Slides down by one view height from wherever the frame is now.
    View::animate(modalTransitionDuration, [&] { v->setFrame(f.offsetBy(0, f.height())); });
  }
  RunLoop::main().addTimer(modalTransitionDuration, 0, std::move(finish));
}

void ViewController::showAfterPresentation() {
  if (!hidForPresentation_) return;
  hidForPresentation_ = false;
  if (isViewLoaded()) view_->setHidden(false);
}

void ViewController::viewDidMoveToWindow(Window* window) {
  auto parent = parentViewController();
  // Only children of a parent that leaves appearance to their views are handled here.
  if (!parent || parent->managesChildAppearance()) return;
  bool parentShowing =
      parent->appearance_ == Appearance::Appeared || parent->appearance_ == Appearance::Appearing;
  // Only settled states react: entering a window while Disappeared, or leaving while Appeared,
  // gives an unanimated begin/end pair. The in-between states are left alone.
  if (window && parentShowing && appearance_ == Appearance::Disappeared) {
    beginAppearanceTransition(true, false);
    endAppearanceTransition();
  } else if (!window && appearance_ == Appearance::Appeared) {
    beginAppearanceTransition(false, false);
    endAppearanceTransition();
  }
}

Responder* ViewController::nextResponder() const {
  if (view_) {
    // The next responder is the view's superview, not the view. It is null when there is no view
    // or the view has no superview.
    if (auto parent = view_->superview()) return parent.get();
  }
  return nullptr;
}

void ViewController::sendMemoryWarning() {
  auto keep = shared_from_this();
  didReceiveMemoryWarning();
  // Iterates over a copy, so an override that adds or removes children cannot break the loop.
  for (const auto& child : std::vector<std::shared_ptr<ViewController>>(children_)) {
    child->sendMemoryWarning();
  }
  // The presented controller is not a child, so it is reached separately.
  if (presented_) presented_->sendMemoryWarning();
}

}  // namespace kit
