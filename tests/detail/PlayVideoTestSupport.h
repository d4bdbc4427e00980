#pragma once
// The video page opened through the screen registry over a root screen in a window, with fixed
// text metrics, and the ways the tests look at it through the view tree.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoServerSupport.h"
#include "app/ScreenOpeners.h"
#include "common/MemberSession.h"
#include "common/ScreenRegistry.h"
#include "detail/PlayVideoViewController.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/services/Configuration.h"
#include "kit/services/ShareService.h"
#include "kit/testing/TestHome.h"
#include "kit/testing/TouchDriver.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"
#include "kit/web/WebView.h"

namespace mirthly::videotest {

class AppDelegate : public kit::ApplicationDelegate {
 public:
  std::shared_ptr<kit::Window> appWindow;
  std::shared_ptr<kit::Window> window() const override { return appWindow; }
};

// The first T under `view` (not `view` itself), depth first, that `match` accepts.
template <typename T>
std::shared_ptr<T> find(kit::View& view, const std::function<bool(const T&)>& match) {
  return view.findDescendant<T>([&](const T& typed) { return &typed != &view && match(typed); });
}

inline std::shared_ptr<kit::Button> buttonWithImage(kit::View& view, const std::string& image) {
  return find<kit::Button>(view, [&](const kit::Button& b) {
    auto normal = b.imageForState(kit::ControlStateNormal);
    return normal && normal->name() == image;
  });
}

inline std::shared_ptr<kit::WebView> webViewIn(kit::View& view) {
  return find<kit::WebView>(view, [](const kit::WebView&) { return true; });
}

inline std::vector<kit::Json> outbox() {
  std::vector<kit::Json> lines;
  std::ifstream in(kit::ShareService::outboxPath());
  for (std::string line; std::getline(in, line);) lines.push_back(kit::Json::parse(line));
  return lines;
}

// The offline page's own title, as the bundle page gives it.
inline constexpr const char* kOfflineTitle = "网络连接失败";

class PlayVideoScreen : public ::testing::Test {
 protected:
  PlayVideoScreen() {
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    kit::Configuration::shared().reset();
    kit::Application::shared().resetForTesting();
    ScreenRegistry::shared().reset();
    appDelegate->appWindow = window;
    kit::Application::shared().setDelegate(appDelegate);
    kit::UserDefaults::standard().setObject("shareDomain", "s.test");
    MemberSession::setLoggedIn(false);
    ScreenOpeners::registerAll();
    root = std::make_shared<kit::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutPass();
  }
  ~PlayVideoScreen() override {
    kit::Reachability::setSimulatedStatus(std::nullopt);
    kit::Application::shared().resetForTesting();
    ScreenRegistry::shared().reset();
    kit::Configuration::shared().reset();
  }

  std::shared_ptr<PlayVideoViewController> open(const VideoScreenAsk& ask) {
    EXPECT_TRUE(ScreenRegistry::shared().openVideo(root, ask));
    home.advance(kit::ViewController::modalTransitionDuration);
    home.advance(0);
    window->layoutPass();
    return std::dynamic_pointer_cast<PlayVideoViewController>(root->presentedViewController());
  }

  // Runs the main loop (real time for the network, a frame of the manual clock per turn) until
  // `done` or 10 s of real time passed.
  bool waitFor(const std::function<bool()>& done) {
    return demotest::waitWithFrames(home, *window, done);
  }

  // Taps the web band where its page shows `text`.
  void tapPageText(kit::WebView& web, const std::string& text) {
    window->layoutPass();
    auto point = web.windowPointOfText(text);
    ASSERT_TRUE(point.has_value()) << "the band shows no \"" << text << "\"";
    touch.tap(*point);
  }

  kit::testing::TestHome home;
  std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  kit::testing::TouchDriver touch{*window};
  std::shared_ptr<kit::ViewController> root;
};

}  // namespace mirthly::videotest
