/*
 * Tests view controller lifecycles on a window whose root is a navigation controller over a
 * logging root screen. It covers when views load and the order of appearance calls for push, pop
 * and modal presentation, with and without animation. It also covers hiding of covered views,
 * resigning a covered text field, layout under the navigation bar, child controllers, memory
 * warnings and the interactive pop gesture. Screen_ appends "<name>.<call>" to a shared log that
 * take() drains, so each check sees only the calls since the last drain. Animated steps complete
 * only when the test clock advances by the transition duration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Logs its lifecycle calls as "<name>.<call>".
class Screen_ : public ViewController {
 public:
  // The log pointer is not owned; it points at the fixture's vector.
  Screen_(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override {
    note("load");
    // Keeps the view's height as it was at load time, before layout under a navigation bar changes
    // the frame.
    loadedHeight = view()->bounds().height();
  }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void didReceiveMemoryWarning() override { note("memory"); }
  double loadedHeight = 0;

 private:
  void note(const std::string& call) { log_->push_back(name_ + "." + call); }
  std::string name_;
  std::vector<std::string>* log_;
};

class ViewControllerTest : public ::testing::Test {
 protected:
  // The application's shared state is reset on both ends so a key window or other state from
  // another test does not carry over.
  void SetUp() override {
    Application::shared().resetForTesting();
    window = Window::create();
    root = std::make_shared<Screen_>("root", &log);
    nav = NavigationController::create(root);
    window->setRootViewController(nav);
  }
  void TearDown() override { Application::shared().resetForTesting(); }
  // Returns the calls so far and empties the log, so the next check starts from nothing.
  std::vector<std::string> take() {
    auto out = log;
    log.clear();
    return out;
  }
  testing::TestHome home;
  std::vector<std::string> log;
  std::shared_ptr<Window> window;
  std::shared_ptr<Screen_> root;
  std::shared_ptr<NavigationController> nav;
};

TEST_F(ViewControllerTest, MakeKeyAndVisibleLoadsTheRootAndShowsIt) {
  EXPECT_TRUE(log.empty());  // nothing loads before the window shows
  window->makeKeyAndVisible();
  EXPECT_EQ(take(), (std::vector<std::string>{"root.load", "root.willAppear", "root.didAppear"}));
  EXPECT_EQ(Application::shared().keyWindow(), window);
  EXPECT_EQ(root->navigationController(), nav);
}

TEST_F(ViewControllerTest, PushAndPopCallAppearanceInTheOriginalOrder) {
  window->makeKeyAndVisible();
  take();
  auto second = std::make_shared<Screen_>("second", &log);
  nav->pushViewController(second, false);
  // Without animation all five calls come at once: the new screen loads, both will calls go out,
  // then both did calls.
  EXPECT_EQ(take(),
            (std::vector<std::string>{"second.load", "root.willDisappear", "second.willAppear",
                                      "root.didDisappear", "second.didAppear"}));
  // Animated: the "did" half waits for the end of the transition.
  auto third = std::make_shared<Screen_>("third", &log);
  nav->pushViewController(third, true);
  EXPECT_EQ(take(),
            (std::vector<std::string>{"third.load", "second.willDisappear", "third.willAppear"}));
  home.advance(NavigationController::transitionDuration);
  EXPECT_EQ(take(), (std::vector<std::string>{"second.didDisappear", "third.didAppear"}));

  // Pop returns the screen it removed; its did calls also wait for the transition, after which it
  // has no parent.
  EXPECT_EQ(nav->popViewControllerAnimated(true), third);
  EXPECT_EQ(take(), (std::vector<std::string>{"third.willDisappear", "second.willAppear"}));
  home.advance(NavigationController::transitionDuration);
  EXPECT_EQ(take(), (std::vector<std::string>{"third.didDisappear", "second.didAppear"}));
  EXPECT_EQ(third->parentViewController(), nullptr);

  nav->pushViewController(third, false);
  take();
  // popToRoot returns the removed screens bottom to top; only the top one and the root get
  // appearance calls, and second gets none.
  auto popped = nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{second, third}));
  EXPECT_EQ(take(), (std::vector<std::string>{"third.willDisappear", "root.willAppear",
                                              "third.didDisappear", "root.didAppear"}));
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // the root stays
}

TEST_F(ViewControllerTest, ModalPresentAndDismissCallAppearanceAndCompletion) {
  window->makeKeyAndVisible();
  take();
  auto modal = std::make_shared<Screen_>("modal", &log);
  bool presented = false;
  // A pushed screen presents through its navigation controller.
  root->presentViewController(modal, true, [&] { presented = true; });
  // For a modal the new screen's willAppear comes before the covered screen's willDisappear,
  // unlike a push, and the completion waits for the transition.
  EXPECT_EQ(take(),
            (std::vector<std::string>{"modal.load", "modal.willAppear", "root.willDisappear"}));
  EXPECT_FALSE(presented);
  home.advance(ViewController::modalTransitionDuration);
  EXPECT_EQ(take(), (std::vector<std::string>{"modal.didAppear", "root.didDisappear"}));
  EXPECT_TRUE(presented);
  EXPECT_EQ(nav->presentedViewController(), modal);
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), nav);
  // The modal's view is placed in the same window.
  EXPECT_EQ(modal->view()->window(), window.get());
  // Presenting twice from the same controller is ignored.
  root->presentViewController(std::make_shared<Screen_>("other", &log), false);
  EXPECT_EQ(nav->presentedViewController(), modal);
  take();

  // Dismissing from the presented controller goes through the presenter.
  bool dismissed = false;
  modal->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  // Without animation all four calls and the completion run before dismiss returns, and the
  // modal's view leaves the hierarchy.
  modal->dismissViewControllerAnimated(false, [&] { dismissed = true; });
  EXPECT_EQ(take(), (std::vector<std::string>{"modal.willDisappear", "root.willAppear",
                                              "modal.didDisappear", "root.didAppear"}));
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, TheCoveredScreenLeavesTheScreenOnlyWhileAPresentationStands) {
  window->makeKeyAndVisible();
  auto modal = std::make_shared<Screen_>("modal", &log);
  root->presentViewController(modal, true);
  EXPECT_FALSE(nav->view()->isHidden()) << "seen through the transition";
  home.advance(ViewController::modalTransitionDuration);
  EXPECT_TRUE(nav->view()->isHidden()) << "a view without a background shows the black screen";
  // One presented by the modal hides the modal in turn; dismissing both shows the first again.
  auto inner = std::make_shared<Screen_>("inner", &log);
  // A presentation without animation hides the covered modal at once.
  modal->presentViewController(inner, false);
  EXPECT_TRUE(modal->view()->isHidden());
  // Dismissing from nav removes both presented screens; nav's view shows during the animation and
  // stays shown after it.
  nav->dismissViewControllerAnimated(true);
  EXPECT_FALSE(nav->view()->isHidden()) << "seen through the dismissal";
  home.advance(ViewController::modalTransitionDuration);
  EXPECT_FALSE(nav->view()->isHidden());
  EXPECT_FALSE(modal->view()->isHidden()) << "ready to be presented again";

  // Dismissed before its presentation ended: the covered view stays on screen.
  root->presentViewController(modal, true);
  // The dismissal comes before the presentation's duration has passed, so the covered view is
  // never hidden.
  nav->dismissViewControllerAnimated(false);
  home.advance(ViewController::modalTransitionDuration);
  EXPECT_FALSE(nav->view()->isHidden());
  // A view its owner hid itself is left hidden.
  nav->view()->setHidden(true);
  root->presentViewController(modal, false);
  nav->dismissViewControllerAnimated(false);
  EXPECT_TRUE(nav->view()->isHidden());
}

// A text field of a covered screen resigns: the keyboard goes and its text takes no more typing.
TEST_F(ViewControllerTest, AScreenPresentedOverAnActiveFieldTakesItsKeyboardAway) {
  window->makeKeyAndVisible();
  auto field = TextField::create({10, 100, 200, 40});
  root->view()->addSubview(field);
  // The field is in a window, so it can become first responder, and doing so shows the keyboard.
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(window->isKeyboardVisible());
  auto modal = std::make_shared<Screen_>("modal", &log);
  root->presentViewController(modal, true);
  // Presenting resigns the field at once, before the transition ends; the window is then left
  // without a first responder, and typing into the field is ignored.
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(field->isEditing());
  EXPECT_FALSE(window->isKeyboardVisible());
  EXPECT_EQ(window->firstResponder(), nullptr);
  field->insertText("Z");
  EXPECT_EQ(field->text(), "");
}

TEST_F(ViewControllerTest, ContentUnderAnOpaqueBarStartsBelowItAndKeepsMaskedSubviewsFitting) {
  // The screen's view is built to the full height H; under the opaque bar the expected frames
  // start content at 64.
  const double H = Screen::main().bounds().height();
  nav->navigationBar()->setTranslucent(false);
  window->makeKeyAndVisible();
  auto screen = std::make_shared<Screen_>("s", &log);
  auto& v = screen->view();
  // table's flexible height absorbs the 64 points the view loses; fixed has no mask, so its frame
  // is unchanged and its bottom meets the shorter view's bottom at H - 64.
  auto table = View::create({0, 40, 375, H - 64 - 40});
  table->setAutoresizingMask(AutoresizingFlexibleHeight);
  auto fixed = View::create({0, H - 64 - 40, 375, 40});
  v->addSubview(table);
  v->addSubview(fixed);
  EXPECT_EQ(screen->loadedHeight, H);  // viewDidLoad sees the whole screen
  nav->pushViewController(screen, false);
  home.advance(0);
  EXPECT_EQ(v->frame(), (Rect{0, 64, 375, H - 64}));
  EXPECT_EQ(table->frame(), (Rect{0, 40, 375, H - 64 - 40 - 64}));
  EXPECT_EQ(fixed->frame(), (Rect{0, H - 64 - 40, 375, 40}));

  // Under a translucent or hidden bar the view keeps the whole screen.
  nav->navigationBar()->setTranslucent(true);
  // The translucency change shows after the explicit layoutSubviews; hiding the bar takes effect
  // from the setNavigationBarHidden call alone.
  nav->view()->layoutSubviews();
  EXPECT_EQ(v->frame(), (Rect{0, 0, 375, H}));
  nav->navigationBar()->setTranslucent(false);
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(v->frame(), (Rect{0, 0, 375, H}));
}

TEST_F(ViewControllerTest, ChildContainmentAndMemoryWarnings) {
  window->makeKeyAndVisible();
  auto child = std::make_shared<Screen_>("child", &log);
  // Containment follows the order add the child, add its view, then didMoveToParentViewController;
  // the child then reports root as its parent and nav as its navigation controller.
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  child->didMoveToParentViewController(root.get());
  EXPECT_EQ(child->parentViewController(), root);
  EXPECT_EQ(child->navigationController(), nav);
  take();
  // The warning reaches the parent before its child.
  Application::shared().simulateMemoryWarning();
  EXPECT_EQ(take(), (std::vector<std::string>{"root.memory", "child.memory"}));
  // A child whose view shows hears its parent's appearance calls.
  auto next = std::make_shared<Screen_>("next", &log);
  nav->pushViewController(next, false);
  // In each half the child's appearance call comes right after its parent's.
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "next.load", "root.willDisappear", "child.willDisappear", "next.willAppear",
                        "root.didDisappear", "child.didDisappear", "next.didAppear"}));
  // Removal calls willMoveToParentViewController(nullptr) before removeFromParentViewController.
  child->willMoveToParentViewController(nullptr);
  child->removeFromParentViewController();
  EXPECT_TRUE(root->childViewControllers().empty());
}

TEST_F(ViewControllerTest, InteractivePopAsksItsDelegateAndPopsOnAnEdgeDrag) {
  window->makeKeyAndVisible();
  auto second = std::make_shared<Screen_>("second", &log);
  nav->pushViewController(second, false);
  class Refuse : public GestureRecognizerDelegate {
   public:
    bool allow = false;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return allow; }
  };
  auto refuse = std::make_shared<Refuse>();
  // The edge gesture asks this delegate before beginning; while it refuses, second stays on top.
  nav->interactivePopGestureRecognizer()->setDelegate(refuse);
  // The drag starts 5 points from the left edge and moves about 195 points right; advancing a
  // second lets the pop transition finish before the top controller is read.
  auto edgeDrag = [&] {
    window->sendTouch(TouchPhase::Began, {5, 300});
    window->sendTouch(TouchPhase::Moved, {60, 302});
    window->sendTouch(TouchPhase::Moved, {200, 305});
    window->sendTouch(TouchPhase::Ended, {200, 305});
    home.advance(1);
  };
  edgeDrag();
  EXPECT_EQ(nav->topViewController(), second);
  refuse->allow = true;
  edgeDrag();
  EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
}  // namespace kit
