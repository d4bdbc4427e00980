#pragma once
// A screen's controller: owns a lazily loaded view, hears appearance calls, contains child
// controllers, presents and dismisses modal controllers, and describes itself to a navigation
// bar through its navigation item.
//
// Appearance calls (viewWillAppear, viewDidAppear, viewWillDisappear, viewDidDisappear) come in
// pairs around every push, pop, present and dismiss, and pass on to child controllers whose
// views are showing. Without animation both halves come at once; with animation the "did" half
// comes at the end of the transition on the main loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/NavigationItem.h"
#include "kit/ui/Responder.h"
#include "kit/ui/View.h"

namespace kit {

class NavigationController;

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The class name without namespaces, for dumps and logs.
  std::string className() const;

  // --- The view ---
  // Loads the view on first use: loadView, then viewDidLoad.
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Replaces the view (loadView overrides call it).
  void setView(std::shared_ptr<View> view);
  // Makes a plain view with the main screen's bounds. Override to make another one.
  virtual void loadView();
  virtual void viewDidLoad() {}

  // --- Appearance ---
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  // Starts and ends an appearance transition by hand (containers use them). Repeated calls in
  // the same direction are ignored.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  // Whether the view is on screen as far as appearance calls go.
  bool isAppeared() const { return appearance_ == Appearance::Appeared; }

  virtual void didReceiveMemoryWarning() {}

  // --- Title and navigation ---
  const std::string& title() const { return title_; }
  // Also becomes the navigation item's title.
  void setTitle(std::string title);
  const std::shared_ptr<NavigationItem>& navigationItem() const { return navigationItem_; }
  // The nearest navigation controller among this controller and its parents.
  std::shared_ptr<NavigationController> navigationController() const;
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  // --- Containment ---
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  // Calls willMoveToParentViewController(this) on the child; the caller adds its view and then
  // calls didMoveToParentViewController.
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  // Removes this controller from its parent and calls didMoveToParentViewController(nullptr);
  // the caller calls willMoveToParentViewController(nullptr) first.
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

  // --- Modal presentation ---
  // Covers the window with `controller`'s view. The outermost parent (the navigation controller
  // of a pushed screen) presents, and its shown children hear the appearance calls. Ignored
  // while it already presents one. As on the phone, the presenting view leaves the screen once
  // the transition ends (hidden until a dismissal starts), so a presented view without a
  // background of its own shows the black screen behind the app, not the screen it covers.
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses the controller this one (or its outermost parent) presents, or, when it presents
  // none, the one presenting it dismisses it. `completion` runs at the end (at once when there
  // is nothing to dismiss).
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  // What this controller or one of its parents presents.
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  // Seconds a modal transition takes when animated.
  static constexpr double modalTransitionDuration = 0.4;

  // --- Responder chain: the view's superview ---
  Responder* nextResponder() const override;

  // Calls didReceiveMemoryWarning on this controller, its children and what it presents.
  void sendMemoryWarning();

  // Called when this controller's view enters or leaves a window. A child of a showing parent
  // appears and disappears with its view, unless the parent manages its children's appearance.
  void viewDidMoveToWindow(Window* window);

 protected:
  // Containers that call their children's appearance transitions themselves return true.
  virtual bool managesChildAppearance() const { return false; }
  // The children that hear this controller's appearance calls (by default those whose view is
  // inside this one's view).
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  void finishPresentation(const std::shared_ptr<ViewController>& presented, bool animated,
                          std::function<void()> completion);
  void showAfterPresentation();

  std::shared_ptr<View> view_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
  bool hidesBottomBarWhenPushed_ = false;
  bool loading_ = false;
  bool hidForPresentation_ = false;  // this view was hidden by a finished presentation
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace kit
