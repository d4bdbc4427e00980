#pragma once
// Web pages against the demo server started in this process, over real HTTP, on the manual clock:
// a navigation stack on a plain root screen, the share sheet's window, recorders for the detail
// and posting screens the pages open, and a finger that taps the page's own text (scrolling to
// it first).

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/SecondViewController.h"
#include "account/WebPageViewController.h"
#include "common/ApiReply.h"
#include "common/MemberSession.h"
#include "common/MirthlyManager.h"
#include "common/MirthlyRequest.h"
#include "common/ScreenRegistry.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/net/CookieStorage.h"
#include "kit/testing/ClosedPort.h"
#include "kit/ui/NavigationController.h"
#include "tests/support/DemoServerFixture.h"

#include "tests/account/AccountTestSupport.h"

namespace mirthly::testing {

using kit::testing::closedPort;

inline size_t outboxLines() {
  std::ifstream in(kit::ShareService::outboxPath());
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// The window full-screen views (the share sheet) go to.
class WindowHolder : public kit::ApplicationDelegate {
 public:
  std::shared_ptr<kit::Window> held;
  std::shared_ptr<kit::Window> window() const override { return held; }
};

class WebPageEndToEndTest : public AccountTest {
 protected:
  WebPageEndToEndTest() {
    ScreenRegistry::shared().reset();
    EXPECT_TRUE(server.start());
    kit::PhotoAlbum::shared().setFolder(home.path() / "album");
    ScreenRegistry::shared().setDetailOpener(
        [this](const std::shared_ptr<kit::ViewController>&, const DetailScreenAsk& ask) {
          detailAsks.push_back(ask.contentId + "/" + ask.type + "/" + std::to_string(ask.index));
        });
    ScreenRegistry::shared().setPostOpener(
        [this](const std::shared_ptr<kit::ViewController>&, const PostScreenAsk&) { ++postAsks; });
    root = std::make_shared<kit::ViewController>();
    navigation = kit::NavigationController::create(root);
    showWindow(navigation);
    appDelegate->held = window;
    kit::Application::shared().setDelegate(appDelegate);
  }
  ~WebPageEndToEndTest() override {
    kit::Application::shared().setDelegate(nullptr);
    ScreenRegistry::shared().reset();
    MirthlyManager::setApiHost("");
    kit::PhotoAlbum::shared().setFolder({});
    kit::CookieStorage::shared().deleteAllCookies();
    server.stop();
  }

  static void useHost(const std::string& host) {
    for (const char* key : {"api_host", "web_host", "image_host"}) {
      kit::Configuration::shared().set(key, host);
    }
    MirthlyManager::setApiHost(host);
  }

  bool runUntil(const std::function<bool()>& done, double seconds = 15) {
    return testing::DemoServerFixture::runUntil(home, *window, done, seconds);
  }
  void settle(double seconds = 0.6) { testing::DemoServerFixture::settle(home, *window, seconds); }

  std::shared_ptr<SecondViewController> top() const {
    return std::dynamic_pointer_cast<SecondViewController>(navigation->topViewController());
  }
  std::shared_ptr<WebPageViewController> topPage() const {
    return std::dynamic_pointer_cast<WebPageViewController>(navigation->topViewController());
  }
  static bool shows(const WebPageViewController& page, const std::string& text) {
    return page.webView() && page.webView()->windowPointOfText(text).has_value();
  }
  // Loaded as the member sees it: the load over (its pictures too, which the title waits for),
  // and the pull-down header that announced the load scrolled away again. Before that the page's
  // texts still move under a finger: the header leaves half a second after the load ends.
  static bool settled(const WebPageViewController& page) {
    const auto& web = page.webView();
    return web && !web->isLoading() && web->scrollView()->contentInset().top == 0;
  }
  // Pushes the page for `url`, waits until it shows `text` and then until it has loaded.
  std::shared_ptr<SecondViewController> open(const std::string& url, const std::string& text) {
    auto page = SecondViewController::create(url);
    navigation->pushViewController(page, false);
    EXPECT_TRUE(runUntil([&] { return shows(*page, text); })) << url;
    // A picture arriving later may move `text` out of sight; a tap scrolls to it.
    EXPECT_TRUE(runUntil([&] { return settled(*page); })) << url;
    settle();
    return page;
  }
  // A finger on the page's text (a button or a link), as the member taps it.
  void tapPage(const std::string& text) {
    auto page = topPage();
    ASSERT_TRUE(page);
    auto point = page->webView()->windowPointOfText(text);
    // Further down the page: the member scrolls to it first.
    for (int i = 0; !point && i < 6; ++i) {
      touch->drag(kit::testing::TouchDriver::centerOf(*page->webView()), {0, -150}, 0.3);
      settle(1);
      point = page->webView()->windowPointOfText(text);
    }
    ASSERT_TRUE(point) << text;
    touch->tap(*point);
    settle();
  }
  void signIn() {
    bool done = false;
    auto request = MirthlyRequest("/Login/MobileLogin")
                       .setForm({{"phone", "13800000001"}, {"pwd", "demo1234"}, {"key", "1"}})
                       .send([&](const ApiReply& reply) { done = reply.isSuccess(); });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }
  std::string invite() const { return server.baseUrl() + "/my/Invite"; }

  testing::DemoServerFixture server;
  std::shared_ptr<WindowHolder> appDelegate = std::make_shared<WindowHolder>();
  std::shared_ptr<kit::ViewController> root;
  std::shared_ptr<kit::NavigationController> navigation;
  std::vector<std::string> detailAsks;
  int postAsks = 0;
};

}  // namespace mirthly::testing
