// The video page against the demo content server over real HTTP: while the server is down the
// band shows the offline page, and its retry brings the video's page once the server is back.

#include "PlayVideoTestSupport.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly::videotest {
namespace {

class PlayVideoWithDemoServerTest : public PlayVideoScreen {
 protected:
  void SetUp() override {
    start(0);
    port = server.port();
    kit::Configuration::shared().set("image_host", server.baseUrl());
  }
  void TearDown() override { server.stop(); }

  // The page is opened by its address: the hosts are left as they are.
  void start(int onPort) {
    ASSERT_TRUE(server.start(testing::DemoServerFixture::Hosts::Unchanged, onPort))
        << "port " << onPort;
  }
  void stop() { server.stop(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  bool showsOffline(kit::WebView& web) {
    return waitFor([&] { return !web.isLoading() && web.pageTitle() == kOfflineTitle; });
  }
  bool showsVideo(kit::WebView& web) {
    return waitFor([&] { return !web.isLoading() && web.pageTitle() == kTitle; });
  }

  static constexpr const char* kTitle = "猫咪第一次见到扫地机器人的反应";
  testing::DemoServerFixture server;
  int port = 0;
};

TEST_F(PlayVideoWithDemoServerTest, TheOfflinePageRetriesUntilTheServerIsBack) {
  stop();
  auto page = open({url("/video/play/3001.html"), kTitle, "0", "3001", url("/images/v3001.jpg")});
  ASSERT_TRUE(page);
  auto web = webViewIn(*page->view());
  ASSERT_TRUE(web);
  ASSERT_TRUE(showsOffline(*web)) << "a server that does not answer: " << web->pageTitle();

  // Still down: the retry link leads to the offline page again, a second entry in the band's
  // history (the failed loads leave none).
  ASSERT_FALSE(web->canGoBack());
  tapPageText(*web, "点击重试");
  ASSERT_TRUE(waitFor([&] { return web->canGoBack(); }));
  ASSERT_TRUE(showsOffline(*web));

  start(port);
  tapPageText(*web, "点击重试");
  ASSERT_TRUE(showsVideo(*web)) << web->pageTitle();
  EXPECT_EQ(web->URL(), url("/video/play/3001.html"));

  // Down again: a reload of the video's page fails to the offline page, whose own reload,
  // with the server back, loads the video's page instead of the local page.
  stop();
  web->reload();
  ASSERT_TRUE(showsOffline(*web));
  start(port);
  web->reload();
  ASSERT_TRUE(showsVideo(*web)) << web->pageTitle();
}

}  // namespace
}  // namespace mirthly::videotest
