#include "shell/FrameWatch.h"

#include <limits>

#include "ShellWindowFixture.h"
#include "kit/ui/FrameClock.h"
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

TEST_F(FrameWatchTest, LateWakeUpsKeepTheFramesAfterThemOnTheBeat) {
  constexpr double kRefresh = FrameWatch::kFrameInterval;
  FrameWatch watch;
  kit::View::animate(10.0, [&] { title->setAlpha(0.2); });
  watch.damage(*window, now(), 2);
  watch.presented(now());
  double due = now() + kRefresh;
  // How late each frame's wake-up comes after its due time, in refreshes.
  for (double late : {0.0, 0.3, 0.9, 0.05, 0.99, 0.0, 0.5}) {
    ASSERT_NEAR(watch.nextFrameDue(*window, now()), due, 1e-9) << "late " << late;
    home.advance(due + late * kRefresh - now());
    EXPECT_FALSE(watch.damage(*window, now(), 2).empty());
    watch.presented(now());
    due += kRefresh;
  }
  EXPECT_NEAR(watch.nextFrameDue(*window, now()), due, 1e-9);
  // More than a whole refresh late (a frame could not come): the next keeps the beat, the one
  // slept through is missed.
  home.advance(due + 1.5 * kRefresh - now());
  watch.damage(*window, now(), 2);
  watch.presented(now());
  EXPECT_NEAR(watch.nextFrameDue(*window, now()), due + 2 * kRefresh, 1e-9);
}

TEST_F(FrameWatchTest, NoFrameIsDueWhileNothingChangesAndMotionsOnTheBeatAskForTheirs) {
  constexpr double kRefresh = FrameWatch::kFrameInterval;
  FrameWatch watch;
  watch.damage(*window, now(), 2);
  watch.presented(now());
  home.advance(5 + kRefresh / 3);  // off the old beat
  EXPECT_EQ(watch.nextFrameDue(*window, now()), kNever);
  // After the pause a change shows at once, and the beat starts with it.
  title->setText("另一个");
  EXPECT_EQ(watch.nextFrameDue(*window, now()), now());
  watch.damage(*window, now(), 2);
  watch.presented(now());
  EXPECT_EQ(watch.nextFrameDue(*window, now()), kNever);

  // A motion on the driven beat steps only with the frames, and asks for one while it runs.
  kit::FrameClock& clock = kit::FrameClock::main();
  struct Driven {
    explicit Driven(kit::FrameClock& c) : clock(c) { clock.setDriven(true); }
    ~Driven() { clock.setDriven(false); }
    kit::FrameClock& clock;
  } driven(clock);
  int steps = 0;
  auto motion = clock.start([&] { ++steps; });
  EXPECT_NEAR(watch.nextFrameDue(*window, now()), now() + kRefresh, 1e-9);
  home.advance(3 * kRefresh);
  EXPECT_EQ(steps, 0);
  clock.step();
  EXPECT_EQ(steps, 1);
  EXPECT_LE(watch.nextFrameDue(*window, now()), now());
  motion.reset();
  clock.step();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(watch.nextFrameDue(*window, now()), kNever);
}

}  // namespace
}  // namespace mirthly::shell
