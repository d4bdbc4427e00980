/*
 * Drives the fixture's app with text tour scripts run by HeadlessTour, then checks the app's
 * state, the snap files written under `out`, and the error text of a step that fails. `runScript`
 * parses the script with TourScript::parse and runs it on a fresh HeadlessTour, whose reported
 * lines collect in `lines`. The steps covered are: tap by point or by shown text, type, return,
 * back, wait, wait-for, drag, the gesture steps and snap. `findViewShowingText` is also called
 * directly, to pin down what counts as showing a text.
 */
#include "shell/HeadlessTour.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>
#include "ShellWindowFixture.h"

#include "kit/controls/Toast.h"
#include "kit/foundation/DelayedCall.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/PngCodec.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace mirthly::shell {
namespace {

class HeadlessTourTest : public ShellWindowFixture {
 protected:
  // Returns false both when parsing fails (also marking the test failed, with the parse reason)
  // and when a step fails. `error` is filled only by the run, so a parse failure leaves it
  // untouched.
  bool runScript(const std::string& text, std::string* error = nullptr) {
    std::string why;
    auto script = TourScript::parse(text, &why);
    EXPECT_TRUE(script) << why;
    if (!script) return false;
    // A new tour is built on each call, so no tour state carries between scripts in one test, but
    // `lines` keeps growing across calls.
    HeadlessTour tour(out, [this](const std::string& line) { lines.push_back(line); });
    return tour.run(*script, error);
  }

  // Snaps go under the fixture's TestHome path, into a directory named snaps.
  std::filesystem::path out = home.path() / "snaps";
  std::vector<std::string> lines;
};

// The first tap lands in the field's frame (x 20 to 320, y 180 to 220), so typing reaches it.
// Return fires EditingDidEndOnExit once. Tapping the button's title pushes a second screen, and
// back pops it again, leaving one controller.
TEST_F(HeadlessTourTest, TapsTypesGoesBackAndSnaps) {
  std::string error;
  ASSERT_TRUE(
      runScript("tap-at 170 200\n"
                "type 你好 Mirthly\n"
                "return\n"
                "snap typed\n"
                "tap 下一页\n"
                "wait 0.1\n"
                "back\n"
                "wait 0.5\n",
                &error))
      << error;
  EXPECT_EQ(field->text(), "你好 Mirthly");
  EXPECT_EQ(returns, 1);
  // Pushed by the button, popped by the bar's back button.
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("snap typed"), std::string::npos);
  const auto png = kit::files::readBytes(out / "typed.png");
  ASSERT_TRUE(png);
  const auto image = kit::PngCodec::decode(*png);
  ASSERT_TRUE(image);
  // 750 by 1334 is twice the 375 by 667 points that the frame tests treat as the whole screen.
  EXPECT_EQ(image->pixelWidth(), 750);
  EXPECT_EQ(image->pixelHeight(), 1334);
  const auto json = kit::files::readBytes(out / "typed.json");
  ASSERT_TRUE(json);
  const kit::Json tree = kit::Json::parse(*json);
  // The JSON is a view tree with the window at its root, and it carries the label's text and the
  // typed field text.
  EXPECT_EQ(tree.value("class", ""), "Window");
  EXPECT_NE(json->find("标题"), std::string::npos);
  EXPECT_NE(json->find("你好 Mirthly"), std::string::npos);
}

// Each of the two bytes that are not UTF-8 is expected as its own U+FFFD, with the characters
// around them kept.
TEST_F(HeadlessTourTest, SnapOfTextThatIsNotUtf8WritesItReplaced) {
  title->setText("坏\xff\xfe字");
  std::string error;
  ASSERT_TRUE(runScript("snap broken\n", &error)) << error;
  const auto json = kit::files::readBytes(out / "broken.json");
  ASSERT_TRUE(json);
  EXPECT_NE(json->find("坏\uFFFD\uFFFD字"), std::string::npos);
}

