/*
 * Checks that a shown alert keeps itself alive, reports a tapped button to its delegate as a click
 * and then a dismissal, and leaves the view tree. Also checks that the pasteboard keeps its last
 * string, counts changes and calls its change handler.
 */
#include "kit/ui/AlertView.h"

#include <gtest/gtest.h>

#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

// Records delegate calls in order, so a test can compare the whole sequence at once.
class AlertRecorder : public AlertViewDelegate {
 public:
  std::vector<std::string> calls;
  void clickedButtonAtIndex(AlertView&, long index) override {
    calls.push_back("clicked " + std::to_string(index));
  }
  void didDismissWithButtonIndex(AlertView&, long index) override {
    calls.push_back("dismissed " + std::to_string(index));
  }
};

TEST(AlertViewTest, ATapOnAButtonTellsTheDelegateAndDismisses) {
  testing::TestHome home;
  Application::shared().resetForTesting();
  auto window = Window::create();
  window->makeKeyAndVisible();
  auto recorder = std::make_shared<AlertRecorder>();
  {
    // The cancel title takes index 0 and the other titles follow it, so the upgrade button is
    // index 1.
    auto alert =
        AlertView::create("发现新版本", "更新内容", recorder, std::string("取消"), {"升级"});
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "升级");
    alert->show();
  }
  // The alert keeps itself alive while shown.
  ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
  auto alert = AlertView::visibleAlerts().front();
  window->layoutPass();
  // Tag 101 finds the button at index 1.
  auto upgrade = std::dynamic_pointer_cast<Button>(alert->viewWithTag(101));
  ASSERT_TRUE(upgrade);
  // Touches are sent in window coordinates, so the button's centre is converted with a null target
  // view.
  Point p = upgrade->convertPointTo(upgrade->bounds().center(), nullptr);
  window->sendTouch(TouchPhase::Began, p);
  window->sendTouch(TouchPhase::Ended, p);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
  EXPECT_EQ(alert->superview(), nullptr);

  // Without the cancel button, a programmatic dismissal skips clickedButtonAtIndex.
  recorder->calls.clear();
  auto single = AlertView::create("", "提示", recorder, std::nullopt, {"升级"});
  // With no cancel title the cancel index is -1 and the single button is index 0.
  EXPECT_EQ(single->cancelButtonIndex(), -1);
  single->show();
  single->dismissWithClickedButtonIndex(0, true);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"dismissed 0"}));
  Application::shared().resetForTesting();
}

TEST(PasteboardTest, KeepsTheLastStringAndCountsChanges) {
  auto& board = Pasteboard::general();
  board.clearForTesting();
  EXPECT_FALSE(board.string());
  std::string mirrored;
  board.setChangeHandler([&](const std::string& s) { mirrored = s; });
  board.setString("http://share.example/p/detail/1.html");
  EXPECT_EQ(board.string(), "http://share.example/p/detail/1.html");
  // After clearForTesting, one setString makes the change count 1 and calls the handler with the
  // new string.
  EXPECT_EQ(board.changeCount(), 1);
  EXPECT_EQ(mirrored, "http://share.example/p/detail/1.html");
  // The general pasteboard is shared by all tests, so it is cleared again here.
  board.clearForTesting();
}

}  // namespace
}  // namespace kit
