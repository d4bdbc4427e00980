/*
 * Checks three overlays against the fixture's clock and touch helpers. The toast floats centred,
 * lets touches pass through and keeps a bounded history of its messages. The progress overlay
 * covers its view and blocks touches until it is hidden. The popup presenter fades a child
 * controller's view in over the topmost parent and fades it out again. The toast history is
 * static, so it is cleared before and after each test. Timings are probed just before and just
 * after each expected moment, so a delay that is off by a fraction of a second fails.
 */
#include <memory>

#include "UiFixture.h"
#include "kit/controls/ProgressOverlay.h"
#include "kit/controls/Toast.h"
#include "kit/media/NamedImages.h"
#include "kit/services/PopupPresenter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

namespace kit {
namespace {

class OverlaysTest : public UiFixture {
 protected:
  void SetUp() override { Toast::clearHistory(); }
  void TearDown() override { Toast::clearHistory(); }
};

TEST_F(OverlaysTest, ToastShowsCentredLetsTouchesThroughAndHidesItselfAfterAboutASecondAndAHalf) {
  int taps = 0;
  addCountingButton(taps);
  // The first argument names the image. The image view sits above the label, as the frame check
  // below shows.
  auto toast = Toast::show("picker_alert_sigh", " >_< 网络连接失败");
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->superview(), window);
  EXPECT_NEAR(toast->frame().midX(), window->bounds().midX(), 0.5);
  EXPECT_NEAR(toast->frame().midY(), window->bounds().midY(), 0.5);
  ASSERT_TRUE(toast->imageView());
  EXPECT_TRUE(toast->imageView()->image());
  EXPECT_EQ(toast->messageLabel()->text(), " >_< 网络连接失败");
  EXPECT_LT(toast->imageView()->frame().maxY(), toast->messageLabel()->frame().minY());

  // The tap lands on the toast's centre; the count rising to 1 means the counting button got the
  // touch, not the toast.
  touch.tap(toast->frame().center());
  EXPECT_EQ(taps, 1) << "a toast never takes a touch";

  // Still current at 1.3 s and gone at 1.5 s plus the fade and a margin, so the toast stays up
  // about 1.5 s before it fades.
  home.advance(1.3);
  EXPECT_TRUE(Toast::current());
  home.advance(0.2 + Toast::fadeSeconds + 0.01);
  EXPECT_FALSE(Toast::current());
  EXPECT_FALSE(toast->superview());
}

TEST_F(OverlaysTest, ToastHistoryKeepsEveryMessageAndANewToastReplacesTheOldOne) {
  auto first = Toast::show("", " ^_^ 分享成功 ");
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->imageView()) << "no image name, no image";
  // Showing a second toast takes the first one off screen at once, with no fade.
  auto second = Toast::show("picker_alert_sigh", "请输入手机号码");
  EXPECT_FALSE(first->superview());
  EXPECT_EQ(Toast::current(), second);
  ASSERT_EQ(Toast::history().size(), 2u);
  EXPECT_EQ(Toast::history()[0].message, " ^_^ 分享成功 ");
  EXPECT_EQ(Toast::history()[1].imageName, "picker_alert_sigh");
  EXPECT_EQ(Toast::lastMessage(), "请输入手机号码");

  // Without a key window the message is still recorded.
  Application::shared().resetForTesting();
  // With no key window, show returns null but still appends the message to the history.
  EXPECT_FALSE(Toast::show("", "offscreen"));
  EXPECT_EQ(Toast::lastMessage(), "offscreen");
  // After 40 more messages the history is cut to historySize by dropping the oldest, so its front
  // is message number 40 - historySize and the newest ones stay in order.
  for (int i = 0; i < 40; ++i) Toast::show("", std::to_string(i));
  EXPECT_EQ(Toast::history().size(), Toast::historySize);
  EXPECT_EQ(Toast::history().front().message, std::to_string(40 - Toast::historySize));
}

TEST_F(OverlaysTest, ProgressOverlayBlocksTouchesUntilItHidesAfterItsDelay) {
  int taps = 0;
  auto screen = addCountingButton(taps);
  auto overlay = ProgressOverlay::showHUDAddedTo(window, true);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->frame(), window->bounds());
  EXPECT_EQ(ProgressOverlay::HUDForView(window), overlay);
  // Like any view in flight, the overlay takes touches once its fade-in is over.
  home.advance(ProgressOverlay::fadeSeconds + 0.01);
  // Neither a tap outside the box nor one inside it reaches the button underneath.
  touch.tap(Point{30, 30});
  touch.tap(overlay->boxFrame().center());
  EXPECT_EQ(taps, 0);

  overlay->setLabelText("已清理50％");
  // Hides with a 2 s delay: at 1.9 s the overlay is still attached, and at 2.0 s plus the fade it
  // has been removed.
  overlay->hide(true, 2);
  home.advance(1.9);
  EXPECT_EQ(overlay->superview(), window);
  home.advance(0.1 + ProgressOverlay::fadeSeconds + 0.01);
  EXPECT_FALSE(overlay->superview());
  // Once the overlay has been removed, none is found on the window, so hideHUDForView returns
  // false.
  EXPECT_FALSE(ProgressOverlay::hideHUDForView(window, false));
  touch.tap(Point{30, 30});
  // With the overlay gone, the same tap reaches the button again.
  EXPECT_EQ(taps, 1);
}

