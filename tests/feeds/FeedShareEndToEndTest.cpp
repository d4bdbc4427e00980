// Sharing and liking list rows against the demo content server started in this process, over
// real HTTP, with the sharing stand-in set to succeed and to fail, driven by touches.

#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/LoadMoreView.h"
#include "common/MirthlyManager.h"
#include "common/PullRefreshView.h"
#include "common/ScreenRegistry.h"
#include "common/StringExtension.h"
#include "feeds/ChannelFeedScreen.h"
#include "feeds/TagViewController.h"
#include "kit/foundation/PropertyList.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "kit/services/Toast.h"
#include "kit/ui/Pasteboard.h"
#include <fstream>
#include "server/DemoServer.h"

namespace mirthly {
namespace {

using kit::testing::TouchDriver;

void resetApp() {
  for (const auto& alert : kit::AlertView::visibleAlerts()) {
    alert->dismissWithClickedButtonIndex(0, false);
  }
  kit::Application::shared().resetForTesting();
  kit::Configuration::shared().reset();
  kit::ShareService::shared().resetForTesting();
  kit::PushService::shared().resetForTesting();
  kit::Analytics::shared().resetForTesting();
  kit::Screen::main().reset();
  ScreenRegistry::shared().reset();
}

class FeedShareEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetApp();
    server::DemoServerOptions options;
    options.console = nullptr;
    server = std::make_unique<server::DemoServer>(options);
    ASSERT_TRUE(server->start());
    for (const char* key : {"api_host", "web_host", "image_host", "update_host"}) {
      kit::Configuration::shared().set(key, server->baseUrl());
    }
    MirthlyManager::setApiHost(server->baseUrl());
  }
  void TearDown() override {
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    resetApp();
    server->stop();
  }

  // The app launched and past its splash, with the root screen built.
  void launch() {
    delegate = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(kit::Application::shared().launch());
    home.advance(10);
    window = delegate->window();
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    ASSERT_TRUE(nav);
    this->nav = nav;
    root = std::dynamic_pointer_cast<ViewController>(nav->viewControllers().front());
    ASSERT_TRUE(root && root->containerVC());
  }
  std::shared_ptr<ChannelFeedScreen> feed(long index) {
    return std::dynamic_pointer_cast<ChannelFeedScreen>(
        root->containerVC()->childControllers()[static_cast<size_t>(index)]);
  }
  // Lets timers run and answers arrive until `done`, for at most `seconds` of clock time.
  bool runUntil(const std::function<bool()>& done, double seconds = 20) {
    for (double t = 0; t < seconds; t += 0.05) {
      window->layoutPass();
      if (done()) return true;
      kit::RunLoop::main().runUntil(done, 0.02);
      home.advance(0.05);
    }
    window->layoutPass();
    return done();
  }
  void settle(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      kit::RunLoop::main().runUntil([] { return false; }, 0.005);
      home.advance(0.05);
    }
    window->layoutPass();
  }

  void control(const std::string& path, const kit::Json& command) {
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Post(path, command.dump(), "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
  }
  // Requests the server saw for `path`, oldest first.
  std::vector<kit::Json> requestsTo(const std::string& path) {
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Get("/__log");
    std::vector<kit::Json> out;
    if (!answer) return out;
    for (const kit::Json& entry : kit::Json::parse(answer->body, nullptr, false)) {
      if (entry.value("path", "") == path) out.push_back(entry);
    }
    return out;
  }

  static std::string headerText(ChannelFeedScreen& screen) {
    for (const auto& view : screen.tableView()->subviews()) {
      if (auto header = std::dynamic_pointer_cast<PullRefreshView>(view)) return header->capionLabel()->text();
    }
    return "(no header)";
  }
  static std::string footerText(ChannelFeedScreen& screen) {
    for (const auto& view : screen.tableView()->subviews()) {
      if (auto footer = std::dynamic_pointer_cast<LoadMoreView>(view)) return footer->statusLab()->text();
    }
    return "(no footer)";
  }
  static std::vector<long long> ids(const ChannelFeedScreen& screen) {
    std::vector<long long> out;
    for (const auto& r : screen.dataArray().records()) {
      out.push_back(kit::integerValue(r, screen.config().idKey));
    }
    return out;
  }
  void tapTab(long index) {
    TouchDriver driver(*window);
    driver.tap(*root->containerVC()->menuView()->itemViewArray()[static_cast<size_t>(index)]);
  }
  // A pull of the list's table past the refresh threshold.
  void pull(ChannelFeedScreen& screen) {
    TouchDriver driver(*window);
    driver.drag(TouchDriver::centerOf(*screen.tableView()), {0, 150}, 0.5);
  }
  void publish(const std::string& channel, const kit::Json& items) {
    control("/__publish", {{"channel", channel}, {"items", items}});
  }

  kit::testing::TestHome home;
  std::unique_ptr<server::DemoServer> server;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::NavigationController> nav;
  std::shared_ptr<ViewController> root;
};

