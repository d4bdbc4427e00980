// Reward, banner and update-count answers as the root screen and its first list take them in:
// the new-member packet check ("/Info/IsGetHongbao", then "/Info/UpdateTerminalInfo"), the
// reward ("/Info/GetMyReward", then the member refresh), the tab's bottom banner
// ("/Ad/AdSwitch") and the list's update count ("/Info/GetUpdateCount"), each answered with the
// same bytes through the request layer. Whatever the answer, the screens take it without a
// crash, and a banner that shows has a finite frame inside the screen's width.
//
// libFuzzer flags: -detect_leaks=0
// The root screen keeps what an answer shows until the next answer replaces it (a banner, the
// member's numbers), so many runs end with more allocated than freed; libFuzzer would then run the
// input again and scan the whole heap, seven tenths of the target's time. Leaks are still found:
// the leak check at exit reports whatever the runs left unreachable.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ViewController.h"
#include "common/MirthlyManager.h"
#include "common/ScreenRegistry.h"
#include "feeds/ChannelFeedScreen.h"
#include "fuzz/AnswerReading.h"
#include "fuzz/FuzzHome.h"
#include "kit/controls/Carousel.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/ImageLoader.h"
#include "kit/services/Configuration.h"
#include "kit/testing/FakeTransport.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextMeasurer.h"
#include "kit/ui/Window.h"

namespace {

// The root screen built once, as after the splash, on a manual clock and the fake network.
struct RootScreen {
  RootScreen() {
    fuzzing::useMemoryHome();
    kit::RunLoop::main().useManualClock();
    kit::TextMeasurer::setCurrent(kit::TextMeasurer::fixed());
    kit::Configuration::shared().set("image_host", "http://img.test");
    mirthly::MirthlyManager::setApiHost("http://api.test");
    root = std::make_shared<mirthly::ViewController>();
    nav = kit::NavigationController::create(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    kit::NotificationCenter::defaultCenter().post("updateUI");
    window->layoutPass();
    settle(2);
    feed = std::dynamic_pointer_cast<mirthly::ChannelFeedScreen>(
        root->containerVC()->childControllers().front());
  }

  // Runs the main loop until every request is answered, then for `seconds` more.
  void settle(double seconds) {
    for (int turn = 0; turn < 8 && net.pendingCount() > 0; ++turn) kit::RunLoop::main().advance(0);
    kit::RunLoop::main().advance(seconds);
  }

  kit::testing::FakeTransport net;
  kit::ImageLoader::Suspension noPictures;
  std::shared_ptr<kit::Window> window = kit::Window::create({0, 0, 375, 667});
  std::shared_ptr<mirthly::ViewController> root;
  std::shared_ptr<kit::NavigationController> nav;
  std::shared_ptr<mirthly::ChannelFeedScreen> feed;
};

void checkBanners(const kit::View& view) {
  for (const auto& sub : view.subviews()) {
    if (std::dynamic_pointer_cast<kit::Carousel>(sub)) {
      const kit::Rect frame = sub->frame();
      if (!std::isfinite(frame.y()) || !std::isfinite(frame.height()) || frame.width() > 375) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RootScreen* screen = new RootScreen;  // lives for the whole run
  const kit::HttpResponse response = fuzzing::responseFrom(data, size);
  kit::testing::FakeTransport::Answer answer;
  answer.status = response.statusCode;
  answer.body = response.body;
  answer.contentType = response.headers.front().second;
  for (const char* path : {"/Info/IsGetHongbao", "/Info/UpdateTerminalInfo", "/Info/GetMyReward",
                           "/Info/GetCurrMemberInfo", "/Ad/AdSwitch", "/Info/GetUpdateCount"}) {
    screen->net.respond("POST", path, answer);
  }
  screen->root->isShowBottomAdViewWithPosition("1");
  screen->root->isGetNewUserReward();
  screen->root->getNewUserReward();
  if (screen->feed) screen->feed->getUpdateCount();
  screen->settle(0.5);
  screen->window->layoutPass();
  checkBanners(*screen->root->view());
  screen->net.clearRequests();
  return 0;
}
