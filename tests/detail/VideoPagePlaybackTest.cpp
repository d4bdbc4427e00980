// The video page against the demo content server, with real GStreamer pipelines: a tap in the
// band plays the item's clip (its own colours, moving), the clip request carries the app's user
// agent and the session cookie the server set, a second tap pauses, and dismissing the page
// stops and releases the player.

#include <httplib.h>

#include "DemoServerSupport.h"
#include "PlayVideoTestSupport.h"
#include "VideoSnapshots.h"
#include "common/ApiReply.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/VideoPlayer.h"
#include "server/ClipMaker.h"

namespace mirthly::videotest {
namespace {

using namespace mirthly::videoshots;

// WithDemoServer::SetUp runs first, and only then is the user agent registered as a default.
class VideoPagePlaybackTest : public demotest::WithDemoServer<PlayVideoScreen> {
 protected:
  void SetUp() override {
    WithDemoServer::SetUp();
    // The clip request check below compares its User-Agent header against this same call's result.
    kit::UserDefaults::standard().registerDefaults({{"UserAgent", MirthlyManager::setUserAgent()}});
  }

  // Addresses are built on the fixture server's base URL, so they follow whatever port it got.
  std::string url(const std::string& path) const { return server.baseUrl() + path; }
  // The session cookie the server sets at sign-in.
  void signIn() {
    // A failed reply also sets done to false, so a failed sign-in runs waitFor to its 10 s limit
    // and the assertion fails.
    bool done = false;
    auto request = MirthlyRequest("/Login/MobileLogin")
                       .setForm({{"phone", "13800000001"}, {"pwd", "demo1234"}})
                       .send([&](const ApiReply& reply) { done = reply.isSuccess(); });
    ASSERT_TRUE(waitFor([&] { return done; }));
  }
  // An empty log gives an empty array, so the scan for the clip request finds nothing and seen
  // stays false.
  kit::Json log() {
    const std::vector<kit::Json> entries = server.requestLog();
    return entries.empty() ? kit::Json::array() : kit::Json(entries);
  }
  // Passes real time by looping waitFor until the elapsed time exceeds seconds; its result is
  // ignored, and frames keep advancing meanwhile.
  void idle(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    waitFor([&] {
      return std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds);
    });
  }
};

TEST_F(VideoPagePlaybackTest, ATapPlaysTheClipWhichPausesOnTheNextAndGoesWithThePage) {
  signIn();
  auto page = open({url("/video/play/3005.html"), "狗狗学会了自己开门，然后又关上了", "52", "3005",
                    url("/images/v3005.jpg")});
  ASSERT_TRUE(page);
  auto web = page->webView();
  // Exactly one video is required, because every later step indexes video 0.
  ASSERT_TRUE(waitFor([&] { return !web->isLoading() && web->pageVideoCount() == 1; }));
  const auto frame = web->windowFrameOfVideo(0);
  ASSERT_TRUE(frame.has_value());
  // The clip fills the band.
  EXPECT_NEAR(frame->height(), web->frame().height(), 2);
  EXPECT_EQ(web->pageVideo(0).stateText(), "poster");

  // Taps the centre of the video's box in window coordinates.
  touch.tap(kit::Point{frame->midX(), frame->midY()});
  ASSERT_TRUE(waitFor([&] {
    const auto& player = web->pageVideo(0).player();
    // Three shown frames make sure the snapshots catch playback rather than the poster.
    return player && player->framesShown() >= 3;
  }));
  const kit::ImagePtr first = snapshot(*window);
  idle(0.5);
  const kit::ImagePtr second = snapshot(*window);
  // Samples fall every 4 points inside the box, so more than 10 changed samples over half a second
  // means the picture moves.
  EXPECT_GT(differences(first, second, *frame), 10);
  const auto ground = server::ClipMaker::lookFor(3005).ground;
  // More than half the middle-row samples must be within 30 per channel of the clip's ground
  // colour.
  EXPECT_GT(shareNear(second, *frame, ground), 0.5) << "the clip's own colours";

  bool seen = false;
  for (const auto& entry : log()) {
    if (entry.value("path", "") != "/video/clip/3005.webm") continue;
    seen = true;
    const auto& headers = entry.at("headers");
    EXPECT_EQ(headers.value("User-Agent", ""), MirthlyManager::setUserAgent());
    EXPECT_NE(headers.value("Cookie", "").find("=***"), std::string::npos) << headers.dump();
  }
  EXPECT_TRUE(seen);

  touch.tap(kit::Point{frame->midX(), frame->midY()});
  EXPECT_EQ(web->pageVideo(0).stateText(), "paused");
  // The short idle lets the pause settle before the reference snapshot, which must then stay
  // unchanged.
  idle(0.1);
  const kit::ImagePtr paused = snapshot(*window);
  idle(0.5);
  EXPECT_EQ(differences(paused, snapshot(*window), *frame), 0);

  // The third tap resumes playback, so the teardown is checked on a playing player.
  touch.tap(kit::Point{frame->midX(), frame->midY()});
  ASSERT_TRUE(waitFor([&] { return web->pageVideo(0).stateText() == "playing"; }));
  std::weak_ptr<kit::VideoPlayer> player = web->pageVideo(0).player();
  std::weak_ptr<PlayVideoViewController> weakPage = page;
  // The test drops its own strong references, so expiry can only come from the dismissal.
  web.reset();
  page.reset();
  touch.tap(*buttonWithImage(*root->presentedViewController()->view(), "back"));
  home.advance(kit::ViewController::modalTransitionDuration);
  home.advance(0);
  EXPECT_TRUE(weakPage.expired());
  EXPECT_TRUE(player.expired());
  // Both waits are bounded at 60 s for the pipelines to shut down.
  EXPECT_TRUE(kit::VideoPlayer::awaitTeardowns(60));
  EXPECT_TRUE(
      kit::RunLoop::main().runUntil([] { return kit::VideoPlayer::livePipelines() == 0; }, 60));
}

}  // namespace
}  // namespace mirthly::videotest
