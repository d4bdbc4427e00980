#pragma once
// A fresh app for each start-up test: a temporary home on the manual clock, a fake network
// answering the two start-up flags, default configuration, and the shared services reset before
// and after. launch() runs the application with an AppDelegate (or a subclass) as delegate.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "common/MirthlyManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/services/Analytics.h"
#include "kit/services/Configuration.h"
#include "kit/services/PushService.h"
#include "kit/services/ShareService.h"
#include "kit/testing/FakeTransport.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"

namespace mirthly::testing {

class AppDelegateTestFixture : public ::testing::Test {
 protected:
  AppDelegateTestFixture() {
    MirthlyManager::setApiHost("http://api.test");
    kit::Configuration::shared().set("update_host", "http://update.test");
    net.respondJson("POST", "/Info/IsShowInfo", {{"Status", "y"}, {"IsShow", true}});
    net.respondJson("POST", "/Info/ShareDomain", {{"Status", "y"}, {"Domain", "share.test"}});
    updateUIObserver = kit::NotificationCenter::defaultCenter().addObserver(
        "updateUI", [this](const kit::Notification&) { ++updateUICount; });
  }

  ~AppDelegateTestFixture() override {
    // Checks still on their threads come back before the fake network goes away.
    if (delegate) {
      kit::RunLoop::main().runUntil([this] { return delegate->pendingUpdateChecks() == 0; }, 10);
    }
    for (const auto& alert : kit::AlertView::visibleAlerts()) {
      alert->dismissWithClickedButtonIndex(0, false);
    }
    delegate.reset();
  }

  // Runs the application with `d` (a fresh AppDelegate by default) and lets the main loop turn
  // once, so the start-up requests are answered and the splash reports itself.
  void launch(std::shared_ptr<AppDelegate> d = nullptr) {
    delegate = d ? std::move(d) : std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(kit::Application::shared().launch());
    home.advance(0);
  }

  // Waits (in real time) for the update checks started so far to come back to the main loop.
  void finishUpdateChecks() {
    ASSERT_TRUE(
        kit::RunLoop::main().runUntil([this] { return delegate->pendingUpdateChecks() == 0; }, 10));
  }

  static kit::testing::FakeTransport::Answer answer(int status, std::string body,
                                                    std::string contentType) {
    kit::testing::FakeTransport::Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
  }

  // The first visible button in `view` whose title is `title`.
  static std::shared_ptr<kit::Button> buttonTitled(const std::shared_ptr<kit::View>& view,
                                                   const std::string& title) {
    return view->findDescendant<kit::Button>([&](const kit::Button& button) {
      return button.currentTitle() == title && !button.isHidden();
    });
  }

  kit::testing::TestHome home;
  kit::testing::FakeTransport net;
  std::shared_ptr<AppDelegate> delegate;
  int updateUICount = 0;
  kit::ObserverToken updateUIObserver;
};

}  // namespace mirthly::testing
