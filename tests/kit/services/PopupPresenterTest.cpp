// The popup presenter keeps a popup's owner (the object that answers its buttons) for as long as
// the popup can still be touched: up, and fading out; a replaced popup lets its owner go at once.

#include "kit/services/PopupPresenter.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

class Card : public ViewController {
 public:
  void loadView() override { setView(View::create(Rect(0, 0, 200, 100))); }
};

class PopupPresenterTest : public ::testing::Test {
 protected:
  PopupPresenterTest() {
    Application::shared().resetForTesting();
    window->makeKeyAndVisible();
    window->addSubview(screen->view());
  }
  ~PopupPresenterTest() override { Application::shared().resetForTesting(); }

  // Presents a fresh card over `over` with a fresh owner, and returns a watch on the owner.
  std::weak_ptr<int> presentWithOwner(const std::shared_ptr<ViewController>& over) {
    auto owner = std::make_shared<int>(1);
    PopupPresenter::presentPopupViewController(over, std::make_shared<Card>(), {}, owner);
    return owner;
  }

  testing::TestHome home;
  std::shared_ptr<Window> window = Window::create();
  std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
};

TEST_F(PopupPresenterTest, TheOwnerStaysWhileThePopupIsUpAndToTheEndOfItsFade) {
  const std::weak_ptr<int> owner = presentWithOwner(screen);
  home.advance(PopupPresenter::fadeDuration + 0.1);
  EXPECT_FALSE(owner.expired()) << "up";

  PopupPresenter::dismissPopupViewController(screen);
  home.advance(PopupPresenter::fadeDuration - 0.1);
  EXPECT_FALSE(owner.expired()) << "fading out: the card still takes touches";
  home.advance(0.2);
  EXPECT_TRUE(owner.expired()) << "gone with the card";
}

TEST_F(PopupPresenterTest, AReplacedPopupOrAGoneScreenLetsItsOwnerGo) {
  const std::weak_ptr<int> first = presentWithOwner(screen);
  const std::weak_ptr<int> second = presentWithOwner(screen);
  EXPECT_TRUE(first.expired()) << "replaced";
  EXPECT_FALSE(second.expired());

  // The screen goes without dismissing: the next use of the presenter lets the owner go.
  screen->view()->removeFromSuperview();
  screen.reset();
  auto other = std::make_shared<ViewController>();
  window->addSubview(other->view());
  EXPECT_FALSE(PopupPresenter::popupViewController(other));
  EXPECT_TRUE(second.expired());
}

}  // namespace
}  // namespace kit
