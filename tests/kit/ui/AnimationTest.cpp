/*
 * Checks the view and layer animation model against the manual clock. Model properties take their
 * new value at once, while the layer's presentation interpolates from the old one. Presentations
 * are sampled at explicit times read from currentMediaTime, so most checks need no clock advance.
 * Advancing is needed only for completion callbacks and for removing finished animations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/testing/TestHome.h"
#include "kit/ui/Label.h"
#include "kit/ui/LayerAnimation.h"
#include "kit/ui/View.h"

namespace kit {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  testing::TestHome home;
  double now() const { return currentMediaTime(); }
};

TEST_F(AnimationTest, ModelValuesChangeAtOnceAndThePresentationMoves) {
  auto v = View::create({0, 0, 100, 100});
  double start = now();
  View::animate(
      1.0,
      [&] {
        v->setFrame({100, 0, 100, 100});
        v->setAlpha(0);
      },
      nullptr, 0.5, AnimationOptionCurveLinear);
  EXPECT_EQ(v->frame().x(), 100);  // the model is already there
  EXPECT_EQ(v->alpha(), 0);
  // position is the centre: a 100-wide frame at x 0 has centre 50, and at x 100 its centre is 150.
  auto at = [&](double t) { return v->layer()->presentation(start + t); };
  EXPECT_EQ(at(0.25).position.x, 50);  // waiting out the delay: the old value shows
  EXPECT_EQ(at(0.25).opacity, 1);
  EXPECT_NEAR(at(1.0).position.x, 100, 1e-9);  // halfway: 50 -> 150
  EXPECT_NEAR(at(1.0).opacity, 0.5, 1e-9);
  EXPECT_EQ(at(2.0).position.x, 150);
  EXPECT_EQ(at(2.0).opacity, 0);
}

TEST_F(AnimationTest, CompletionAlwaysRunsOnceAtTheEnd) {
  auto v = View::create({0, 0, 10, 10});
  std::vector<bool> results;
  auto record = [&](bool finished) { results.push_back(finished); };

  View::animate(
      0.3, [&] { v->setAlpha(0.5); }, record);
  View::animate(
      0.3, [] {}, record);  // nothing animatable changed
  View::animate(
      0, [&] { v->setAlpha(1); }, record);  // no duration
  EXPECT_TRUE(results.empty());             // never inside the animate call
  home.advance(0);
  // Only one completion runs on the first turn. The others wait until 0.3 seconds have passed, and
  // all three report finished.
  EXPECT_EQ(results.size(), 1u);
  home.advance(0.3);
  EXPECT_EQ(results, (std::vector<bool>{true, true, true}));

  // Removed before the end: reported as not finished.
  results.clear();
  View::animate(
      1,
      [&] {
        v->setCenter({50, 50});
      },
      record);
  // Removing the animations early reports false and leaves no property animations behind.
  v->layer()->removeAllAnimations();
  home.advance(1);
  EXPECT_EQ(results, (std::vector<bool>{false}));
  EXPECT_TRUE(v->layer()->propertyAnimations().empty());
}

TEST_F(AnimationTest, WithoutAnimationInsideABlockChangesAtOnce) {
  auto v = View::create({0, 0, 10, 10});
  // performWithoutAnimation inside the animation block suppresses the animation for that change.
  View::animate(1, [&] { View::performWithoutAnimation([&] { v->setAlpha(0.2); }); });
  EXPECT_TRUE(v->layer()->propertyAnimations().empty());
}

TEST_F(AnimationTest, LabelTextColourIsAnimatable) {
  auto label = Label::create({0, 0, 10, 10});
  label->setTextColor(Color::black());
  double start = now();
  View::animate(
      1, [&] { label->setTextColor(Color::white()); }, nullptr, 0, AnimationOptionCurveLinear);
  auto shown = std::get<Color>(
      label->layer()->presentedValue(AnimatedProperty::TextColor, start + 0.5, label->textColor()));
  // Black to white, linearly over one second: halfway through, the red component is 0.5.
  EXPECT_NEAR(shown.red, 0.5, 1e-9);
}

TEST_F(AnimationTest, KeyedLayerAnimations) {
  auto v = View::create({0, 0, 10, 10});
  double start = now();
  auto pulse = BasicAnimation::create("transform.scale");
  pulse->fromValue = 1;
  pulse->toValue = 2;
  pulse->duration = 1;
  pulse->autoreverses = true;
  pulse->repeatCount = LayerAnimation::forever;
  pulse->timingFunction = TimingFunction::Linear;
  v->layer()->addAnimation(pulse, "pulse");
  // The scale runs linearly from 1 to 2 in one second and then back, so 0.5 s gives 1.5, and 1.5
  // s, halfway back, also gives 1.5.
  EXPECT_NEAR(v->layer()->presentation(start + 0.5).transform.a, 1.5, 1e-9);
  EXPECT_NEAR(v->layer()->presentation(start + 1.5).transform.a, 1.5, 1e-9);  // on the way back
  // Each round trip takes 2 s, so 10.25 s is 0.25 s into a forward pass: 1 + 0.25 = 1.25.
  EXPECT_NEAR(v->layer()->presentation(start + 10.25).transform.a, 1.25, 1e-9);
  EXPECT_TRUE(v->transform().isIdentity());  // the model never changes

  auto pop = KeyframeAnimation::create("transform.scale");
  pop->values = {0.5, 1.2, 1.0};
  pop->keyTimes = {0, 0.8, 1};
  pop->duration = 1;
  pop->timingFunction = TimingFunction::Linear;
  v->layer()->addAnimation(pop, "pulse");  // same key: replaces
  EXPECT_EQ(v->layer()->animationKeys(), (std::vector<std::string>{"pulse"}));
  // The keyframes go from 0.5 to 1.2 over the first 0.8 s, so 0.4 s is halfway, 0.85. They then go
  // from 1.2 to 1.0 over the last 0.2 s, so 0.9 s gives 1.1.
  EXPECT_NEAR(v->layer()->presentation(start + 0.4).transform.a, 0.85, 1e-9);
  EXPECT_NEAR(v->layer()->presentation(start + 0.9).transform.a, 1.1, 1e-9);
  home.advance(1.01);
  EXPECT_EQ(v->layer()->animationForKey("pulse"), nullptr);  // removed at its end

  auto fade = BasicAnimation::create("opacity");
  fade->fromValue = 0;
  fade->toValue = 1;
  fade->duration = 2;
  fade->beginTime = now() + 1;  // starts later
  v->layer()->addAnimation(fade, "fade");
  EXPECT_EQ(v->layer()->presentation(now() + 0.5).opacity, 1);  // not started: model value
  // Removing by key also drops an animation that has not started, leaving no keys.
  v->layer()->removeAnimationForKey("fade");
  EXPECT_TRUE(v->layer()->animationKeys().empty());
}

}  // namespace
}  // namespace kit
