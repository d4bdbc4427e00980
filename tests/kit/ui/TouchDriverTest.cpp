/*
 * Tests the touch driver that other tests use. A drag must take exactly its given time on the main
 * run loop's clock and end with the pan translation equal to the distance and the release velocity
 * as asked. Typing must go character by character into the first responder. The fixture lays a
 * full-window view in a key window to carry the recognizer and the field.
 */
#include "kit/testing/TouchDriver.h"

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace kit {
namespace {

using testing::TouchDriver;

class TouchDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    area = View::create({0, 0, 375, 667});
    window->addSubview(area);
  }
  testing::TestHome home;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> area;
};

TEST_F(TouchDriverTest, DragCoversTheDistanceInTimeAndLiftsAtTheGivenSpeed) {
  auto pan = PanGestureRecognizer::create();
  Point translation, velocity;
  pan->addTarget([&](GestureRecognizer& r) {
    auto& p = static_cast<PanGestureRecognizer&>(r);
    translation = p.translationInView(area.get());
    velocity = p.velocityInView(area.get());
  });
  area->addGestureRecognizer(pan);
  TouchDriver driver(*window);
  struct Case {
    Point by;
    Point release;
  };
  // One straight upward drag released at rest, and one diagonal drag released at 900 and -300
  // points per second.
  for (const Case& c : {Case{{0, -200}, {0, 0}}, Case{{120, 40}, {900, -300}}}) {
    const double start = RunLoop::main().now();
    driver.drag({100, 400}, c.by, 0.5, c.release);
    EXPECT_NEAR(RunLoop::main().now() - start, 0.5, 1e-9);
    EXPECT_NEAR(translation.x, c.by.x, 1e-9);
    EXPECT_NEAR(translation.y, c.by.y, 1e-9);
    EXPECT_NEAR(velocity.x, c.release.x, 1e-6);
    EXPECT_NEAR(velocity.y, c.release.y, 1e-6);
  }
}

TEST_F(TouchDriverTest, TypesIntoTheFirstResponderByCharacter) {
  TouchDriver driver(*window);
  // With no first responder there is nothing to type into, so typing reports false.
  EXPECT_FALSE(driver.typeText("x"));
  auto field = std::make_shared<TextField>(Rect{20, 100, 200, 40});
  area->addSubview(field);
  driver.tap(*field);
  ASSERT_TRUE(field->isFirstResponder());
  // An emoji and an ideograph go in as whole characters.
  EXPECT_TRUE(driver.typeText("a😀好"));
  EXPECT_EQ(field->text(), "a😀好");
  EXPECT_TRUE(driver.pressReturn());
}

}  // namespace
}  // namespace kit
