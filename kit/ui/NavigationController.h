#pragma once
// A stack of controllers under a navigation bar: push, pop, pop to root (animated or not), the
// bar, and the interactive pop gesture (a drag from the left edge).
//
// A controller's view is made with the main screen's bounds, so viewDidLoad sees the full
// height; when shown under an opaque bar it is moved to y = 64 (status bar + bar) and resized to
// H - 64, which resizes only subviews that carry an autoresizing mask. Under a translucent or
// hidden bar it keeps the whole screen.

#include <memory>
#include <vector>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/ViewController.h"

namespace kit {

class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const;
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  // Ignored for a controller already in a stack.
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // Null when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The controllers popped, bottom first.
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

  const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  // A drag from the left edge pops the top controller; its delegate may refuse to begin.
  const std::shared_ptr<GestureRecognizer>& interactivePopGestureRecognizer() const {
    return popGesture_;
  }

  // Seconds a push or pop takes when animated.
  static constexpr double transitionDuration = 0.35;

  void loadView() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
  bool managesChildAppearance() const override { return true; }

 private:
  class ContainerView;
  Rect contentFrame() const;
  void layoutContent();
  void updateBar();
  void transition(const std::shared_ptr<ViewController>& from,
                  const std::shared_ptr<ViewController>& to, bool push, bool animated,
                  std::vector<std::shared_ptr<ViewController>> removed);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<GestureRecognizer> popGesture_;
  bool barHidden_ = false;
  bool transitioning_ = false;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace kit
