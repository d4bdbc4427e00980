// Every process-wide object of the platform and of common/ comes back as a new process has it
// when a shared-state scope begins or ends, so no test depends on what another left behind.

#include <gtest/gtest.h>

#include "common/MirthlyManager.h"
#include "common/MyAdView.h"
#include "kit/controls/Toast.h"
#include "kit/foundation/Dates.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/CookieStorage.h"
#include "kit/net/Reachability.h"
#include "kit/services/Configuration.h"
#include "kit/services/ShareService.h"
#include "kit/testing/SharedStateScope.h"
#include "kit/testing/TestHome.h"
#include "kit/ui/Application.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"

namespace mirthly {
namespace {

// These values are taken before anything is disturbed, so they stand for what a new process sees.
// The checks in the scope compare against them instead of fixed defaults.
TEST(SharedStateScopeTest, EveryProcessWideObjectComesBackAsANewProcessHasIt) {
  const auto freshHome = kit::paths::home();
  const std::string freshApiHost = MirthlyManager::apiHost();
  const std::string freshImageHost = kit::Configuration::shared().value("image_host");
  const auto firstAd = MyAdView::sharedInstance();
  // The left-behind home lies under the system temp directory. It is removed at the end with an
  // error_code, so a failed removal does not throw.
  const auto leftHome = std::filesystem::temp_directory_path() / "mirthly-left-behind";

  // Everything a test could leave behind, one per object.
  kit::paths::setHome(leftHome);
  // The standard defaults are reset after the home has moved. The scope must then bring back both
  // the home and the defaults file that follows it.
  kit::UserDefaults::resetStandardForTesting();
  kit::UserDefaults::standard().setString("kCookie", "left behind");
  kit::Configuration::shared().set("image_host", "http://left.behind");
  MirthlyManager::setApiHost("http://left.behind");
  kit::CookieStorage::shared().setCookie({"sid", "1", "api.test", "/", std::nullopt, false, false});
  // The token is kept past the scope and is reset only after the scope has already dropped the
  // center's observers.
  kit::ObserverToken observer =
      kit::NotificationCenter::defaultCenter().addObserver("left", [](const auto&) {});
  kit::Application::shared().setStatusBarHidden(true);
  kit::Pasteboard::general().setString("left behind");
  kit::Screen::main().setSize({320, 480});
  kit::Reachability::setSimulatedStatus(kit::Reachability::NetworkStatus::NotReachable);
  kit::ShareService::shared().registerApp("key");
  kit::Toast::show("tips", "left behind");
  kit::setCurrentTimeSourceForTesting([] { return 5.0; });
  // A manual clock, a pending timer and a posted task are three separate pieces of run-loop state;
  // the scope must clear each one.
  kit::RunLoop::main().useManualClock();
  const auto timer = kit::RunLoop::main().addTimer(1, 0, [] {});
  kit::RunLoop::main().post([] {});

  {
    // Building the scope is what restores the state; every check below runs while it is alive.
    kit::testing::SharedStateScope scope;

    EXPECT_EQ(kit::paths::home(), freshHome);
    // The defaults file sits three directories below the home, so three parent_path steps must
    // land on the fresh home.
    EXPECT_EQ(kit::UserDefaults::standard().file().parent_path().parent_path().parent_path(),
              freshHome)
        << "the standard defaults follow the home back";
    EXPECT_EQ(MirthlyManager::apiHost(), freshApiHost);
    EXPECT_EQ(kit::Configuration::shared().value("image_host"), freshImageHost);
    EXPECT_TRUE(kit::CookieStorage::shared().cookies().empty());
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("left"), 0u);
    EXPECT_FALSE(kit::Application::shared().isStatusBarHidden());
    EXPECT_FALSE(kit::Pasteboard::general().string());
    // The 320 x 480 size set above must give way to 375 x 667, the size this check expects of a
    // new process.
    EXPECT_EQ(kit::Screen::main().bounds().size, (kit::Size{375, 667}));
    // This is compared with a fresh probe rather than a fixed status, because the real network
    // differs from machine to machine.
    EXPECT_EQ(kit::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
              kit::Reachability::probeSystemStatus());
    EXPECT_FALSE(kit::ShareService::shared().isRegistered());
    EXPECT_TRUE(kit::Toast::history().empty());
    // The test source always returns 5.0, so any other value shows the clock has gone back to real
    // time.
    EXPECT_NE(kit::currentTime(), 5.0);
    EXPECT_FALSE(kit::RunLoop::main().hasManualClock());
    EXPECT_FALSE(kit::RunLoop::main().hasTimer(timer));
    EXPECT_EQ(kit::RunLoop::main().pendingTaskCount(), 0u);
    // The first instance was fetched before the scope, so a different pointer shows the shared
    // holder was rebuilt.
    EXPECT_NE(MyAdView::sharedInstance(), firstAd) << "a new banner holder";
  }
  observer.reset();  // harmless after the center let it go
  std::error_code ec;
  std::filesystem::remove_all(leftHome, ec);
}

}  // namespace
}  // namespace mirthly
