/*
 * Builds each refresh dot at its indexed place and gives it the pulse animation.
 */
#include "common/RefreshDot.h"

#include "kit/ui/LayerAnimation.h"
#include "kit/ui/Screen.h"

namespace mirthly {

double RefreshDot::xForIndex(int index) {
  // Centres a 30-point span on the screen: a width of 375 puts dots 0, 1 and 2 at 172.5, 184.5 and
  // 196.5.
  return (kit::Screen::main().bounds().width() - 30) / 2 + kStep * index;
}

std::shared_ptr<kit::View> RefreshDot::make(kit::Color color, int index, double y) {
  auto dot = kit::View::create({xForIndex(index), y, kSize, kSize});
  dot->setTag(kFirstTag + index);
  dot->setBackgroundColor(color);
  // A radius of half the side turns the square into a circle.
  dot->layer()->setCornerRadius(kSize / 2);
  return dot;
}

void RefreshDot::pulse(kit::View& dot, double delay, double peak) {
  // Invisible until its animations begin.
  dot.setTransform(kit::AffineTransform::makeScale(0, 0));
  const double begin = kit::currentMediaTime() + delay;

  auto fade = kit::BasicAnimation::create("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.1;
  fade->duration = 0.5;
  fade->beginTime = begin;
  fade->autoreverses = true;
  fade->repeatCount = kit::LayerAnimation::forever;
  dot.layer()->addAnimation(fade, "fadeIn");

  auto scale = kit::BasicAnimation::create("transform.scale");
  scale->fromValue = 1.0;
  scale->toValue = peak;
  scale->duration = 0.5;
  scale->beginTime = begin;
  scale->autoreverses = true;
  scale->repeatCount = kit::LayerAnimation::forever;
  scale->timingFunction = kit::TimingFunction::EaseInEaseOut;
  // Both animations share begin time and duration, so the fading and growing run in step.
  scale->removedOnCompletion = false;
  dot.layer()->addAnimation(scale, "scale");
}

}  // namespace mirthly