// The list spans y 240 to 540, so a drag starting at y 500 begins inside it. Pulling up 200 points
// should scroll more than 100 in y. x stays 0 because the content is exactly as wide as the list.
TEST_F(HeadlessTourTest, DragMovesWhatIsUnderTheStartingPoint) {
  // A list below the text field; the drag starts inside it and pulls upwards.
  auto list = kit::ScrollView::create({0, 240, 375, 300});
  list->setContentSize({375, 2000});
  first->view()->addSubview(list);
  window->layoutPass();

  std::string error;
  ASSERT_TRUE(runScript("drag 180 500 0 -200\nwait 1\n", &error)) << error;
  EXPECT_GT(list->contentOffset().y, 100);
  EXPECT_EQ(list->contentOffset().x, 0);

  // A drag that starts outside the list leaves it where it is.
  const kit::Point before = list->contentOffset();
  // Starting at (180, 100) falls on the title label's frame, above the list.
  ASSERT_TRUE(runScript("drag 180 100 0 -200\nwait 1\n", &error)) << error;
  EXPECT_EQ(list->contentOffset(), before);
}

// The pad spans y 240 to 540, so every step's point at y 400 falls on it. The swipe starts at x
// 300 and moves -200 in x, which is leftward and matches the direction set.
TEST_F(HeadlessTourTest, GestureStepsReachTheRecognisersUnderThePoint) {
  auto pad = std::make_shared<kit::View>(kit::Rect{0, 240, 375, 300});
  first->view()->addSubview(pad);
  auto doubleTap = kit::TapGestureRecognizer::create();
  doubleTap->setNumberOfTapsRequired(2);
  auto longPress = kit::LongPressGestureRecognizer::create();
  auto swipe = kit::SwipeGestureRecognizer::create();
  swipe->setDirection(kit::SwipeGestureRecognizerDirectionLeft);
  auto pinch = kit::PinchGestureRecognizer::create();
  std::vector<std::string> seen;
  double lastScale = 0;
  doubleTap->addTarget([&](kit::GestureRecognizer&) { seen.push_back("double-tap"); });
  // Records only on Began, so a press that keeps reporting changes still adds one entry.
  longPress->addTarget([&](kit::GestureRecognizer& r) {
    if (r.state() == kit::GestureRecognizerState::Began) seen.push_back("long-press");
  });
  swipe->addTarget([&](kit::GestureRecognizer&) { seen.push_back("swipe"); });
  // An entry is added only at Ended, but `lastScale` is updated on every call, so it holds the
  // final scale of "pinch ... 2".
  pinch->addTarget([&](kit::GestureRecognizer& r) {
    if (r.state() == kit::GestureRecognizerState::Ended) seen.push_back("pinch");
    lastScale = pinch->scale();
  });
  for (const auto& r :
       std::vector<std::shared_ptr<kit::GestureRecognizer>>{doubleTap, longPress, swipe, pinch}) {
    pad->addGestureRecognizer(r);
  }
  window->layoutPass();

  std::string error;
  ASSERT_TRUE(
      runScript("double-tap 180 400\nwait 1\n"
                "long-press 180 400 1\n"
                "swipe 300 400 -200 0\nwait 1\n"
                "pinch 180 400 2\nwait 1\n",
                &error))
      << error;
  EXPECT_EQ(seen, (std::vector<std::string>{"double-tap", "long-press", "swipe", "pinch"}));
  EXPECT_NEAR(lastScale, 2, 0.1);
}

