// A video item's detail screen against the demo content server: its header holds the same
// video page, which plays on a tap and stops when the screen is popped.

#include "DemoServerSupport.h"
#include "DetailTestSupport.h"
#include "VideoSnapshots.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/VideoPlayer.h"
#include "server/ClipMaker.h"

namespace mirthly::detailtest {
namespace {

using namespace mirthly::videoshots;

class DetailVideoPlaybackTest : public demotest::WithDemoServer<DetailScreenBase> {
 protected:
  // Polls `done` through the demo helper, which drives the manual clock and redraws the window
  // between checks; returns whether `done` became true before the helper gave up.
  bool waitFor(const std::function<bool()>& done) {
    return demotest::waitWithFrames(home, *window, done);
  }
};

TEST_F(DetailVideoPlaybackTest, TheHeaderPlaysTheVideoOnATapAndStopsWhenPopped) {
  // Item "3002" of type "3"; the tap needs the header's page fully loaded with exactly one video
  // that already has a frame in window coordinates.
  open("3", "3002");
  ASSERT_TRUE(waitFor([&] {
    auto page = headerPage();
    return page && !page->isLoading() && page->pageVideoCount() == 1 && page->windowFrameOfVideo(0);
  }));
  auto page = headerPage();
  const kit::Rect frame = *page->windowFrameOfVideo(0);
  touch.tap(kit::Point{frame.midX(), frame.midY()});
  ASSERT_TRUE(waitFor([&] {
    const auto& player = page->pageVideo(0).player();
    return player && player->framesShown() >= 3;
  }));
  // Two snapshots of the whole window at least 500 ms of real time apart; the wait's result is
  // ignored because its condition is elapsed time alone.
  const kit::ImagePtr first = snapshot(*window);
  waitFor([start = std::chrono::steady_clock::now()] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500);
  });
  // The video's frame is read again because layout may have moved it since the tap.
  const kit::Rect now = *page->windowFrameOfVideo(0);
  const kit::ImagePtr second = snapshot(*window);
  EXPECT_GT(differences(first, second, now), 10);
  // Beyond motion, the picture near the video must mostly show the ground colour `ClipMaker` gives
  // clip 3002, so the moving pixels are the clip's own.
  EXPECT_GT(shareNear(second, now, server::ClipMaker::lookFor(3002).ground), 0.5)
      << "the clip's own colours";

  // Only a weak reference is kept, and the test drops its own `page` and `screen` before the pop,
  // so `expired()` can only pass once the popped screen has released its player.
  std::weak_ptr<kit::VideoPlayer> player = page->pageVideo(0).player();
  page.reset();
  nav->popViewControllerAnimated(false);
  screen.reset();
  home.advance(0.5);
  window->layoutPass();
  EXPECT_TRUE(player.expired());
  // Teardown is asynchronous: the player's object can be gone while its pipeline is still shutting
  // down, so both are awaited with a limit of 60.
  EXPECT_TRUE(kit::VideoPlayer::awaitTeardowns(60));
  EXPECT_TRUE(
      kit::RunLoop::main().runUntil([] { return kit::VideoPlayer::livePipelines() == 0; }, 60));
}

}  // namespace
}  // namespace mirthly::detailtest
