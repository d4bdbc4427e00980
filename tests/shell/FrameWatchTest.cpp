#include "shell/FrameWatch.h"

#include <limits>

#include "ShellWindowFixture.h"
#include "kit/ui/LayerAnimation.h"

namespace mirthly::shell {
namespace {

using FrameWatchTest = ShellWindowFixture;

constexpr double kNever = std::numeric_limits<double>::infinity();

double now() { return kit::currentMediaTime(); }

TEST_F(FrameWatchTest, RepaintsWhatChangedAndTheWholeScreenWhenExposed) {
  FrameWatch watch;
  const std::vector<kit::Rect> whole{{0, 0, 375, 667}};
  EXPECT_EQ(watch.damage(*window, now(), 2), whole);
  EXPECT_TRUE(watch.damage(*window, now(), 2).empty());
  EXPECT_EQ(watch.nextFrameDue(*window, now()), kNever);

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"text", [&] { title->setText("另一个"); }},
      // A text that is not UTF-8 (a settings file, a server) is drawn too, without throwing.
      {"broken text", [&] { title->setText("abc\xff"); }},
      {"moved",
       [&] {
         title->setFrame({30, 80, 200, 30});
       }},
      {"hidden", [&] { title->setHidden(true); }},
      {"colour", [&] { next->setBackgroundColor(kit::Color::gray()); }},
      {"redraw asked", [&] { field->setNeedsDisplay(); }},
      {"corner", [&] { next->layer()->setCornerRadius(4); }},
      {"new view",
       [&] {
         first->view()->addSubview(kit::View::create({0, 0, 10, 10}));
       }},
  };
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_LE(watch.nextFrameDue(*window, now()), now()) << name;
    const std::vector<kit::Rect> region = watch.damage(*window, now(), 2);
    EXPECT_FALSE(region.empty()) << name;
    EXPECT_NE(region, whole) << name;
    EXPECT_TRUE(watch.damage(*window, now(), 2).empty()) << name;
  }
  // The status bar is drawn over everything: the whole screen.
  kit::Application::shared().setStatusBarHidden(true);
  EXPECT_EQ(watch.damage(*window, now(), 2), whole);
  watch.invalidate();
  EXPECT_EQ(watch.damage(*window, now(), 2), whole);
}

TEST_F(FrameWatchTest, FramesComeAtMostOnceADisplayRefreshWhileSomethingAnimates) {
  FrameWatch watch;
  watch.damage(*window, now(), 2);
  watch.presented(now());

  kit::View::animate(1.0, [&] { title->setAlpha(0.2); });
  EXPECT_NEAR(watch.nextFrameDue(*window, now()), now() + FrameWatch::kFrameInterval, 1e-9);
  int frames = 0;
  while (watch.nextFrameDue(*window, now()) != kNever && frames < 100) {
    home.advance(watch.nextFrameDue(*window, now()) - now());
    EXPECT_FALSE(watch.damage(*window, now(), 2).empty());
    watch.presented(now());
    ++frames;
  }
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 62);

  // A keyed animation that stays on the layer after its end moves only until then.
  auto pulse = kit::BasicAnimation::create("transform.scale");
  pulse->fromValue = 1;
  pulse->toValue = 1.3;
  pulse->duration = 0.4;
  pulse->removedOnCompletion = false;
  next->layer()->addAnimation(pulse, "pulse");
  home.advance(0.2);
  EXPECT_LE(watch.nextFrameDue(*window, now()), now());
  watch.damage(*window, now(), 2);
  home.advance(0.3);
  watch.damage(*window, now(), 2);
  EXPECT_EQ(watch.nextFrameDue(*window, now()), kNever);
}

}  // namespace
}  // namespace mirthly::shell