// The posted block runs only while the main run loop turns, which the wait-for step does. `join`
// comes after `runScript` so the thread has finished before the result is checked.
TEST_F(HeadlessTourTest, WaitForLetsTheAppRunUntilTheTextShows) {
  // A toast posted from another thread, as a save's result arrives: the snap right after the
  // step holds it. The bound is only a safety net.
  std::thread saver([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kit::RunLoop::main().post([] { kit::Toast::show("", " ^_^ 保存成功 "); });
  });
  std::string error;
  const bool ran = runScript("wait-for 保存成功 600\nsnap saved\n", &error);
  saver.join();
  ASSERT_TRUE(ran) << error;
  EXPECT_NE(kit::files::readBytes(out / "saved.json")->find("保存成功"), std::string::npos);

  // A text set by a timer of the app: the step returns once it shows, not at its bound.
  kit::DelayedCall later(2, [this] { title->setText("已到"); });
  // Elapsed time between 2 and 3 seconds shows that wait-for returned soon after the 2-second
  // timer, far short of its 30-second bound.
  const double start = kit::RunLoop::main().now();
  ASSERT_TRUE(runScript("wait-for 已到 30\n", &error)) << error;
  EXPECT_GE(kit::RunLoop::main().now() - start, 2);
  EXPECT_LT(kit::RunLoop::main().now() - start, 3);
}

TEST_F(HeadlessTourTest, WaitForSeesOnlyTextInSight) {
  // A hidden view, or one beside the window, does not show its text.
  std::string error;
  title->setHidden(true);
  EXPECT_FALSE(runScript("wait-for 标题 0.1", &error));
  title->setHidden(false);
  const kit::Rect frame = title->frame();
  // Shifting the title by the window's full width puts its frame wholly outside the window's
  // bounds.
  title->setFrame(frame.offsetBy(window->bounds().width(), 0));
  EXPECT_FALSE(runScript("wait-for 标题 0.1", &error));
  title->setFrame(frame);
  EXPECT_TRUE(runScript("wait-for 标题 0.1", &error)) << error;
}

// Errors are prefixed with a 1-based step line number. The first failing step ends the run, so
// "snap never" is never run, which the absent never.png confirms. The 1-second DelayedCall lands
// after the 0.5-second bound.
TEST_F(HeadlessTourTest, StopsAtTheFirstStepThatCannotBeDone) {
  // A text that shows a second from now, after the bound of the step that waits for it.
  kit::DelayedCall later(1, [this] { title->setText("已到"); });
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"wait 0\ntap 没有这个", "line 2: no visible view shows \"没有这个\""},
      {"type abc", "line 1: nothing takes typing now"},
      {"return", "line 1: nothing takes typing now"},
      {"back", "line 1: there is no screen to go back from"},
      {"wait-for 已到 0.5\nsnap never", "line 1: \"已到\" did not show within 0.5 seconds"},
      {"wait 0\nwait-for 没有这个 0.05", "line 2: \"没有这个\" did not show within 0.05 seconds"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(runScript(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(kit::files::exists(out / "never.png"));
}

// `findViewShowingText` returns the view or null. A hidden view, an ancestor with alpha 0, or a
// window-sized view added on top each make it return null.
TEST_F(HeadlessTourTest, TapFindsOnlyTextAMemberCouldTouch) {
  // Hidden, faded out, or under another view: none of these is "showing" the text.
  title->setHidden(true);
  EXPECT_FALSE(HeadlessTour::findViewShowingText(*window, "标题"));
  title->setHidden(false);
  EXPECT_EQ(HeadlessTour::findViewShowingText(*window, "标题"), title);

  next->superview()->setAlpha(0);
  EXPECT_FALSE(HeadlessTour::findViewShowingText(*window, "下一页"));
  next->superview()->setAlpha(1);

  auto cover = kit::View::create(window->bounds());
  window->addSubview(cover);
  EXPECT_FALSE(HeadlessTour::findViewShowingText(*window, "下一页"));
  cover->removeFromSuperview();

  // The button's title is its own label: either way the touch reaches the button.
  const auto found = HeadlessTour::findViewShowingText(*window, "下一页");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found == next || found->isDescendantOfView(next.get()));
}

}  // namespace
}  // namespace mirthly::shell