TEST_F(OverlaysTest, ProgressOverlayLaysOutItsCustomViewAboveTheLabelAndHonoursTheOffset) {
  auto overlay = ProgressOverlay::showHUDAddedTo(window, false);
  auto check = std::make_shared<ImageView>(imageNamed("37x-Checkmark.png"));
  ASSERT_TRUE(check->image());
  // The mode is set before the custom view, and indicator() then returns that view instead of the
  // spinner.
  overlay->setMode(ProgressOverlay::Mode::CustomView);
  overlay->setCustomView(check);
  overlay->setLabelText("清理成功");
  EXPECT_EQ(overlay->indicator(), check);
  EXPECT_TRUE(check->isDescendantOfView(overlay.get()));
  const Rect box = overlay->boxFrame();
  EXPECT_NEAR(box.midX(), window->bounds().midX(), 0.5);
  EXPECT_NEAR(box.midY(), window->bounds().midY(), 0.5);
  EXPECT_NEAR(check->frame().midX(), box.width() / 2, 0.5);
  EXPECT_LT(check->frame().maxY(), overlay->label()->frame().minY());
  EXPECT_EQ(overlay->label()->text(), "清理成功");

  // A negative offset moves the box up: its centre ends at the window's midY - 49.
  overlay->setYOffset(-49);
  EXPECT_NEAR(overlay->boxFrame().midY(), window->bounds().midY() - 49, 0.5);

  // Back to the spinner: the custom view leaves the box.
  overlay->setMode(ProgressOverlay::Mode::Indeterminate);
  EXPECT_NE(overlay->indicator(), check);
  EXPECT_FALSE(check->superview());
  overlay->hide(false);
  EXPECT_FALSE(overlay->superview());
}

// A controller with a fixed 200 by 100 view, so its centred frame can be computed exactly.
class Card : public ViewController {
 public:
  void loadView() override { setView(View::create(Rect(0, 0, 200, 100))); }
};

TEST_F(OverlaysTest, PopupFadesInCentredOverTheTopmostParentAndOutOnce) {
  auto parent = std::make_shared<ViewController>();
  auto screen = std::make_shared<ViewController>();
  parent->addChildViewController(screen);
  parent->view()->addSubview(screen->view());
  screen->didMoveToParentViewController(parent.get());
  window->addSubview(parent->view());

  std::weak_ptr<ViewController> weakCard;
  bool presented = false;
  {
    // Made inside this block, so once the block ends, any owner still holding it is the presenter.
    auto card = std::make_shared<Card>();
    weakCard = card;
    PopupPresenter::presentPopupViewController(screen, card, [&] { presented = true; });
  }
  auto card = weakCard.lock();
  ASSERT_TRUE(card) << "the presenter keeps the card while it is up";
  EXPECT_EQ(card->view()->superview(), parent->view());
  const Rect b = parent->view()->bounds();
  // Centred in the parent's bounds: x = (width - 200) / 2 and y = (height - 100) / 2.
  EXPECT_EQ(card->view()->frame(), Rect((b.width() - 200) / 2, (b.height() - 100) / 2, 200, 100));
  const auto& fades = card->view()->layer()->propertyAnimations();
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_EQ(fades[0].property, AnimatedProperty::Opacity);
  EXPECT_EQ(std::get<double>(fades[0].from), 0);
  EXPECT_EQ(std::get<double>(fades[0].to), 1);
  EXPECT_DOUBLE_EQ(fades[0].duration, PopupPresenter::fadeDuration);
  // Completion waits for the fade: not yet at 0.3 s, done by 0.36 s.
  home.advance(0.3);
  EXPECT_FALSE(presented);
  home.advance(0.06);
  EXPECT_TRUE(presented);
  EXPECT_EQ(PopupPresenter::popupViewController(screen), card);
  // After this, the test keeps only the weak reference, so the release after the fade-out shows
  // through weakCard.
  card.reset();

  int dismissed = 0;
  PopupPresenter::dismissPopupViewController(screen, [&] { ++dismissed; });
  // The second dismissal, during the fade, finds nothing: done at once, nothing else removed.
  PopupPresenter::dismissPopupViewController(screen, [&] { ++dismissed; });
  // Only the second call's completion has run; the first one waits for its fade.
  EXPECT_EQ(dismissed, 1);
  home.advance(0.3);
  ASSERT_FALSE(weakCard.expired());
  EXPECT_EQ(weakCard.lock()->view()->superview(), parent->view());
  home.advance(0.06);
  EXPECT_EQ(dismissed, 2);
  EXPECT_TRUE(weakCard.expired()) << "removed and released after the fade";
  // Only screen's view is left under the parent; the second dismissal removed nothing else.
  EXPECT_EQ(parent->view()->subviews().size(), 1u);
  PopupPresenter::dismissPopupViewController(screen);
  EXPECT_FALSE(PopupPresenter::popupViewController(screen));
}

TEST_F(OverlaysTest, ANewPopupReplacesTheOneStillUp) {
  auto screen = std::make_shared<ViewController>();
  window->addSubview(screen->view());
  auto first = std::make_shared<Card>();
  auto second = std::make_shared<Card>();
  PopupPresenter::presentPopupViewController(screen, first);
  home.advance(1);
  // Presenting over a popup that is still up takes the first card's view off at once, without
  // waiting for a fade.
  PopupPresenter::presentPopupViewController(screen, second);
  EXPECT_FALSE(first->view()->superview());
  EXPECT_EQ(second->view()->superview(), screen->view());
  EXPECT_EQ(PopupPresenter::popupViewController(screen), second);
  PopupPresenter::dismissPopupViewController(screen);
  // Dismissal with no completion still removes the view once the fade is over.
  home.advance(1);
  EXPECT_FALSE(second->view()->superview());
}

}  // namespace
}  // namespace kit
