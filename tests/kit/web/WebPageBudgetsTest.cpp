// What a page may take of the app by itself: its pictures share a memory budget and a bound on
// fetches, and it navigates by itself only a few times a second, while its bridge commands all
// reach the app.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "../net/LoopbackPeers.h"
#include "WebTestSupport.h"
#include "kit/testing/SolidPng.h"
#include "kit/web/PagePictures.h"

namespace kit::testing {
namespace {

class WebPageBudgetsTest : public WebViewFixture {
 protected:
  // Runs what the main loop has to do without moving its clock: a page of a file arrives, runs
  // its scripts and starts what they ask for, all within the same instant.
  void settle() {
    for (int i = 0; i < 100; ++i) home.advance(0);
  }
};

TEST_F(WebPageBudgetsTest,
       APageOfThreeThousandPicturesKeepsItsBudgetAndDrawsThemAgainFromTheCache) {
  constexpr int kPictures = 3000;
  constexpr int kSide = 120;  // 57.6 KB decoded each: the page names 172 MB of them
  // White and opaque: drawn, the last row reads 0xFF where the missing picture's box reads 0xEE.
  const std::string png = SolidPng::rgba(kSide, kSide, 0xFF);
  std::atomic<int> served{0}, underWay{0}, mostUnderWay{0};
  LoopbackServer server;
  server.routes().Get(R"(/pic/\d+\.png)", [&](const httplib::Request&, httplib::Response& res) {
    const int now = ++underWay;
    int most = mostUnderWay.load();
    while (now > most && !mostUnderWay.compare_exchange_weak(most, now)) {
    }
    res.set_content(png, "image/png");
    ++served;
    --underWay;
  });
  server.start();

  std::string html = "<body style=\"margin:0\">";
  for (int i = 0; i < kPictures; ++i) {
    html += "<img src=\"/pic/" + std::to_string(i) + ".png\" width=\"120\" height=\"120\">";
  }
  web->loadHTMLString(html, server.url("/"));
  size_t most = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        most = std::max(most, web->pagePictureBytes());
        return delegate->finishes == 1;
      },
      240));
  EXPECT_EQ(served.load(), kPictures);
  EXPECT_LE(most, PagePictures::kBudgetBytes);
  EXPECT_GT(most, PagePictures::kBudgetBytes / 2);
  EXPECT_LE(mostUnderWay.load(), PagePictures::kMaxFetches);

  // The last row, scrolled to: its pictures, let go or not, are drawn, from the caches.
  window->layoutPass();
  const double bottom = web->scrollView()->contentSize().height - web->bounds().height();
  ASSERT_GT(bottom, 100000);
  web->scrollView()->setContentOffset(Point{0, bottom});
  ImagePtr shot;
  ASSERT_TRUE(waitFor([&] {
    shot = Renderer::render(*window, {.time = 0, .scale = 1, .statusBar = false});
    return shot && (shot->pixelAt(60, 600) & 0xFF) == 0xFF;
  }));
  EXPECT_EQ(served.load(), kPictures);
  EXPECT_LE(web->pagePictureBytes(), PagePictures::kBudgetBytes);
}

TEST_F(WebPageBudgetsTest, ASelfReloadingPageStopsWhileEveryBridgeCommandReachesTheApp) {
  delegate->refused = {"ioscallback://"};
  const auto page = home.path() / "again.html";
  std::ofstream(page) << "<p>Again</p><script>location = location</script>";
  web->loadRequest(URLRequest{"file://" + page.string()});
  settle();
  home.advance(3);
  settle();
  // The app's load, then as many reloads as a page may make by itself in a second.
  EXPECT_EQ(delegate->starts, 1 + PageLoads::kSelfNavigationsPerSecond);
  EXPECT_EQ(delegate->finishes, delegate->starts);

  // Forty commands at once, each from a script of its own, then a reload: the reloads stop
  // again, and every command of every load is asked for.
  constexpr int kCommands = 40;
  std::string html;
  for (int i = 0; i < kCommands; ++i) {
    html +=
        "<script>location = 'ioscallback://copy?str=" + std::to_string(i) + "&tip=copied'</script>";
  }
  const auto commands = home.path() / "commands.html";
  std::ofstream(commands) << html << "<script>location.reload()</script>";
  delegate->asks.clear();
  web->loadRequest(URLRequest{"file://" + commands.string()});
  settle();
  int asked = 0;
  for (const auto& ask : delegate->asks) {
    if (ask.url.rfind("ioscallback://copy?str=", 0) == 0) ++asked;
  }
  // The page loaded once, then reloaded by itself a few times in its second.
  const int loads = 1 + PageLoads::kSelfNavigationsPerSecond;
  EXPECT_EQ(asked, kCommands * loads);
  EXPECT_EQ(delegate->asks.size(), static_cast<size_t>(loads + asked));
}

}  // namespace
}  // namespace kit::testing