std::shared_ptr<kit::Button> barButton(const kit::View& view, const std::string& image) {
  for (const auto& sub : view.subviews()) {
    if (auto button = std::dynamic_pointer_cast<kit::Button>(sub)) {
      auto normal = button->imageForState(kit::ControlStateNormal);
      if (normal && normal->name() == image) return button;
    }
    if (auto found = barButton(*sub, image)) return found;
  }
  return nullptr;
}

std::shared_ptr<VexActivity> sheetIn(const kit::View& view) {
  for (const auto& sub : view.subviews()) {
    if (auto sheet = std::dynamic_pointer_cast<VexActivity>(sub)) return sheet;
    if (auto found = sheetIn(*sub)) return found;
  }
  return nullptr;
}

size_t outboxLines() {
  std::ifstream in(kit::ShareService::outboxPath());
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

TEST_F(FeedShareEndToEndTest, ASuccessfulShareIsCountedOnceAndRaisesTheRowFailuresCountNothing) {
  launch();
  auto recommend = feed(0);
  ASSERT_TRUE(runUntil([&] { return !recommend->dataArray().empty(); }));
  settle(0.5);
  auto row = [&] {
    return recommend->tableView()->cellForRowAtIndexPath(kit::IndexPath::indexPathForRow(0, 0));
  };
  ASSERT_TRUE(row());
  const std::string id = kit::describe(kit::lookup(recommend->dataArray().at(0), "id"));
  const int before = kit::intValue(recommend->dataArray().at(0), "sharecount");
  TouchDriver finger(*window);

  auto shareTo = [&](long target) {
    auto shareButton = barButton(*row(), "share");
    ASSERT_TRUE(shareButton);
    finger.tap(*shareButton);
    settle(0.5);
    auto sheet = sheetIn(*window);
    ASSERT_TRUE(sheet);
    for (const auto& b : sheet->backGroundView()->subviews()) {
      auto item = std::dynamic_pointer_cast<VexActivityItem>(b);
      if (item && item->tag() == target) finger.tap(*item);
    }
    settle(1);
  };

  struct Case {
    const char* result;
    long target;
    size_t lines;   // outbox lines afterwards
    size_t counts;  // count requests afterwards
    int shareCount;
  };
  const Case cases[] = {
      {"fail", 0, 1, 0, before},
      {"cancel", 3, 2, 0, before},
      {"success", 0, 3, 1, before + 1},
  };
  for (const Case& c : cases) {
    kit::Configuration::shared().set("share_result", c.result);
    shareTo(c.target);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/UpdateShareCount").size() >= c.counts; }, 5));
    settle(0.5);
    EXPECT_EQ(outboxLines(), c.lines) << c.result;
    const auto counts = requestsTo("/Info/UpdateShareCount");
    EXPECT_EQ(counts.size(), c.counts) << c.result;
    EXPECT_EQ(kit::intValue(recommend->dataArray().at(0), "sharecount"), c.shareCount) << c.result;
  }
  EXPECT_EQ(barButton(*row(), "share")->titleForState(kit::ControlStateNormal),
            std::to_string(before + 1));
  EXPECT_TRUE(barButton(*row(), "share")->isSelected());

  // Copy link: the link on the pasteboard with its toast, nothing shared or counted.
  shareTo(5);
  const std::string domain = kit::UserDefaults::standard().stringForKey("shareDomain");
  ASSERT_TRUE(kit::Pasteboard::general().string());
  EXPECT_NE(kit::Pasteboard::general().string()->find("http://" + domain + "/"), std::string::npos);
  EXPECT_NE(kit::Pasteboard::general().string()->find("/detail/" + id + ".html"), std::string::npos);
  EXPECT_EQ(kit::Toast::lastMessage(), " ^_^ 链接已复制到剪切板 ");
  EXPECT_EQ(outboxLines(), 3u);
  EXPECT_EQ(requestsTo("/Info/UpdateShareCount").size(), 1u);

  // A like after the counted share keeps it, and reaches the server once.
  finger.tap(*barButton(*row(), "praise"));
  ASSERT_TRUE(runUntil([&] { return requestsTo("/Info/Like").size() == 1; }, 5));
  EXPECT_EQ(kit::intValue(recommend->dataArray().at(0), "sharecount"), before + 1);
  EXPECT_EQ(kit::intValue(recommend->dataArray().at(0), "propIsShare"), 1);
}

}  // namespace
}  // namespace mirthly
