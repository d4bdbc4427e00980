#include "shell/FrameWatch.h"

#include "ShellWindowFixture.h"
#include "kit/ui/LayerAnimation.h"

namespace mirthly::shell {
namespace {

using FrameWatchTest = ShellWindowFixture;

TEST_F(FrameWatchTest, AsksForAFrameWhenWhatShowsChanges) {
  FrameWatch watch;
  auto now = [] { return kit::currentMediaTime(); };
  EXPECT_TRUE(watch.needsFrame(*window, now()));
  EXPECT_FALSE(watch.needsFrame(*window, now()));

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"text", [&] { title->setText("另一个"); }},
      // A text that is not UTF-8 (a settings file, a server) is watched too, without throwing.
      {"broken text", [&] { title->setText("abc\xff"); }},
      {"moved", [&] { title->setFrame({30, 80, 200, 30}); }},
      {"hidden", [&] { title->setHidden(true); }},
      {"colour", [&] { first->view()->setBackgroundColor(kit::Color::gray()); }},
      {"redraw asked", [&] { field->setNeedsDisplay(); }},
      {"corner", [&] { next->layer()->setCornerRadius(4); }},
      {"new view", [&] { first->view()->addSubview(kit::View::create({0, 0, 10, 10})); }},
      {"status bar", [&] { kit::Application::shared().setStatusBarHidden(true); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_TRUE(watch.needsFrame(*window, now())) << name;
    EXPECT_FALSE(watch.needsFrame(*window, now())) << name;
  }
  watch.invalidate();
  EXPECT_TRUE(watch.needsFrame(*window, now()));
}

TEST_F(FrameWatchTest, KeepsDrawingWhileSomethingAnimates) {
  FrameWatch watch;
  auto now = [] { return kit::currentMediaTime(); };
  watch.needsFrame(*window, now());

  kit::View::animate(1.0, [&] { title->setAlpha(0.2); });
  EXPECT_TRUE(watch.needsFrame(*window, now()));
  home.advance(0.5);
  EXPECT_TRUE(watch.needsFrame(*window, now()));
  home.advance(0.6);
  watch.needsFrame(*window, now());
  EXPECT_FALSE(watch.needsFrame(*window, now()));

  // A keyed animation that stays on the layer after its end moves only until then.
  auto pulse = kit::BasicAnimation::create("transform.scale");
  pulse->fromValue = 1;
  pulse->toValue = 1.3;
  pulse->duration = 0.4;
  pulse->removedOnCompletion = false;
  next->layer()->addAnimation(pulse, "pulse");
  EXPECT_TRUE(watch.needsFrame(*window, now()));
  home.advance(0.2);
  EXPECT_TRUE(watch.needsFrame(*window, now()));
  home.advance(0.3);
  EXPECT_FALSE(watch.needsFrame(*window, now()));
}

}  // namespace
}  // namespace mirthly::shell
