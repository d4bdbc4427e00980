#pragma once
// The whole app against the in-process demo server: a fresh home, the server, the app delegate
// launched into a window, and helpers to drive the server's control interface. Shared by the
// end-to-end tests of the lists.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "common/LoadMoreView.h"
#include "common/MirthlyManager.h"
#include "common/PullRefreshView.h"
#include "common/ScreenRegistry.h"
#include "common/StringExtension.h"
#include "common/VexActivity.h"
#include "common/VexActivityItem.h"
#include "feeds/ChannelFeedScreen.h"
#include "feeds/TagViewController.h"
#include "kit/controls/Toast.h"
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
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "tests/support/DemoServerFixture.h"

namespace mirthly {

class AppEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }
  void TearDown() override {
    kit::Application::shared().setDelegate(nullptr);
    delegate.reset();
    server.stop();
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
    closeNewMemberCard();
  }
  // A fresh installation is offered the new-member red packet at start-up. The lists' tests do
  // not care for it: they close it as a member would, with the card's close button, and then
  // the guide pages the close brings. The small red-bag button stays at the bottom right.
  void closeNewMemberCard() {
    ASSERT_TRUE(runUntil([&] { return visibleButton("close_2") != nullptr; }))
        << "no new-member card at start-up";
    settle(0.5);
    kit::testing::TouchDriver driver(*window);
    driver.tap(*visibleButton("close_2"));
    settle(0.5);
    for (int page = 0; page < 3; ++page) {
      auto known = visibleButton("btn");
      if (!known) known = visibleButton("btn2");
      if (!known) break;
      driver.tap(*known);
      settle(0.5);
    }
    ASSERT_FALSE(visibleButton("close_2"));
  }
  // The showing button with the named image, searched from the window down.
  std::shared_ptr<kit::Button> visibleButton(const std::string& image) {
    return window->findDescendant<kit::Button>(
        [&](const kit::Button& button) {
          // Shown: neither it nor a view it sits in is hidden or see-through.
          for (const kit::View* v = &button; v; v = v->superview().get()) {
            if (v->alpha() <= 0.01) return false;
          }
          return button.currentImage() && button.currentImage()->name() == image;
        },
        kit::View::Search::ShownOnly);
  }
  std::shared_ptr<ChannelFeedScreen> feed(long index) {
    return std::dynamic_pointer_cast<ChannelFeedScreen>(
        root->containerVC()->childControllers()[static_cast<size_t>(index)]);
  }
  // Lets timers run and answers arrive until `done`, for at most `seconds` of clock time.
  bool runUntil(const std::function<bool()>& done, double seconds = 20) {
    return testing::DemoServerFixture::runUntil(home, *window, done, seconds);
  }
  void settle(double seconds) { testing::DemoServerFixture::settle(home, *window, seconds); }

  void control(const std::string& path, const kit::Json& command) {
    ASSERT_TRUE(server.post(path, command));
  }
  // Requests the server saw for `path`, oldest first.
  std::vector<kit::Json> requestsTo(const std::string& path) { return server.requestsTo(path); }

  static std::string headerText(ChannelFeedScreen& screen) {
    auto header = screen.tableView()->findDescendant<PullRefreshView>();
    return header ? header->capionLabel()->text() : "(no header)";
  }
  static std::string footerText(ChannelFeedScreen& screen) {
    auto footer = screen.tableView()->findDescendant<LoadMoreView>();
    return footer ? footer->statusLab()->text() : "(no footer)";
  }
  static std::vector<long long> ids(const ChannelFeedScreen& screen) {
    std::vector<long long> out;
    for (const auto& r : screen.dataArray().records()) {
      out.push_back(kit::integerValue(r, screen.config().idKey));
    }
    return out;
  }
  void tapTab(long index) {
    kit::testing::TouchDriver driver(*window);
    driver.tap(*root->containerVC()->menuView()->itemViewArray()[static_cast<size_t>(index)]);
  }
  // A pull of the list's table past the refresh threshold.
  void pull(ChannelFeedScreen& screen) {
    kit::testing::TouchDriver driver(*window);
    driver.drag(kit::testing::TouchDriver::centerOf(*screen.tableView()), {0, 150}, 0.5);
  }
  void publish(const std::string& channel, const kit::Json& items) {
    control("/__publish", {{"channel", channel}, {"items", items}});
  }

  kit::testing::TestHome home;
  testing::DemoServerFixture server;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::NavigationController> nav;
  std::shared_ptr<ViewController> root;
};

}  // namespace mirthly
